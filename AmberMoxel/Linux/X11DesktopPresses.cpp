// Presses anywhere on the X desktop: XInput2 raw button presses on the root window, read on the
// main thread from a display connection of our own. Raw events reach the root window whatever
// window or grab takes the press itself, so nothing is taken from the user's click.
#include <QGuiApplication>
#include <QSocketNotifier>

#include "Notices/DesktopPresses.h"

// X11 after ours.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace moxel {

namespace {

class X11DesktopPresses final : public DesktopPresses {
public:
    X11DesktopPresses(Display* display, int opcode, std::function<void()> pressed)
        : display_(display), opcode_(opcode), pressed_(std::move(pressed)),
          notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
    }
    ~X11DesktopPresses() override {
        notifier_.setEnabled(false);
        XCloseDisplay(display_);
    }

private:
    void read() {
        bool pressed = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie))
                continue;
            if (cookie->evtype == XI_RawButtonPress) {
                // Wheel turns come as buttons 4 to 7: they are no clicks.
                const int button = static_cast<XIRawEvent*>(cookie->data)->detail;
                if (button < 4 || button > 7) pressed = true;
            }
            XFreeEventData(display_, cookie);
        }
        // The callback may end this watch: nothing of it is touched after.
        if (pressed && pressed_) pressed_();
    }

    Display* display_;
    int opcode_;
    std::function<void()> pressed_;
    QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<DesktopPresses> DesktopPresses::watch(std::function<void()> pressed) {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    return std::make_unique<X11DesktopPresses>(display, opcode, std::move(pressed));
}

}  // namespace moxel
