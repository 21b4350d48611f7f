#pragma once
// The window a caret list is drawn in, as the caret menu controller uses it: opened at the caret
// (its width measured over the rows given for that), then updated in place as the list narrows or
// its highlight moves, placed again when the field's window moves, and closed. It never takes the keyboard; a mouse pick of a row
// is reported through `onSelect`. ListMenuPanel is the real one.
//
// Main thread only. Rectangles in top-left screen coordinates.
#include <functional>
#include <vector>

#include "CaretMenu/ListLook.h"
#include "Geometry/Geometry.h"

namespace moxel {

class ListPanel {
public:
    virtual ~ListPanel() = default;

    // Measures the card over `measured`, places it at the caret once and fades it in; false when
    // no place was found (nothing shows).
    virtual bool open(const std::vector<SlashEntry>& rows, int index, const ListLook& look, const Rect& caret,
                      const std::vector<SlashEntry>& measured) = 0;
    // Redraws the card at its place; nothing while it is not placed.
    virtual void update(const std::vector<SlashEntry>& rows, int index, const ListLook& look) = 0;
    // Places the open card at the caret again, by the rules of its opening (the field's window
    // moved); false when it is not placed or no place was found (it stays where it was).
    virtual bool move(const Rect& caret) = 0;
    // Hides the panel (kept for the next opening).
    virtual void close() = 0;
    virtual bool visible() const = 0;
    // The panel is on screen but ordered out of sight; shows it again without activating.
    virtual void orderFront() = 0;
    // When it last opened, closed or changed size, seconds of uptime (-1: never).
    virtual double changedAt() const = 0;

    std::function<void(int index)> onSelect;
};

}  // namespace moxel
