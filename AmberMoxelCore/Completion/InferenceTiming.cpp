#include "Completion/InferenceTiming.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "Completion/ReplyReader.h"
#include "Completion/ModelErrors.h"
#include "Platform/ThreadName.h"

namespace moxel::InferenceTiming {

namespace {

constexpr double earlyAnswerSeconds = 0.25;

// The first result of the race; later ones are dropped.
class FirstResult {
public:
    bool settle(std::variant<std::string, std::exception_ptr> result) {
        std::lock_guard lock(mutex_);
        if (result_) return false;
        result_ = std::move(result);
        return true;
    }
    bool settled() const {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }
    std::string take() {
        std::lock_guard lock(mutex_);
        if (auto* error = std::get_if<std::exception_ptr>(&*result_)) std::rethrow_exception(*error);
        return std::move(std::get<std::string>(*result_));
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::variant<std::string, std::exception_ptr>> result_;
};

}  // namespace

Stopwatch stopwatch(std::shared_ptr<Clock> on) {
    if (!on) on = Clock::continuous();
    Clock::Instant start = on->now();
    return [on = std::move(on), start] { return on->now() - start; };
}

std::string stream(double seconds, std::shared_ptr<Clock> clock, PartialText partial, const Operation& operation,
                   std::stop_token stop) {
    if (!(seconds > 0)) throw InferenceError::deadline();
    auto progress = std::make_shared<StreamProgress>(std::move(partial));
    auto timing = clock ? std::move(clock) : Clock::continuous();
    const Clock::Instant start = timing->now();

    FirstResult first;
    // Stops the watchdog once the operation has finished, or the caller cancels.
    std::stop_source watchdogStop;
    std::jthread worker([&](std::stop_token workerStop) {
        nameThisThread("timed request");
        try {
            first.settle(operation(progress, workerStop));
        } catch (...) {
            first.settle(std::current_exception());
        }
        watchdogStop.request_stop();
    });
    std::stop_callback cancelled(stop, [&] {
        worker.request_stop();
        watchdogStop.request_stop();
    });

    // The watchdog runs here, on the calling thread, on the request's clock. Both deadlines are
    // counted from the start, so a clock moved in one step wakes it for both at once.
    const Clock::Instant early = start + duration(std::max(0.0, seconds - earlyAnswerSeconds));
    const Clock::Instant end = start + duration(seconds);
    if (timing->sleepUntil(early, watchdogStop.get_token())) {
        if (auto candidate = progress->close()) {
            first.settle(std::move(*candidate));
        } else if (timing->sleepUntil(end, watchdogStop.get_token())) {
            first.settle(std::make_exception_ptr(InferenceError::deadline()));
        }
    }
    // Whoever won, the operation is stopped and waited for.
    worker.request_stop();
    worker.join();
    return first.take();
}

}  // namespace moxel::InferenceTiming
