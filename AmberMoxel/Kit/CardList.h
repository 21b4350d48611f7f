#pragma once
// The cards of a grid as a list model, so that a view keeps the cards that stay when the list
// changes (a search narrowed by one more letter) and makes only the new ones. Each row is one
// card's map (its "id" tells cards apart): the whole map is the role "entry", and the keys the
// Templates tab's cards carry are roles of their own. Main thread only.
#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

namespace moxel {

class CardList final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)

public:
    explicit CardList(QObject* parent = nullptr);

    // The new cards: rows kept where their ids stay, moved where a kept card changed its place,
    // the others removed or inserted.
    void setCards(const QVariantList& cards);
    QStringList ids() const { return ids_; }
    // Off: a card that changed its place is made again there instead (a column whose move
    // transition does not follow a new order of its rows).
    void setMovesRows(bool moves) { moves_ = moves; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void idsChanged();

private:
    QVariantList cards_;
    QStringList ids_;
    bool moves_ = true;
};

}  // namespace moxel
