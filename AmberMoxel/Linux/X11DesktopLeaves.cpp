// Window activations and desktop switches: property changes of _NET_ACTIVE_WINDOW and
// _NET_CURRENT_DESKTOP on the root window, which the window manager keeps, read on the main
// thread from a display connection of our own.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QSocketNotifier>

#include "SelectionMenu/DesktopLeaves.h"

// X11 after Qt.
#include <X11/Xlib.h>

namespace moxel {

namespace {

class X11DesktopLeaves final : public DesktopLeaves {
public:
    X11DesktopLeaves(Display* display, std::function<void()> changed)
        : display_(display), changed_(std::move(changed)),
          active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
          desktop_(XInternAtom(display, "_NET_CURRENT_DESKTOP", False)),
          notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XFlush(display_);
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
    }
    ~X11DesktopLeaves() override {
        notifier_.setEnabled(false);
        XCloseDisplay(display_);
    }

private:
    void read() {
        bool changed = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == PropertyNotify &&
                (event.xproperty.atom == active_ || event.xproperty.atom == desktop_))
                changed = true;
        }
        // The callback may end this watch: nothing of it is touched after.
        if (changed && changed_) changed_();
    }

    Display* display_;
    std::function<void()> changed_;
    Atom active_, desktop_;
    QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<DesktopLeaves> DesktopLeaves::watch(std::function<void()> changed) {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::make_unique<X11DesktopLeaves>(display, std::move(changed));
}

}  // namespace moxel
