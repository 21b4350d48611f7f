#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "Linux/X11RawButtons.h"
#include "Platform/ThreadName.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/SessionClicks.h"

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
            x11::drainRawButtonPresses(display_, opcode_, [](int button) {
                if (button == 1) SessionInputs::note();
            });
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
    int opcode = 0;
    Display* display = x11::openRawButtonWatch(opcode);
    if (!display) return nullptr;
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11SessionClicks>(display, opcode, wake);
}

}  // namespace moxel
