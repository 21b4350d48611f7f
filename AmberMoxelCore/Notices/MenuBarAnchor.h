#pragma once
// Where a notice hangs under the status icon: pure functions of screen geometry in the desktop's
// global coordinates (y downward). A bar is one screen with the lower edge of its top panel (the
// top of the screen's available area).
#include <optional>
#include <vector>

namespace moxel::MenuBarAnchor {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    double midX() const { return x + width / 2; }
    bool operator==(const Box&) const = default;
};
struct Bar {
    Box frame;
    double bottom = 0;
    bool operator==(const Bar&) const = default;
};

// The anchor under a visible icon (`button`, its frame on screen), snapped from a click when the
// click lies within 80 points of it; else the click's x on the lower edge of the bar it lies in.
std::optional<Point> resolve(const std::optional<Box>& button, const std::optional<Point>& click,
                             const std::vector<Bar>& bars);
// The anchor when the icon has no frame: the remembered click next to a visible status item,
// else the centre of the leftmost status item on that bar, else the click on its bar.
std::optional<Point> hidden(const std::optional<Point>& click, const std::vector<Box>& items,
                            const std::vector<Bar>& bars);

}  // namespace moxel::MenuBarAnchor
