#pragma once
// Waits measured on an injectable clock, their work handed to the main queue. One worker
// thread, started with the first wait, sleeps until the soonest wait comes due; `stop` ends it
// and drops what waits.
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
    ClockTimers(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue);
    ~ClockTimers();

    // Runs `work` on the main queue once `seconds` have passed; with `repeat`, again every
    // `repeat` seconds after that.
    Id after(double seconds, std::function<void()> work, std::optional<double> repeat = std::nullopt);
    void cancel(Id id);
    void stop();
    std::size_t waiting() const;

private:
    struct Timer {
        Clock::Instant due;
        std::optional<Clock::Duration> repeat;
        std::shared_ptr<std::function<void()>> work;
    };
    void run(std::stop_token stop);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> queue_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<Id, Timer> timers_;
    Id next_ = 1;
    std::stop_source sleeping_;  // wakes the worker when the soonest wait changes
    bool stopped_ = false;
    std::jthread worker_;  // none until the first wait
};

}  // namespace moxel
