/*
 * Holds waiting work in a map keyed by rising handles, so a walk follows scheduling order, and
 * asks each timer's own clock whether it is due.
 */
#include "Pipeline/PipelineTimers.h"

#include <algorithm>
#include <vector>

namespace moxel {

PipelineTimers::Id PipelineTimers::after(std::shared_ptr<Clock> clock, double seconds, std::function<void()> work) {
    // Written as a negation so that NaN, like a negative wait, becomes 0.
    if (!(seconds > 0)) seconds = 0;
    Id id = next_++;
    Clock::Instant due = clock->now() + duration(seconds);
    timers_.emplace(id, Timer{std::move(clock), due, std::move(work)});
    if (onScheduled) onScheduled();
    return id;
}

void PipelineTimers::cancel(Id id) { timers_.erase(id); }

size_t PipelineTimers::fireDue() {
    size_t ran = 0;
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.clock->now() >= it->second.due) {
                due = it;
                break;
            }
        }
        if (due == timers_.end()) return ran;
        auto work = std::move(due->second.work);
        // Erased before it runs, and the scan then restarts, because the work may cancel timers
        // and leave a kept iterator dangling.
        timers_.erase(due);
        ++ran;
        if (work) work();
    }
}

std::optional<double> PipelineTimers::nextDue() const {
    std::optional<double> soonest;
    for (const auto& [id, t] : timers_) {
        // Timers may use different clocks, so seconds left are compared, not instants.
        double left = std::max(0.0, seconds(t.due - t.clock->now()));
        if (!soonest || left < *soonest) soonest = left;
    }
    return soonest;
}

}  // namespace moxel
