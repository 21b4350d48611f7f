/*
 * Follows a suggestion session from a started request through a shown suggestion to acceptance,
 * typing or cancellation. begin hands out a revision, receive needs that revision to fill the
 * suggestion, and consume raises it again so that older replies are refused. Text that is used up
 * moves from the suggestion into the taken count, and extend appends a continuation when a reach
 * captured earlier still matches the end of the text. Times are plain numbers passed in by the
 * tests, so no clock or waiting is involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Completion/SuggestionSession.h"

namespace moxel {
namespace {

// A session on which begin was not called answers to revision 0, so a reply naming 0 is taken.
TEST(SuggestionSessionTest, FreshSessionTakesAReplyWithinTheDefaultDeadline) {
    SuggestionSession session;
    EXPECT_EQ(session.reach(), std::nullopt);
    EXPECT_EQ(session.continuationDue(), std::nullopt);
    EXPECT_TRUE(session.isCurrent(0, 0));
    EXPECT_TRUE(session.receive(" hello", 0, 0.4));
    EXPECT_EQ(session.suggestion, " hello");
}

TEST(SuggestionSessionTest, RepliesAreTakenOnlyForTheCurrentRevisionWithinTheDeadline) {
    SuggestionSession session;
    // The first begin moves the revision from 0 to 1. The limit is start plus deadline, 10 + 0.5 =
    // 10.5, and that moment itself still counts, while 10.6 is late. The refused calls leave the
    // request open, which is why the third reply can still land.
    EXPECT_EQ(session.begin(10, 0.5), 1u);
    EXPECT_FALSE(session.receive(" late", 1, 10.6));
    EXPECT_FALSE(session.receive(" old", 0, 10.1));
    EXPECT_TRUE(session.receive(" on time", 1, 10.5));
    EXPECT_EQ(session.suggestion, " on time");
}

TEST(SuggestionSessionTest, DeadlineIsClamped) {
    struct Case {
        double given;
        double expected;
    };
    // The range is 0 to 10, so -3 becomes 0 and 25 becomes 10. NaN compares false with every
    // number, so a plain min and max clamp could let it through; here it must come out as 0.
    for (Case c : {Case{-3, 0}, Case{25, 10}, Case{std::nan(""), 0}, Case{2, 2}}) {
        SuggestionSession session;
        session.begin(5, c.given);
        EXPECT_EQ(session.deadline, c.expected) << c.given;
    }
    SuggestionSession session;
    uint64_t r = session.begin(5, -3);
    // A deadline of 0 still leaves the starting instant valid: 5 is within 5 + 0, 5.01 is not.
    EXPECT_TRUE(session.isCurrent(r, 5));
    EXPECT_FALSE(session.isCurrent(r, 5.01));
}

TEST(SuggestionSessionTest, BlankReplyIsRefusedAndChangesNothing) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    SuggestionSession before = session;
    EXPECT_FALSE(session.receive("  \n ", r, 0.1));
    EXPECT_EQ(session, before);
}

TEST(SuggestionSessionTest, ConsumeMovesAcceptedTextIntoTaken) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hello world", r, 0.1));
    // The accepted text is the first 6 of 12 characters, counting the leading space. Acceptance
    // raises the revision, so the reply for r below is refused although 0.2 is within the
    // deadline.
    EXPECT_TRUE(session.consume(" hello", r, 2));
    EXPECT_EQ(session.suggestion, " world");
    EXPECT_EQ(session.taken(), 6);
    EXPECT_EQ(session.revision, r + 1);
    EXPECT_EQ(session.lastAcceptanceAt, 2);
    EXPECT_EQ(session.continuationDue(), std::nullopt);  // a suggestion is still shown
    EXPECT_FALSE(session.receive(" stale", r, 0.2));
}

TEST(SuggestionSessionTest, UsedUpSuggestionMakesAContinuationDue) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hello ", r, 0.1));
    // This leaves one space. A blank remainder is not shown but counted as taken, giving 6 + 1 =
    // 7, and a continuation falls due 0.15 after the acceptance.
    EXPECT_TRUE(session.consume(" hello", r, 3));
    EXPECT_EQ(session.suggestion, std::nullopt);
    EXPECT_EQ(session.taken(), 7);
    ASSERT_TRUE(session.continuationDue().has_value());
    EXPECT_DOUBLE_EQ(*session.continuationDue(), 3.15);
    // Postponing restarts the 0.15 wait from the given time, 4 + 0.15 = 4.15, rather than adding
    // to the old due time.
    session.postponeContinuation(4);
    EXPECT_DOUBLE_EQ(*session.continuationDue(), 4.15);
}

TEST(SuggestionSessionTest, ConsumeRefusesWhatIsNotTheStartOrNotCurrent) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hello world", r, 0.1));
    SuggestionSession before = session;
    // The text must match from the start of the suggestion, the revision must be current and the
    // text must not be empty. Each of these three calls breaks one rule alone.
    EXPECT_FALSE(session.consume(" world", r, 1));
    EXPECT_FALSE(session.consume(" hello", r + 5, 1));
    EXPECT_FALSE(session.consume("", r, 1));
    EXPECT_EQ(session, before);
    // The deadline does not limit acceptance.
    EXPECT_TRUE(session.consume(" hello", r, 500));
}

TEST(SuggestionSessionTest, TypeThroughKeepsTheRevision) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hello", r, 0.1));
    EXPECT_FALSE(session.typeThrough(" ha"));
    EXPECT_TRUE(session.typeThrough(" he"));
    EXPECT_EQ(session.suggestion, "llo");
    EXPECT_EQ(session.revision, r);
    EXPECT_EQ(session.lastAcceptanceAt, std::nullopt);
    // Used up by typing: no continuation is due.
    EXPECT_TRUE(session.typeThrough("llo"));
    EXPECT_EQ(session.suggestion, std::nullopt);
    EXPECT_EQ(session.continuationDue(), std::nullopt);
}

TEST(SuggestionSessionTest, TypeThroughComparesWholeCharactersCanonically) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive("caf\xC3\xA9 au lait", r, 0.1));  // composed é
    EXPECT_FALSE(session.typeThrough("cafe"));                       // e is not é
    // The count is in characters, not bytes: the typed text has 6 bytes and the matched text 5,
    // yet taken() is 4.
    EXPECT_TRUE(session.typeThrough("cafe\xCC\x81"));               // decomposed é
    EXPECT_EQ(session.suggestion, " au lait");
    EXPECT_EQ(session.taken(), 4);
}

TEST(SuggestionSessionTest, ReachDecidesWhetherAContinuationStillFits) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hello world", r, 0.1));
    auto reach = session.reach();
    ASSERT_TRUE(reach);
    EXPECT_EQ(*reach, (SuggestionSession::Reach{" hello world", session.lineage(), 12}));

    // Accepting 6 characters leaves the end at 6 taken + 6 shown = 12, so the reach still fits.
    // Adding " again" moves the end to 18, and the same reach no longer matches.
    ASSERT_TRUE(session.consume(" hello", r, 1));
    EXPECT_FALSE(session.extend("   ", *reach));
    EXPECT_TRUE(session.extend(" again", *reach));
    EXPECT_EQ(session.suggestion, " world again");
    EXPECT_FALSE(session.extend(" twice", *reach));  // the end moved

    auto fresh = session.reach();
    session.cancel();
    EXPECT_FALSE(session.extend(" more", *fresh));
    session.begin(5, 1);
    EXPECT_FALSE(session.extend(" more", *fresh));
}

TEST(SuggestionSessionTest, ExtendAfterUseUpShowsTheContinuationAlone) {
    SuggestionSession session;
    uint64_t r = session.begin(0, 1);
    ASSERT_TRUE(session.receive(" hi", r, 0.1));
    auto reach = session.reach();
    ASSERT_TRUE(session.consume(" hi", r, 1));
    // With all 3 characters taken the end is still 3 + 0 = 3, so the reach fits.
    EXPECT_TRUE(session.extend(" there", *reach));
    EXPECT_EQ(session.suggestion, " there");
}

TEST(SuggestionSessionTest, CancelAndDismissEndTheSuggestion) {
    for (bool useDismiss : {false, true}) {
        SuggestionSession session;
        uint64_t r = session.begin(0, 1);
        ASSERT_TRUE(session.receive(" hello", r, 0.1));
        useDismiss ? session.dismiss() : session.cancel();
        // The second call has no suggestion left to end but still raises the revision, from r + 1
        // to r + 2.
        useDismiss ? session.dismiss() : session.cancel();
        EXPECT_EQ(session.revision, r + 2);
        EXPECT_TRUE(session.dismissed);
        EXPECT_EQ(session.suggestion, std::nullopt);
        EXPECT_EQ(session.reach(), std::nullopt);
        // Revision and time are both valid here, so the refusal comes from the dismissed state.
        EXPECT_FALSE(session.receive(" hello", session.revision, 0.1));
        EXPECT_FALSE(session.typeThrough(" h"));
        EXPECT_EQ(session.startedAt, 0);
    }
}

TEST(SuggestionSessionTest, RevisionWrapsAround) {
    SuggestionSession session;
    // Unsigned arithmetic wraps in C++, so the step after the largest value is well defined and
    // gives 0.
    session.revision = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(session.begin(0, 1), 0u);
}

}  // namespace
}  // namespace moxel
