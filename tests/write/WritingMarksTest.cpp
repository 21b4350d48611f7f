// The scratchpad's notes, the lit note and ignored words, as the margin and the editor use them.
#include <gtest/gtest.h>


#include "Write/WritingMarks.h"

namespace moxel {
namespace {

using FindingKind = InlineFinding::Kind;

// Ranges are half-open: `lower` is the first unit and `upper` the one after the last, so 0 to 3
// covers "Teh" in "Teh cat sat".
InlineFinding finding(FindingKind kind, int64_t lower, int64_t upper, std::vector<std::string> fixes = {},
                      bool shown = true, std::string message = "Possible misspelling.") {
    // Read before the next statement moves `fixes` away; asked afterwards, the vector could
    // already be empty and no finding would be marked to apply.
    bool apply = !fixes.empty();
    return InlineFinding::make(kind, lower, upper, std::move(message), std::move(fixes), std::nullopt, apply, shown,
                               std::nullopt);
}

TEST(WritingMarks, NotesAreTheShownFindingsThatFitTheText) {
    WritingMarks marks;
    const std::string text = "Teh cat sat";  // 11 units
    // Of the four findings two drop out: the grammar one is not shown, and the cliche ends at 12,
    // past the 11 units of the text. The repetition ends exactly at 11 and stays.
    marks.drew({finding(FindingKind::spelling, 0, 3, {"The"}), finding(FindingKind::grammar, 4, 7, {}, false),
                finding(FindingKind::repetition, 8, 11), finding(FindingKind::cliche, 8, 12)},
               text);
    ASSERT_EQ(marks.notes().size(), 2u);
    EXPECT_EQ(marks.notes()[0].words, "Teh");
    EXPECT_EQ(marks.notes()[1].words, "sat");  // up to the very end
    // An id is the kind, the lower and the upper bound joined by colons, so it changes when the
    // finding moves.
    EXPECT_EQ(marks.notes()[1].id(), "repetition:8:11");
}

TEST(WritingMarks, WordsAreCutInUTF16Units) {
    WritingMarks marks;
    // The emoji takes four bytes in UTF-8 but two units in UTF-16, which puts the space at 2 and
    // "helo" at 3 to 7. Cut by bytes, the same range would start inside the emoji.
    const std::string text = "\xF0\x9F\x98\x80 helo";  // an emoji of two units, then " helo"
    marks.drew({finding(FindingKind::spelling, 3, 7, {"hello"})}, text);
    ASSERT_EQ(marks.notes().size(), 1u);
    EXPECT_EQ(marks.notes()[0].words, "helo");
}

TEST(WritingMarks, TheSameReportNotifiesOnce) {
    WritingMarks marks;
    int notified = 0;
    QObject::connect(&marks, &WritingMarks::notesChanged, [&] { ++notified; });
    const auto f = finding(FindingKind::spelling, 0, 3, {"The"});
    marks.drew({f}, "Teh");
    marks.drew({f}, "Teh");
    EXPECT_EQ(notified, 1);
    // Going from one note to none is a change, so an empty report notifies too.
    marks.drew({}, "");
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(marks.notes().empty());
}

TEST(WritingMarks, TheLightGoesOutWithItsNoteAndAsksForARedraw) {
    WritingMarks marks;
    int redraws = 0;
    marks.redraw = [&] { ++redraws; };
    marks.drew({finding(FindingKind::spelling, 0, 3, {"The"})}, "Teh cat");
    marks.setLit("spelling:0:3");
    EXPECT_EQ(redraws, 1);
    marks.setLit("spelling:0:3");  // the same value calls nothing
    EXPECT_EQ(redraws, 1);
    // The text grew after the note, but kind and range are the same, so the id still matches and
    // the light stays.
    marks.drew({finding(FindingKind::spelling, 0, 3, {"The"})}, "Teh cats");
    EXPECT_EQ(marks.lit(), std::optional<std::string>("spelling:0:3"));
    // The finding moved: its identity changed, so the light goes.
    marks.drew({finding(FindingKind::spelling, 1, 4, {"The"})}, " Teh cats");
    EXPECT_EQ(marks.lit(), std::nullopt);
    // Lighting the note made the first call; the two reports since then add one between them.
    EXPECT_EQ(redraws, 2);
}

TEST(WritingMarks, IgnoredWordsMatchTheirKindInAnyCase) {
    WritingMarks marks;
    int notified = 0;
    QObject::connect(&marks, &WritingMarks::ignoredChanged, [&] { ++notified; });
    marks.ignore(finding(FindingKind::spelling, 0, 5), "Hello");
    marks.ignore(finding(FindingKind::spelling, 0, 5), "Hello");
    EXPECT_EQ(notified, 2);  // every ignore notifies
    // The range differs from the ignored 0 to 5: kind and word decide, not the place.
    EXPECT_TRUE(marks.isIgnored(finding(FindingKind::spelling, 9, 14), "hello"));
    EXPECT_TRUE(marks.isIgnored(finding(FindingKind::spelling, 9, 14), "HELLO"));
    EXPECT_FALSE(marks.isIgnored(finding(FindingKind::grammar, 9, 14), "hello"));
    EXPECT_FALSE(marks.isIgnored(finding(FindingKind::spelling, 9, 14), "hell"));
    // The length is given because the key holds a zero byte: 7 letters, the zero and 3 letters
    // make 11. Without it the string would end after "grammar".
    EXPECT_EQ(WritingMarks::key(FindingKind::grammar, "Teh"), std::string("grammar\0teh", 11));
    // Full Unicode lower-casing, not ASCII only.
    EXPECT_EQ(WritingMarks::key(FindingKind::spelling, "\xC3\x89T\xC3\x89"), WritingMarks::key(FindingKind::spelling, "\xC3\xA9t\xC3\xA9"));
}

TEST(WritingMarks, TakingANoteByIdHandsItsFindingToTheEditor) {
    WritingMarks marks;
    std::vector<std::string> taken;
    marks.take = [&](const InlineFinding& f) { taken.push_back(f.id()); };
    marks.drew({finding(FindingKind::spelling, 0, 3, {"The"})}, "Teh");
    marks.takeNote("spelling:0:3");
    // An unknown id must not reach `take`, so the list below holds just the first id.
    marks.takeNote("spelling:9:12");  // no such note
    EXPECT_EQ(taken, std::vector<std::string>{"spelling:0:3"});
}

TEST(WritingMarks, ReasonAsksAboutTheFirstFixOfASpellingMarkOnly) {
    struct Case {
        FindingKind kind;
        std::vector<std::string> fixes;
        std::string reason;
    } cases[] = {
        {FindingKind::spelling, {"the", "then"}, "Possible misspelling. Did you mean \u201Cthe\u201D?"},
        {FindingKind::spelling, {}, "Possible misspelling."},
        {FindingKind::grammar, {"the"}, "Possible misspelling."},
    };
    // Each row has the helper's default message, so only kind and fixes can change the reason.
    for (const auto& c : cases) EXPECT_EQ(findingReason(finding(c.kind, 0, 3, c.fixes)), c.reason);
}

}  // namespace
}  // namespace moxel
