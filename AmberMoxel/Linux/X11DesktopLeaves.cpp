// Window activations and desktop switches: property changes of _NET_ACTIVE_WINDOW and
// _NET_CURRENT_DESKTOP on the root window, which the window manager keeps, and the active
// window itself closing (a window manager may leave the property naming a window that is gone
// when nothing else takes the focus), read on the main thread from a display connection of our
// own.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QSocketNotifier>

#include "SelectionMenu/DesktopLeaves.h"

// X11 after Qt.
#include <X11/Xlib.h>

#include "Linux/X11QuietErrors.h"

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
        watchActive();
        XFlush(display_);
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
    }
    ~X11DesktopLeaves() override {
        notifier_.setEnabled(false);
        XCloseDisplay(display_);
    }

private:
    void read() {
        bool changed = false, activated = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == PropertyNotify &&
                (event.xproperty.atom == active_ || event.xproperty.atom == desktop_)) {
                changed = true;
                activated = activated || event.xproperty.atom == active_;
            } else if ((event.type == DestroyNotify && event.xdestroywindow.window == watched_) ||
                       (event.type == UnmapNotify && event.xunmap.window == watched_)) {
                changed = true;
                watched_ = None;
            }
        }
        if (activated) watchActive();
        // The callback may end this watch: nothing of it is touched after.
        if (changed && changed_) changed_();
    }

    // Asks for the closing of the window the window manager names active.
    void watchActive() {
        Window active = None;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QuietX quiet(display_);
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), active_, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32 && count == 1)
            active = Window(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        if (active == watched_) return;
        if (watched_ != None) XSelectInput(display_, watched_, NoEventMask);
        watched_ = active;
        if (watched_ != None) XSelectInput(display_, watched_, StructureNotifyMask);
    }

    Display* display_;
    std::function<void()> changed_;
    Atom active_, desktop_;
    Window watched_ = None;  // the active window, whose closing is asked for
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
