#pragma once
// Screen geometry in points: origin at the top left of the first screen, y growing downwards.
// X11 reports windows and screens in these coordinates too, so no flipping happens anywhere.
#include <algorithm>
#include <cmath>

namespace moxel {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    Rect insetBy(double dx, double dy) const { return {minX() + dx, minY() + dy, std::abs(width) - 2 * dx, std::abs(height) - 2 * dy}; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    // Half-open: the left and top edges belong to the rectangle, the right and bottom do not.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Overlap, touching edges included.
    bool intersects(const Rect& b) const {
        return std::max(minX(), b.minX()) <= std::min(maxX(), b.maxX()) && std::max(minY(), b.minY()) <= std::min(maxY(), b.maxY());
    }
    // The common part (empty, at the nearer corner, when there is none).
    Rect intersected(const Rect& b) const {
        double x0 = std::max(minX(), b.minX()), y0 = std::max(minY(), b.minY());
        return {x0, y0, std::max(0.0, std::min(maxX(), b.maxX()) - x0), std::max(0.0, std::min(maxY(), b.maxY()) - y0)};
    }
    Rect united(const Rect& b) const {
        double x0 = std::min(minX(), b.minX()), y0 = std::min(minY(), b.minY());
        return {x0, y0, std::max(maxX(), b.maxX()) - x0, std::max(maxY(), b.maxY()) - y0};
    }
    // Grown outward to whole points.
    Rect integral() const {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
    bool operator==(const Rect&) const = default;
};

// Rounded to the device pixel grid of a screen with `scale` pixels a point, halves away from zero.
inline double onPixelGrid(double value, double scale) { return std::round(scale * value) / scale; }

}  // namespace moxel
