// Delayed work on the manual clock and on the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "App/AppMainQueue.h"
#include "QtTypingApp.h"
#include "Scheduling/DelayedWork.h"
#include "Scheduling/LoopAlarm.h"
#include "TemplateStore/ClockTimers.h"
#include "support/ThreadNames.h"

namespace moxel {
namespace {

TEST(DelayedWork, ClockRunsDueWorkInTimeOrderAndSkipsCancelled) {
    auto clock = std::make_shared<ManualClock>();
    ClockDelayedWork timers(clock);
    std::vector<int> ran;
    timers.after(0.3, [&] { ran.push_back(3); });
    timers.after(0.1, [&] { ran.push_back(1); });
    auto cancelled = timers.after(0.2, [&] { ran.push_back(2); });
    timers.after(0.1, [&] {
        ran.push_back(11);
        timers.after(0, [&] { ran.push_back(12); });  // scheduled by due work: runs in the same pass
    });
    cancelled->cancel();
    EXPECT_EQ(timers.pending(), 3);
    EXPECT_EQ(timers.runDue(), 0);
    clock->advance(duration(0.2));
    EXPECT_EQ(timers.runDue(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 11, 12}));
    clock->advance(duration(0.1));
    timers.runDue();
    EXPECT_EQ(ran, (std::vector<int>{1, 11, 12, 3}));
    EXPECT_EQ(timers.pending(), 0);
}

TEST(DelayedWork, EventLoopRunsWorkUnlessCancelled) {
    testing::typingQtApp();
    auto timers = DelayedWork::qt();
    int ran = 0;
    auto kept = timers->after(0, [&] { ran += 1; });
    auto dropped = timers->after(0, [&] { ran += 10; });
    dropped->cancel();
    for (int i = 0; i < 20 && ran == 0; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    kept->cancel();  // after it ran: nothing happens
}

// The clock timers of a clock and queue kept on the event loop wait without a thread of their
// own: their work runs on the loop in the order of its times, a repeated wait again and again, a
// cancelled one never, and after stop nothing more; on the boot-time clock as on uptime.
TEST(LoopAlarm, ClockTimersOnTheLoopWaitWithoutAThread) {
    testing::typingQtApp();
    const int workers = test::threadsNamed("clock timers");
    for (const int posix : {CLOCK_BOOTTIME, CLOCK_MONOTONIC}) {
        SCOPED_TRACE(posix == CLOCK_BOOTTIME ? "boot time" : "uptime");
        auto clock = std::make_shared<SystemClock>(posix);
        auto queue = std::make_shared<AppMainQueue>();
        LoopAlarm::keepOnLoop(clock, posix, queue);
        std::vector<std::string> ran;
        {
            ClockTimers timers(clock, queue);
            timers.after(0.01, [&] { ran.push_back("first"); });
            const auto dropped = timers.after(0.02, [&] { ran.push_back("cancelled"); });
            timers.after(0.04, [&] { ran.push_back("second"); });
            timers.after(0.15, [&] { ran.push_back("again"); }, 0.03);
            timers.cancel(dropped);
            EXPECT_EQ(test::threadsNamed("clock timers"), workers) << "a worker thread for waits on the loop";
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ran.size() < 4 && std::chrono::steady_clock::now() < bound)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "again", "again"}));
            EXPECT_EQ(test::threadsNamed("clock timers"), workers) << "a worker thread for waits on the loop";
            timers.stop();
            ran.clear();
            const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < quiet) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_TRUE(ran.empty()) << "work after stop";
        }
        ClockTimers::onLoop(clock, queue, nullptr);
    }
}

}  // namespace
}  // namespace moxel

#include <cstdlib>

#include "Typing/SessionClicks.h"

namespace moxel {
namespace {

TEST(SessionInputs, CountRisesWithEveryNote) {
    int64_t before = SessionInputs::count();
    SessionInputs::note();
    SessionInputs::note();
    EXPECT_EQ(SessionInputs::count(), before + 2);
}

TEST(SessionClicks, NothingWithoutADisplay) {
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4099", 1);  // no server there
    EXPECT_EQ(SessionClicks::start(), nullptr);
    if (saved.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", saved.c_str(), 1);
    }
}

}  // namespace
}  // namespace moxel
