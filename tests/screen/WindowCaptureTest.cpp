// Time-limited waits: the work's value, or nothing once the limit passes (the work still ends);
// captures with a time limit: a capture that does not end in time answers failed, failures in a
// row are recorded on the clock, and forgetting the windows clears the record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Screen/WindowCapture.h"
#include "support/ThreadNames.h"

namespace moxel {
namespace {

using Kind = ScreenSampler::Capture::Kind;

// Answers the scripted outcomes in turn; `hold` keeps a capture from ending until released.
class ScriptedCapture final : public WindowCapture {
public:
    std::optional<Rect> window(pid_t, std::optional<Point>, bool) override { return Rect{0, 0, 100, 100}; }
    ScreenSampler::Capture capture(const Rect&, pid_t) override {
        std::unique_lock hold(lock);
        released.wait(hold, [this] { return !holding; });
        Kind k = outcomes.empty() ? Kind::nothing : outcomes.front();
        if (!outcomes.empty()) outcomes.erase(outcomes.begin());
        if (k == Kind::frame) return ScreenSampler::Capture::of(std::make_shared<ScreenFrame>());
        return k == Kind::failed ? ScreenSampler::Capture::failure() : ScreenSampler::Capture::none();
    }
    void forgetWindows() override { ++forgotten; }
    void release() {
        {
            std::lock_guard hold(lock);
            holding = false;
        }
        released.notify_all();
    }
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;
    std::vector<Kind> outcomes;
    std::atomic<int> forgotten{0};
};

// Work that waits until released.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> ended{0};
    void wait() {
        std::unique_lock hold(lock);
        opened.wait(hold, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard hold(lock);
            open = true;
        }
        opened.notify_all();
    }
};

TEST(BoundedWork, AnswersTheValueOrNothingOnceTheLimitPasses) {
    Gate gate;
    {
        BoundedWork work(2);
        EXPECT_EQ(work.bounded<int>(5, [] { return std::optional(7); }), 7);
        EXPECT_EQ(work.bounded<bool>(5, [] { return std::optional<bool>(); }), std::nullopt) << "work that answers nothing";
        // Slower than its limit: nothing, and the work goes on to its end.
        EXPECT_EQ(work.bounded<int>(0.05, [&] {
            gate.wait();
            ++gate.ended;
            return std::optional(1);
        }), std::nullopt);
        EXPECT_EQ(gate.ended.load(), 0);
        // The other worker still answers meanwhile.
        EXPECT_EQ(work.bounded<std::string>(5, [] { return std::optional<std::string>("free"); }), "free");
        gate.release();
    }  // waits for the work under way
    EXPECT_EQ(gate.ended.load(), 1);
}

// A capture that is never asked for keeps no thread: the workers start with the first work.
TEST(BoundedWork, TheWorkersStartWithTheFirstWork) {
    using moxel::test::threadCount;
    using moxel::test::threadsNamed;
    const int before = threadsNamed("bounded work");
    Gate gate;
    std::atomic<int> running = 0;
    {
        const int threads = threadCount();
        BoundedWork work(2);
        EXPECT_EQ(threadCount(), threads);
        // Each worker names itself before its first job; both are named once two jobs ran together.
        for (int i = 0; i < 2; ++i)
            work.post([&] {
                ++running;
                gate.wait();
            });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(threadsNamed("bounded work"), before + 2);
        gate.release();
    }
    EXPECT_EQ(threadsNamed("bounded work"), before);
}

TEST(PatientWindowCapture, TimeLimitAndFailureRecord) {
    auto inner = std::make_shared<ScriptedCapture>();
    auto clock = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(100)});
    PatientWindowCapture capture(inner, clock, 0.2);
    const Rect area{10, 10, 50, 20};

    inner->outcomes = {Kind::failed, Kind::failed, Kind::frame, Kind::failed};
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::failed);
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::failed);
    EXPECT_EQ(capture.failures(), (CaptureFailures{2, 100, 102}));
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::frame);
    EXPECT_EQ(capture.failures(), (CaptureFailures{0, 100, 102})) << "a good capture ends the row; the times stay";
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::failed);
    EXPECT_EQ(capture.failures(), (CaptureFailures{1, 103, 103}));

    // A capture that does not end in time fails and counts once, its late answer dropped.
    inner->holding = true;
    inner->outcomes = {Kind::frame};
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::failed);
    EXPECT_EQ(capture.failures().count, 2);
    inner->release();
    inner->outcomes = {Kind::nothing};
    EXPECT_EQ(capture.capture(area, 5).kind, Kind::nothing);
    EXPECT_EQ(capture.failures().count, 0);

    capture.forgetWindows();
    EXPECT_EQ(capture.failures(), CaptureFailures{});
    EXPECT_EQ(inner->forgotten.load(), 1);
}

}  // namespace
}  // namespace moxel
