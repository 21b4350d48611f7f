#pragma once
// Waits measured on an injectable clock, their work handed to the main queue. Every set of
// timers on the same clock and queue shares one worker thread (`clock timers`), started with the
// first wait of any of them, that sleeps until the soonest wait comes due; `stop` drops this
// set's waits (none of its work is posted after it returns) and the worker ends with the last
// set on its clock and queue. A clock and queue given an alarm on the main loop (`onLoop`, the
// application's own) keep their waits with it instead, and no thread is started.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/MainQueue.h"

namespace moxel {

class ClockTimers {
public:
    using Id = uint64_t;
    // A time kept by the main loop: rings on the queue's thread once the time set has come on
    // the clock it was made for. Made and ended on that thread.
    class Alarm {
    public:
        virtual ~Alarm() = default;
        // The next ring, replacing the one set before; none: no ring. Any thread.
        virtual void set(std::optional<Clock::Instant> due) = 0;
    };
    using MakeAlarm = std::function<std::unique_ptr<Alarm>(std::function<void()> ring)>;
    // The sets on `clock` and `queue` whose worker is made from now on keep their waits with an
    // alarm `make` makes (none made: a worker thread after all).
    static void onLoop(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue, MakeAlarm make);

    ClockTimers(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue);
    ~ClockTimers();
    ClockTimers(const ClockTimers&) = delete;
    ClockTimers& operator=(const ClockTimers&) = delete;

    // Runs `work` on the main queue once `seconds` have passed; with `repeat`, again every
    // `repeat` seconds after that. 0 once stopped.
    Id after(double seconds, std::function<void()> work, std::optional<double> repeat = std::nullopt);
    void cancel(Id id);
    void stop();
    // This set's waits not yet done.
    std::size_t waiting() const;

private:
    // The thread and the waits of every set on one clock and queue.
    class Worker {
    public:
        Worker(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue, const MakeAlarm& alarm);
        ~Worker();
        // The worker of this clock and queue, made when no set uses one.
        static std::shared_ptr<Worker> of(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue);
        Id add(const ClockTimers* owner, double seconds, std::function<void()> work, std::optional<double> repeat);
        // The owner's wait `id`, or all its waits.
        void cancel(const ClockTimers* owner, std::optional<Id> id);
        std::size_t waiting(const ClockTimers* owner) const;

    private:
        struct Timer {
            const ClockTimers* owner;
            Clock::Instant due;
            std::optional<Clock::Duration> repeat;
            std::shared_ptr<std::function<void()>> work;
        };
        void run(std::stop_token stop);
        // Posts the work due at `now`; answers the soonest wait left. Under the lock.
        std::optional<Clock::Instant> fireDue(Clock::Instant now);
        std::optional<Clock::Instant> soonest() const;
        void ring();

        const std::shared_ptr<Clock> clock_;
        const std::shared_ptr<MainQueue> queue_;
        mutable std::mutex mutex_;
        std::condition_variable_any changed_;
        std::map<Id, Timer> timers_;
        Id next_ = 1;
        std::stop_source sleeping_;  // wakes the worker when the soonest wait changes
        std::jthread thread_;        // none until the first wait; never with an alarm
        std::unique_ptr<Alarm> alarm_;  // last: ends first, while the waits it rings for live
    };

    std::shared_ptr<Worker> worker_;
    mutable std::mutex mutex_;
    bool stopped_ = false;
};

}  // namespace moxel
