#pragma once
// The floating window of the action menu: a non-activating panel (the application in front
// keeps the keyboard) placed under the selection, or above it when the card would not fit
// below, and kept there until hidden so it does not jump while the list changes. It hosts the
// card (qml/ActionListCard.qml): the "Actions" heading with the scope line, the search line
// with the typed query and its grey guess, up to eight rows with group headings (more scroll),
// and the key bar. A row clicked is reported through `onSelect`.
//
// Main thread only. Top-left screen coordinates.
#include <memory>

#include <QObject>
#include <QVariant>
#include <QVariantList>

#include "Overlay/CardPlacement.h"
#include "SelectionMenu/ActionPanel.h"

namespace moxel {

class SuggestionPanel;

class ActionMenuPanel final : public QObject, public ActionPanel {
    Q_OBJECT
    // Kept while only the choice moves, so the rows' views stay and their colours can follow.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int index READ index NOTIFY drawn)
    Q_PROPERTY(QString query READ query NOTIFY drawn)
    Q_PROPERTY(QVariant guess READ guess NOTIFY drawn)
    Q_PROPERTY(QString crumb READ crumb NOTIFY drawn)
    Q_PROPERTY(QString scope READ scope NOTIFY drawn)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY drawn)
    Q_PROPERTY(bool drills READ drills NOTIFY drawn)
public:
    static constexpr double width = 292;
    static constexpr double rowHeight = 30, groupHeight = 24;
    static constexpr int listedRows = 8;
    static constexpr double marginTop = 12, marginSide = 30, marginBottom = 40;
    static constexpr double cornerRadius = 14;  // the card's, as its view draws it
    // Heading, search line, the list's padding and the key bar.
    static constexpr double chrome = 116;

    explicit ActionMenuPanel(QObject* parent = nullptr);
    ~ActionMenuPanel() override;

    // The height of the list over its first `count` rows: 30 a row, 24 more for a group
    // heading; at least one row.
    static double listHeight(const std::vector<ActionMenu::Row>& rows, std::size_t count);
    // A row's aside is shown when it says more than the title; a whole-item row only while
    // chosen and filtered.
    static bool showsAside(const ActionMenu::Row& row, bool chosen, const std::string& query);

    bool show(const ActionCard& card, const Rect& anchor) override;
    void hide() override;
    bool visible() const override;

    Q_INVOKABLE void select(int index);

    QVariantList rows() const { return rows_; }
    int index() const { return card_.index; }
    QString query() const { return QString::fromStdString(card_.query); }
    // The text Tab would add; undefined in the view when there is none.
    QVariant guess() const { return card_.guess ? QVariant(QString::fromStdString(*card_.guess)) : QVariant(); }
    QString crumb() const { return QString::fromStdString(card_.crumb.value_or("")); }
    QString scope() const { return QString::fromStdString(card_.scope); }
    double listHeight() const { return listHeight(card_.rows, listedRows); }
    bool drills() const;
    const CardPlacement& placement() const { return placement_; }
    SuggestionPanel* window() const { return panel_.get(); }

signals:
    void drawn();
    void rowsChanged();

private:
    void ensureView();

    std::unique_ptr<SuggestionPanel> panel_;
    CardPlacement placement_;
    ActionCard card_;
    QVariantList rows_;
};

}  // namespace moxel
