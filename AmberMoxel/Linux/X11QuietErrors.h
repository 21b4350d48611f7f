#pragma once
// Errors of requests about windows that may be gone (another client's window can close at any
// moment) are dropped while a QuietX lives; the handler before it comes back once the requests'
// errors have arrived. Include after Qt's headers and X11Prelude.h, as Xlib itself.
#include <X11/Xlib.h>

namespace moxel {

inline int quietX11Errors(Display*, XErrorEvent*) { return 0; }

struct QuietX {
    explicit QuietX(Display* d) : display(d), previous(XSetErrorHandler(quietX11Errors)) {}
    ~QuietX() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    QuietX(const QuietX&) = delete;
    QuietX& operator=(const QuietX&) = delete;
    Display* display;
    XErrorHandler previous;
};

}  // namespace moxel
