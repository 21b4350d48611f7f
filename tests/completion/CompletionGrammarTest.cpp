/*
 * Checks the grammar that limits what a completion may contain, from parsing character classes to
 * the final grammar text. A junction records whether text ends in a word, on a hyphen after a
 * letter, or elsewhere. The tests derive it from existing text, carry it forward through new text,
 * and use it to choose how the root rule begins.
 */
#include "Completion/BuiltInRequestGrammar.h"

#include <gtest/gtest.h>

namespace moxel::BuiltInRequest {
namespace {

using R = ScalarRange;

TEST(CompletionGrammar, ParsesClassBodies) {
    struct Case {
        std::string body;
        std::vector<ScalarRange> ranges;
    };
    // Malformed input degrades instead of failing. An escape without enough hex digits becomes its
    // plain characters, so \x2 gives x and 2. A trailing hyphen or lone backslash stands for
    // itself, and the reversed z-a keeps only z.
    const std::vector<Case> cases = {
        {"a-z", {R{U'a', U'z'}}},
        {R"(\u00C0-\u00D6)", {R{0xC0, 0xD6}}},
        {R"(\[\])", {R{U'[', U'['}, R{U']', U']'}}},
        {"a-", {R{U'a', U'a'}, R{U'-', U'-'}}},
        {"z-a", {R{U'z', U'z'}}},
        {R"(\uZZZZ)", {R{U'u', U'u'}, R{U'Z', U'Z'}, R{U'Z', U'Z'}, R{U'Z', U'Z'}, R{U'Z', U'Z'}}},
        {R"(\U0001F000-\U0001FAFF)", {R{0x1F000, 0x1FAFF}}},
        {R"(\x2D)", {R{0x2D, 0x2D}}},
        {R"(\x2)", {R{U'x', U'x'}, R{U'2', U'2'}}},
        {"\\", {R{U'\\', U'\\'}}},
        {"é", {R{0xE9, 0xE9}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(scalarRanges(c.body), c.ranges) << c.body;
}

TEST(CompletionGrammar, ClassTablesHoldTheirMembers) {
    EXPECT_TRUE(isInWord(U'a'));
    EXPECT_TRUE(isInWord(U'7'));
    EXPECT_TRUE(isInWord(0x0301));  // combining acute
    EXPECT_TRUE(isInWord(0x044F));  // Cyrillic ya
    EXPECT_TRUE(isInWord(0x1EA1));
    // This sign, the division sign and 0x0387 each fall in a one-scalar gap between letter ranges,
    // such as 00C0-00D6 and 00D8-00F6, so merging neighbouring ranges would fail here.
    EXPECT_FALSE(isInWord(0xD7));   // multiplication sign
    EXPECT_FALSE(isInWord(0xF7));   // division sign
    EXPECT_FALSE(isInWord(0x0387));
    EXPECT_FALSE(isInWord(0x05D0));  // Hebrew alef
    EXPECT_FALSE(isInWord(U'-'));
    EXPECT_EQ(blockedRanges().back(), (R{0x1F000, 0x1FAFF}));
    // Eleven single ASCII characters plus eight other entries. The hyphen is not among them, since
    // it is allowed inside words; the grammar text adds it separately as \x2D.
    EXPECT_EQ(blockedRanges().size(), 19u);
}

TEST(CompletionGrammar, JunctionAfterText) {
    // Digits and combining marks count as word endings, but a hyphen needs a letter directly
    // before it. So "2" is word while "2-" is other, and an accent written as a separate mark also
    // turns the hyphen case into other.
    const std::vector<std::pair<std::string, Junction>> cases = {
        {"well", Junction::word},     {"2", Junction::word},
        {"well-", Junction::hyphen},  {"2-", Junction::other},
        {" ", Junction::other},       {"", Junction::other},
        {"--", Junction::other},      {"-", Junction::other},
        {"café", Junction::word},     {"e\xCC\x81", Junction::word},
        {"שלום", Junction::other},    {"مرحبا", Junction::other},
        {"你好", Junction::other},    {"Hi,", Junction::other},
        {"über-", Junction::hyphen},  {"a\xCC\x81-", Junction::other},
    };
    for (const auto& [text, junction] : cases) EXPECT_EQ(junctionAfter(text), junction) << text;
}

// An empty result means the text is refused. From word, "-known" passes because a letter follows
// the hyphen, while "-2" fails. Ending on the hyphen is still acceptable and yields the hyphen
// state, which only a letter can continue; empty text leaves any state as it was.
TEST(CompletionGrammar, ReadingContinuesTheState) {
    struct Case {
        Junction from;
        std::string text;
        std::optional<Junction> result;
    };
    const std::vector<Case> cases = {
        {Junction::word, "-known", Junction::word},
        {Junction::word, "-", Junction::hyphen},
        {Junction::word, "-2", std::nullopt},
        {Junction::word, "ing, ", Junction::other},
        {Junction::word, "ing, and", Junction::word},
        {Junction::other, "-x", std::nullopt},
        {Junction::other, "x-y", Junction::word},
        {Junction::word, "--", std::nullopt},
        {Junction::hyphen, "a", Junction::word},
        {Junction::hyphen, " ", std::nullopt},
        {Junction::hyphen, "1", std::nullopt},
        {Junction::other, "2-", Junction::hyphen},  // a digit counts as in a word going forward
        {Junction::word, "", Junction::word},
        {Junction::hyphen, "", Junction::hyphen},
        {Junction::other, "", Junction::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading(c.from, c.text), c.result) << c.text << " from " << static_cast<int>(c.from);

    // Each sample holds at least one blocked scalar, so it must be refused whatever the starting
    // state.
    const std::vector<std::string> blocked = {"a*b", "_", "x(", "a=b", "well\u2014done", "ok \U0001F600",
                                              "\u2212", "\u2010", "a\u200Db", "\u263A\uFE0F", "<b>", "{x}"};
    for (const auto& text : blocked)
        for (Junction from : {Junction::word, Junction::hyphen, Junction::other})
            EXPECT_EQ(reading(from, text), std::nullopt) << text;
}

// Letters only, without the digits and combining marks that may stand before a hyphen, because
// this class is what must follow one.
const std::string kLetters =
    R"([a-zA-Z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u0386\u0388-\u03FF\u0400-\u0481\u048A-\u052F\u1E00-\u1EFF])";
// The negated class excludes the hyphen, so one can enter only through the second alternative,
// between an in-word character and a letter. The comparison is exact, so a change to the emitted
// classes must be repeated here.
const std::string kRest =
    R"(rest ::= ([^*_()\[\]<>{}=\u2010-\u2015\u2212\u200D\uFE0F\u2300-\u23FF\u2600-\u27BF\u2B00-\u2BFF\U0001F000-\U0001FAFF\x2D] | [a-zA-Z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u0386\u0388-\u03FF\u0400-\u0481\u048A-\u052F\u1E00-\u1EFF0-9\u0300-\u036F] ("-" [a-zA-Z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u0386\u0388-\u03FF\u0400-\u0481\u048A-\u052F\u1E00-\u1EFF])+)*)";

// After word, hyphen-letter pairs may come first; after hyphen, a letter is mandatory; after
// other, rest follows directly. The junction argument decides this, not the forced text: "o" with
// other gets no hyphen part.
TEST(CompletionGrammar, GrammarTextForEachJunction) {
    EXPECT_EQ(grammar("", Junction::word), "root ::= \"\" (\"-\" " + kLetters + ")* rest\n" + kRest);
    EXPECT_EQ(grammar("", Junction::hyphen),
              "root ::= \"\" " + kLetters + " (\"-\" " + kLetters + ")* rest\n" + kRest);
    EXPECT_EQ(grammar("", Junction::other), "root ::= \"\" rest\n" + kRest);
    EXPECT_EQ(grammar("o", Junction::other), "root ::= \"o\" rest\n" + kRest);
    EXPECT_EQ(grammar(" sto", Junction::word), "root ::= \" sto\" (\"-\" " + kLetters + ")* rest\n" + kRest);
    EXPECT_EQ(grammar("über", Junction::other), "root ::= \"über\" rest\n" + kRest);
}

// Typed text never changes the grammar's structure: it stays one string literal.
TEST(CompletionGrammar, ForcedTextIsEscaped) {
    // The third case would close the literal and start a second root rule if its quote and newline
    // were copied unescaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"say \"hi\"", R"(say \"hi\")"},
        {"a\\b", R"(a\\b)"},
        {"\" | [^x]* rest\nroot ::= \"", R"(\" | [^x]* rest\nroot ::= \")"},
        {"tab\there", R"(tab\there)"},
        {"cr\r", R"(cr\r)"},
        {std::string("bell\x07", 5), R"(bell\x07)"},
        {"\\", R"(\\)"},
    };
    for (const auto& [forced, literal] : cases) {
        const std::string text = grammar(forced, Junction::other);
        EXPECT_EQ(text, "root ::= \"" + literal + "\" rest\n" + kRest) << forced;
        // The single real newline is the one separating the root and rest rules.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << forced;
    }
}

TEST(CompletionGrammar, Slots) {
    EXPECT_EQ(slotFromRawValue(0), Slot::reading);
    EXPECT_EQ(slotFromRawValue(1), Slot::plainReading);
    EXPECT_EQ(slotFromRawValue(2), std::nullopt);
    EXPECT_EQ(slotFromRawValue(-1), std::nullopt);
    EXPECT_EQ(BuiltInRequest::rawValue(Slot::plainReading), 1);
    // An assertion that stops the test, so the indexing below is not reached with a wrong size.
    ASSERT_EQ(std::size(allSlots), 2u);
    EXPECT_EQ(allSlots[0], Slot::reading);
}

}  // namespace
}  // namespace moxel::BuiltInRequest
