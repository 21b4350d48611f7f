// Bringing an application's window to the front on X11.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Panel/PanelWorkspace.h"

#include <vector>

#include "Linux/X11WindowOrigin.h"

#include <X11/Xlib.h>

namespace moxel {

namespace {

// One X connection for raising windows, opened on first use (main thread only).
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

int ignoreRaiseErrors(Display*, XErrorEvent*) { return 0; }

struct QuietRaise {
    explicit QuietRaise(Display* d) : d(d) { XSync(d, False), previous = XSetErrorHandler(ignoreRaiseErrors); }
    ~QuietRaise() { XSync(d, False), XSetErrorHandler(previous); }
    Display* d;
    int (*previous)(Display*, XErrorEvent*) = nullptr;
};

// The mapped windows naming `pid`, top-most last (stacking order of the root's children, and
// one level below each for reparenting window managers).
std::vector<Window> windowsOf(Display* d, pid_t pid) {
    std::vector<Window> out;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count)) return out;
    auto consider = [&](Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) return false;
        if (auto p = windowProcess(d, w); p && *p == pid) {
            out.push_back(w);
            return true;
        }
        return false;
    };
    for (unsigned int i = 0; i < count; ++i) {
        if (consider(children[i])) continue;
        Window r2, p2;
        Window* inner = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, children[i], &r2, &p2, &inner, &n)) {
            for (unsigned int j = 0; j < n; ++j) consider(inner[j]);
            if (inner) XFree(inner);
        }
    }
    if (children) XFree(children);
    return out;
}

}  // namespace

bool raiseApplicationWindow(pid_t pid) {
    Display* d = display();
    if (!d || pid <= 0) return false;
    QuietRaise quiet(d);
    auto windows = windowsOf(d, pid);
    if (windows.empty()) return false;  // gone, or nothing on screen
    Window w = windows.back();
    // The window manager's way, and the server's for a desktop without one.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a pager's request: honoured without focus-stealing checks
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XFlush(d);
    return true;
}

}  // namespace moxel
