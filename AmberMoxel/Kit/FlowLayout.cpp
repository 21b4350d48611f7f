/*
 * Places child items in wrapping lines or in stacked rows with rules between them. Both layouts
 * tie their children's size, baseline and visibility signals to `polish`, so several changes
 * before a frame lead to one pass of `updatePolish`, which positions the children and reports the
 * space needed as implicit size. The wrapping arithmetic sits in `arrange`, which touches no
 * items; the rows keep their rule positions for `updatePaintNode` to draw.
 */
#include "Kit/FlowLayout.h"

#include <QSGRectangleNode>
#include <QQuickWindow>
#include <cmath>
#include <limits>

namespace moxel {

namespace {

// Unique connections let this run twice for one child, when it is added and again on completion,
// without doubling its signals.
void watch(QQuickItem* layout, QQuickItem* child) {
    for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged, &QQuickItem::visibleChanged})
        QObject::connect(child, signal, layout, &QQuickItem::polish, Qt::UniqueConnection);
    QObject::connect(child, &QQuickItem::baselineOffsetChanged, layout, &QQuickItem::polish, Qt::UniqueConnection);
}

// A layout arranges again when a child comes or goes, or changes its size, baseline or showing.
void followChildren(QQuickItem* layout) {
    for (QQuickItem* child : layout->childItems()) watch(layout, child);
}
void childrenChange(QQuickItem* layout, QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& data) {
    if (change == QQuickItem::ItemChildAddedChange) watch(layout, data.item);
    if (change == QQuickItem::ItemChildAddedChange || change == QQuickItem::ItemChildRemovedChange) layout->polish();
}

// A child's first text baseline from its top; one without text (no baseline of its own) stands
// on the line with its bottom edge, as a picture among words does.
double baselineOf(QQuickItem* child, double height) {
    const double offset = child->baselineOffset();
    return offset > 0 ? offset : height;
}

}  // namespace

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::set(double& field, double v) {
    if (field == v) return;
    field = v;
    emit layoutChanged();
    polish();
}

void FlowLayout::componentComplete() {
    QQuickItem::componentComplete();
    followChildren(this);
    // Arranged at once rather than at the next polish, so the implicit size is known when creation
    // completes.
    updatePolish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    childrenChange(this, change, data);
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Setting the implicit size can change the layout's own width when none was given; the flag
    // keeps that from asking for another pass.
    if (now.width() != before.width() && !arranging_) polish();
}

std::vector<QQuickItem*> FlowLayout::shown() const {
    std::vector<QQuickItem*> out;
    for (QQuickItem* child : childItems())
        if (child->isVisible()) out.push_back(child);
    return out;
}

// A `lineHeight` of 0 or more fixes every line's height and hangs items by their baselines; a
// negative one makes each line as tall as its tallest item, with tops aligned.
FlowLayout::Arranged FlowLayout::arrange(const std::vector<Item>& items, double width, double spacing,
                                         double lineSpacing, double lineHeight, double lineBaseline) {
    Arranged out;
    if (items.empty()) return out;
    bool lined = lineHeight >= 0;
    double x = 0, y = 0, h = 0, w = 0;
    for (const Item& item : items) {
        // The first item of a line never wraps, so an overwide one leaves no empty line before it.
        // With width 100, spacing 8 and items of 60, 30 and 20, the second ends at 98 and the
        // third, starting at 106, wraps.
        if (x > 0 && x + item.width > width + 1) {
            y += (lined ? lineHeight : h) + lineSpacing;
            x = 0;
            h = 0;
        }
        // With a line baseline of 20, an item whose baseline is 14 starts 6 below the line's top.
        out.origins.emplace_back(x, lined ? y + lineBaseline - item.baseline : y);
        x += item.width + spacing;
        // `x` already includes the gap after this item, which must not count towards the width.
        w = std::max(w, x - spacing);
        h = std::max(h, item.height);
    }
    out.size = QSizeF(w, y + (lined ? lineHeight : h));
    return out;
}

void FlowLayout::updatePolish() {
    auto children = shown();
    // Without a width nothing wraps, and the implicit width becomes that of one long line.
    double width = this->width() > 0 ? this->width() : std::numeric_limits<double>::infinity();
    std::vector<Item> items;
    for (QQuickItem* child : children) {
        // A child sized by hand (a swatch) keeps its size; others their implicit one.
        double w = child->implicitWidth() > 0 ? child->implicitWidth() : child->width();
        double h = child->implicitHeight() > 0 ? child->implicitHeight() : child->height();
        Item item{w, h, baselineOf(child, h), -1};
        // Only free line heights allow narrowing, since a wrapped text grows taller. `narrowed`
        // stays -1 for items left at their own width.
        if (lineHeight_ < 0 && std::isfinite(width) && item.width > width + 1) {
            child->setWidth(width);  // measured again at the width: a text wraps
            item = {width, child->implicitHeight(), baselineOf(child, child->implicitHeight()), width};
        }
        items.push_back(item);
    }
    Arranged arranged = arrange(items, width, spacing_, lineSpacing_, lineHeight_, lineBaseline_);
    arranging_ = true;
    // `children`, `items` and `origins` run in the same order with one entry per visible child, so
    // one index serves all three.
    for (size_t i = 0; i < children.size(); ++i) {
        QQuickItem* child = children[i];
        child->setPosition(arranged.origins[i]);
        child->setSize(QSizeF(items[i].narrowed >= 0 ? items[i].narrowed : items[i].width, items[i].height));
    }
    setImplicitSize(arranged.size.width(), arranged.size.height());
    arranging_ = false;
}

RowsLayout::RowsLayout(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void RowsLayout::set(double& field, double v) {
    if (field == v) return;
    field = v;
    emit layoutChanged();
    polish();
}

void RowsLayout::setDividerColor(const QColor& c) {
    if (c == dividerColor_) return;
    dividerColor_ = c;
    emit layoutChanged();
    // A colour moves nothing, so a repaint is enough and no arranging is asked for.
    update();
}

void RowsLayout::componentComplete() {
    QQuickItem::componentComplete();
    followChildren(this);
    updatePolish();
}

void RowsLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    childrenChange(this, change, data);
    QQuickItem::itemChange(change, data);
}

void RowsLayout::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // The pass sets only an implicit height here, so unlike `FlowLayout` it needs no guard against
    // changing its own width.
    if (now.width() != before.width()) polish();
}

// `index` counts visible rows from 0. The first has no rule above it and answers -1; 1 gives the
// rule between the first two.
double RowsLayout::dividerAt(int index) const {
    if (index < 1 || size_t(index) > dividers_.size()) return -1;
    return dividers_[size_t(index) - 1];
}

void RowsLayout::updatePolish() {
    double y = 0;
    int index = 0;
    dividers_.clear();
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) continue;
        if (index > 0) {
            dividers_.push_back(y);
            y += divider_;
        }
        double minimum = index == 0 ? firstMinimum_ : laterMinimum_;
        // A child 20 high with 8 above and below needs 36; a minimum of 44 wins, and centring puts
        // the child 12 down.
        double rowHeight = std::max(child->implicitHeight() + top_ + bottom_, minimum);
        child->setPosition(QPointF(left_, y + (rowHeight - child->implicitHeight()) / 2));
        child->setSize(QSizeF(std::max(0.0, width() - left_ - right_), child->implicitHeight()));
        y += rowHeight;
        ++index;
    }
    if (index != rows_) {
        rows_ = index;
        emit layoutChanged();
    }
    setImplicitHeight(y);
    // The rules are scene graph nodes, so new positions show only after another `updatePaintNode`.
    update();
}

// Qt holds the GUI thread while this runs, so `dividers_` can be read without a lock.
QSGNode* RowsLayout::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    delete old;  // a few rules: made afresh
    if (dividers_.empty() || dividerColor_.alpha() == 0 || !window()) return nullptr;
    auto* root = new QSGNode;
    for (double y : dividers_) {
        QSGRectangleNode* rule = window()->createRectangleNode();
        rule->setRect(QRectF(0, y, width(), divider_));
        rule->setColor(dividerColor_);
        // A parent node owns its children by default, so deleting the old root at the next update
        // frees its rules too.
        root->appendChildNode(rule);
    }
    return root;
}

}  // namespace moxel
