/*
 * Waits on POSIX clocks by polling, and on a hand-moved time by blocking on a condition variable.
 * The system clock holds nothing but its clock id, so one shared instance can serve many threads.
 * The manual clock guards its time and sleeper count with one mutex, and each change to either
 * must notify, because sleepers and waitForSleepers wait on the same variable.
 */
#include "Platform/Clock.h"

#include <ctime>
#include <thread>

namespace moxel {

std::shared_ptr<Clock> Clock::continuous() {
    static const auto clock = std::make_shared<SystemClock>(CLOCK_BOOTTIME);
    return clock;
}

std::shared_ptr<Clock> Clock::uptime() {
    static const auto clock = std::make_shared<SystemClock>(CLOCK_MONOTONIC);
    return clock;
}

Clock::Instant SystemClock::now() const {
    timespec ts{};
    clock_gettime(id_, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool SystemClock::sleepUntil(Instant deadline, std::stop_token stop) {
    // Sleep in short slices so that both a stop request and CLOCK_BOOTTIME jumps after a
    // suspend are noticed promptly.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    for (;;) {
        // Measured afresh each round: 120 ms left gives slices of about 50, 50 and 20 ms. A
        // deadline already past answers true even if a stop is requested too.
        auto left = deadline - now();
        if (left <= Duration::zero()) return true;
        if (stop.stop_requested()) return false;
        auto slice = std::min<Duration>(left, std::chrono::milliseconds(50));
        // Nothing notifies this local variable; the false predicate makes spurious wake-ups go on
        // waiting.
        cv.wait_for(lock, stop, slice, [] { return false; });
    }
}

Clock::Instant ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualClock::sleepUntil(Instant deadline, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++sleepers_;
    changed_.notify_all();
    // Answers the predicate's final value, so a stop that comes once the deadline is reached still
    // gives true.
    bool reached = changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    --sleepers_;
    changed_.notify_all();
    return reached;
}

void ManualClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    now_ += d;
    changed_.notify_all();
}

void ManualClock::set(Instant t) {
    std::lock_guard lock(mutex_);
    now_ = t;
    changed_.notify_all();
}

int ManualClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

void ManualClock::waitForSleepers(int n) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sleepers_ >= n; });
}

}  // namespace moxel
