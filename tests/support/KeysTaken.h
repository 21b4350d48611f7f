#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace moxel::test {

// Whether another client holds the keys typed without Control, as an open caret card does while
// it takes them: a grab of ours of such a key is refused while it does.
// The grab tried is one nobody types here, Shift+A with Caps Lock on, which the program claims
// with all the others: the moment our grab holds it (the program's claims on their way) would
// make the program's own grab of it fail, and a key the tests type must not be the one.
inline bool keysTaken() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    static bool refused;
    refused = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess) refused = true;
        return 0;
    });
    const ::KeyCode a = XKeysymToKeycode(display, XK_a);
    const Window root = DefaultRootWindow(display);
    const unsigned modifiers = ShiftMask | LockMask;
    XGrabKey(display, a, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    const bool taken = refused;
    if (!taken) XUngrabKey(display, a, modifiers, root);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return taken;
}

}  // namespace moxel::test
