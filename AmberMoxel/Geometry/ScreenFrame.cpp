/*
 * Copies a rectangle of a captured frame, row by row, into a frame of its own with the same scale.
 */
#include "Geometry/ScreenFrame.h"

#include <cmath>
#include <cstring>

namespace moxel {

std::optional<ScreenFrame> ScreenFrame::cropped(const Rect& rect) const {
    const double s = scale;
    // At scale 2, an edge 2.25 points into the frame gives 4.5 and so pixel 5.
    double fx = std::round((rect.minX() - origin.x) * s), fy = std::round((rect.minY() - origin.y) * s);
    double fw = std::round(std::abs(rect.width) * s), fh = std::round(std::abs(rect.height) * s);
    // Must come before the casts: NaN would pass the range tests below, as each comparison with it
    // is false.
    if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fw) || !std::isfinite(fh)) return std::nullopt;
    if (fx < 0 || fy < 0 || fw < 1 || fh < 1 || fx + fw > width || fy + fh > height) return std::nullopt;
    const int x0 = int(fx), y0 = int(fy), w = int(fw), h = int(fh);
    ScreenFrame out;
    out.width = w;
    out.height = h;
    out.origin = {rect.minX(), rect.minY()};
    out.scale = scale;
    out.pixels.resize(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        std::memcpy(&out.pixels[size_t(row) * size_t(w) * 4], at(x0, y0 + row), size_t(w) * 4);
    return out;
}

}  // namespace moxel
