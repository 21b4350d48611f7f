// The typo-fix memory: the burst, where the run starts, the rest check, confirmation of a fix
// in the field and its take-back by Backspace.
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Graphemes.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TypoFixes.h"
#include "support/FakeTypoWriter.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

// Drives TypoFixes with a hand-moved clock, a recording writer and counted callbacks, so that each
// time limit can be tested on both sides. Typed characters build up the burst, runStart looks for
// that burst at the end of the field text, and fixed swaps the correction into it and remembers
// the fix in last. Later field reads go to confirm, which confirms, keeps or drops that fix, and
// takeBackspace undoes it if it is still fresh. Time passes only through advance, and a test must
// raise inputCount itself.
struct TypoFixesRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    // Shares the clock above, so moving that clock makes work due, but the work runs only when
    // runDue is called.
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    // The same process as in snapshot(), so a fix can be taken back unless a test changes this.
    std::optional<pid_t> front = 42;
    bool writerAnswers = true;
    struct Typed {
        std::string text;
        int64_t deleting;
        pid_t pid;
        bool operator==(const Typed&) const = default;
    };
    std::vector<Typed> typed;
    // Read by the fixer through a callback. type() does not raise it, so a test adds one for each
    // key or click that should count.
    int64_t inputCount = 0;
    int leaves = 0, rests = 0;
    std::vector<TypoFix> putBack;
    std::vector<std::string> standBacks;
    // Declared after the members it uses, because members are initialised in declaration order and
    // this initialiser reads timers and clock.
    TypoFixes fixes{FakeTypoWriter::make([this] { return front; },
                                         [this](std::string_view text, int64_t deleting, pid_t pid) {
                                             // A refusal is returned before anything is recorded,
                                             // so typed stays empty when the writer says no.
                                             if (!writerAnswers) return false;
                                             typed.push_back({std::string(text), deleting, pid});
                                             return true;
                                         }),
                    timers, clock, [this] { return inputCount; }};

    TypoFixesRig() {
        fixes.onLeave = [this] { ++leaves; };
        fixes.onRest = [this] { ++rests; };
        fixes.onPutBack = [this](const TypoFix& f) { putBack.push_back(f); };
        fixes.onStandBack = [this](const std::string& app) { standBacks.push_back(app); };
    }
    void advance(double s) {
        clock->advance(duration(s));
        // Rest checks that have come due fire here, after the clock has moved.
        timers->runDue();
    }
    void type(std::string_view text) {
        // One call per visible character, as separate keys would arrive; an accented letter of
        // several bytes is a single call.
        for (auto character : graphemes::split(text)) fixes.typed(character);
    }
    FieldSnapshot snapshot(std::string prefix) {
        FieldSnapshot s;
        s.pid = 42;
        s.bundleID = "org.example.writer";
        s.appName = "Writer";
        s.context.prefix = std::move(prefix);
        return s;
    }
    // Types "I saw teh" and fixes "teh " to "the " at the end of the run.
    TypoFix typeAndFix() {
        type("I saw teh ");
        TypoFix fix{"teh ", "the ", {"teh"}, {{0, 3, "teh", "the"}}};
        // The snapshot is the field before the fix, with the run starting at 10, after "Dear Sam,
        // ". The burst must already end with the fix's original, or fixed empties it instead of
        // swapping in "the ".
        fixes.fixed(fix, snapshot("Dear Sam, I saw teh "), true);
        return fix;
    }
};

TEST(TypoFixesSetup, TheWriterIsRequired) {
    EXPECT_THROW(TypoFixes(nullptr, nullptr, Clock::uptime(), [] { return int64_t(0); }), std::invalid_argument);
}

TEST(TypoFixesBurst, FollowsTypingBackspaceAndMoves) {
    TypoFixesRig f;
    f.type("helo");
    f.fixes.typed("\b");
    f.type("lo ");
    // The Backspace takes the "o" off "helo", and "hel" plus "lo " gives "hello ".
    EXPECT_EQ(f.fixes.burst.text(), "hello ");
    f.fixes.newline();
    EXPECT_EQ(f.fixes.burst.text(), "hello \n");
    EXPECT_EQ(f.leaves, 1);
    int64_t epoch = f.fixes.epoch;
    f.fixes.moved();
    EXPECT_EQ(f.fixes.burst.text(), "");
    // The epoch tells work begun before the move from work begun after it; the test asks only that
    // it grows.
    EXPECT_GT(f.fixes.epoch, epoch);
    EXPECT_EQ(f.leaves, 2);
    EXPECT_FALSE(f.fixes.restPending());

    // The burst keeps its last 200 characters.
    for (int i = 0; i < 250; ++i) f.fixes.typed(i < 50 ? "x" : "é");
    EXPECT_EQ(f.fixes.burst.text(), [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "é";
        return s;
    }());
}

TEST(TypoFixesRunStart, WhereTheRunStarts) {
    struct Case {
        const char* name;
        std::string field;
        double after;  // seconds since the last key
        // In UTF-16 units from the start of the field; nullopt means there is no run to check now.
        std::optional<int64_t> start;
        std::string burstAfter;
    };
    // The user typed "Hello wrold" since the caret moved.
    const Case cases[] = {
        {"field shows the burst", "Dear Sam. Hello wrold", 0, 10, "Hello wrold"},
        {"emoji before the run counts two units", "\U0001F600 Hello wrold", 0, 3, "Hello wrold"},
        {"field lags, too soon", "Dear Hello wr", 0.4, std::nullopt, "Hello wrold"},
        {"field lags under 3 s", "Dear Hello wr", 2.9, std::nullopt, "Hello wrold"},
        {"field lags 3 s: resync", "Dear Hello wr", 3.0, std::nullopt, ""},
        {"other text, 0.5 s: resync to tail", "Dear Hi wrold", 0.5, 8, "wrold"},
        {"other text, before 0.5 s", "Dear Hi wrold", 0.49, std::nullopt, "Hello wrold"},
    };
    for (const auto& c : cases) {
        TypoFixesRig f;
        f.type("Hello wrold");
        f.advance(c.after);
        // runStart is not a plain query: it may shorten or empty the burst, which is why the burst
        // is checked after the call.
        EXPECT_EQ(f.fixes.runStart(c.field), c.start) << c.name;
        EXPECT_EQ(f.fixes.burst.text(), c.burstAfter) << c.name;
    }
}

TEST(TypoFixesRunStart, LaggingFieldCountsAsSettling) {
    TypoFixesRig f;
    f.type("Hello wrold");
    f.advance(1);
    EXPECT_EQ(f.fixes.runStart("Dear Hello wr"), std::nullopt);
    EXPECT_TRUE(f.fixes.lagging);
    EXPECT_TRUE(f.fixes.isSettling());
    f.advance(2);
    // Time alone ends the settling, 3 s after the last key, with no further field read.
    EXPECT_FALSE(f.fixes.isSettling());
    f.fixes.moved();
    EXPECT_FALSE(f.fixes.isSettling());  // empty burst
}

TEST(TypoFixesRunStart, NothingWhileAFixIsBeingMade) {
    TypoFixesRig f;
    f.typeAndFix();
    f.advance(0.49);
    // The field already shows the fix, yet the hold set by fixed has not run out.
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw the "), std::nullopt);  // fixingUntil
    EXPECT_TRUE(f.fixes.isTakingFix());
    f.advance(0.02);
    // Still arriving: the field shows part of the fix, the fix is under 3 s old.
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw t"), std::nullopt);
    EXPECT_TRUE(f.fixes.isTakingFix());
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw the "), 10);  // shown: no longer arriving
    EXPECT_FALSE(f.fixes.arriving);

    // A claim blocks run starts by itself, even with the fix shown and no hold running.
    f.fixes.isClaimed = true;
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw the "), std::nullopt);
    EXPECT_TRUE(f.fixes.isTakingFix());
    f.fixes.isClaimed = false;

    // An in-place fix holds run starts for 0.3 s.
    f.fixes.fixedInPlace({}, 0);
    f.advance(0.29);
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw the "), std::nullopt);
    f.advance(0.02);
    EXPECT_EQ(f.fixes.runStart("Dear Sam, I saw the "), 10);
}

TEST(TypoFixesRest, ChecksAtRestOnlyAfterAWordEnd) {
    TypoFixesRig f;
    f.type("Hello");
    f.advance(0.29);
    EXPECT_EQ(f.rests, 0);
    f.advance(0.01);
    EXPECT_EQ(f.rests, 0);  // no word end: the check does nothing
    f.type(" wor");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 1);
    // Each key moves the check back.
    f.type("l");
    // 0.4 s after the "l" but only 0.2 s after the "d", so nothing fires until another 0.1 s has
    // passed.
    f.advance(0.2);
    f.type("d");
    f.advance(0.2);
    EXPECT_EQ(f.rests, 1);
    f.advance(0.1);
    EXPECT_EQ(f.rests, 2);

    // A whole run checked completely: no more rest checks until new text with a word end.
    f.fixes.checked(true, true);
    f.type("xyz");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 2);
    f.type(".");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 3);

    // Three incomplete checks stop the rest checks until a complete one.
    for (int i = 0; i < 3; ++i) f.fixes.checked(false, true);
    f.type(" a ");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 3);
    f.fixes.checked(true, false);  // complete but not whole: attempts stay
    f.type("b ");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 3);
    // A move also clears the count of incomplete checks, so typing gets rest checks again.
    f.fixes.moved();
    f.type("c d ");
    f.advance(0.3);
    EXPECT_EQ(f.rests, 4);

    // A move cancels the pending check.
    f.type("e ");
    f.fixes.moved();
    f.advance(1);
    EXPECT_EQ(f.rests, 4);
}

TEST(TypoFixesRest, GaveUpSchedulesTheWholeRunAgainOnlyForAValidPass) {
    TypoFixesRig f;
    f.type("one two ");
    f.fixes.checked(true, true);
    f.advance(0.3);
    EXPECT_EQ(f.rests, 0);
    // The pass is tied to the input count at this moment. Once the count has changed, gaveUp
    // ignores it, while a fresh pass forgets the checked text and schedules a rest check without
    // another key.
    auto pass = f.fixes.pass();
    f.inputCount += 1;  // a click since
    f.fixes.gaveUp(pass);
    f.advance(0.3);
    EXPECT_EQ(f.rests, 0);
    f.fixes.gaveUp(f.fixes.pass());
    EXPECT_FALSE(f.fixes.checkedText);
    f.advance(0.3);
    EXPECT_EQ(f.rests, 1);
}

TEST(TypoFixesRest, DoesNothingOnceTheFixerIsGone) {
    auto clock = std::make_shared<ManualClock>();
    auto timers = std::make_shared<ClockDelayedWork>(clock);
    int rests = 0;
    {
        TypoFixes fixes(FakeTypoWriter::make(), timers, clock);
        fixes.onRest = [&] { ++rests; };
        // Leaves a rest check queued in timers, which outlives the fixer. Running it later must
        // not reach the destroyed object.
        fixes.typed("a ");
    }
    clock->advance(1s);
    timers->runDue();
    EXPECT_EQ(rests, 0);
}

TEST(TypoFixesConfirm, FieldReadsConfirmOrDropTheFix) {
    struct Case {
        const char* name;
        std::string field;
        double after;
        bool kept;
        bool confirmed;
        int odd;
    };
    // A read that shows the fix confirms it. Part of the fix, or the original still standing, is
    // tolerated for 0.4 s, and after that the fix is dropped without counting as odd. "them" is
    // neither, so it counts as an odd read and the fix is kept for one more.
    const Case cases[] = {
        {"shows the fix", "Dear Sam, I saw the ", 0.1, true, true, 0},
        {"fix in flight, early", "Dear Sam, I saw th", 0.3, true, false, 0},
        {"original in flight, early", "Dear Sam, I saw teh ", 0.39, true, false, 0},
        {"in flight after 0.4 s", "Dear Sam, I saw th", 0.41, false, false, 0},
        {"something else once", "Dear Sam, I saw them", 0.1, true, false, 1},
    };
    for (const auto& c : cases) {
        TypoFixesRig f;
        f.typeAndFix();
        f.advance(c.after);
        f.fixes.confirm(42, c.field);
        // Must be an ASSERT, since the lines below dereference last.
        ASSERT_EQ(f.fixes.last.has_value(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(f.fixes.last->confirmed, c.confirmed) << c.name;
            EXPECT_EQ(f.fixes.last->odd, c.odd) << c.name;
        }
    }
}

TEST(TypoFixesConfirm, SecondOddReadStopsFixingInTheApplication) {
    TypoFixesRig f;
    f.typeAndFix();
    f.fixes.confirm(7, "something else");  // another process: left alone
    EXPECT_EQ(f.fixes.last->odd, 0);
    f.fixes.confirm(42, "Dear Sam, I saw them");
    f.fixes.confirm(42, "Dear Sam, I saw them");
    EXPECT_FALSE(f.fixes.last);
    // The bundle identifier is what is remembered, while the callback gets the name of the
    // application.
    EXPECT_EQ(f.fixes.standingBack, std::set<std::string>{"org.example.writer"});
    EXPECT_EQ(f.standBacks, std::vector<std::string>{"Writer"});
    // The fix is already gone, so a third odd read reports nothing more.
    f.fixes.confirm(42, "Dear Sam, I saw them");
    EXPECT_EQ(f.standBacks.size(), 1u);
}

TEST(TypoFixesConfirm, FixRecordsWhatStoodBefore) {
    TypoFixesRig f;
    f.type("a b c teh ");
    TypoFix fix{"teh ", "the ", {"teh"}, {{0, 3, "teh", "the"}}};
    f.fixes.fixed(fix, f.snapshot("The quick brown fox said a b c teh "), true);
    ASSERT_TRUE(f.fixes.last);
    // Taken from the field and not from the burst, which holds only "a b c " before the word.
    EXPECT_EQ(f.fixes.last->before, "ck brown fox said a b c ");  // the last 24 characters
}

TEST(TypoFixesTakeBack, BackspaceRightAfterAFixPutsTheTypedWordBack) {
    struct Case {
        const char* name;
        double after;
        bool confirm;
        int64_t moreInputs;  // besides the Backspace
        std::optional<pid_t> front;
        bool takes;
    };
    // An unconfirmed fix can be taken back for less than 0.4 s and a confirmed one for less than 6
    // s; at exactly the limit it is too late.
    const Case cases[] = {
        {"unconfirmed, 0.39 s", 0.39, false, 0, 42, true},
        {"unconfirmed, 0.4 s", 0.4, false, 0, 42, false},
        {"confirmed, 5.9 s", 5.9, true, 0, 42, true},
        {"confirmed, 6 s", 6.0, true, 0, 42, false},
        {"a click besides", 0.1, false, 1, 42, false},
        {"another process in front", 0.1, false, 0, 7, false},
        {"front unknown", 0.1, false, 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        TypoFixesRig f;
        TypoFix fix = f.typeAndFix();
        if (c.confirm) f.fixes.confirm(42, "Dear Sam, I saw the ");
        f.advance(c.after);
        f.front = c.front;
        // The count may have grown by exactly one since the fix. One more means some other input
        // came between, and the caret may no longer stand behind the fix.
        f.inputCount += 1 + c.moreInputs;  // the Backspace itself counts
        EXPECT_EQ(f.fixes.takeBackspace(), c.takes) << c.name;
        EXPECT_FALSE(f.fixes.last) << c.name;  // every Backspace uses the fix up
        if (c.takes) {
            // The original is typed over the 4 units of "the ", in the process the fix was made
            // in.
            EXPECT_EQ(f.typed, (std::vector<TypoFixesRig::Typed>{{"teh ", 4, 42}})) << c.name;
            EXPECT_EQ(f.putBack, std::vector<TypoFix>{fix}) << c.name;
            EXPECT_EQ(f.fixes.burst.text(), "") << c.name;
            EXPECT_FALSE(f.fixes.toMark) << c.name;
            EXPECT_FALSE(f.fixes.arriving) << c.name;
        } else {
            EXPECT_TRUE(f.typed.empty()) << c.name;
            EXPECT_TRUE(f.putBack.empty()) << c.name;
        }
    }
}

TEST(TypoFixesTakeBack, NotAfterOtherKeysOrWhenTheWriterRefuses) {
    {
        TypoFixesRig f;
        f.typeAndFix();
        f.fixes.typed("x");
        // The count alone would allow a take-back here; it is the typed "x" that has used the fix
        // up.
        f.inputCount += 1;
        EXPECT_FALSE(f.fixes.takeBackspace());
        EXPECT_TRUE(f.typed.empty());
    }
    {
        TypoFixesRig f;
        f.typeAndFix();
        f.fixes.newline();
        EXPECT_FALSE(f.fixes.takeBackspace());
    }
    {
        TypoFixesRig f;
        f.typeAndFix();
        f.writerAnswers = false;
        int leaves = f.leaves;
        EXPECT_FALSE(f.fixes.takeBackspace());
        // Even a refused attempt uses up the fix, but the burst stays and neither callback runs.
        EXPECT_FALSE(f.fixes.last);
        EXPECT_TRUE(f.putBack.empty());
        EXPECT_EQ(f.leaves, leaves);
        EXPECT_EQ(f.fixes.burst.text(), "I saw the ");  // nothing else changed
    }
}

TEST(TypoFixesTakeBack, AWordPutBackTwiceIsDeclinedWhateverItsCase) {
    TypoFixesRig f;
    f.type("Teh ");
    f.fixes.fixed(TypoFix{"Teh ", "The ", {"Teh"}, {{0, 3, "Teh", "The"}}}, f.snapshot("Teh "), true);
    f.inputCount += 1;
    ASSERT_TRUE(f.fixes.takeBackspace());
    EXPECT_TRUE(f.fixes.declined.empty());
    // Moving empties the burst but keeps the put-back counts, so a second refusal adds to the
    // first.
    f.fixes.moved();
    f.type("teh ");
    f.fixes.fixed(TypoFix{"teh ", "the ", {"teh"}, {{0, 3, "teh", "the"}}}, f.snapshot("teh "), true);
    f.inputCount += 1;
    ASSERT_TRUE(f.fixes.takeBackspace());
    // "Teh" and "teh" are counted under one lower-case key, and the second put-back moves the word
    // into declined.
    EXPECT_EQ(f.fixes.putBacks.at("teh"), 2);
    EXPECT_EQ(f.fixes.declined, std::set<std::string>{"teh"});
}

TEST(TypoFixesInPlace, LaterWordsFirstAndStaleWordsSkipped) {
    TypoFixesRig f;
    f.type("I recieve teh ");
    // The run starts at 6 in the field "Dear. I recieve teh ".
    std::vector<TypoFix::Word> words{
        {{8, 7}, "recieve", "receive"},
        {{16, 3}, "teh", "the"},
        {{2, 3}, "ar.", "xx"},     // before the run
        {{8, 3}, "abc", "def"},    // no longer there
    };
    // Put there by hand, so that the check below shows it being cleared.
    f.fixes.last = TypoFixes::Last{};
    f.fixes.fixedInPlace(words, 6);
    EXPECT_EQ(f.fixes.burst.text(), "I receive the ");
    EXPECT_EQ(f.fixes.checkedText, "I receive the ");
    EXPECT_FALSE(f.fixes.last);  // an in-place fix cannot be taken back
    EXPECT_EQ(f.fixes.attempts, 0);
}

TEST(TypoFixesFixed, BurstNotEndingWithTheOriginalIsEmptied) {
    TypoFixesRig f;
    f.type("hello wrold");
    // "hello wrold" does not end in "teh ", so the burst no longer matches the field and is
    // dropped instead of patched. The mark is still set, with the process from the snapshot.
    f.fixes.fixed(TypoFix{"teh ", "the ", {"teh"}, {{0, 3, "teh", "the"}}}, f.snapshot("hello wrold"), false);
    EXPECT_EQ(f.fixes.burst.text(), "");
    EXPECT_FALSE(f.fixes.checkedText);
    ASSERT_TRUE(f.fixes.toMark);
    EXPECT_EQ(f.fixes.toMark->pid, 42);
}

}  // namespace
}  // namespace moxel
