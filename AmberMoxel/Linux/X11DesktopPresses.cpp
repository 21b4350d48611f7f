// Presses anywhere on the X desktop: XInput2 raw button presses on the root window, read on the
// main thread from a display connection of our own. Raw events reach the root window whatever
// window or grab takes the press itself, so nothing is taken from the user's click.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QSocketNotifier>

#include "Notices/DesktopPresses.h"
#include "Linux/X11RawButtons.h"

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
        // Wheel turns come as buttons 4 to 7: they are no clicks.
        x11::drainRawButtonPresses(display_, opcode_, [&](int button) { pressed = pressed || button < 4 || button > 7; });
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
    int opcode = 0;
    Display* display = x11::openRawButtonWatch(opcode);
    if (!display) return nullptr;
    return std::make_unique<X11DesktopPresses>(display, opcode, std::move(pressed));
}

}  // namespace moxel
