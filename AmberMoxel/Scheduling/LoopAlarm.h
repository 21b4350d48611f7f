#pragma once
// Waits of the clock timers kept by the Qt event loop instead of a thread of their own: a timer
// descriptor on the clock's own system clock (a wait on the continuous clock counts the time
// the machine sleeps, as its worker's did), watched by the loop.
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Clock.h"
#include "TemplateStore/ClockTimers.h"

class QSocketNotifier;

namespace moxel {

class MainQueue;

class LoopAlarm final : public ClockTimers::Alarm {
public:
    // On the event loop's thread; `valid()` false when the system gives no timer descriptor.
    LoopAlarm(int posixClock, std::function<void()> ring);
    ~LoopAlarm() override;
    bool valid() const { return fd_ >= 0; }
    void set(std::optional<Clock::Instant> due) override;

    // The clock timers on the shared continuous and uptime clocks and `queue` (the event loop's)
    // wait on the loop from now on.
    static void keepOnLoop(std::shared_ptr<MainQueue> queue);
    // One clock: `clock` tells the time of the system clock `posixClock`.
    static void keepOnLoop(std::shared_ptr<Clock> clock, int posixClock, std::shared_ptr<MainQueue> queue);

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> ring_;
};

}  // namespace moxel
