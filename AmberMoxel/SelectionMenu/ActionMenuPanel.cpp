#include "SelectionMenu/ActionMenuPanel.h"

#include <algorithm>
#include <cmath>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QUrl>
#include <QVariantMap>

#include "Ghost/GhostFieldModels.h"
#include "Kit/KitRegistration.h"
#include "Kit/SymbolIcon.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

ActionMenuPanel::ActionMenuPanel(QObject* parent) : QObject(parent), panel_(std::make_unique<SuggestionPanel>(false)) {
    panel_->rootContext()->setContextProperty("actions", this);
}

ActionMenuPanel::~ActionMenuPanel() = default;

void ActionMenuPanel::ensureView() {
    if (!panel_->source().isEmpty()) return;
    Kit::registerTypes();
    registerGhostTypes();  // the search line
    panel_->setSource(QUrl("qrc:/ambermoxel/SelectionMenu/qml/ActionListCard.qml"));
}

double ActionMenuPanel::listHeight(const std::vector<ActionMenu::Row>& rows, std::size_t count) {
    double height = 0;
    for (std::size_t i = 0; i < rows.size() && i < count; ++i) height += rowHeight + (rows[i].group ? groupHeight : 0);
    return std::max(height, rowHeight);
}

bool ActionMenuPanel::showsAside(const ActionMenu::Row& row, bool chosen, const std::string& query) {
    if (row.aside.empty() || row.aside == row.title) return false;
    return !row.sigil || (chosen && !query.empty());
}

bool ActionMenuPanel::drills() const {
    return card_.index >= 0 && card_.index < int(card_.rows.size()) && card_.rows[std::size_t(card_.index)].drills;
}

bool ActionMenuPanel::show(const ActionCard& card, const Rect& anchor) {
    ensureView();
    card_ = card;
    // What each row shows, chosen or not: a move of the choice alone keeps the rows.
    QVariantList rows;
    double top = 0;
    for (std::size_t i = 0; i < card.rows.size(); ++i) {
        const ActionMenu::Row& row = card.rows[i];
        if (row.group) top += groupHeight;
        QVariantMap shown;
        shown["title"] = QString::fromStdString(row.title);
        shown["aside"] = showsAside(row, false, card.query) ? QString::fromStdString(row.aside) : QString();
        shown["chosenAside"] = showsAside(row, true, card.query) ? QString::fromStdString(row.aside) : QString();
        shown["spokenAside"] = row.aside == row.title ? QString() : QString::fromStdString(row.aside);
        shown["group"] = row.group ? QString::fromStdString(*row.group) : QString();
        shown["number"] = card.query.empty() && i <= 8 ? int(i) + 1 : 0;
        shown["drills"] = row.drills;
        QString symbol = QString::fromStdString(row.symbol);
        shown["symbol"] = !symbol.isEmpty() && SymbolIcon::svg(symbol) ? symbol : QStringLiteral("sparkles");
        shown["top"] = top;
        rows.push_back(shown);
        top += rowHeight;
    }
    const bool changed = rows != rows_;
    rows_ = std::move(rows);
    if (changed) emit rowsChanged();
    emit drawn();

    const double list = listHeight(card.rows, listedRows);
    const Size body{width, list + chrome};
    if (!placement_.place(anchor, body, 0, false)) return false;
    const Rect at = placement_.frame(body);
    const QRect window(int(std::floor(at.x - marginSide)), int(std::floor(at.y - marginTop)),
                       int(std::ceil(body.width + 2 * marginSide)), int(std::ceil(body.height + marginTop + marginBottom)));
    panel_->setGeometry(window);
    panel_->cutToCard(window.size(), QRectF(at.x - window.x(), at.y - window.y(), body.width, body.height), cornerRadius);
    if (!panel_->isVisible()) panel_->appear();
    return true;
}

void ActionMenuPanel::hide() {
    placement_.placed = false;
    if (panel_->isVisible()) panel_->hide();
}

bool ActionMenuPanel::visible() const { return panel_->isVisible(); }

void ActionMenuPanel::select(int index) {
    if (index < 0 || index >= rows_.size() || !visible()) return;
    if (onSelect) onSelect(index);
}

}  // namespace moxel
