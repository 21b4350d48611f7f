#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace moxel::test {

// Whether another client holds the key "a" without modifiers, as an open caret card does while it
// takes the keys typed without Control: a grab of ours is refused while it does.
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
    XGrabKey(display, a, 0, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    const bool taken = refused;
    if (!taken) XUngrabKey(display, a, 0, root);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return taken;
}

}  // namespace moxel::test
