/*
 * Checks that Perf writes begin, end and event lines to the log when switched on, and nothing when
 * off, while the timed work runs either way. The fixture puts its own sink into Log and collects
 * the lines, which the tests compare by text, level and the number that joins a begin to its end.
 * Both the sink and the switch outlive a single test, so they are put back after each one.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Platform/Perf.h"
#include "Platform/Log.h"

using namespace moxel;

namespace {

struct Line {
    // The sink is handed string views, so the texts are copied to outlive the call.
    Log::Level level;
    std::string area;
    std::string message;
};

class PerfTest : public ::testing::Test {
protected:
    std::vector<Line> lines;

    void SetUp() override {
        Log::setSink([this](Log::Level level, std::string_view area, std::string_view message) {
            lines.push_back({level, std::string(area), std::string(message)});
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        Log::setSink({});
        Perf::setEnabled(false);
    }
    // The number after '#' in a line.
    static std::string idOf(const std::string& message) {
        // An end line has more text after the number, so "#12 3 ms" gives "12" up to the space. A
        // begin line stops at the number, and the rest of the text is taken.
        auto hash = message.find('#');
        auto end = message.find(' ', hash);
        return message.substr(hash + 1, end == std::string::npos ? std::string::npos : end - hash - 1);
    }
};

TEST_F(PerfTest, OffRunsTheWorkAndWritesNothing) {
    Perf::setEnabled(false);
    int runs = 0;
    EXPECT_EQ(Perf::interval("HomeFind.rank", [&] { ++runs; return 42; }), 42);
    Perf::interval("TemplateStore.comparisonWords", [&] { ++runs; });
    auto state = Perf::begin("HomeFind.index");
    // Id 0 marks an interval begun while off. Ending it, even twice as here, writes no line and no
    // warning.
    EXPECT_EQ(state.id, 0u);
    Perf::end("HomeFind.index", state);
    Perf::end("HomeFind.index", state);
    Perf::event("Arrives.start");
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PerfTest, FailingWorkEndsItsIntervalAndTheFailurePassesUnchanged) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        Perf::setEnabled(on);
        // Both passes share the fixture, so lines are cleared to let each count start from none.
        lines.clear();
        try {
            // The lambda only throws, so its return type has to be spelled out for interval to
            // have an int result.
            Perf::interval("ExtensionShelf.make", []() -> int { throw std::out_of_range("no shelf"); });
            FAIL() << "the failure was swallowed";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "no shelf");
        }
        if (on) {
            ASSERT_EQ(lines.size(), 2u);
            // rfind from position 0 can match only at the very start, so a result of 0 means the
            // message begins with this text.
            EXPECT_EQ(lines[0].message.rfind("begin ExtensionShelf.make #", 0), 0u) << lines[0].message;
            EXPECT_EQ(lines[1].message.rfind("end ExtensionShelf.make #", 0), 0u) << lines[1].message;
            EXPECT_EQ(idOf(lines[0].message), idOf(lines[1].message));
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(PerfTest, OnWritesDebugLinesForIntervalsAndMoments) {
    Perf::setEnabled(true);
    // The two intervals overlap, so only their ids tell which end belongs to which begin.
    auto first = Perf::begin("HomeFind.index");
    auto second = Perf::begin("PanelTemplates.index");
    EXPECT_NE(first.id, second.id);
    Perf::event("Arrives.start");
    Perf::end("HomeFind.index", first);
    Perf::end("PanelTemplates.index", second);
    std::string value = Perf::interval("HomeFind.rank", [] { return std::string("best"); });
    EXPECT_EQ(value, "best");

    // Two begins, one event, two ends, then a begin and an end from the interval call make seven.
    ASSERT_EQ(lines.size(), 7u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.area, "SIGNPOST");
        EXPECT_EQ(line.level, Log::Level::debug) << line.message;
    }
    EXPECT_EQ(lines[0].message, "begin HomeFind.index #" + std::to_string(first.id));
    EXPECT_EQ(lines[1].message, "begin PanelTemplates.index #" + std::to_string(second.id));
    EXPECT_EQ(lines[2].message.rfind("event Arrives.start #", 0), 0u);
    // The space after the id keeps #1 from also matching #12.
    EXPECT_EQ(lines[3].message.rfind("end HomeFind.index #" + std::to_string(first.id) + " ", 0), 0u);
    EXPECT_EQ(lines[4].message.rfind("end PanelTemplates.index #" + std::to_string(second.id) + " ", 0), 0u);
    EXPECT_NE(lines[4].message.find(" ms"), std::string::npos);
    EXPECT_EQ(idOf(lines[5].message), idOf(lines[6].message));
}

TEST_F(PerfTest, EndingTwiceOrUnderAnotherNameIsReported) {
    Perf::setEnabled(true);
    auto state = Perf::begin("HomeFind.index");
    Perf::end("HomeFind.index", state);
    // Drops the lines of the proper begin and end, so only the second end is counted.
    lines.clear();
    Perf::end("HomeFind.index", state);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::warning);
    EXPECT_NE(lines[0].message.find("ended twice"), std::string::npos) << lines[0].message;

    lines.clear();
    auto other = Perf::begin("PanelTemplates.index");
    Perf::end("HomeFind.index", other);
    // The begin line comes first, then the warning that gives the name the interval was begun
    // under. The mismatch is told without throwing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, Log::Level::warning);
    EXPECT_NE(lines[1].message.find("begun as PanelTemplates.index"), std::string::npos) << lines[1].message;
}

TEST_F(PerfTest, IntervalBegunWhileOffStaysSilentWhenEndedAfterSwitchingOn) {
    Perf::setEnabled(false);
    auto state = Perf::begin("HomeFind.index");
    Perf::setEnabled(true);
    // The state was made while off, so its end must stay silent though Perf is now on: an end line
    // here would have no begin to match.
    Perf::end("HomeFind.index", state);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
