// Typing rhythm (the wait before a suggestion shows) and the typing activity.
#include <gtest/gtest.h>

#include <string>

#include "Keyboard/TypingRhythm.h"

namespace moxel {
namespace {

TEST(TypingRhythm, RunsAndGaps) {
    struct Case {
        std::vector<double> times;
        int run;
        size_t gaps;
        double hold;
    } cases[] = {
        {{0.00, 0.10, 0.20, 0.30}, 4, 3, 0.1},
        {{0.0, 0.005}, 2, 0, 0.1},               // too close for a gap, still a run
        {{0.0, 0.1, 0.2, 0.3, 0.6}, 1, 3, 0.1},  // a pause of exactly 0.3 s starts over
        {{0.0, 0.02, 0.05, 0.09}, 4, 3, 0.06},   // the 75th percentile 0.04 raised to the minimum
        {{0.0, 0.2, 0.45, 0.73}, 4, 3, 0.12},    // 0.28 lowered to the maximum
        {{1.0, 0.5}, 1, 0, 0.1},                 // time going backwards starts over
        {{0.0, 0.07, 0.15, 0.24, 0.34}, 5, 4, 0.10},
    };
    for (const auto& c : cases) {
        TypingRhythm r;
        for (double t : c.times) r.key(t);
        EXPECT_EQ(r.run, c.run);
        EXPECT_EQ(r.gaps.size(), c.gaps);
        EXPECT_NEAR(r.hold(), c.hold, 1e-9);
        EXPECT_EQ(r.lastKey, c.times.back());
    }
}

TEST(TypingRhythm, KeepsTheLatestEightGaps) {
    TypingRhythm r;
    double t = 0;
    r.key(t);
    for (int i = 1; i <= 9; ++i) r.key(t += 0.01 * (i + 1));
    ASSERT_EQ(r.gaps.size(), 8u);
    EXPECT_NEAR(r.gaps.front(), 0.03, 1e-9);
    EXPECT_NEAR(r.gaps.back(), 0.10, 1e-9);
}

TEST(TypingActivity, HeldExactlyWhileWanted) {
    int begun = 0, ended = 0;
    {
        TypingActivity a([&] { return std::to_string(++begun); }, [&](TypingActivity::Token t) {
            EXPECT_EQ(t, std::to_string(begun));
            ++ended;
        });
        a.update(false);
        EXPECT_EQ(ended, 0);
        a.update(true);
        a.update(true);
        EXPECT_EQ(begun, 1);
        EXPECT_TRUE(a.holding());
        a.update(false);
        EXPECT_EQ(ended, 1);
        a.update(true);
    }
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);  // ended when it goes
}

}  // namespace
}  // namespace moxel
