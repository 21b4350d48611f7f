/*
 * Lays out exactly two children side by side, 60 to 40, with a gap between them. Changes to the
 * gap, the width, the children or their implicit sizes only ask for a polish; Qt then calls
 * updatePolish, which places the children and derives the implicit size from them.
 */
#include "AddOns/StageColumns.h"

#include <algorithm>

namespace moxel {

StageColumns::Split StageColumns::split(double width, double gap) {
    // Width 1020 with gap 20 leaves 1000: columns of 600 and 400, the right one at 620. A width
    // below the gap gives two empty columns, not negative ones.
    const double available = std::max(width - gap, 0.0);
    return {0.6 * available, 0.4 * available, 0.6 * available + gap};
}

QSizeF StageColumns::size(int children, std::optional<double> proposed, double gap, double idealLeft,
                          double idealRight, const std::function<double(int, double)>& heightAt) {
    if (children != 2) return {0, 0};
    // Without a proposed width the ideals only set the total: 100 and 300 with gap 20 make 420,
    // still split into 240 and 160.
    const double width = proposed ? *proposed : gap + idealLeft + idealRight;
    const Split s = split(width, gap);
    return {width, std::max(heightAt(0, s.left), heightAt(1, s.right))};
}

StageColumns::StageColumns(QQuickItem* parent) : QQuickItem(parent) {}

void StageColumns::setGap(double gap) {
    if (gap == gap_) return;
    gap_ = gap;
    emit gapChanged();
    polish();
}

// Unique connections need a member function: a child added twice is watched once.
void StageColumns::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &StageColumns::childResized, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &StageColumns::childResized, Qt::UniqueConnection);
}

void StageColumns::childResized() {
    // updatePolish sets the children's widths, which can change their implicit heights; without
    // this guard each pass could ask for another.
    if (!arranging_) polish();
}

void StageColumns::componentComplete() {
    QQuickItem::componentComplete();
    for (QQuickItem* child : childItems()) watch(child);
    polish();
}

void StageColumns::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void StageColumns::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Height is left out because it follows from the width, and updatePolish itself may change it
    // through the implicit height.
    if (now.width() != before.width()) polish();
}

// Each child's height is its own for the width it is given (its implicit height there).
void StageColumns::updatePolish() {
    const auto children = childItems();
    arranging_ = true;
    if (children.size() != 2) {
        setImplicitSize(0, 0);
        // The early way out must lower the flag too, or later child changes would be ignored.
        arranging_ = false;
        return;
    }
    QQuickItem* left = children[0];
    QQuickItem* right = children[1];
    const double ideal = gap_ + left->implicitWidth() + right->implicitWidth();
    const std::optional<double> proposed = widthValid() ? std::optional(width()) : std::nullopt;
    const Split s = split(proposed.value_or(ideal), gap_);
    left->setPosition({0, 0});
    left->setWidth(s.left);
    right->setPosition({s.rightX, 0});
    right->setWidth(s.right);
    // Runs after both setWidth calls, so the implicit heights read here already belong to the new
    // widths and the width argument can be ignored.
    const QSizeF sized = size(2, proposed, gap_, left->implicitWidth(), right->implicitWidth(), [&](int child, double) {
        return (child == 0 ? left : right)->implicitHeight();
    });
    setImplicitWidth(ideal);
    setImplicitHeight(sized.height());
    arranging_ = false;
}

}  // namespace moxel
