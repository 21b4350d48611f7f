#pragma once
// Where a card goes beside the caret, decided once: above or below, and its left edge kept
// 4 points inside the visible frame of the caret's screen. Top-left coordinates.
#include "Geometry/Geometry.h"
#include "Screen/Screens.h"

namespace moxel {

struct CardPlacement {
    Rect anchor;          // x: the card's left edge; y, width, height: the caret's
    bool above = false;   // the card sits above the caret
    bool placed = false;

    // False, changing nothing, for a missing caret (no height at the far left); true once placed
    // (an earlier placement is kept). `room`: extra height that must also fit below the caret.
    bool place(const Rect& caret, Size size, double room, bool preferAbove, const Screens& screens);
    bool place(const Rect& caret, Size size, double room, bool preferAbove) {
        return place(caret, size, room, preferAbove, *Screens::qt());
    }
    // The card's frame for a card of that size: 4 points above or below the caret.
    Rect frame(Size size) const;

    bool operator==(const CardPlacement&) const = default;
};

}  // namespace moxel
