// Moves and size changes of another process's window: the ConfigureNotify events of its active
// window (the synthetic ones a window manager sends when it moves a framed window carry the
// place on the root) and of the frame around it (the real ones of a move), read on the main
// thread from a display connection of our own. A restacking, which also comes as a
// ConfigureNotify, moves nothing: only a new place or size on screen is told.
#include <QGuiApplication>
#include <QSocketNotifier>

#include "CaretMenu/WindowMoves.h"
#include "Linux/X11WindowOrigin.h"

// X11 after Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace moxel {

namespace {

int quietErrors(Display*, XErrorEvent*) { return 0; }

// Errors of requests about windows that may be gone are dropped while it lives.
struct QuietX {
    explicit QuietX(Display* d) : display(d), previous(XSetErrorHandler(quietErrors)) {}
    ~QuietX() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    Display* display;
    XErrorHandler previous;
};

std::optional<Window> activeWindowOf(Display* d) {
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> window;
    if (XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        window = Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    if (window && *window == None) window.reset();
    return window;
}

// The window of `pid`: the active one when it is the process's, else its first mapped top-level
// window (or a framed window's client) from the top of the stack.
std::optional<Window> windowOf(Display* d, pid_t pid) {
    if (auto active = activeWindowOf(d); active && windowProcess(d, *active) == std::optional<pid_t>(pid)) return active;
    Window root = DefaultRootWindow(d), rootReturn, parent, *tops = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &tops, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, tops[i], &a) || a.map_state != IsViewable) continue;
        if (windowProcess(d, tops[i]) == std::optional<pid_t>(pid)) {
            found = tops[i];
            break;
        }
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(d, tops[i], &rootReturn, &parent, &inner, &innerCount)) {
            for (unsigned int k = 0; k < innerCount && !found; ++k)
                if (windowProcess(d, inner[k]) == std::optional<pid_t>(pid)) found = inner[k];
            if (inner) XFree(inner);
        }
    }
    if (tops) XFree(tops);
    return found;
}

// The child of the root that holds `window`: its window manager's frame, or itself.
Window topOf(Display* d, Window window) {
    Window root = DefaultRootWindow(d), at = window;
    for (int depth = 0; depth < 16; ++depth) {
        Window rootReturn, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, at, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == None || parent == root) break;
        at = parent;
    }
    return at;
}

class X11WindowMoves final : public WindowMoves {
public:
    X11WindowMoves(Display* display, Window window, std::function<void()> moved)
        : display_(display), window_(window), moved_(std::move(moved)),
          notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
        {
            QuietX quiet(display_);
            frame_ = topOf(display_, window_);
            XSelectInput(display_, window_, StructureNotifyMask);
            if (frame_ != window_) XSelectInput(display_, frame_, StructureNotifyMask);
            place_ = placeNow();
        }
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
    }
    ~X11WindowMoves() override {
        notifier_.setEnabled(false);
        XCloseDisplay(display_);
    }

private:
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Place&) const = default;
    };

    std::optional<Place> placeNow() {
        int x = 0, y = 0;
        Window child;
        XWindowAttributes a;
        if (!XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child) ||
            !XGetWindowAttributes(display_, window_, &a))
            return std::nullopt;
        return Place{x, y, a.width, a.height};
    }

    void read() {
        bool configured = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ConfigureNotify &&
                (event.xconfigure.window == window_ || event.xconfigure.window == frame_))
                configured = true;
        }
        if (!configured) return;
        std::optional<Place> place;
        {
            QuietX quiet(display_);
            place = placeNow();
        }
        if (!place || place == place_) return;
        place_ = place;
        // The callback may end this watch: nothing of it is touched after.
        if (moved_) moved_();
    }

    Display* display_;
    Window window_;
    Window frame_ = None;
    std::function<void()> moved_;
    std::optional<Place> place_;
    QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<WindowMoves> WindowMoves::watch(pid_t pid, std::function<void()> moved) {
    if (pid <= 0 || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    std::optional<Window> window;
    {
        QuietX quiet(display);
        window = windowOf(display, pid);
    }
    if (!window) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11WindowMoves>(display, *window, std::move(moved));
}

}  // namespace moxel
