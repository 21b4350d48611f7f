/*
 * Lays child items out like the words of a paragraph, with a cap on the number of lines. Setters,
 * child signals and width changes only ask for a polish; `updatePolish` then measures the visible
 * children, lets the pure function `arrange` place them, and writes the frames back. `arranging_`
 * is raised during that write, so the signals it sets off don't ask for another pass. `enough`
 * runs earlier, before any items exist, and trims a long word list to what such a layout could
 * show.
 */
#include "TemplatesWindow/ClampedParagraph.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace moxel {

std::size_t ClampedParagraph::enoughWords(const std::vector<double>& leastWidths, double width, double spacing,
                                          int lines) {
    // Written as a negated test so that a NaN width is caught here too.
    if (lines <= 0 || !(width > 0) || !std::isfinite(width)) return leastWidths.size();
    // Wrapping only wastes room, so words whose least widths overflow one more line than shown
    // overflow the shown lines too: every shown word is among them, and the ellipsis follows.
    const double room = width * (lines + 1);
    // Example: width 100, 2 lines, spacing 10 and words of 90 give a room of 300; the sums run 90,
    // 190, 290, 390, so the fourth word crosses it and 4 is returned. A negative width or spacing
    // counts as 0, so the sum never shrinks.
    double used = 0;
    for (std::size_t i = 0; i < leastWidths.size(); ++i) {
        used += std::max(0.0, leastWidths[i]) + (i > 0 ? std::max(0.0, spacing) : 0);
        if (used > room) return i + 1;
    }
    return leastWidths.size();
}

QVariantList ClampedParagraph::enough(const QVariantList& words, const QFont& font, double width, int lines) const {
    // Tested before the width, so a paragraph without a limit gets its words even while no width
    // is known.
    if (lines <= 0) return words;
    // Nothing until the width is known: words made for no width would be made again for it.
    if (!(width > 0)) return {};
    // Entities are dropped, not decoded, so a word holding one measures narrower than it draws.
    // That errs on the right side, as the widths must be lower bounds.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&[#\\w]+;"));
    const QFontMetricsF metrics(font);
    std::vector<double> least;
    least.reserve(words.size());
    for (const QVariant& word : words) {
        const QVariantMap map = word.toMap();
        QString plain;
        const QVariantList pieces = map.value(QStringLiteral("pieces")).toList();
        if (pieces.isEmpty()) plain = map.value(QStringLiteral("styled")).toString().remove(tags);
        else
            for (const QVariant& piece : pieces) plain += piece.toMap().value(QStringLiteral("text")).toString();
        least.push_back(metrics.horizontalAdvance(plain) * 0.75);
        // Far past any card's room: no need to measure the rest.
        if (least.size() > 64 && enoughWords(least, width, spacing_, lines) < least.size()) break;
    }
    // The count stops at the first word past the room, so leaving the loop early gives the same
    // number as measuring every word.
    const std::size_t count = enoughWords(least, width, spacing_, lines);
    return count >= std::size_t(words.size()) ? words : words.mid(0, qsizetype(count));
}

ClampedParagraph::Arranged ClampedParagraph::arrange(const std::vector<Item>& items, double width, double spacing,
                                                     Line line, int lines) {
    Arranged out;
    if (items.empty()) return out;
    out.frames.assign(items.size(), std::nullopt);
    // The last item is not flowed with the words; it is placed at the end, and only when something
    // was cut.
    const std::size_t words = items.size() - 1;
    const Item& ellipsis = items.back();

    struct Placement {
        std::size_t index;
        int row;
        double x;
    };
    std::vector<Placement> placed;
    double x = 0, used = 0;
    int row = 0;
    for (std::size_t i = 0; i < words; ++i) {
        // A word at the start of a row isn't wrapped, or one wider than the row would leave an
        // empty row above it. Example: width 100, spacing 5, words 60, 30 and 40: the second
        // starts at 65 and ends at 95, the third would start at 100 and so opens row 1.
        if (x > 0 && x + items[i].size.width() > width) {
            ++row;
            x = 0;
        }
        placed.push_back({i, row, x});
        x += items[i].size.width() + spacing;
        // Less the spacing after the last word, which takes no visible room.
        used = std::max(used, x - spacing);
    }
    const int rows = placed.empty() ? 0 : placed.back().row + 1;
    // Moves each item up by its own baseline so that all of a row share one. With line height 20,
    // line baseline 15 and an item baseline of 12, row 1 gives a top of 15 + 20 - 12 = 23.
    auto frameOf = [&](const Placement& p) {
        return QRectF(QPointF(p.x, line.baseline + line.height * p.row - items[p.index].baseline), items[p.index].size);
    };

    // Everything fits: the ellipsis keeps its empty frame and so isn't shown.
    if (lines <= 0 || rows <= lines) {
        for (const auto& p : placed) out.frames[p.index] = frameOf(p);
        out.size = QSizeF(std::min(width, used), line.height * rows);
        return out;
    }
    std::erase_if(placed, [&](const Placement& p) { return p.row >= lines; });
    // Drops words from the last shown row until the ellipsis fits behind the one before. With
    // width 100 and an ellipsis of 10, a word ending at 95 goes and one ending at 60 stays. If the
    // whole row is emptied, the loop stops at the row above and the ellipsis stands at 0.
    while (!placed.empty() && placed.back().row == lines - 1 &&
           width < ellipsis.size.width() + placed.back().x + items[placed.back().index].size.width())
        placed.pop_back();
    for (const auto& p : placed) out.frames[p.index] = frameOf(p);
    const double ellipsisX = !placed.empty() && placed.back().row == lines - 1
                                 ? placed.back().x + items[placed.back().index].size.width()
                                 : 0;
    out.frames.back() = QRectF(QPointF(ellipsisX, line.baseline + line.height * (lines - 1) - ellipsis.baseline),
                               ellipsis.size);
    // An infinite width doesn't get this far: all words then share one row, which is within any
    // limit of 1 or more.
    out.size = QSizeF(width, line.height * lines);
    return out;
}

// Clipping hides a word wider than its row and the children parked far to the left.
ClampedParagraph::ClampedParagraph(QQuickItem* parent) : QQuickItem(parent) { setClip(true); }

void ClampedParagraph::setSpacing(double v) {
    if (spacing_ == v) return;
    spacing_ = v;
    emit layoutChanged();
    polish();
}

void ClampedParagraph::setLineHeight(double v) {
    if (line_.height == v) return;
    line_.height = v;
    emit layoutChanged();
    polish();
}

void ClampedParagraph::setLineBaseline(double v) {
    if (line_.baseline == v) return;
    line_.baseline = v;
    emit layoutChanged();
    polish();
}

void ClampedParagraph::setLines(int v) {
    if (lines_ == v) return;
    lines_ = v;
    emit layoutChanged();
    polish();
}

// Ignores the changes `updatePolish` makes itself, which would otherwise ask for polish after
// polish.
void ClampedParagraph::childChanged() {
    if (!arranging_) polish();
}

// A child can be met twice, when it is added and again on completion; the unique connections keep
// that from doubling the signals.
void ClampedParagraph::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &ClampedParagraph::childChanged, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &ClampedParagraph::childChanged, Qt::UniqueConnection);
    connect(child, &QQuickItem::baselineOffsetChanged, this, &ClampedParagraph::childChanged, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &ClampedParagraph::childChanged, Qt::UniqueConnection);
}

void ClampedParagraph::componentComplete() {
    QQuickItem::componentComplete();
    for (QQuickItem* child : childItems()) watch(child);
    polish();
}

void ClampedParagraph::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void ClampedParagraph::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Height plays no part in the wrapping, so a change of height alone needs no new layout.
    if (now.width() != before.width() && !arranging_) polish();
}

std::vector<QQuickItem*> ClampedParagraph::children() const {
    std::vector<QQuickItem*> out;
    // A repeater makes its words beside itself and is none.
    for (QQuickItem* child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater")) out.push_back(child);
    return out;
}

void ClampedParagraph::updatePolish() {
    auto kids = children();
    // The ellipsis is declared before the repeater's words: it is the one named so.
    auto ellipsis = std::find_if(kids.begin(), kids.end(), [](QQuickItem* k) { return k->objectName() == "ellipsis"; });
    // Moves the ellipsis to the end, where `arrange` expects it, and keeps the words in their
    // order.
    if (ellipsis != kids.end()) std::rotate(ellipsis, ellipsis + 1, kids.end());
    std::vector<Item> items;
    items.reserve(kids.size());
    for (QQuickItem* k : kids) items.push_back({QSizeF(k->implicitWidth(), k->implicitHeight()), k->baselineOffset()});
    arranging_ = true;
    // Without a width all words go on one row, and the width they take is offered below as the
    // implicit width.
    const double offered = width() > 0 ? width() : std::numeric_limits<double>::infinity();
    const Arranged arranged = arrange(items, offered, spacing_, line_, lines_);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        kids[i]->setSize(items[i].size);
        // Not shown: far out of sight.
        kids[i]->setPosition(arranged.frames[i] ? arranged.frames[i]->topLeft() : QPointF(-100000, 0));
    }
    setImplicitHeight(arranged.size.height());
    // Left alone once there is a width, so the wrapped result doesn't feed back into the width it
    // was wrapped for.
    if (width() <= 0) setImplicitWidth(arranged.size.width());
    arranging_ = false;
}

}  // namespace moxel
