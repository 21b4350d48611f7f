// Moves and size changes of another process's window: the ConfigureNotify events of its active
// window (the synthetic ones a window manager sends when it moves a framed window carry the
// place on the root) and of the frame around it (the real ones of a move), read on the main
// thread from a display connection of our own. A restacking, which also comes as a
// ConfigureNotify, moves nothing: only a new place or size on screen is told.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QSocketNotifier>

#include "CaretMenu/WindowMoves.h"
#include "Linux/X11WindowOrigin.h"

// X11 after Qt.
#include <X11/Xlib.h>

#include "Linux/X11QuietErrors.h"

namespace moxel {

namespace {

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
        window = processWindow(display, pid);
    }
    if (!window) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11WindowMoves>(display, *window, std::move(moved));
}

}  // namespace moxel
