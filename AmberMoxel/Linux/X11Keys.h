#pragma once
// Small X11 pieces of the keyboard layer: whether keys can be watched and posted, and the
// poster that gives a key back to the application in front.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Keyboard/KeyTapBackend.h"

typedef struct _XDisplay Display;

namespace moxel {

// XInput 2 and XTest on the display of $DISPLAY.
bool x11KeyInputAvailable();

// The process of the application in front: the window manager's active window, else the
// window with the input focus, walked up to the first window that names its process; while
// the focus follows the pointer, the top-level window under it.
std::optional<int> x11FrontPID(Display* display);

// Posts keys through XTest on a connection of its own, announcing them as ours first
// (PostedKeys) so that the tap lets them pass.
//
// The X server ignores the press of a key that is already down, so a key given back while the
// user still holds that key (a chord whose modifier was let go first, a key typed over the next
// one) would never arrive: such a key waits on a thread of the replayer until the key is up,
// at most `holdLimit`, and keys given back after it wait behind it, in order. Modifiers the
// user already holds are neither pressed nor let go by a posted key. A key that cannot be
// delivered in the end (another application came to the front, the key was held too long) is
// dropped with a line in the log; keys still waiting when the process ends go with it. The
// thread runs only while keys wait.
//
// A typed key given back with its character (`deliverTyped`) whose character needs more than
// the flags (AltGr, a layout's third or fourth level) is posted with the modifier keys of that
// level in the keyboard's current group, so that it types the same character again.
class X11KeyReplayer final : public KeyReplayer {
public:
    static constexpr std::chrono::seconds holdLimit{5};

    X11KeyReplayer();
    ~X11KeyReplayer() override;
    std::optional<int> frontPID() override;
    bool post(uint16_t keyCode, KeyFlags flags) override;
    bool deliver(uint16_t keyCode, KeyFlags flags, std::optional<int> pid) override;
    bool deliverTyped(uint16_t keyCode, KeyFlags flags, const std::string& text, std::optional<int> pid) override;
    // Keys waiting for the user to let go of them.
    int waiting();

private:
    struct Waiting {
        uint16_t keyCode;
        KeyFlags flags;
        std::optional<int> pid;
        std::chrono::steady_clock::time_point since;
        std::string text;  // the character it typed, when given back as typed
    };
    Display* display();
    bool postLocked(uint16_t keyCode, KeyFlags flags, const std::string& text = {});
    bool keyDownLocked(uint16_t keyCode);
    void run(std::stop_token stop);

    std::mutex mutex_;  // guards the display
    Display* display_ = nullptr;
    bool failed_ = false;

    std::mutex queueMutex_;
    std::condition_variable_any queued_;
    std::deque<Waiting> queue_;
    std::jthread waiter_;
};

}  // namespace moxel
