/*
 * Exercises the race between a model operation and its time budget. The operation publishes
 * candidates through StreamProgress while a watchdog sleeps on the given clock. A quarter of a
 * second before the end the watchdog may answer with the latest candidate, and at the end it fails
 * with the deadline error. The tests move a manual clock instead of waiting, so they must first
 * know that the operation has published and that the watchdog has begun its sleep. The last test
 * covers the stopwatch, which reads the same kind of clock.
 */
#include "Completion/InferenceTiming.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "Completion/ReplyReader.h"
#include "Completion/ModelErrors.h"

using namespace moxel;
using namespace std::chrono_literals;

namespace {

// A manual clock that also counts how many sleeps have begun, so a test can tell that the
// watchdog has passed its early look and is waiting for the end.
class CountingClock final : public Clock {
public:
    Instant now() const override { return manual.now(); }
    // Counts before handing over to the manual clock, which may block. Counting afterwards would
    // tell a test about sleeps that are already over.
    bool sleepUntil(Instant deadline, std::stop_token stop = {}) override {
        {
            std::lock_guard lock(mutex_);
            ++begun_;
        }
        changed_.notify_all();
        return manual.sleepUntil(deadline, stop);
    }
    // The number is a running total of sleeps begun, not of those in progress, so 2 means that the
    // second one has been reached.
    void waitForSleeps(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return begun_ >= n; });
    }
    ManualClock manual;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int begun_ = 0;
};

// Runs the race on its own thread on `clock`, so the test thread can move the clock.
std::future<std::string> race(std::shared_ptr<Clock> clock, double seconds, InferenceTiming::Operation operation,
                              std::stop_token stop = {}) {
    // The future from std::async waits for the thread in its destructor. The operation refers to
    // locals of the test, so these must be declared before the future in order to outlive it.
    return std::async(std::launch::async,
                      [=] { return InferenceTiming::stream(seconds, clock, {}, operation, stop); });
}

// An operation that publishes `candidate` (when given), signals, then stays silent until stopped.
InferenceTiming::Operation silentAfter(std::optional<std::string> candidate, std::latch& published,
                                       std::atomic<bool>& stopped) {
    return [candidate, &published, &stopped](std::shared_ptr<StreamProgress> progress, std::stop_token stop) {
        // Set before the latch is counted down, so a test that has passed the latch can rely on
        // the candidate being there.
        if (candidate) progress->setCandidate(*candidate);
        published.count_down();
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        // The condition is never true, so a stop request is what ends this wait.
        cv.wait(lock, stop, [] { return false; });
        // Set as the last act before leaving. A test that finds it true once the result is ready
        // knows that the race waited for the operation to end.
        stopped = true;
        throw std::runtime_error("stopped");
        // Never reached, but it gives the lambda its std::string return type; with the throw alone
        // the type would be void and would not fit Operation.
        return std::string();
    };
}

void expectDeadline(std::future<std::string>& result) {
    // Real time, as a bound against hanging; the budget itself runs on the manual clock.
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    try {
        result.get();
        FAIL() << "expected the deadline";
    } catch (const InferenceError& e) {
        EXPECT_EQ(e, InferenceError::deadline());
    }
}

}  // namespace

TEST(InferenceTiming, OperationThatAnswersInTimeWins) {
    auto clock = std::make_shared<ManualClock>();
    auto result = race(clock, 2, [](std::shared_ptr<StreamProgress> progress, std::stop_token) {
        progress->setCandidate("Thank");
        return std::string("Thank you");
    });
    EXPECT_EQ(result.get(), "Thank you");
}

// A published candidate does not cover up a failure: the provider's own error reaches the caller
// with its status.
TEST(InferenceTiming, OperationFailureEndsTheRaceUnchanged) {
    auto clock = std::make_shared<ManualClock>();
    auto result = race(clock, 2, [](std::shared_ptr<StreamProgress> progress, std::stop_token) -> std::string {
        progress->setCandidate("Thank you");
        throw ProviderError::http(503);
    });
    try {
        result.get();
        FAIL() << "expected the provider error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.kind(), ProviderError::Kind::http);
        EXPECT_EQ(e.status(), 503);
    }
}

TEST(InferenceTiming, LatestCandidateAnswersQuarterSecondBeforeTheEnd) {
    auto clock = std::make_shared<ManualClock>();
    std::latch published(1);
    std::atomic<bool> stopped = false;
    auto result = race(clock, 1, silentAfter("Thank you", published, stopped));
    published.wait();
    // The watchdog has to be asleep before the clock moves, or the budget could be measured from a
    // later start.
    clock->waitForSleepers(1);
    clock->advance(700ms);
    // Still before the early answer: the watchdog sleeps on and the operation runs.
    EXPECT_EQ(clock->sleepers(), 1);
    EXPECT_FALSE(stopped);
    // 700 ms and 50 ms make 750 ms, which is the 1 s budget less the quarter second.
    clock->advance(50ms);
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(result.get(), "Thank you");
    EXPECT_TRUE(stopped);  // the losing operation was stopped and waited for
}

TEST(InferenceTiming, WithoutCandidateFailsWithDeadlineAtTheEnd) {
    auto clock = std::make_shared<CountingClock>();
    std::latch published(1);
    std::atomic<bool> stopped = false;
    auto result = race(clock, 1, silentAfter(std::nullopt, published, stopped));
    published.wait();
    clock->waitForSleeps(1);
    clock->manual.advance(750ms);
    clock->waitForSleeps(2);  // passed the early look, now waiting for the end
    // The look at 750 ms found no candidate, so the operation keeps its last quarter second.
    EXPECT_FALSE(stopped);
    clock->manual.advance(250ms);
    expectDeadline(result);
    EXPECT_TRUE(stopped);
}

TEST(InferenceTiming, CandidatePublishedAfterTheEarlyLookIsNotTaken) {
    auto clock = std::make_shared<CountingClock>();
    std::promise<std::shared_ptr<StreamProgress>> handed;
    auto result = race(clock, 1, [&](std::shared_ptr<StreamProgress> progress, std::stop_token stop) {
        // Hands the progress object to the test thread, which can then publish at a moment of its
        // own choosing.
        handed.set_value(progress);
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, stop, [] { return false; });
        return std::string("too late");
    });
    auto progress = handed.get_future().get();
    clock->waitForSleeps(1);
    clock->manual.advance(750ms);
    // The second sleep proves that the early look is over. Without this wait the candidate below
    // might still be found by it.
    clock->waitForSleeps(2);
    progress->setCandidate("Thank you");
    clock->manual.advance(250ms);
    expectDeadline(result);
}

TEST(InferenceTiming, ShortBudgetLooksAtOnceAndEndsAtItsOwnLength) {
    // With less than 0.25 s the early look happens at the start and the end comes after
    // `seconds`, not after a further 0.25 s.
    auto clock = std::make_shared<CountingClock>();
    std::latch published(1);
    std::atomic<bool> stopped = false;
    auto result = race(clock, 0.2, silentAfter(std::nullopt, published, stopped));
    published.wait();
    // Both sleeps begin without the clock moving: 0.2 s is less than the quarter second, so the
    // first one is due at once and the second waits for the end at 200 ms.
    clock->waitForSleeps(2);
    clock->manual.advance(200ms);
    expectDeadline(result);
}

TEST(InferenceTiming, NoTimeFailsBeforeTheOperationStarts) {
    for (double seconds : {0.0, -1.0}) {
        bool called = false;
        try {
            // The operation must not be called for a budget of zero or less, and the null clock
            // has to do no harm on this path.
            InferenceTiming::stream(seconds, nullptr, {}, [&](std::shared_ptr<StreamProgress>, std::stop_token) {
                called = true;
                return std::string("x");
            });
            FAIL() << "expected the deadline for " << seconds;
        } catch (const InferenceError& e) {
            EXPECT_EQ(e, InferenceError::deadline());
        }
        EXPECT_FALSE(called);
    }
}

TEST(InferenceTiming, CandidatesReachThePartialSinkOnTheOperationsThread) {
    auto clock = std::make_shared<ManualClock>();
    std::string seen;
    std::thread::id sinkThread, operationThread;
    auto partial = [&](const std::string& text) {
        seen += "[" + text + "]";
        sinkThread = std::this_thread::get_id();
    };
    auto answer = InferenceTiming::stream(2, clock, partial, [&](std::shared_ptr<StreamProgress> progress, std::stop_token) {
        operationThread = std::this_thread::get_id();
        progress->setCandidate("Hi");
        return std::string("Hi there");
    });
    EXPECT_EQ(answer, "Hi there");
    // The sink gets the candidate but not the final reply, which comes back as the return value.
    // The plain variables can be read here because the operation has finished by the time stream()
    // returns.
    EXPECT_EQ(seen, "[Hi]");
    EXPECT_EQ(sinkThread, operationThread);
}

TEST(InferenceTiming, CallerCancellationStopsTheOperation) {
    auto clock = std::make_shared<ManualClock>();
    std::latch published(1);
    std::atomic<bool> stopped = false;
    std::stop_source cancel;
    auto result = race(clock, 5, silentAfter("Thank you", published, stopped), cancel.get_token());
    published.wait();
    // The clock never moves, so the stop can come from the caller alone. The candidate is not used
    // as an answer then, and the operation's exception comes through.
    cancel.request_stop();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_THROW(result.get(), std::runtime_error);  // the operation's own answer to the stop
    EXPECT_TRUE(stopped);
}

TEST(InferenceTiming, StopwatchMeasuresOnItsClock) {
    // Starts the clock at 5 s to show that elapsed time counts from the making of the stopwatch
    // and not from the clock's zero.
    auto clock = std::make_shared<ManualClock>(5s);
    auto elapsed = InferenceTiming::stopwatch(clock);
    EXPECT_EQ(elapsed(), 0s);
    clock->advance(1500ms);
    EXPECT_EQ(elapsed(), 1500ms);
}
