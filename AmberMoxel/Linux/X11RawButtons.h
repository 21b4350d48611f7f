#pragma once
// Raw mouse button presses of the whole X session: a display connection of its own that selects
// XInput 2 raw button events on the root window (they reach it whatever window or grab takes the
// press, so nothing is taken from the user), and a drain of the presses queued on it. Used by one
// thread at a time per connection.
#include <functional>

// X11 after ours.
#include <X11/Xlib.h>

namespace moxel::x11 {

// A new connection watching raw button presses, and XInput's event opcode; nothing without a
// display or without XInput 2.1.
Display* openRawButtonWatch(int& opcode);

// Reads every event queued on `display`, calling `pressed` with the button of each raw press.
void drainRawButtonPresses(Display* display, int opcode, const std::function<void(int button)>& pressed);

}  // namespace moxel::x11
