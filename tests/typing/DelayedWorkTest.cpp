// Delayed work on the manual clock and on the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "QtTypingApp.h"
#include "Scheduling/DelayedWork.h"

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
