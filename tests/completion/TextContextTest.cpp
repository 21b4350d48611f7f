/*
 * Checks how the text around a caret is cut down to a bounded context without breaking a
 * character. Limits in UTF-16 units and UTF-8 bytes apply together, and cuts fall between whole
 * characters. A prefix that had to be cut is then moved to a stable start, so that it does not
 * shift with each keystroke. Two ready halves and a whole document with a caret, in UTF-8 or
 * UTF-16, must give the same result.
 */
#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include "Completion/TextContext.h"
#include "CompletionTestSupport.h"

namespace moxel {
namespace {

using test::repeated;

const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 8 UTF-16 units, 18 bytes

// Carets are counted in UTF-16 units, so the tests need the UTF-16 length of their UTF-8 strings.
// The result copies the characters because ICU's buffer belongs to u and ends with it.
std::u16string utf16(const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

// One text and one pair of budgets have two expected results, since cutting from the back and from
// the front can keep different amounts.
struct BoundCase {
    std::string name;
    std::string text;
    int64_t utf16;
    int64_t utf8;
    std::string prefix;  // boundedPrefix
    std::string suffix;  // boundedSuffix
};

TEST(TextContextTest, BoundedCutsKeepWholeCharactersWithinBothBudgets) {
    // Behind "ab" the family emoji needs 2 + 8 = 10 units, so a budget of 9 drops it and 10 keeps
    // it. With 4 units, the prefix in the combining mark row stops at "abc" because e and its mark
    // need two more, while e, mark, f and g fit exactly as the suffix. The literals are split
    // before "fg" because the hex escape would otherwise take in the f as another digit.
    const std::vector<BoundCase> cases = {
        {"zero budget", "abc", 0, 10, "", ""},
        {"empty text", "", 5, 5, "", ""},
        {"within both", "hello", 5, 5, "hello", "hello"},
        {"utf16 limit", "abcdef", 4, 100, "abcd", "cdef"},
        {"utf8 limit", "\xC3\xA9\xC3\xA9\xC3\xA9", 10, 4, "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
        {"emoji at the edge dropped whole", "ab" + family + "cd", 9, 100, "ab", "cd"},
        {"emoji at the edge kept whole", "ab" + family + "cd", 10, 100, "ab" + family, family + "cd"},
        {"emoji by bytes", family + "x", 100, 18, family, "x"},
        {"CR LF never split", "a\r\nb", 2, 100, "a", "b"},
        {"combining mark stays with its letter", "abce\xCC\x81" "fg", 4, 100, "abc", "e\xCC\x81" "fg"},
        {"combining mark at the start", "e\xCC\x81" "fg", 2, 100, "e\xCC\x81", "fg"},
        {"budget smaller than first character", family, 7, 100, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextContext::boundedPrefix(c.text, c.utf16, c.utf8), c.prefix) << c.name;
        EXPECT_EQ(TextContext::boundedSuffix(c.text, c.utf16, c.utf8), c.suffix) << c.name;
    }
}

TEST(TextContextTest, PrefixWithinBudgetIsKeptWholeWithoutStableStart) {
    // The lead-in is 25 characters, so the text fills the budget exactly. Its blank line would
    // serve as a stable start, but nothing was cut, so the prefix is not moved.
    std::string text = "First paragraph.\n\nSecond " + repeated("a", 8192 - 25);
    ASSERT_EQ(text.size(), 8192u);
    TextContext context(text, "", "", "");
    EXPECT_EQ(context.prefix, text);
}

TEST(TextContextTest, LongPrefixWithoutBoundariesIsCutToItsLastUnits) {
    TextContext context(repeated("a", 9000), "", "", "");
    EXPECT_EQ(context.prefix, repeated("a", 8192));
}

TEST(TextContextTest, IdeographsAreCutByTheUTF8Budget) {
    std::string ideograph = "\xE6\xBC\xA2";  // 漢
    // 5000 ideographs are within 8192 units but take 15000 bytes. The limit of 12000 bytes allows
    // 12000 / 3 = 4000.
    TextContext context(repeated(ideograph, 5000), "", "", "");
    EXPECT_EQ(context.prefix, repeated(ideograph, 4000));
}

TEST(TextContextTest, CutPrefixStartsAfterTheFirstBlankLine) {
    // The tail from "Start here" has 11 + 8000 = 8011 units, so the plain cut to 8192 falls 181
    // units earlier, among the z letters. A sentence end and a single line break come first, yet
    // the line holding just a space and a tab counts as blank and wins.
    std::string text = repeated("z", 500) + " One sentence. A line\nmore\n \t\nStart here " + repeated("a", 8000);
    TextContext context(text, "", "", "");
    EXPECT_EQ(context.prefix, "Start here " + repeated("a", 8000));
}

TEST(TextContextTest, StableStartCases) {
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // A break that would leave no text is passed over: in "abc def\n\n" the start falls after the
    // first line break instead. The full-width stop ends a sentence without a space after it.
    const std::vector<Case> cases = {
        {"blank line preferred over earlier sentences", "One. Two\nthree\n \t\nrest of text", "rest of text"},
        {"blank line at the very end is not used", "abc def\n\n", "\n"},
        {"no boundary", "abcdef", "abcdef"},
        {"full-width sentence end", "\xE3\x80\x82\xE6\xBC\xA2", "\xE6\xBC\xA2"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextContext::stableStart(c.text, 1024), c.expected) << c.name;
    // Only the first `within` units are searched.
    EXPECT_EQ(TextContext::stableStart(repeated("a", 20) + "\n\nb", 10), repeated("a", 20) + "\n\nb");
}

TEST(TextContextTest, StableStartStaysPutWhileTyping) {
    std::string text;
    // The text has 12290 units, so the plain cut falls at 4098, or at 4101 once "and" is added.
    // Both lie before the sentence that starts at 4106, so both prefixes begin there. Moving to
    // the next word instead would give two different starts.
    for (int i = 0; i < 400; ++i) text += "Sentence number " + std::to_string(i) + " ends here. ";
    TextContext before(text, "", "", "");
    TextContext after(text + "and", "", "", "");
    EXPECT_LT(before.prefix.size(), 8192u);
    EXPECT_EQ(before.prefix + "and", after.prefix);
}

TEST(TextContextTest, FieldsAreCutToTheirOwnBudgets) {
    TextContext context(repeated("p", 10), repeated("s", 3000), repeated("c", 5000), repeated("n", 2000));
    EXPECT_EQ(context.suffix, repeated("s", 2000));       // UTF-8 budget 2000
    EXPECT_EQ(context.clipboard, repeated("c", 3000));    // start kept
    EXPECT_EQ(context.nearby, repeated("n", 1500));       // end kept
}

TEST(TextContextTest, DocumentIsCutAtTheCaret) {
    std::string before = repeated("Word " + family + " and more. ", 900);
    std::string after = repeated(" then " + family + "x", 400);
    std::string document = before + after;
    std::u16string units = utf16(document);
    // The caret is the unit length of the part before it. That part has 900 * 24 = 21600 units and
    // the rest 400 * 15 = 6000, so both sides get cut.
    int64_t caret = static_cast<int64_t>(utf16(before).size());

    TextContext fromUnits(std::u16string_view(units), caret);
    TextContext expected(before, after, "", "");
    EXPECT_EQ(fromUnits, expected);
    EXPECT_TRUE(fromUnits.clipboard.empty());
    // Even for UTF-8 input the caret counts UTF-16 units, not bytes.
    EXPECT_EQ(TextContext(std::string_view(document), caret), expected);

    // Caret beyond the end is the end; a negative caret is the start.
    EXPECT_EQ(TextContext(std::u16string_view(units), caret * 10).suffix, "");
    EXPECT_EQ(TextContext(std::u16string_view(units), -5).prefix, "");
    EXPECT_EQ(TextContext(std::string_view(document), -5).prefix, "");
    EXPECT_EQ(TextContext(std::string_view(document), caret * 10).suffix, "");
}

TEST(TextContextTest, DocumentCutsNeverSplitACharacterAtTheWindowEdges) {
    // Emoji placed so that both window edges fall inside one.
    for (int shift = 0; shift < 9; ++shift) {
        std::string before = repeated("a", shift) + repeated(family, 1100);
        // Each shift moves the emoji after the caret by one unit. An emoji has 8 units, so shifts
        // 0 to 7 try every offset and 8 repeats the first.
        std::string after = repeated("b", shift) + repeated(family, 300);
        std::u16string units = utf16(before + after);
        TextContext context(std::u16string_view(units), static_cast<int64_t>(utf16(before).size()));
        EXPECT_EQ(context, TextContext(before, after, "", "")) << shift;
    }
}

TEST(TextContextTest, CaptureRanges) {
    auto small = TextContext::captureRanges(100, 50);
    // A caret past the end, 100 in a text of 50, is pulled back to 50.
    EXPECT_EQ(small.before, (UTF16Range{0, 50}));
    EXPECT_EQ(small.after, (UTF16Range{50, 0}));
    auto large = TextContext::captureRanges(20000, 30000);
    // The range before the caret spans 8256 units, 64 more than a prefix may keep, and starts at
    // 20000 - 8256 = 11744. The 2112 units after it also exceed what a suffix can hold, as 2000
    // bytes carry at most 2000 units.
    EXPECT_EQ(large.before, (UTF16Range{11744, 8256}));
    EXPECT_EQ(large.after, (UTF16Range{20000, 2112}));
    auto negative = TextContext::captureRanges(-4, -1);
    EXPECT_EQ(negative.before, (UTF16Range{0, 0}));
    EXPECT_EQ(negative.after, (UTF16Range{0, 0}));
}

TEST(TextContextTest, FollowingIsTheTextOnTheLinesAfterTheCaretLine) {
    struct Case {
        std::string suffix;
        std::string expected;
    };
    // The rest of the caret's own line is dropped and blanks around the remainder are trimmed. CR
    // LF and U+2029 end a line too. The last suffix has 1502 bytes, within its own budget, so the
    // cut to 1000 comes from following().
    const std::vector<Case> cases = {
        {"first line\n\n  second line  ", "second line"},
        {"no line break here", ""},
        {"rest\r\nnext", "next"},
        {"a\u2029b", "b"},
        {"x\n" + repeated("y", 1500), repeated("y", 1000)},
    };
    for (const auto& c : cases) {
        TextContext context("", c.suffix, "", "");
        EXPECT_EQ(context.following(), c.expected) << c.suffix;
    }
}

TEST(TextContextTest, EqualityIsCanonicalAndCoversEveryField) {
    TextContext composed("caf\xC3\xA9", "", "", "");
    TextContext decomposed("cafe\xCC\x81", "", "", "");
    // The prefixes differ in bytes, 5 against 6, so a byte comparison would fail here. The pairs
    // below differ in one field alone, first clipboard and then nearby.
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(TextContext("a", "b", "c", "d"), TextContext("a", "b", "other", "d"));
    EXPECT_NE(TextContext("a", "b", "c", "d"), TextContext("a", "b", "c", "e"));
}

}  // namespace
}  // namespace moxel
