// The records of a suggestion request: the draft, the speculation, failure messages and the
// pipeline's counters.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Clock.h"
#include "Suggestion/SuggestionDraft.h"

namespace moxel {
namespace {

TextContext context(std::string prefix, std::string suffix = "", std::string clipboard = "", std::string nearby = "") {
    TextContext c;
    c.prefix = std::move(prefix);
    c.suffix = std::move(suffix);
    c.clipboard = std::move(clipboard);
    c.nearby = std::move(nearby);
    return c;
}

TEST(SuggestionDraft, Lifecycle) {
    using namespace std::chrono_literals;
    auto clock = std::make_shared<ManualClock>();
    ClockDelayedWork timers(clock);
    SuggestionDraft draft(7, context("Dear Sam, "), 12.5);
    EXPECT_EQ(draft.revision, 7u);
    EXPECT_EQ(draft.context.prefix, "Dear Sam, ");
    EXPECT_EQ(draft.started, 12.5);
    EXPECT_FALSE(draft.latest);
    EXPECT_FALSE(draft.drawn);
    EXPECT_FALSE(draft.open);
    EXPECT_FALSE(draft.holdElapsed);
    EXPECT_FALSE(draft.holdTask);
    EXPECT_FALSE(draft.first->time());

    // The hold before first words may be drawn; cancelled, it never elapses.
    draft.holdTask = timers.after(0.1, [&] { draft.holdElapsed = true; });
    draft.cancelHold();
    clock->advance(1s);
    timers.runDue();
    EXPECT_FALSE(draft.holdElapsed);
    draft.holdTask = timers.after(0.1, [&] { draft.holdElapsed = true; });
    clock->advance(1s);
    timers.runDue();
    EXPECT_TRUE(draft.holdElapsed);

    draft.arrived("I hope");
    draft.arrived("I hope you are well");
    EXPECT_EQ(draft.latest, "I hope you are well");
    EXPECT_TRUE(draft.draw("I hope"));
    EXPECT_FALSE(draft.draw("I hope you"));  // at most once
    EXPECT_EQ(draft.drawn, "I hope");
}

TEST(SuggestionRecordFirstWords, OnlyTheFirstArrivalCounts) {
    FirstWords first;
    std::thread receiver([&] { first.mark(3.25); });
    receiver.join();
    first.mark(4.0);
    EXPECT_EQ(first.time(), 3.25);
}

TEST(SuggestionRecordSpeculation, KeptOrDropped) {
    std::string long300(300, 'a');
    std::string differentStart = std::string(44, 'b') + std::string(256, 'a');
    std::string emojiEnd = std::string(255, 'a') + "\U0001F600";   // 257 units
    std::string emojiEndShifted = "az" + std::string(253, 'a') + "\U0001F600";
    struct Case {
        const char* name;
        TextContext asked;
        TextContext now;
        bool matches;
    };
    const Case cases[] = {
        {"differs only before the last 256 units", context(long300, "x"), context(differentStart, "x"), true},
        {"suffix gained a character", context("Dear Sam", "x"), context("Dear Sam", "xy"), false},
        {"short prefixes compared whole", context("Dear Sam"), context("Dear Pam"), false},
        {"short prefixes equal", context("Dear Sam"), context("Dear Sam"), true},
        {"clipboard and nearby ignored", context("Hi", "", "a", "b"), context("Hi", "", "c", "d"), true},
        {"emoji counts two units", context(emojiEnd), context("q" + emojiEnd), true},
        {"unit 256 from the end differs", context(emojiEnd), context(emojiEndShifted), false},
    };
    for (const auto& c : cases) {
        Speculation s(std::make_shared<SuggestionDraft>(1, c.asked, 0));
        EXPECT_EQ(s.matches(c.now), c.matches) << c.name;
    }
}

TEST(SuggestionRecordSpeculation, AdoptedWhenItMatchesElseCancelled) {
    auto make = [] {
        std::promise<std::string> promise;
        AnswerTask task{promise.get_future().share(), {}};
        promise.set_value("you are well");
        return Speculation(std::make_shared<SuggestionDraft>(3, context("I hope "), 1), task);
    };
    auto kept = make();
    auto task = kept.adopt(context("I hope "));
    ASSERT_TRUE(task);
    EXPECT_TRUE(kept.adopted);
    EXPECT_EQ(task->answer.get(), "you are well");
    EXPECT_FALSE(task->stop.stop_requested());

    auto dropped = make();
    auto stop = dropped.task->stop;
    EXPECT_FALSE(dropped.adopt(context("I hope y")));
    EXPECT_FALSE(dropped.adopted);
    EXPECT_TRUE(stop.stop_requested());
    EXPECT_FALSE(dropped.task);
    EXPECT_FALSE(dropped.adopt(context("I hope ")));  // no task left to adopt
}

TEST(SuggestionFailures, MessagesAreNotRepeatedWithinTheirInterval) {
    SuggestionFailures f;
    EXPECT_TRUE(f.tell("slow", 10, 60, false));
    EXPECT_FALSE(f.tell("slow", 69.9, 60, false));
    EXPECT_TRUE(f.tell("offline", 20, 60, false));  // another message
    EXPECT_TRUE(f.tell("slow", 30, 60, true));      // asked for: always told
    EXPECT_FALSE(f.tell("slow", 89, 60, false));    // the interval runs from the last telling
    EXPECT_TRUE(f.tell("slow", 90, 60, false));
    EXPECT_EQ(f.told.size(), 2u);
}

TEST(SuggestionWords, SlowMessage) {
    EXPECT_EQ(SuggestionWords::slow(2, true),
              "The model didn\u2019t answer within 2 seconds. Choose a faster model, or press Suggest.");
    EXPECT_EQ(SuggestionWords::slow(2, false), "The model didn\u2019t answer within 2 seconds. Choose a faster model.");
}

TEST(SuggestionStats, CountersAndEquality) {
    SuggestionStats stats;
    stats.requested(context("Dear Sam, ", "Best,\nJo", "clip", "near \U0001F600"));
    EXPECT_EQ(stats.modelRequests, 1);
    EXPECT_EQ(stats.lastContextCharacters, 10);
    EXPECT_EQ(stats.lastFollowingCharacters, 8);
    EXPECT_EQ(stats.lastClipboardCharacters, 4);
    EXPECT_EQ(stats.lastNearbyCharacters, 6);
    stats.shown(420, true);
    EXPECT_EQ(stats.deadlineMisses, 0);
    stats.shown(501, true);
    EXPECT_EQ(stats.deadlineMisses, 1);
    stats.shown(900, false);  // asked for: not a miss
    stats.missed();
    EXPECT_EQ(stats.deadlineMisses, 2);
    EXPECT_EQ(stats.displayed, 3);
    EXPECT_EQ(stats.lastLatency, 900);

    SuggestionStats absent, zero;
    zero.lastLatency = 0;
    EXPECT_NE(absent, zero);
    SuggestionStats copy = stats;
    EXPECT_EQ(copy, stats);
    copy.lastNearbyCharacters += 1;
    EXPECT_NE(copy, stats);
}

}  // namespace
}  // namespace moxel
