#pragma once
// Word of every mouse button pressed anywhere on the desktop, without taking the press from the
// window it goes to: a card under the status icon closes when the user clicks elsewhere. Defined
// by the platform (Linux/X11DesktopPresses.cpp, XInput2 raw events on the root window). `pressed`
// runs on the main thread, after the press.
#include <functional>
#include <memory>

namespace moxel {

class DesktopPresses {
public:
    // Watches until destroyed; nothing when the desktop tells of no presses (no X display).
    static std::unique_ptr<DesktopPresses> watch(std::function<void()> pressed);
    virtual ~DesktopPresses() = default;
};

}  // namespace moxel
