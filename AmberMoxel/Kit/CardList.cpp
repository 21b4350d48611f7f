#include "Kit/CardList.h"

#include <QHash>

namespace moxel {

namespace {

// The roles: one per key a card's map has.
const QList<QByteArray>& keys() {
    static const QList<QByteArray> k{"entry", "id", "trigger", "label", "text", "uses", "selected", "help",
                                     "question", "category", "own", "foot", "joins", "line", "note"};
    return k;
}

QString idOf(const QVariant& card) { return card.toMap().value("id").toString(); }

}  // namespace

CardList::CardList(QObject* parent) : QAbstractListModel(parent) {}

int CardList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cards_.size()); }

QVariant CardList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cards_.size()) return {};
    const int key = role - Qt::UserRole;
    if (key == 0) return cards_[index.row()];
    if (key < 0 || key >= keys().size()) return {};
    return cards_[index.row()].toMap().value(QString::fromLatin1(keys()[key]));
}

QHash<int, QByteArray> CardList::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < keys().size(); ++i) names.insert(Qt::UserRole + i, keys()[i]);
    return names;
}

void CardList::setCards(const QVariantList& cards) {
    // How many cards of each id the new list still holds from the row reached on.
    QHash<QString, int> ahead;
    for (const QVariant& card : cards) ++ahead[idOf(card)];
    auto keep = [&](int row, const QVariant& card) {
        if (cards_[row] != card) {
            cards_[row] = card;
            emit dataChanged(index(row), index(row));
        }
    };
    int row = 0;
    for (const QVariant& card : cards) {
        const QString id = idOf(card);
        // Cards that the rest of the new list no longer holds go, in one run.
        int gone = row;
        while (gone < cards_.size() && ahead.value(idOf(cards_[gone])) == 0) ++gone;
        if (gone > row) {
            beginRemoveRows({}, row, gone - 1);
            cards_.erase(cards_.begin() + row, cards_.begin() + gone);
            endRemoveRows();
        }
        --ahead[id];
        if (row < cards_.size() && idOf(cards_[row]) == id) {
            keep(row, card);
            ++row;
            continue;
        }
        // A card further down that stays: it moves up here, keeping its view.
        int later = -1;
        for (int j = row + 1; j < cards_.size(); ++j)
            if (idOf(cards_[j]) == id) {
                later = j;
                break;
            }
        if (later > 0 && moves_) {
            beginMoveRows({}, later, later, {}, row);
            cards_.move(later, row);
            endMoveRows();
            keep(row, card);
        } else if (later > 0) {
            // The cards before it go; those still ahead come in again further down.
            beginRemoveRows({}, row, later - 1);
            cards_.erase(cards_.begin() + row, cards_.begin() + later);
            endRemoveRows();
            keep(row, card);
        } else {
            beginInsertRows({}, row, row);
            cards_.insert(row, card);
            endInsertRows();
        }
        ++row;
    }
    if (row < cards_.size()) {
        beginRemoveRows({}, row, int(cards_.size()) - 1);
        cards_.erase(cards_.begin() + row, cards_.end());
        endRemoveRows();
    }
    QStringList ids;
    for (const QVariant& card : cards_) ids << idOf(card);
    if (ids != ids_) {
        ids_ = ids;
        emit idsChanged();
    }
}

}  // namespace moxel
