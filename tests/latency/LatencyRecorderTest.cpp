/*
 * Checks how the recorder turns begin, mark and end calls into finished records, on a clock that
 * moves only when a test moves it. Requests are opened under a revision chosen by the caller,
 * while keeps get a number from the recorder; each goes to the finished list and to the sink once,
 * when it ends. The fixture collects what the sink receives, so tests can compare both. Further
 * tests cover the bound on the finished list, the short gaps between suggestions, and the names of
 * stages and kinds.
 */
#include <gtest/gtest.h>

#include "Latency/LatencyRecorder.h"
#include "Platform/Clock.h"

using namespace moxel;
using Kind = LatencyRecord::Kind;
using Stage = LatencyStage;

namespace {

class LatencyRecorderTest : public ::testing::Test {
protected:
    // Declared before the recorder, whose initializer uses it; members are built in the order of
    // declaration.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(duration(100.0));
    LatencyRecorder recorder{LatencyRecorder::uptimeOf(clock)};
    std::vector<LatencyRecord> sunk;

    void SetUp() override {
        recorder.setSink([this](const LatencyRecord& r) { sunk.push_back(r); });
    }
    // Sets an absolute time, not a step, so a test can also go back to an earlier moment.
    void at(double seconds) { clock->set(duration(seconds)); }
};

// Stage times are milliseconds since the start given to begin: the token mark at 100.0625 s, less
// 100.0 s, gives 62.5 ms. The seconds are all exact in binary, so whole records can be compared
// without a tolerance.
TEST_F(LatencyRecorderTest, RequestLifecycleKeepsFirstMarksAndEndsOnce) {
    at(100.0);
    recorder.begin(7, "typed", 100.0);
    recorder.mark(Stage::handled, 7);
    at(100.125);
    recorder.mark(Stage::read, 7);
    at(100.5);
    recorder.mark(Stage::read, 7);                 // a repeated mark keeps the first time
    recorder.mark(Stage::token, 7, 100.0625);      // a given earlier time, not now
    recorder.setApp("org.example.Editor", 7);
    at(100.75);
    recorder.mark(Stage::drawn, 7);
    recorder.end(7, "shown");

    LatencyRecord expected{Kind::asked, "shown", "org.example.Editor", "typed",
                           {{Stage::handled, 0.0}, {Stage::read, 125.0}, {Stage::token, 62.5}, {Stage::drawn, 750.0}}};
    ASSERT_EQ(recorder.finished().size(), 1u);
    EXPECT_EQ(recorder.finished()[0], expected);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], expected);

    // Ending again, and touching a record that is no longer (or never was) open, records nothing.
    recorder.end(7, "late");
    recorder.mark(Stage::ask, 7);
    recorder.setApp("other", 7);
    recorder.end(8, "shown");
    recorder.mark(Stage::read, 8);
    // No keep was ever handed out in this test, so number 1 is unknown and the three calls for it
    // must do nothing.
    recorder.endKept(1, "kept");
    recorder.markKept(Stage::moved, 1);
    recorder.setAppKept("other", 1);
    EXPECT_EQ(recorder.finished().size(), 1u);
    EXPECT_EQ(sunk.size(), 1u);
}

TEST_F(LatencyRecorderTest, UnmarkedRequestKeepsUnknownApp) {
    recorder.begin(1, "manual", 100.0);
    recorder.end(1, "blocked");
    ASSERT_EQ(recorder.finished().size(), 1u);
    // Ending needs no marks at all: the stages stay empty and the app stays "?".
    EXPECT_EQ(recorder.finished()[0], (LatencyRecord{Kind::asked, "blocked", "?", "manual", {}}));
}

TEST_F(LatencyRecorderTest, BeginningTheSameRevisionReplacesTheOpenRecordSilently) {
    recorder.begin(3, "typed", 100.0);
    recorder.mark(Stage::read, 3);
    // The first record is dropped with its read mark and never counts as finished. What ends below
    // is the second one, with cause "menu" and no stages.
    recorder.begin(3, "menu", 100.0);
    EXPECT_TRUE(recorder.finished().empty());
    recorder.end(3, "timeout");
    ASSERT_EQ(recorder.finished().size(), 1u);
    EXPECT_EQ(recorder.finished()[0].cause, "menu");
    EXPECT_TRUE(recorder.finished()[0].stages.empty());
}

TEST_F(LatencyRecorderTest, OutcomeBecomesShownOnlyForAskedRecordsThatShowedFirstWords) {
    struct Case {
        Kind kind;
        bool first;
        std::string outcome;
        std::string expected;
    };
    // Just one combination changes the outcome: an asked record, with first words shown, ended as
    // "superseded" or "cancelled". Other outcomes such as "timeout" stand even after first words,
    // and records made by keep pass their outcome through as given.
    const std::vector<Case> cases = {
        {Kind::asked, true, "superseded", "shown"},
        {Kind::asked, true, "cancelled", "shown"},
        {Kind::asked, false, "superseded", "superseded"},
        {Kind::asked, false, "cancelled", "cancelled"},
        {Kind::asked, true, "timeout", "timeout"},
        {Kind::asked, true, "late", "late"},
        {Kind::kept, true, "cancelled", "cancelled"},
        {Kind::took, true, "cancelled", "cancelled"},
    };
    uint64_t revision = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome + (c.first ? " after first words" : ""));
        if (c.kind == Kind::asked) {
            // A fresh revision for each case keeps one case from replacing the record of another.
            recorder.begin(++revision, "typed", 100.0);
            recorder.mark(Stage::handled, revision);
            if (c.first) recorder.mark(Stage::first, revision);
            recorder.end(revision, c.outcome);
        } else {
            int keep = recorder.keep(c.kind, "typed", 100.0);
            if (c.first) recorder.markKept(Stage::first, keep);
            recorder.endKept(keep, c.outcome);
        }
        ASSERT_FALSE(recorder.finished().empty());
        EXPECT_EQ(recorder.finished().back().kind, c.kind);
        EXPECT_EQ(recorder.finished().back().outcome, c.expected);
    }
}

TEST_F(LatencyRecorderTest, KeptAndTookRecordsHaveTheirOwnNumbers) {
    at(200.0);
    int kept = recorder.keep(Kind::kept, "typed", 200.0);
    // This start lies half a second before the clock's 200.0, so handled comes out at 500 ms, and
    // posted, marked at 200.25, at 750 ms.
    int took = recorder.keep(Kind::took, "typed", 199.5);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(took, 2);
    recorder.markKept(Stage::handled, kept);
    recorder.markKept(Stage::handled, took);
    at(200.25);
    recorder.markKept(Stage::posted, took);
    recorder.setAppKept("scratchpad", took);
    // Revision 2 equals the number of the took record. Ending keep 2 must finish the took record
    // and leave this request open, which is why only two records are finished below.
    recorder.begin(2, "typed", 200.0);  // a revision numbered like a keep stays apart
    // Ended in the reverse of the order they were opened: the finished list follows the order of
    // ending.
    recorder.endKept(took, "took");
    recorder.endKept(kept, "dropped");

    ASSERT_EQ(recorder.finished().size(), 2u);
    EXPECT_EQ(recorder.finished()[0],
              (LatencyRecord{Kind::took, "took", "scratchpad", "typed", {{Stage::handled, 500.0}, {Stage::posted, 750.0}}}));
    EXPECT_EQ(recorder.finished()[1], (LatencyRecord{Kind::kept, "dropped", "?", "typed", {{Stage::handled, 0.0}}}));
    // Both keeps have ended by now, yet the count goes on to 3. A late call with an old number
    // therefore can't touch a newer record.
    EXPECT_EQ(recorder.keep(Kind::kept, "typed", 200.0), 3);  // numbers are never reused
}

TEST_F(LatencyRecorderTest, EndAllFinishesRequestsInRevisionOrderAndLeavesKeepsOpen) {
    // Begun as 5, 2, 9 so that the expected order 2, 5, 9 can't come from the order of the calls.
    recorder.begin(5, "r5", 100.0);
    recorder.begin(2, "r2", 100.0);
    recorder.begin(9, "r9", 100.0);
    int keep = recorder.keep(Kind::took, "typed", 100.0);
    recorder.endAll("cancelled");

    ASSERT_EQ(sunk.size(), 3u);
    EXPECT_EQ(sunk[0].cause, "r2");
    EXPECT_EQ(sunk[1].cause, "r5");
    EXPECT_EQ(sunk[2].cause, "r9");
    for (const auto& r : sunk) EXPECT_EQ(r.outcome, "cancelled");

    recorder.endAll("cancelled");  // nothing left open
    EXPECT_EQ(sunk.size(), 3u);
    // endAll closed the requests only, so this keep can still be ended and brings the fourth
    // record.
    recorder.endKept(keep, "took");
    ASSERT_EQ(sunk.size(), 4u);
    EXPECT_EQ(sunk[3].kind, Kind::took);
}

TEST_F(LatencyRecorderTest, SinkEndingRecordsDuringEndAllFinishesEachOnce) {
    recorder.begin(1, "typed", 100.0);
    recorder.begin(2, "typed", 100.0);
    recorder.begin(3, "typed", 100.0);
    // The sink is entered again from inside itself. Ending 1 calls it, it ends 3 as "late", and
    // that calls it once more, where 3 is already gone and nothing happens. A record must
    // therefore be taken out of the open ones before the sink sees it, or this would never stop.
    recorder.setSink([this](const LatencyRecord& r) {
        sunk.push_back(r);
        recorder.end(3, "late");  // a sink that ends a record the loop has not reached yet
    });
    recorder.endAll("superseded");
    ASSERT_EQ(sunk.size(), 3u);
    // The order is 1, 3, 2: revision 3 was finished while the loop was still at 1. The loop then
    // ends 2 and must pass over 3 without a second record.
    EXPECT_EQ(sunk[0].outcome, "superseded");
    EXPECT_EQ(sunk[1].outcome, "late");
    EXPECT_EQ(sunk[2].outcome, "superseded");
}

TEST_F(LatencyRecorderTest, FinishedListIsCutToTheNewestHalfPastItsBound) {
    auto finishOne = [&](int n) {
        recorder.begin(static_cast<uint64_t>(n), std::to_string(n), 100.0);
        recorder.end(static_cast<uint64_t>(n), "shown");
    };
    // 4000 records are still allowed; the list is cut only when it grows past that.
    for (int n = 1; n <= 4000; ++n) finishOne(n);
    ASSERT_EQ(recorder.finished().size(), 4000u);
    EXPECT_EQ(recorder.finished().front().cause, "1");

    finishOne(4001);
    ASSERT_EQ(recorder.finished().size(), 2000u);
    for (std::size_t i = 0; i < 2000; ++i) {
        // With 4001 records the newest 2000 are kept, which are 2002 to 4001, oldest first.
        ASSERT_EQ(recorder.finished()[i].cause, std::to_string(2002 + i));
    }
    // The cut touches only the list in memory: the sink has received every record.
    ASSERT_EQ(sunk.size(), 4001u);
    EXPECT_EQ(sunk.back().cause, "4001");

    // The next cut comes only when the list passes the bound again.
    for (int n = 4002; n <= 6000; ++n) finishOne(n);
    // 2000 left from the cut plus the 1999 from 4002 to 6000 make 3999, still under the bound.
    EXPECT_EQ(recorder.finished().size(), 3999u);
}

TEST_F(LatencyRecorderTest, GapBetweenSuggestionsIsRecordedWhenShort) {
    struct Case {
        const char* name;
        double after;  // seconds from noteGone to shown
        bool forget;
        bool recorded;
    };
    // The limit itself is excluded: 2.999 s makes a record and 3.0 s doesn't.
    const std::vector<Case> cases = {
        {"short gap", 0.25, false, true},
        {"just under the limit", 2.999, false, true},
        {"at the limit", 3.0, false, false},
        {"long gap", 60.0, false, false},
        {"forgotten", 0.25, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one recorder and its list keeps growing, so each case counts from the
        // size it found.
        std::size_t before = recorder.finished().size();
        at(100.0);
        recorder.noteGone();
        if (c.forget) recorder.forgetGone();
        at(100.0 + c.after);
        recorder.shown("org.example.Editor");
        ASSERT_EQ(recorder.finished().size(), before + (c.recorded ? 1 : 0));
        if (c.recorded) {
            const auto& r = recorder.finished().back();
            EXPECT_EQ(r.kind, Kind::gap);
            EXPECT_EQ(r.outcome, "shown");
            EXPECT_EQ(r.cause, "typed");
            EXPECT_EQ(r.app, "org.example.Editor");
            ASSERT_EQ(r.stages.size(), 1u);
            // A gap record has one stage, drawn, holding the length of the gap: 0.25 s becomes 250
            // ms. The tolerance is there because 102.999 - 100.0 isn't exact in binary.
            EXPECT_NEAR(r.stages.at(Stage::drawn), c.after * 1000.0, 1e-6);
        }
        // The disappearance is used up either way: a second draw makes no record.
        recorder.shown("org.example.Editor");
        EXPECT_EQ(recorder.finished().size(), before + (c.recorded ? 1 : 0));
    }
}

TEST(LatencyNames, StagesAndKindsRoundTripByName) {
    std::vector<std::string_view> names;
    for (auto stage : allLatencyStages) {
        names.push_back(latencyStageName(stage));
        EXPECT_EQ(latencyStageNamed(latencyStageName(stage)), stage);
    }
    // Pins both the spelling and the order of the stages. The names are the keys in the log's
    // lines, so renaming one would make the reader drop that stage from files already written.
    EXPECT_EQ(names, (std::vector<std::string_view>{"handled", "request", "read", "ask", "token", "held", "first",
                                                    "drawn", "moved", "confirmed", "posted"}));
    for (auto kind : {Kind::asked, Kind::kept, Kind::took, Kind::gap}) {
        EXPECT_EQ(latencyKindNamed(latencyKindName(kind)), kind);
    }
    EXPECT_EQ(latencyKindName(Kind::gap), "gap");
    // Lookup is exact, including upper and lower case, and an unknown name gives no value. "typed"
    // below is a cause, not a kind.
    EXPECT_FALSE(latencyStageNamed("Drawn"));
    EXPECT_FALSE(latencyStageNamed(""));
    EXPECT_FALSE(latencyKindNamed("typed"));
}

}  // namespace
