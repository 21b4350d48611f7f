#pragma once
// Builds the Settings and Templates pages once ahead of time, while the user leaves the keyboard
// and the mouse alone, so that the first switch to those tabs finds them warm. The first start
// in the life of the process does the work; later starts do nothing. Each page waits for a
// quiet spell (no input for `quiet` seconds), polling every `step` seconds for at most
// `patience` seconds; a page that runs out of patience is not built, and neither is any page
// after it. A page already on screen is skipped. Main thread only; the waits run on the timers
// given.
#include <functional>
#include <memory>

#include "Routes/MainTab.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

// How long the desktop has been left alone.
class InputIdle {
public:
    virtual ~InputIdle() = default;
    // Seconds since the last input event anywhere on the desktop.
    virtual double inputAge() = 0;
};

class TabPrewarmer {
public:
    // Builds one page off screen and returns when it is done.
    using Build = std::function<void(MainTab)>;

    static constexpr double quiet = 1, step = 0.25, patience = 120;

    // `idle` and `timers` are required.
    TabPrewarmer(std::shared_ptr<InputIdle> idle, std::shared_ptr<DelayedWork> timers, Build build);
    ~TabPrewarmer();

    void start(std::function<MainTab()> shown, double quiet, double step, double patience);
    bool started() const { return started_; }

private:
    struct Run;
    void page(std::shared_ptr<Run> run, size_t index);
    void wait(std::shared_ptr<Run> run, size_t index, double waited);
    void warm(std::shared_ptr<Run> run, size_t index);

    std::shared_ptr<InputIdle> idle_;
    std::shared_ptr<DelayedWork> timers_;
    Build build_;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
