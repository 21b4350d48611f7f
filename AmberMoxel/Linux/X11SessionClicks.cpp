#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "Typing/DelayedWork.h"
#include "Typing/SessionClicks.h"
#include "Platform/ThreadName.h"

// X11 after ours.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace moxel {

namespace {

class X11SessionClicks final : public SessionClicks {
public:
    X11SessionClicks(Display* display, int opcode, int wake) : display_(display), opcode_(opcode), wake_(wake) {
        thread_ = std::thread([this] { nameThisThread("session clicks"); run(); });
    }
    ~X11SessionClicks() override { stop(); }

    void stop() override {
        if (!thread_.joinable()) return;
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        thread_.join();
        XCloseDisplay(display_);
        close(wake_);
    }

private:
    void run() {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                XGenericEventCookie* cookie = &event.xcookie;
                if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie))
                    continue;
                if (cookie->evtype == XI_RawButtonPress) {
                    auto* raw = static_cast<XIRawEvent*>(cookie->data);
                    if (raw->detail == 1) SessionInputs::note();
                }
                XFreeEventData(display_, cookie);
            }
            fds[0].revents = fds[1].revents = 0;
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents & POLLIN) return;
        }
    }

    Display* display_;
    int opcode_;
    int wake_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SessionClicks> SessionClicks::start() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11SessionClicks>(display, opcode, wake);
}

}  // namespace moxel
