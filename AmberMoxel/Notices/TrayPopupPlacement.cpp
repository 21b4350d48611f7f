#include "Notices/TrayPopupPlacement.h"

#include <algorithm>
#include <cmath>

namespace moxel::TrayPopupPlacement {

namespace {

// `from` moved into [low, high - length] (to `low` when the length does not fit).
int clampInto(double from, int low, int high, int length) {
    return int(std::lround(std::clamp(from, double(low), double(std::max(low, high - length)))));
}

}  // namespace

QPoint place(QSize size, const QRectF& clear, const QRect& area, int gap) {
    const double w = size.width(), h = size.height();
    const double cx = clear.center().x(), cy = clear.center().y();
    const int top = int(std::floor(clear.top())) - gap, bottom = int(std::ceil(clear.bottom())) + gap;
    const int left = int(std::floor(clear.left())) - gap, right = int(std::ceil(clear.right())) + gap;
    if (!area.isValid()) return QPoint(int(std::lround(cx - w / 2)), bottom);

    // Edges as half-open ranges: [area.x, areaRight) and [area.y, areaBottom). A spot outside the
    // area (an icon on a bar that reserves its strip) is met at the area's edge.
    const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
    const bool fitsAcross = w <= area.width(), fitsDown = h <= area.height();
    const int below = std::max(bottom, area.y()), above = std::min(top, areaBottom) - int(h);
    const int after = std::max(right, area.x()), before = std::min(left, areaRight) - int(w);
    if (fitsAcross && below + h <= areaBottom)
        return QPoint(clampInto(cx - w / 2, area.x(), areaRight, int(w)), below);
    if (fitsAcross && above >= area.y())
        return QPoint(clampInto(cx - w / 2, area.x(), areaRight, int(w)), above);
    if (fitsDown && after + w <= areaRight)
        return QPoint(after, clampInto(cy - h / 2, area.y(), areaBottom, int(h)));
    if (fitsDown && before >= area.x())
        return QPoint(before, clampInto(cy - h / 2, area.y(), areaBottom, int(h)));
    // No side has room: as much of it as the area holds, below the spot.
    return QPoint(clampInto(cx - w / 2, area.x(), areaRight, int(w)), clampInto(bottom, area.y(), areaBottom, int(h)));
}

}  // namespace moxel::TrayPopupPlacement
