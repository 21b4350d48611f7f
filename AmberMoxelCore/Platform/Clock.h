#pragma once
// Injectable clocks. "Continuous" counts on while the machine sleeps (CLOCK_BOOTTIME);
// "uptime" stops during sleep (CLOCK_MONOTONIC). Tests drive a ManualClock by hand.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace moxel {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    // A point on this clock, as the time since the clock's own epoch.
    using Instant = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Blocks until `deadline` has come on this clock or `stop` is requested.
    // Answers true when the deadline came, false when stopped first.
    virtual bool sleepUntil(Instant deadline, std::stop_token stop = {}) = 0;
    bool sleepFor(Duration d, std::stop_token stop = {}) { return sleepUntil(now() + d, stop); }

    static std::shared_ptr<Clock> continuous();  // shared CLOCK_BOOTTIME clock
    static std::shared_ptr<Clock> uptime();      // shared CLOCK_MONOTONIC clock
};

// Seconds as a double, the unit most callers reason in.
inline double seconds(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }
inline Clock::Duration duration(double seconds) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

class SystemClock final : public Clock {
public:
    explicit SystemClock(int posixClockId) : id_(posixClockId) {}
    Instant now() const override;
    bool sleepUntil(Instant deadline, std::stop_token stop = {}) override;

private:
    int id_;
};

// A clock that moves only when told. Sleepers wake as soon as `advance` passes their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Instant start = Instant{0}) : now_(start) {}
    Instant now() const override;
    bool sleepUntil(Instant deadline, std::stop_token stop = {}) override;
    void advance(Duration d);
    void set(Instant t);
    // How many threads are blocked in sleepUntil right now (lets a test wait for a sleeper).
    int sleepers() const;
    // Blocks the calling (test) thread until at least `n` threads sleep on this clock.
    void waitForSleepers(int n) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    Instant now_;
    int sleepers_ = 0;
};

}  // namespace moxel
