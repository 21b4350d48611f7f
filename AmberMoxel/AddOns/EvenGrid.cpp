/*
 * Lays visible children out in equal columns: Measure does the arithmetic and updatePolish applies
 * it to the items. A changed setting, child, visibility or implicit height drops the cached row
 * heights through remeasure and asks for a polish. A changed width asks for the polish alone, as
 * the cache is checked against the width. While updatePolish runs, arranging_ keeps its own
 * changes from starting another round.
 */
#include "AddOns/EvenGrid.h"

#include <algorithm>
#include <cmath>

namespace moxel {

int EvenGrid::Measure::columns(double width) const {
    if (!(minimum + spacing > 0) || !std::isfinite(width)) return 1;
    // Since n columns have n - 1 gaps, one gap is added to the width: at 640 with minimum 200 and
    // spacing 16, 656 / 216 truncates to 3, and each cell is (640 - 32) / 3, about 202.7.
    const double n = std::trunc((width + spacing) / (minimum + spacing));
    return n < 2 ? 1 : int(n);
}

double EvenGrid::Measure::cell(double width) const {
    const int n = columns(width);
    return (width - spacing * (n - 1)) / n;
}

const std::vector<double>& EvenGrid::Measure::rows(int count, const std::function<double(int, double)>& height,
                                                  double width, Rows& cache) const {
    // The width is the cache's only key: a new count, height or setting must reset the cache
    // first, as remeasure does, or old heights come back.
    if (width == cache.width) return cache.heights;
    const int n = columns(width);
    const double cellWidth = cell(width);
    cache.heights.clear();
    for (int start = 0; start < count; start += n) {
        double tallest = 0;
        for (int i = start; i < std::min(count, start + n); ++i) tallest = std::max(tallest, height(i, cellWidth));
        cache.heights.push_back(tallest);
    }
    cache.width = width;
    return cache.heights;
}

QSizeF EvenGrid::Measure::size(int count, const std::function<double(int, double)>& height, double proposed,
                               Rows& cache) const {
    const double width = std::isfinite(proposed) && proposed > 0 ? proposed : 3 * minimum + 2 * spacing;
    const auto& heights = rows(count, height, width, cache);
    double total = 0;
    for (double h : heights) total += h;
    // The size is unsigned, so without the check an empty grid's gap count would wrap.
    if (!heights.empty()) total += spacing * double(heights.size() - 1);
    return {width, total};
}

EvenGrid::EvenGrid(QQuickItem* parent) : QQuickItem(parent) {}

void EvenGrid::setMinimum(double v) {
    if (measure_.minimum == v) return;
    measure_.minimum = v;
    emit layoutChanged();
    remeasure();
}

void EvenGrid::setSpacing(double v) {
    if (measure_.spacing == v) return;
    measure_.spacing = v;
    emit layoutChanged();
    remeasure();
}

// A cell that comes, goes or changes its asked height measures the rows again.
void EvenGrid::remeasure() {
    rows_ = Rows{};
    polish();
}

void EvenGrid::cellChanged() {
    if (!arranging_) remeasure();
}

void EvenGrid::watch(QQuickItem* child) {
    // A child added before completion is watched by itemChange and again by componentComplete;
    // UniqueConnection keeps that to one connection.
    connect(child, &QQuickItem::implicitHeightChanged, this, &EvenGrid::cellChanged, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &EvenGrid::cellChanged, Qt::UniqueConnection);
}

void EvenGrid::componentComplete() {
    QQuickItem::componentComplete();
    for (QQuickItem* child : childItems()) watch(child);
    updatePolish();
}

void EvenGrid::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) remeasure();
    QQuickItem::itemChange(change, data);
}

void EvenGrid::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.width() != before.width() && !arranging_) polish();
}

std::vector<QQuickItem*> EvenGrid::cells() const {
    std::vector<QQuickItem*> out;
    // A repeater makes cells beside itself and is none.
    for (QQuickItem* child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater")) out.push_back(child);
    return out;
}

void EvenGrid::updatePolish() {
    const auto children = cells();
    arranging_ = true;
    // A cell's asked height is its implicit height at the cell width (a text wraps).
    const auto height = [&](int index, double cellWidth) {
        // The width goes first so that the implicit height read next is the wrapped one.
        children[size_t(index)]->setWidth(cellWidth);
        return children[size_t(index)]->implicitHeight();
    };
    const QSizeF size = measure_.size(int(children.size()), height, width(), rows_);
    const int n = measure_.columns(size.width());
    const double cellWidth = measure_.cell(size.width());
    double y = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const size_t row = i / size_t(n), column = i % size_t(n);
        // y moves on at each later row's first cell: with 3 columns, index 3 starts row 1, below
        // heights[0] and one gap.
        if (column == 0 && row > 0) y += rows_.heights[row - 1] + measure_.spacing;
        children[i]->setPosition(QPointF(double(column) * (cellWidth + measure_.spacing), y));
        children[i]->setSize(QSizeF(cellWidth, rows_.heights[row]));
    }
    // Without an explicit width the item takes its implicit one, so arranging_ must still be set
    // here to stop geometryChange polishing again.
    setImplicitSize(size.width(), size.height());
    arranging_ = false;
    if (columns_ != n) {
        columns_ = n;
    }
    emit arranged();
}

}  // namespace moxel
