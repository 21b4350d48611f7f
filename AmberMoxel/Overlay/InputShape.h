#pragma once
// The part of a window that takes the pointer. Outside it, clicks and pointer motion reach the
// windows beneath while the whole window still shows (a card's shadow in its margins). The
// desktop's own is made by `makeInputShape` (Linux/X11InputShape.cpp, the X Shape extension's
// input shape) and set once on `SuggestionPanel` at start; without one a window takes the
// pointer over all of itself. Main thread.
#include <memory>

class QRegion;
class QWindow;

namespace moxel {

class InputShape {
public:
    virtual ~InputShape() = default;
    // From now on only `area` (the window's own coordinates, device-independent pixels) takes
    // the pointer; an empty area, none of the window. Makes the window's native window when it
    // has none yet. Nothing off X11.
    virtual void set(QWindow& window, const QRegion& area) = 0;
};

std::shared_ptr<InputShape> makeInputShape();

}  // namespace moxel
