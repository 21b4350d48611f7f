/*
 * Posts the bench's key presses over an X connection of its own, turning key names into the
 * display's keycodes and sending them as XTest events, which the server delivers like real typing.
 */
#include "PasteDesktopBench.h"

// After every Qt header: the X11 headers define macros (Bool, Status, …) that Qt must not see.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace moxel::testing {

XTestPresses::XTestPresses() : display_(XOpenDisplay(nullptr)) {}

XTestPresses::~XTestPresses() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool XTestPresses::press(const KeyChord& chord, int count) {
    auto* display = static_cast<Display*>(display_);
    if (!display) return false;
    KeyCode key = XKeysymToKeycode(display, XStringToKeysym(chord.key.c_str()));
    KeyCode control = XKeysymToKeycode(display, XStringToKeysym("Control_L"));
    KeyCode shift = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    // An unknown key name gives keycode 0: nothing is posted, not even a modifier.
    if (!key) return false;
    for (int i = 0; i < count; ++i) {
        if (chord.control) XTestFakeKeyEvent(display, control, 1, CurrentTime);
        if (chord.shift) XTestFakeKeyEvent(display, shift, 1, CurrentTime);
        XTestFakeKeyEvent(display, key, 1, CurrentTime);
        XTestFakeKeyEvent(display, key, 0, CurrentTime);
        if (chord.shift) XTestFakeKeyEvent(display, shift, 0, CurrentTime);
        if (chord.control) XTestFakeKeyEvent(display, control, 0, CurrentTime);
    }
    // Without this the events could wait in Xlib's buffer; it returns once the server has handled
    // them.
    XSync(display, 0);
    return true;
}

}  // namespace moxel::testing
