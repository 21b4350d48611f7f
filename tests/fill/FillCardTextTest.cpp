// The fill card's words around the sentence: the trigger chip, the count, the status, row
// numbers, chosen rows, the hint line and the Tab key's label.
#include <gtest/gtest.h>

#include "Extensions/SlashText.h"
#include "FillCard/FillCardText.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::sampleMoment;
using Status = FillSession::Status;
using CardBlankKind = Template::Blank::Kind;

namespace {

// FillSession::make may give no session and its result is dereferenced unchecked, so a text passed
// here must be one that yields a session. Blanks are keyed by their number in the text.
FillSession make(const std::string& text, std::map<int64_t, Template::Blank> blanks = {}) {
    return *FillSession::make(Snippet::parse(text, {}, sampleMoment()), {}, {}, false,
                              FillOrigin("t", {}, std::move(blanks), std::nullopt));
}

Template::Blank many() {
    Template::Blank b;
    b.type = CardBlankKind::many;
    return b;
}

}  // namespace

TEST(FillCardText, ChipTakesTheLongestPrefix) {
    const auto& prefixes = Abbreviation::prefixes();
    // Both ";" and ";;" fit the start of ";;sig", so the next check shows that the longest wins
    // only while ";;" is a listed prefix; if it were dropped, the test would stop here.
    ASSERT_NE(std::find(prefixes.begin(), prefixes.end(), ";;"), prefixes.end());
    EXPECT_EQ(FillCardText::chip(";;sig"), (std::pair<std::string, std::string>{";;", "sig"}));
    EXPECT_EQ(FillCardText::chip(";sig"), (std::pair<std::string, std::string>{";", "sig"}));
    EXPECT_EQ(FillCardText::chip("sig"), (std::pair<std::string, std::string>{"", "sig"}));
    EXPECT_EQ(FillCardText::label(";sig"), "Fill in ;sig");
}

TEST(FillCardText, StatusWords) {
    struct Case {
        Status status;
        std::string words;
    } cases[] = {
        {{Status::Kind::partial, 2, "Date"}, "2 guessed \u00B7 check Date"},
        {{Status::Kind::plain, 0, ""}, ""},
        {{Status::Kind::reading, 0, ""}, "Reading the note\u2026"},
        {{Status::Kind::ready, 0, ""}, "Filled from the note"},
        {{Status::Kind::nothing, 0, ""}, "Nothing to read in the note"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillCardText::words(c.status), c.words);
}

TEST(FillCardText, RowNumbersAndChosenRows) {
    auto listed = make("${1|a,b,c,d,e,f,g,h,i,j|} $2");
    // Rows count from 0 and their numbers from 1, so row 8 gets 9; row 9 would need two digits,
    // which no single key types, and gets none.
    EXPECT_EQ(FillCardText::number(0, listed), 1);
    EXPECT_EQ(FillCardText::number(8, listed), 9);
    EXPECT_EQ(FillCardText::number(9, listed), std::nullopt);
    // The first option counts as chosen before anything is typed or picked.
    EXPECT_TRUE(FillCardText::isChosen({"a", FillSession::Source::option}, listed));
    EXPECT_EQ(FillCardText::place(listed), "Blank 1 of 2");
    EXPECT_EQ(FillCardText::tabLabel(listed), "next blank");
    listed.type("z");
    EXPECT_EQ(FillCardText::number(0, listed), std::nullopt);  // typed in: digits type
    // Tab moves on to $2, a plain blank and the last one, so the key's label changes from moving
    // on to inserting.
    listed.tab(true);
    EXPECT_EQ(FillCardText::number(0, listed), std::nullopt);  // no options list
    EXPECT_EQ(FillCardText::tabLabel(listed), "insert");

    auto picks = make("${1|Email,Post|}", {{1, many()}});
    // After this one toggle only Post is chosen; the first option, Email, is not chosen beside it.
    picks.toggle("Post");
    EXPECT_EQ(FillCardText::number(1, picks), 2);  // a many-blank keeps its numbers
    EXPECT_TRUE(FillCardText::isChosen({"Post", FillSession::Source::option}, picks));
    EXPECT_FALSE(FillCardText::isChosen({"Email", FillSession::Source::option}, picks));
}

TEST(FillCardText, HintLine) {
    // One blank for each wording: a many-blank toggles its options, a blank without options takes
    // typing, and a choice of sections brings in the words after the colon.
    auto s = make("${1|x,y|} $2 ${3=a: A|b: B}", {{1, many()}});
    EXPECT_EQ(FillCardText::hint(s.fields()[0]), "Press a number to pick it, or again to put it back");
    EXPECT_EQ(FillCardText::hint(s.fields()[1]), "Type another");
    EXPECT_EQ(FillCardText::hint(s.fields()[2]), "Press a number to pick it: the words follow");
    Template::Blank optional;
    optional.type = CardBlankKind::optional;
    auto part = make("${1:words}", {{1, optional}});
    EXPECT_EQ(FillCardText::hint(part.fields()[0]), "Space switches this part on or off");
}
