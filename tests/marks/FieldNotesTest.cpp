// The notes of typo fixes in one field: which field they follow, the 40 kept, and where each
// fixed word is found again in the field's current text.
#include <gtest/gtest.h>

#include "Typing/FieldNotes.h"

using namespace moxel;

namespace {

// Makes a new object on each call, so two calls with one identity are equal by that identity and
// not by their address.
ElementRef element(const std::string& identity) { return std::make_shared<AccessElement>(identity); }

// Keeps the original word and the range and drops ids and contexts. The order of the answer is
// kept, so comparing with a `Found` also checks the sorting by place.
std::vector<std::pair<std::string, UTF16Range>> located(const FieldNotes& notes, std::string_view text) {
    std::vector<std::pair<std::string, UTF16Range>> out;
    for (const auto& l : notes.locate(text)) out.emplace_back(l.note.original, l.range);
    return out;
}

using Found = std::vector<std::pair<std::string, UTF16Range>>;

}  // namespace

TEST(FieldNotes, FollowOneFieldOfOneProcess) {
    struct Case {
        const char* name;
        std::string identity;
        pid_t pid;
        bool kept;
    };
    const Case cases[] = {
        {"same element, same process", "field-1", 10, true},
        {"an equal element object", "field-1", 10, true},
        {"same element, another process", "field-1", 11, false},
        {"another element", "field-2", 10, false},
    };
    for (const auto& c : cases) {
        FieldNotes notes;
        notes.enter(element("field-1"), 10);
        notes.note("teh", "the", "I saw ");
        // Entering again decides what happens to the note: it survives only when identity and
        // process both match. The process alone is enough to lose it, as the third case shows with
        // field-1 under 11 instead of 10.
        notes.enter(element(c.identity), c.pid);
        EXPECT_EQ(notes.notes().size(), c.kept ? 1u : 0u) << c.name;
        // Holds in every case: the notes follow the field entered last, whether or not they were
        // kept.
        EXPECT_EQ(notes.pid(), c.pid) << c.name;
    }
}

TEST(FieldNotes, KeepTheNewestFortyAndTheLastTwentyFourCharacters) {
    FieldNotes notes;
    notes.enter(element("f"), 1);
    // 41 notes, w0 to w40, are one more than the limit, so the oldest, w0, falls out and w1
    // becomes the front.
    for (int i = 0; i < 41; ++i) notes.note("w" + std::to_string(i), "x", "");
    ASSERT_EQ(notes.notes().size(), 40u);
    EXPECT_EQ(notes.notes().front().original, "w1");
    EXPECT_EQ(notes.notes().back().original, "w40");
    EXPECT_NE(notes.notes()[0].id, notes.notes()[1].id);

    // Characters, not bytes or UTF-16 units: an emoji and an accented letter count one each.
    notes.note("a", "b", "0123456789abcdefghijklmnopq\U0001F600é");
    // The context given has 10 digits, 17 letters, the emoji and the accented letter, 29
    // characters in all. Keeping the last 24 cuts off "01234"; counting in UTF-16 units would cut
    // one character more, because the emoji takes two.
    EXPECT_EQ(notes.notes().back().before, "56789abcdefghijklmnopq\U0001F600é");
}

TEST(FieldNotes, LocateByFullContextThenByAContextThatStandsOnce) {
    struct Case {
        const char* name;
        std::string before;  // the context noted with the fixed word "the"
        std::string text;
        std::optional<UTF16Range> range;
    };
    const Case cases[] = {
        {"full context", "Yesterday I went to ", "Yesterday I went to the shop", UTF16Range{20, 3}},
        {"at the very start: the word alone", "", "the cat and the dog", UTF16Range{0, 3}},
        {"start edited, last 12 stand once", "Yesterday I went to ", "Today I went to the shop", UTF16Range{16, 3}},
        {"last 6 stand once", "Yesterday I went to ", "They went to the shop by the sea", UTF16Range{13, 3}},
        {"word alone, once", "Yesterday I went to ", "Go the way", UTF16Range{3, 3}},
        {"every shorter needle twice", "Yesterday I went to ", "the cat, the dog", std::nullopt},
        {"gone", "Yesterday I went to ", "Yesterday I went to a shop", std::nullopt},
        {"emoji before the word count two units", "\U0001F600 ", "\U0001F600 the", UTF16Range{3, 3}},
    };
    for (const auto& c : cases) {
        FieldNotes notes;
        notes.enter(element("f"), 1);
        notes.note("teh", "the", c.before);
        auto found = notes.locate(c.text);
        // Cases without a range expect no answer at all, and leaving here keeps the lines below
        // from reading an empty optional.
        if (!c.range) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        // Stops the test before `found[0]` is read from an empty list.
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].range, *c.range) << c.name;
        EXPECT_EQ(notes.notes().size(), 1u) << c.name << ": a note not found stays stored";
    }
}

TEST(FieldNotes, OlderNotesClaimTheirPlacesFirst) {
    FieldNotes notes;
    notes.enter(element("f"), 1);
    // Claims last for one `locate` call. In the shorter text the single place, 4, goes to the
    // older note again, although the call before had handed out both 4 and 16.
    notes.note("teh", "the", "and ");
    notes.note("teh", "the", "and ");
    // Both places carry the full context: the older note the first, the younger the second.
    EXPECT_EQ(located(notes, "and the cat and the dog"), (Found{{"teh", {4, 3}}, {"teh", {16, 3}}}));
    // One place only: the younger note is left without one.
    EXPECT_EQ(located(notes, "and the cat"), (Found{{"teh", {4, 3}}}));

    // A shorter context standing once, but at a place an older note claimed, is not taken.
    FieldNotes other;
    other.enter(element("f"), 1);
    other.note("recieve", "receive", "to ");
    other.note("recieve", "receive", "we will never ");
    // The older note takes {3, 7} by its full context "to ". For the younger one no longer context
    // fits, and the bare "receive" stands once but on the claimed place, so that note gets
    // nothing.
    EXPECT_EQ(located(other, "to receive"), (Found{{"recieve", {3, 7}}}));

    // The answer is by place, whatever the order of the notes.
    FieldNotes later;
    later.enter(element("f"), 1);
    later.note("wrod", "word", "a ");
    later.note("teh", "the", "");
    // The older note's word is at 6 and the younger one's at 0, so the answer turns the order of
    // the notes round.
    EXPECT_EQ(located(later, "the a word"), (Found{{"teh", {0, 3}}, {"wrod", {6, 4}}}));
    EXPECT_TRUE(later.locate("").empty());
}

TEST(FieldNotes, LocateForAReadOfTheSameFieldOnly) {
    FieldNotes notes;
    notes.enter(element("f"), 10);
    notes.note("teh", "the", "");
    MarkSource source;
    // A fresh object with the same identity, as a later read of the field would bring; it has to
    // match the element that was entered.
    source.element = element("f");
    source.pid = 10;
    source.text = "the end";
    EXPECT_EQ(notes.locate(source).size(), 1u);
    source.pid = 11;
    EXPECT_TRUE(notes.locate(source).empty()) << "another process";
    source.pid = 10;
    source.element = element("g");
    EXPECT_TRUE(notes.locate(source).empty()) << "another element";
    // Element and process match again here, so the empty answer that follows can come only from
    // `leave`, which also sets the process to 0 and drops the element.
    source.element = element("f");
    notes.leave();
    EXPECT_TRUE(notes.locate(source).empty()) << "after leaving";
    EXPECT_EQ(notes.pid(), 0);
    EXPECT_FALSE(notes.element());
}

TEST(FieldNotes, PutBackForgetsTheNewestNoteOfEachWord) {
    FieldNotes notes;
    notes.enter(element("f"), 1);
    notes.note("teh", "the", "1 ");
    notes.note("wrod", "word", "2 ");
    notes.note("teh", "the", "3 ");
    notes.note("teh", "The", "4 ");
    TypoFix fix;
    // Each change holds an offset, a length, the original word and the fixed one. The third pair
    // was never noted and must pass without touching any note.
    fix.changes = {{0, 3, "teh", "the"}, {4, 4, "wrod", "word"}, {9, 3, "abc", "abd"}};
    // For teh/the the newest match is the note before "3 ", and wrod/word removes "2 ". The note
    // before "4 " is newer still but was fixed to "The", so it stays, and the older teh/the note
    // before "1 " stays too, since one change forgets one note.
    notes.forgetPutBack(fix);
    ASSERT_EQ(notes.notes().size(), 2u);
    EXPECT_EQ(notes.notes()[0].before, "1 ");
    EXPECT_EQ(notes.notes()[1].before, "4 ") << "case counts";

    // Taken as a copy, so the note stays whole while `forget` changes the list it came from.
    auto first = notes.notes()[0];
    notes.forget(first);
    ASSERT_EQ(notes.notes().size(), 1u);
    EXPECT_EQ(notes.notes()[0].before, "4 ");
}
