#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11RawButtons.h"

#include <X11/extensions/XInput2.h>

namespace moxel::x11 {

Display* openRawButtonWatch(int& opcode) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int event = 0, error = 0;
    int major = 2, minor = 2;
    // Raw events came with XInput 2.1.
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
    return display;
}

void drainRawButtonPresses(Display* display, int opcode, const std::function<void(int button)>& pressed) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie)) continue;
        if (cookie->evtype == XI_RawButtonPress) pressed(static_cast<XIRawEvent*>(cookie->data)->detail);
        XFreeEventData(display, cookie);
    }
}

}  // namespace moxel::x11
