// The folds that carry typed text and drawn marks across an edit of the practice editor.
#include <gtest/gtest.h>

#include "Write/PracticeRanges.h"

namespace moxel {
namespace {

using Ranges = std::vector<UTF16Range>;

// One edit and its outcome. Ranges are a location and a length; `before` and `replacing` count in
// the old text, `after` in the new one, and `length` is the size of what was put in.
struct TypedCase {
    const char* name;
    Ranges before;
    UTF16Range replacing;
    int64_t length;
    bool byKey;
    bool fixing;
    Ranges after;
};

// What lies behind an edit shifts by the new length less the replaced length: a range at 10, with
// two units at 2 replaced by five, lands at 13. New text counts as typed when a key made it, or
// when a fix replaced a stretch wholly inside a typed range. Otherwise it leaves a gap: five units
// pasted at 15 into {10, 10} give {10, 5} and {20, 5}.
TEST(PracticeRanges, TypedRangesFollowEveryKindOfEdit) {
    const TypedCase cases[] = {
        {"first key", {}, {4, 0}, 1, true, false, {{4, 1}}},
        {"next key extends", {{4, 1}}, {5, 0}, 1, true, false, {{4, 2}}},
        {"key before a range merges with it", {{10, 5}}, {10, 0}, 1, true, false, {{10, 6}}},
        {"paste splits and is not typed", {{10, 10}}, {15, 0}, 5, false, false, {{10, 5}, {20, 5}}},
        {"edit after a range leaves it", {{2, 3}}, {7, 0}, 4, false, false, {{2, 3}}},
        {"edit before a range moves it", {{10, 3}}, {2, 2}, 5, false, false, {{13, 3}}},
        {"deleting across the end keeps the start", {{10, 5}}, {13, 4}, 0, true, false, {{10, 3}}},
        {"deleting a whole range removes it", {{4, 3}, {10, 2}}, {3, 5}, 0, true, false, {{5, 2}}},
        {"deleting inside keeps both sides joined", {{0, 10}}, {4, 2}, 0, true, false, {{0, 8}}},
        {"an insertion that is no key is not typed", {}, {0, 0}, 3, false, false, {}},
        {"a key of two units is typed", {}, {0, 0}, 2, true, false, {{0, 2}}},
        {"a fix inside typed text stays typed", {{10, 10}}, {12, 3}, 4, false, true, {{10, 11}}},
        {"a fix reaching out of typed text is not typed", {{10, 10}}, {8, 4}, 4, false, true, {{12, 8}}},
        {"a fix inside untyped text is not typed", {{20, 2}}, {2, 3}, 4, false, true, {{21, 2}}},
        {"an insertion while fixing is no fix", {{0, 10}}, {5, 0}, 4, false, true, {{0, 5}, {9, 5}}},
        {"touching ranges merge", {{0, 2}, {5, 2}}, {2, 3}, 3, true, false, {{0, 7}}},
        {"a replacement between ranges moves nothing", {{0, 2}, {5, 2}}, {2, 3}, 3, false, true, {{0, 2}, {5, 2}}},
        {"replacing the whole text by a paste", {{0, 4}, {6, 3}}, {0, 9}, 12, false, false, {}},
    };
    for (const auto& c : cases) {
        auto got = PracticeRanges::typed(c.before, c.replacing, c.length, c.byKey, c.fixing);
        EXPECT_EQ(got, c.after) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            // Beyond the expected values, every result must keep the form of a range list: no
            // empty ranges, in ascending order, with at least one untyped unit between neighbours.
            // Ranges that merely touch must have been merged, which is why the comparison is
            // strict.
            EXPECT_GE(got[i].length, 1) << c.name;
            if (i > 0) EXPECT_GT(got[i].location, got[i - 1].end()) << c.name;
        }
    }
}

// Builds a spelling finding over [lower, upper) with one fix by default, so a test can see whether
// the fixes survive a move.
InlineFinding mark(int64_t lower, int64_t upper, std::vector<std::string> fixes = {"fix"}) {
    return InlineFinding::make(InlineFinding::Kind::spelling, lower, upper, "m", std::move(fixes), std::nullopt, true,
                               true, std::nullopt);
}

TEST(PracticeRanges, MarksStayOnTheirWordsOrGo) {
    // The two ends differ. An insertion at 14 lies outside the half-open mark and keeps it, but
    // one at 10 drops it. A deletion of [6, 10) only touches the start, so the mark moves left by
    // four.
    struct Case {
        const char* name;
        UTF16Range replacing;
        int64_t length;
        std::optional<std::pair<int64_t, int64_t>> after;  // the mark [10, 14) afterwards
    } cases[] = {
        {"insertion at its end keeps it", {14, 0}, 3, std::pair<int64_t, int64_t>{10, 14}},
        {"insertion after it keeps it", {20, 0}, 3, std::pair<int64_t, int64_t>{10, 14}},
        {"insertion at its start drops it", {10, 0}, 1, std::nullopt},
        {"insertion inside drops it", {12, 0}, 1, std::nullopt},
        {"deletion ending at its start moves it left", {6, 4}, 0, std::pair<int64_t, int64_t>{6, 10}},
        {"replacement before it moves it", {0, 2}, 5, std::pair<int64_t, int64_t>{13, 17}},
        {"deletion over its first letter drops it", {8, 3}, 0, std::nullopt},
        {"replacing the mark itself drops it", {10, 4}, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = PracticeRanges::moved({mark(10, 14)}, c.replacing, c.length);
        if (!c.after) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        // Stops the test before got[0] is read from an empty result.
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].lower, c.after->first) << c.name;
        EXPECT_EQ(got[0].upper, c.after->second) << c.name;
        EXPECT_EQ(got[0].fixes, std::vector<std::string>{"fix"}) << c.name;
    }
}

TEST(PracticeRanges, SurvivingMarksKeepTheirOrder) {
    // Two units go in at 4, between the first mark and the second: the first stays at 0, while the
    // others move from 5 to 7 and from 20 to 22.
    auto got = PracticeRanges::moved({mark(0, 3), mark(5, 8), mark(20, 24)}, {4, 0}, 2);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].lower, 0);
    EXPECT_EQ(got[1].lower, 7);
    EXPECT_EQ(got[2].lower, 22);
}

}  // namespace
}  // namespace moxel
