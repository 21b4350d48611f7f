#pragma once
// Small X11 pieces of the keyboard layer: whether keys can be watched and posted, and the
// poster that gives a key back to the application in front.
#include <mutex>
#include <optional>
#include <string>

#include "Keyboard/KeyTapBackend.h"

typedef struct _XDisplay Display;

namespace moxel {

// XInput 2 and XTest on the display of $DISPLAY.
bool x11KeyInputAvailable();

// The process of the application in front: the window manager's active window, else the
// window with the input focus, walked up to the first window that names its process.
std::optional<int> x11FrontPID(Display* display);

// Posts keys through XTest on a connection of its own, announcing them as ours first
// (PostedKeys) so that the tap lets them pass.
class X11KeyReplayer final : public KeyReplayer {
public:
    X11KeyReplayer() = default;
    ~X11KeyReplayer() override;
    std::optional<int> frontPID() override;
    bool post(uint16_t keyCode, KeyFlags flags) override;

private:
    Display* display();
    std::mutex mutex_;
    Display* display_ = nullptr;
    bool failed_ = false;
};

}  // namespace moxel
