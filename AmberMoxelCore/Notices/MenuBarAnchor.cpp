/*
 * Picks the point a notice hangs from, using the icon's frame, a click and the status items.
 * resolve() starts from the icon's frame and hidden() does without one; both put the point on a
 * bar's lower edge and let clickedBar() decide whether a click counts. With nothing to go by they
 * return no point.
 */
#include "Notices/MenuBarAnchor.h"

#include <algorithm>
#include <cmath>

namespace moxel::MenuBarAnchor {

namespace {

// The right and bottom edges are left out, so a point on the border of two adjoining screens
// belongs to one of them.
bool contains(const Box& r, const Point& p) {
    return r.left() <= p.x && p.x < r.right() && r.top() <= p.y && p.y < r.bottom();
}

bool intersects(const Box& a, const Box& b) {
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right()) &&
           std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

// The bar a click lies in: inside the screen, no more than 6 points below the bar's lower edge
// and no more than 2 above the screen's top.
const Bar* clickedBar(const Point& click, const std::vector<Bar>& bars) {
    for (auto& bar : bars)
        if (contains(bar.frame, click) && click.y <= bar.bottom + 6 && click.y >= bar.frame.top() - 2) return &bar;
    return nullptr;
}

}  // namespace

std::optional<Point> resolve(const std::optional<Box>& button, const std::optional<Point>& click,
                             const std::vector<Bar>& bars) {
    std::optional<Point> icon;
    if (button)
        for (auto& bar : bars)
            if (intersects(*button, bar.frame) && button->top() <= bar.bottom + 2 &&
                button->bottom() >= bar.frame.top() - 2) {
                icon = Point{button->midX(), bar.bottom};
                break;
            }
    if (click)
        if (auto* bar = clickedBar(*click, bars)) {
            // With the icon at x 1200, a click at 1260 keeps 1200, while one at 1300 gives 1300 on
            // the clicked bar.
            if (icon && std::abs(icon->x - click->x) <= 80) return icon;
            return Point{click->x, bar->bottom};
        }
    return icon;
}

std::optional<Point> hidden(const std::optional<Point>& click, const std::vector<Box>& items,
                            const std::vector<Bar>& bars) {
    std::optional<Point> point;
    if (click)
        if (auto* bar = clickedBar(*click, bars)) point = Point{click->x, bar->bottom};
    // point is set from a click alone, so click can be read here.
    if (point)
        for (auto& item : items)
            if (item.left() - 4 <= click->x && click->x <= item.right() + 4) return point;
    // Leaves before bars.front() below, which needs at least one bar. point is empty in this case,
    // as there was no bar for a click to lie in.
    if (bars.empty()) return point;
    // The bar of the click (its point lies on the bar's lower edge), else the first.
    const Bar* chosen = nullptr;
    if (point)
        for (auto& bar : bars)
            if (bar.frame.left() <= point->x && point->x < bar.frame.right() && bar.frame.top() <= point->y &&
                point->y <= bar.frame.bottom()) {
                chosen = &bar;
                break;
            }
    if (!chosen) chosen = &bars.front();
    const Box* leftmost = nullptr;
    for (auto& item : items) {
        const double mid = item.midX();
        // An item belongs to the bar by the x of its centre; its height isn't looked at.
        if (mid < chosen->frame.left() || mid >= chosen->frame.right()) continue;
        if (!leftmost || item.left() < leftmost->left()) leftmost = &item;
    }
    if (!leftmost) return point;
    return Point{leftmost->midX(), chosen->bottom};
}

}  // namespace moxel::MenuBarAnchor
