#pragma once
// The application's named motions and the Reduce Motion switch.
#include <atomic>

namespace moxel {

struct Motion {
    double duration = 0;  // seconds

    // Cards and panels fading in at the caret.
    static constexpr double panelDuration = 0.12;
    static Motion panel() { return {panelDuration}; }

    // The duration to animate with: 0 under Reduce Motion.
    double effective() const { return reduceMotion() ? 0 : duration; }

    static bool reduceMotion() { return reduce().load(); }
    static void setReduceMotion(bool on) { reduce().store(on); }

private:
    static std::atomic<bool>& reduce() {
        static std::atomic<bool> flag{false};
        return flag;
    }
};

}  // namespace moxel
