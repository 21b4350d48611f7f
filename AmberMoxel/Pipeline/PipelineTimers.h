#pragma once
// Timed work of the suggestion pipeline, run on the main thread. Each wait is measured on one
// of the injectable clocks; the owner calls fireDue() when `nextDue` says something is due (a
// single-shot timer in the application, a test after it moved its manual clocks).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Clock.h"

namespace moxel {

class PipelineTimers {
public:
    using Id = uint64_t;

    // Runs `work` once `seconds` (at least 0) have passed on `clock`. Answers a handle.
    Id after(std::shared_ptr<Clock> clock, double seconds, std::function<void()> work);
    void cancel(Id id);
    // Runs every timer whose time has come, in order of schedule, including timers that the
    // work itself schedules with no wait. Answers how many ran.
    size_t fireDue();
    // Seconds until the soonest timer is due (0 when one is due now); nothing when none waits.
    std::optional<double> nextDue() const;
    size_t waiting() const { return timers_.size(); }
    // Told whenever a timer is added, so that the owner can re-arm its wake-up.
    std::function<void()> onScheduled;

private:
    struct Timer {
        std::shared_ptr<Clock> clock;
        Clock::Instant due;
        std::function<void()> work;
    };
    std::map<Id, Timer> timers_;
    Id next_ = 1;
};

}  // namespace moxel
