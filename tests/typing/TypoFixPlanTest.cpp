// Choosing the misspelt words to correct and the text retyped over the end of the field.
#include <gtest/gtest.h>

#include "Typing/TypoFix.h"

namespace moxel {
namespace {

// Checks how spelling findings become corrections, in two steps. wordsToFix filters and sorts the
// findings into words, and plan keeps those near enough to the caret and builds the text to
// retype, from the first of them to the end of the prefix. canRetype judges reach and line breaks
// for words already chosen. Ranges count UTF-16 units from the start of the prefix, and the caret
// stands at its end.
TypoFinding spellingFinding(int64_t location, int64_t length, std::vector<std::string> fixes, bool apply = true) {
    return TypoFinding{{location, length}, std::move(fixes), apply, "spelling"};
}

TEST(TypoFixWords, WhichFindingsBecomeWords) {
    struct Case {
        const char* name;
        std::string prefix;
        // A finding must start at or after this offset. With 3, the word at 2 is dropped although
        // most of it lies inside the run.
        int64_t from;
        std::vector<TypoFinding> marks;
        // Entries are in lower case, and recieve here also stops a typed Recieve.
        std::set<std::string> declined;
        std::vector<TypoFix::Word> expected;
    };
    const Case cases[] = {
        {"finished word is fixed", "I recieve ", 0, {spellingFinding(2, 7, {"receive"})}, {}, {{{2, 7}, "recieve", "receive"}}},
        {"word still being typed", "I recieve", 0, {spellingFinding(2, 7, {"receive"})}, {}, {}},
        {"not to be applied", "I recieve ", 0, {spellingFinding(2, 7, {"receive"}, false)}, {}, {}},
        {"no fix", "I recieve ", 0, {spellingFinding(2, 7, {})}, {}, {}},
        {"empty first fix", "I recieve ", 0, {spellingFinding(2, 7, {"", "receive"})}, {}, {}},
        {"fix equals the text", "I recieve ", 0, {spellingFinding(2, 7, {"recieve"})}, {}, {}},
        {"before the run", "I recieve ", 3, {spellingFinding(2, 7, {"receive"})}, {}, {}},
        {"declined whatever its case", "I Recieve ", 0, {spellingFinding(2, 7, {"Receive"})}, {"recieve"}, {}},
        {"capital kept from the fix", "Teh end ", 0, {spellingFinding(0, 3, {"The"})}, {}, {{{0, 3}, "Teh", "The"}}},
        {"overlap loses to the earlier start", "abcdef gh ", 0,
         {spellingFinding(2, 4, {"x"}), spellingFinding(0, 6, {"abc"})}, {}, {{{0, 6}, "abcdef", "abc"}}},
        {"same start keeps the given order", "abcdef gh ", 0,
         {spellingFinding(0, 6, {"first"}), spellingFinding(0, 6, {"second"})}, {}, {{{0, 6}, "abcdef", "first"}}},
        {"range beyond the text", "I recieve ", 0, {spellingFinding(8, 10, {"x"})}, {}, {}},
        {"sorted by start", "teh wrod ", 0, {spellingFinding(4, 4, {"word"}), spellingFinding(0, 3, {"the"})}, {},
         {{{0, 3}, "teh", "the"}, {{4, 4}, "wrod", "word"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypoFix::wordsToFix(c.prefix, c.from, c.marks, c.declined), c.expected) << c.name;
}

TEST(TypoFixPlan, RetypedEndWithChanges) {
    auto plan = TypoFix::plan("Teh wrod ", 0, {spellingFinding(0, 3, {"The"}), spellingFinding(4, 4, {"word"})}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->original, "Teh wrod ");
    EXPECT_EQ(plan->fixed, "The word ");
    EXPECT_EQ(plan->words, (std::vector<std::string>{"Teh", "wrod"}));
    EXPECT_EQ(plan->changes,
              (std::vector<TypoFix::Change>{{0, 3, "Teh", "The"}, {4, 4, "wrod", "word"}}));

    // A longer correction shifts the later changes; the plan starts at the first word.
    plan = TypoFix::plan("Say thru teh ", 0, {spellingFinding(4, 4, {"through"}), spellingFinding(9, 3, {"the"})}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->original, "thru teh ");
    EXPECT_EQ(plan->fixed, "through the ");
    // Locations count in the fixed text and lengths are those of the corrections. The second word
    // starts 9 - 4 = 5 units into the original, and "through" is 3 units longer than "thru", which
    // gives 8.
    EXPECT_EQ(plan->changes,
              (std::vector<TypoFix::Change>{{0, 7, "thru", "through"}, {8, 3, "teh", "the"}}));
}

TEST(TypoFixPlan, NothingToRetype) {
    std::string far(90, 'a');
    far += " wrod " + std::string(3, 'b') + ' ';
    struct Case {
        const char* name;
        std::string prefix;
        std::vector<TypoFinding> marks;
    };
    // Apart from the first case, each has a finished word with a usable fix, so the refusal comes
    // from what would be retyped. In the far case the text is 30 + 5 + 70 = 105 units long and the
    // word starts at 31, 74 units before the caret.
    const Case cases[] = {
        {"no findings", "all fine ", {}},
        {"word too far back", std::string(30, 'x') + " wrod" + std::string(70, ' '), {spellingFinding(31, 4, {"word"})}},
        {"line break after the word", "wrod\nnext ", {spellingFinding(0, 4, {"word"})}},
        {"emoji in the span", "wrod \xF0\x9F\x98\x80 ", {spellingFinding(0, 4, {"word"})}},
        {"combining sequence in the span", "wrod e\xCC\x81 ", {spellingFinding(0, 4, {"word"})}},
        {"correction with an emoji", "wrod ", {spellingFinding(0, 4, {"w\xF0\x9F\x98\x80rd"})}},
    };
    for (const auto& c : cases) EXPECT_FALSE(TypoFix::plan(c.prefix, 0, c.marks, {})) << c.name;
}

TEST(TypoFixPlan, ReachAndLines) {
    // 100 units before the caret, the word at 30: found, but neither planned nor retypable.
    std::string prefix = std::string(30, 'x') + "wrod" + std::string(66, ' ');
    ASSERT_EQ(prefix.size(), 100u);
    auto words = TypoFix::wordsToFix(prefix, 0, {spellingFinding(30, 4, {"word"})}, {});
    ASSERT_EQ(words.size(), 1u);
    EXPECT_FALSE(TypoFix::plan(prefix, 0, {spellingFinding(30, 4, {"word"})}, {}));
    EXPECT_FALSE(TypoFix::canRetype(words, prefix));

    // Exactly at the reach it is still planned.
    prefix = std::string(40, 'x') + "wrod" + std::string(56, ' ');
    // The word starts 100 - 40 = 60 units before the caret; the one above, at 70, was out of
    // reach.
    EXPECT_TRUE(TypoFix::plan(prefix, 0, {spellingFinding(40, 4, {"word"})}, {}));
    EXPECT_TRUE(TypoFix::canRetype(TypoFix::wordsToFix(prefix, 0, {spellingFinding(40, 4, {"word"})}, {}), prefix));

    // A word on an earlier line cannot be retyped; an empty list can.
    prefix = "wrod\nok ";
    EXPECT_FALSE(TypoFix::canRetype(TypoFix::wordsToFix(prefix, 0, {spellingFinding(0, 4, {"word"})}, {}), prefix));
    EXPECT_TRUE(TypoFix::canRetype({}, prefix));

    // A far word and a near one: only the near one is planned.
    prefix = std::string(30, 'x') + " wrod " + std::string(60, 'y') + " teh ";
    // The far word starts at 31 of 101 units, 70 before the caret. It is left out without spoiling
    // the plan for the near one, 4 units before the caret.
    auto plan = TypoFix::plan(prefix, 0, {spellingFinding(31, 4, {"word"}), spellingFinding(97, 3, {"the"})}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->original, "teh ");
    EXPECT_EQ(plan->words, std::vector<std::string>{"teh"});
}

TEST(TypoFixPlan, EmojiBeforeTheSpanCountsTwoUnits) {
    // The emoji takes two UTF-16 units, so the word starts at 3.
    std::string prefix = "\xF0\x9F\x98\x80 teh ";
    // Counted in UTF-8 bytes the word would start at 5, so mixing the two units would cut the
    // wrong text.
    auto plan = TypoFix::plan(prefix, 0, {spellingFinding(3, 3, {"the"})}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->original, "teh ");
    EXPECT_EQ(plan->fixed, "the ");
}

}  // namespace
}  // namespace moxel
