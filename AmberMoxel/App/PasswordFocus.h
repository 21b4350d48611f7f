#pragma once
// Whether a password field has the focus, as the latest field read found, and when a key went
// unseen meanwhile. The app model decides it from reads; the key tap's owner and the screen
// reader of canvas fields consult it.
#include <optional>
#include <utility>

namespace moxel {

class PasswordFocus {
public:
    bool focused() const { return focused_; }
    void setFocused(bool on) { focused_ = on; }
    // A key went unseen: remembered only while a password field is thought to have the focus.
    void keyHeldBack(double time) {
        if (focused_) heldBackKeyAt_ = time;
    }
    // Any other input (a click, a seen key) forgets it.
    void forgetHeldBack() { heldBackKeyAt_.reset(); }
    std::optional<double> takeHeldBack() { return std::exchange(heldBackKeyAt_, std::nullopt); }

private:
    bool focused_ = false;
    std::optional<double> heldBackKeyAt_;
};

}  // namespace moxel
