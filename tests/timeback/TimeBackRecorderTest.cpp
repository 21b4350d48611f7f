// The time-saved recorder with a settings store in memory, a hand-moved clock and a timer the
// test fires: entries judged when due into the month's stored tally, deletions before that,
// quitting, the 24 months kept and the stored typing speed.
#include <gtest/gtest.h>

#include "Platform/MemoryPreferences.h"
#include "TimeBack/TimeBackRecorder.h"

using namespace moxel;
using Source = TimeBack::Source;

namespace {

// The recorder's callbacks capture this Rig by address, so a Rig must stay where it was built. The
// recorder is declared last: the store, clock and timers exist before make() runs and outlive the
// recorder.
struct Rig {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    double now = 1000;
    // A second clock, separate from now. advance() leaves it alone, and the month a tally is filed
    // under follows it: now starts at 1000, yet entries land in "2025-10".
    Date today = dateFromSeconds(1760000000);  // October 2025
    struct Pending {
        double at;
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    std::vector<Pending> timers;
    std::unique_ptr<TimeBackRecorder> recorder;

    Rig() { make(); }
    // Calling this again acts like a relaunch over the same store. The new recorder is built
    // before the old one is destroyed, and timers already in the list stay there.
    void make() {
        recorder = std::make_unique<TimeBackRecorder>(TimeBackRecorder::Dependencies{
            preferences, [this] { return now; },
            [this](double seconds, std::function<void()> work) {
                // The flag is shared by the list entry and the returned cancel function.
                // Cancelling only marks it; the timer stays in the list until advance() reaches it
                // and skips its work.
                auto cancelled = std::make_shared<bool>(false);
                timers.push_back({now + seconds, std::move(work), cancelled});
                return std::function<void()>([cancelled] { *cancelled = true; });
            },
            [this] { return today; }, [] { return std::string("UTC"); }});
    }
    // Moves the clock on, firing the timers that fall due in order.
    void advance(double seconds) {
        double until = now + seconds;
        // Searches afresh on every round, so a timer that fired work adds within the span also
        // fires in this call. Of timers due at the same instant the first scheduled goes first.
        for (;;) {
            auto next = std::min_element(timers.begin(), timers.end(), [](const Pending& a, const Pending& b) {
                return a.at < b.at;
            });
            if (next == timers.end() || next->at > until) break;
            // Taken out of the list before it runs, because its work may schedule another timer,
            // and the push_back could invalidate next.
            Pending fired = std::move(*next);
            timers.erase(next);
            // The work sees its own due time, not the end of the span: from 1000, advance(11) runs
            // a timer due at 1010 with now at 1010 and then ends at 1011.
            now = fired.at;
            if (!*fired.cancelled) fired.work();
        }
        now = until;
    }
    std::optional<PreferenceTable> tally(const std::string& month = "2025-10", const std::string& source = "suggestion") {
        auto months = preferences->dictionary(TimeBackRecorder::monthsKey);
        if (!months || !months->count(month)) return std::nullopt;
        const auto* record = months->at(month).table();
        if (!record || !record->count(source)) return std::nullopt;
        return *record->at(source).table();
    }
};

// The key must be present and hold an integer; "minutes" is a real number and is read with real()
// instead.
int64_t integerOf(const PreferenceTable& table, const char* key) { return *table.at(key).integer(); }

}  // namespace

TEST(TimeBackRecorder, AnAcceptedSuggestionIsTalliedWhenDue) {
    Rig rig;
    rig.recorder->inserted(Source::suggestion, 21, 1, 0, 0);
    // Ten seconds exactly is still too early: the wake-up comes a little later, by 10.06 seconds
    // at the latest.
    rig.advance(10.0);
    EXPECT_FALSE(rig.tally());
    rig.advance(0.06);
    auto tally = rig.tally();
    ASSERT_TRUE(tally);
    EXPECT_EQ(integerOf(*tally, "count"), 1);
    EXPECT_EQ(integerOf(*tally, "characters"), 21);
    EXPECT_EQ(integerOf(*tally, "keys"), 1);
    // 21 characters less the 1 key pressed leave 20. At 40 words a minute and 5 characters a word
    // that is 200 a minute, so 20 / 200 = 0.1.
    EXPECT_DOUBLE_EQ(*tally->at("minutes").real(), 0.1);
    auto month = *rig.preferences->dictionary(TimeBackRecorder::monthsKey)->at("2025-10").table();
    EXPECT_DOUBLE_EQ(*month.at("wordsPerMinute").real(), 40);
    EXPECT_FALSE(*month.at("measuredSpeed").boolean());
}

TEST(TimeBackRecorder, WhatHappensBeforeTheEntryIsJudged) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> steps;
        int64_t characters;
    } cases[] = {
        {"three backspaces",
         [](Rig& r) {
             // "\b" is a deletion; with nothing typed since the insertion, all three come off the
             // entry: 21 - 3 = 18.
             for (int i = 0; i < 3; ++i) r.recorder->typed("\b", r.now);
         },
         18},
        {"caret moved, then a backspace",
         [](Rig& r) {
             // After a move the caret may be anywhere, so the backspace is not charged to the
             // entry.
             r.recorder->moved();
             r.recorder->typed("\b", r.now);
         },
         21},
        {"typed two, deleted three",
         [](Rig& r) {
             // The first two deletions use up "a" and "b"; only the third reaches the entry,
             // leaving 20.
             r.recorder->typed("a", r.now);
             r.recorder->typed("b", r.now);
             for (int i = 0; i < 3; ++i) r.recorder->typed("\b", r.now);
         },
         20},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.recorder->inserted(Source::suggestion, 21, 1, 0, 0);
        c.steps(rig);
        rig.advance(11);
        auto tally = rig.tally();
        ASSERT_TRUE(tally) << c.name;
        EXPECT_EQ(integerOf(*tally, "characters"), c.characters) << c.name;
    }
}

TEST(TimeBackRecorder, QuittingTalliesAtOnce) {
    Rig rig;
    // The enum's template_ is stored under the name "template", which is what tally() must ask
    // for.
    rig.recorder->inserted(Source::template_, 30, 4, 3, 0);
    rig.advance(2);
    rig.recorder->flush();
    auto tally = rig.tally("2025-10", "template");
    ASSERT_TRUE(tally);
    EXPECT_EQ(integerOf(*tally, "characters"), 30);
    rig.advance(20);  // the cancelled wake-up judges nothing twice
    EXPECT_EQ(integerOf(*rig.tally("2025-10", "template"), "count"), 1);
}

TEST(TimeBackRecorder, KeepsTheLast24Months) {
    Rig rig;
    PreferenceTable months;
    for (int m = 0; m < 24; ++m) {
        char key[16];
        // Runs from 2023-01 (m = 0) to 2024-12 (m = 23). The month is padded to two digits, so
        // text order is also date order.
        std::snprintf(key, sizeof key, "%04d-%02d", 2023 + m / 12, m % 12 + 1);
        months[key] = PreferenceValue(PreferenceTable{{"minutes", PreferenceValue(1.0)}});
    }
    rig.preferences->set(PreferenceValue(months), TimeBackRecorder::monthsKey);
    rig.recorder->inserted(Source::suggestion, 5, 1, 0, 0);
    rig.advance(11);
    auto stored = *rig.preferences->dictionary(TimeBackRecorder::monthsKey);
    // October 2025 makes 25 records and the oldest goes. The limit counts records, not calendar
    // distance: 2023-02 is more than 24 months back, yet 23 of the old months remain.
    EXPECT_EQ(stored.size(), 24u);
    EXPECT_FALSE(stored.count("2023-01"));
    EXPECT_TRUE(stored.count("2025-10"));
}

TEST(TimeBackRecorder, TypingSpeedIsStoredAndRestored) {
    Rig rig;
    // 5000 keys in no time would give an endless speed, so the pair is dropped as a whole and the
    // standard 40 applies.
    rig.preferences->set(PreferenceValue(PreferenceTable{{"keys", PreferenceValue(5000.0)}, {"seconds", PreferenceValue(0.0)}}),
                         TimeBackRecorder::speedKey);
    rig.make();
    EXPECT_FALSE(rig.recorder->speed().measured());
    EXPECT_EQ(rig.recorder->speed().wordsPerMinute(), 40);
    // A deletion with nothing pending still counts as a key.
    for (int k = 0; k < 20; ++k) rig.recorder->typed(k % 2 ? "\b" : "a", 2000 + k * 0.1);
    rig.recorder->pause();
    auto stored = rig.preferences->dictionary(TimeBackRecorder::speedKey);
    ASSERT_TRUE(stored);
    // 20 keys have 19 gaps between them, and the gaps are what counts. A total of 19 also shows
    // that the stored 5000 was not carried along.
    EXPECT_DOUBLE_EQ(*stored->at("keys").real(), 19);
    EXPECT_TRUE(rig.recorder->ledger().entries().empty());
}
