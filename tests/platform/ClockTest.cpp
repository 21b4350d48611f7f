/*
 * Drives a hand-advanced clock from one thread while another sleeps on it, and checks that the
 * real clocks move forward.
 */
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace moxel;
using namespace std::chrono_literals;

TEST(ManualClock, SleeperWakesOnlyWhenAdvancedPastDeadline) {
    ManualClock clock;
    std::atomic<bool> woke = false;
    std::jthread sleeper([&] {
        EXPECT_TRUE(clock.sleepUntil(clock.now() + 2s));
        woke = true;
    });
    // The sleeper reads now() on its own thread. If the first advance ran before that, its
    // deadline would be 3s, the two advances would reach only 2s, and join would hang.
    clock.waitForSleepers(1);
    clock.advance(1s);
    EXPECT_FALSE(woke);
    clock.advance(1s);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(ManualClock, StopRequestEndsSleepEarly) {
    ManualClock clock;
    std::stop_source stop;
    std::jthread sleeper([&] { EXPECT_FALSE(clock.sleepUntil(clock.now() + 10s, stop.get_token())); });
    clock.waitForSleepers(1);
    stop.request_stop();
    sleeper.join();
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(SystemClock, ContinuousAndUptimeMoveForward) {
    for (const auto& clock : {Clock::continuous(), Clock::uptime()}) {
        auto a = clock->now();
        EXPECT_TRUE(clock->sleepFor(1ms));
        EXPECT_GE(clock->now() - a, 1ms);
    }
}
