/*
 * Settles a card's side and left edge on the first successful `place`; `frame` then derives each
 * rectangle from them, so a resized card keeps both.
 */
#include "Overlay/CardPlacement.h"

#include <algorithm>

namespace moxel {

bool CardPlacement::place(const Rect& caret, Size size, double room, bool preferAbove, const Screens& screens) {
    if (placed) return true;
    if (caret.height <= 0 && caret.minX() <= 1) return false;
    auto screen = screens.at({caret.midX(), caret.midY()});
    Rect V = screen ? screen->visible : Rect{0, 0, 800, 600};
    anchor.y = caret.y;
    anchor.width = caret.width;
    anchor.height = caret.height;
    if (preferAbove)
        above = caret.minY() - 4 - size.height >= V.minY();
    else
        above = caret.maxY() + (size.height + room) + 4 > V.maxY();
    // The right margin is applied last and wins: caret at 700, card 300 wide, screen ending at 800
    // gives 496.
    anchor.x = std::min(std::max(caret.minX(), V.minX() + 4), V.maxX() - size.width - 4);
    placed = true;
    return true;
}

Rect CardPlacement::frame(Size size) const {
    double y = above ? anchor.minY() - 4 - size.height : anchor.maxY() + 4;
    return {anchor.x, y, size.width, size.height};
}

}  // namespace moxel
