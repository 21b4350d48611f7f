/*
 * Checks the rules that turn raw model text into something that can be offered at the insertion
 * point. The functions run from small tests on characters and words, through cutting a text into
 * segments, to offered(), whose cases show tidying, rejection and fitting to the surrounding text
 * together. Most cases are tables of input and expected output, in which nullopt means that
 * nothing can be used and differs from an empty string.
 */
#include <gtest/gtest.h>

#include "Completion/CompletionText.h"
#include "CompletionTestSupport.h"

namespace moxel {
namespace {

namespace CT = CompletionText;

// Private because no test touches it; its presence alone keeps the Unicode analysis bound while
// the functions under test run.
class CompletionTextTest : public ::testing::Test {
    test::UnicodeTextScope text_;
};

// Leading spaces stay because they may be what separates the text from the word before it. The
// ideographic full stop is treated like the Latin marks.
TEST_F(CompletionTextTest, PreparedRemovesSpacesBeforeClosingMarksAndTrailingWhiteSpace) {
    EXPECT_EQ(CT::prepared("Hello , world !  \n"), "Hello, world!");
    EXPECT_EQ(CT::prepared("  lead stays"), "  lead stays");
    EXPECT_EQ(CT::prepared("\xE5\xA5\xBD \xE3\x80\x82"), "\xE5\xA5\xBD\xE3\x80\x82");  // 好 。
}

TEST_F(CompletionTextTest, PromptArtifacts) {
    // A tag cut off at the end counts if it could still become a marker, so a lone "<" and "< c"
    // match while "< d" does not. A closed tag such as "<y>" or a comparison between words is
    // ordinary text.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"text<|im_end|>", true},   {"fine </Completion>", true}, {"ends <fim_mid", true},
        {"ends < /cur", true},      {"ends <", true},             {"ends < c", true},
        {"a < b and b > c", false}, {"x <y>", false},             {"plain words", false},
        {"<endoftext>", true},      {"< d", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CT::containsPromptArtifact(text), expected) << text;
}

TEST_F(CompletionTextTest, Usable) {
    struct Case {
        std::string reply;
        bool finished;
        // The limit may cut inside a word: five characters of "abcdefgh" give "abcde".
        std::size_t limit;
        std::optional<std::string> expected;
    };
    // An unfinished reply loses its last, possibly partial word: "one two thr" becomes "one two ",
    // and "half" leaves nothing. A full stop or a line break shows that the word is complete, so
    // "word." and "alpha" stay. The text with a NUL passes its length of 8, since the literal
    // would otherwise end at "nul".
    const std::vector<Case> cases = {
        {"one two thr", false, 160, "one two "},
        {"one two thr", true, 160, "one two thr"},
        {"alpha\nbeta", false, 160, "alpha"},
        {"mid-", true, 160, std::nullopt},
        {"\xE2\x80\xA2 item", true, 160, std::nullopt},
        {"   \xE2\x97\xA6 item", true, 160, std::nullopt},
        {"\t\xE2\x80\xA2 item", true, 160, std::nullopt},
        {"abcdefgh", true, 5, "abcde"},
        {"code ```x", true, 160, std::nullopt},
        {std::string("nul\0here", 8), true, 160, std::nullopt},
        {"   ", true, 160, std::nullopt},
        {"word.", false, 160, "word."},
        {"see <|im", true, 160, std::nullopt},
        {"half", false, 160, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CT::usable(c.reply, c.finished, c.limit), c.expected) << c.reply;
}

TEST_F(CompletionTextTest, NextSegment) {
    struct Case {
        std::string text;
        // True makes punctuation a segment of its own: "Hello, world" gives "Hello" and then ",",
        // instead of "Hello,". Either way a leading space stays with its word, and a hyphenated
        // word is not split.
        bool separate;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {" well-known fact", false, " well-known"},
        {" well-known fact", true, " well-known"},
        {"Hello, world", false, "Hello,"},
        {"Hello, world", true, "Hello"},
        {", world", true, ","},
        {"   ", true, "   "},
        {"   ", false, "   "},
        {"-based", true, "-based"},
        {" end.", false, " end."},
        {" end.", true, " end"},
    };
    for (const auto& c : cases) EXPECT_EQ(CT::nextSegment(c.text, c.separate), c.expected) << c.text << c.separate;
}

TEST_F(CompletionTextTest, SegmentsInSequence) {
    EXPECT_EQ(CT::limited(" one, two three", 2, false), " one, two");
    EXPECT_EQ(CT::limited(" one, two three", 0, false), "");
    EXPECT_EQ(CT::limited(" one , two", 1, true), " one");
    // The comma is a segment here but holds no word, so the count is three.
    EXPECT_EQ(CT::wordCount(" one, two three", true), 3);
    EXPECT_EQ(CT::wordCount(" , ; !", true), 0);
    // Rounds down to whole segments. " hello" has six characters, so three show nothing, and eight
    // characters of " hello world" end inside the second word and show the first.
    EXPECT_EQ(CT::visiblePrefix(" hello", 3, false), "");
    EXPECT_EQ(CT::visiblePrefix(" hello world", 8, false), " hello");
    EXPECT_EQ(CT::visiblePrefix(" hello world", 100, false), " hello world");
}

TEST_F(CompletionTextTest, JoinsWords) {
    EXPECT_TRUE(CT::joinsWords("well-known", 4));
    // A hyphen at the very start needs just a letter after it, while white space on either side
    // breaks the join.
    EXPECT_TRUE(CT::joinsWords("-based", 0));
    EXPECT_FALSE(CT::joinsWords("well- known", 4));
    EXPECT_FALSE(CT::joinsWords(" -x", 1));
    EXPECT_FALSE(CT::joinsWords("end-", 3));
}

TEST_F(CompletionTextTest, SentenceEndsAndScripts) {
    EXPECT_TRUE(CT::endsSentence("Done."));
    // The closing quotation mark and the spaces after it are passed over to find the exclamation
    // mark.
    EXPECT_TRUE(CT::endsSentence("Done!\u201D  "));
    EXPECT_TRUE(CT::endsSentence("\xE5\xA5\xBD\xE3\x80\x82"));
    EXPECT_FALSE(CT::endsSentence("Done, then"));
    EXPECT_TRUE(CT::runsTogether("\xE6\xBC\xA2"));
    EXPECT_TRUE(CT::runsTogether("\xE0\xB8\x81"));  // Thai
    EXPECT_FALSE(CT::runsTogether("a"));
}

TEST_F(CompletionTextTest, SeparatorAndFollowing) {
    EXPECT_EQ(CT::separator("I said", std::string_view("h")), " ");
    EXPECT_EQ(CT::separator("I said ", std::string_view("h")), "");
    EXPECT_EQ(CT::separator("\xE6\xBC\xA2", std::string_view("h")), "");
    EXPECT_EQ(CT::separator("I said", std::string_view(",")), "");
    EXPECT_EQ(CT::separator("I said", std::string_view("\xE3\x80\x82")), "");
    EXPECT_EQ(CT::separator("", std::string_view("h")), "");
    // When the next character is unknown, a space is assumed; a known comma or a script written
    // without spaces needs none.
    EXPECT_EQ(CT::separator("I said", std::nullopt), " ");
    EXPECT_EQ(CT::following(" world", "hello"), " world");
    EXPECT_EQ(CT::following("world", "hello "), "world");
    EXPECT_EQ(CT::following("   ", "x"), std::nullopt);
}

TEST_F(CompletionTextTest, AvoidingRepeatedSuffix) {
    auto after = [](std::string suffix) { return TextContext("", suffix, "", ""); };
    EXPECT_EQ(CT::avoidingRepeatedSuffix("see you tomorrow", after("tomorrow at ten")), "see you ");
    // The overlap has to end at a word boundary in the suffix as well: "tomorrow" is merely the
    // start of "tomorrows", so it stays.
    EXPECT_EQ(CT::avoidingRepeatedSuffix("see you tomorrow", after("tomorrows")), "see you tomorrow");
    EXPECT_EQ(CT::avoidingRepeatedSuffix("tomorrow", after("tomorrow at ten")), std::nullopt);
    EXPECT_EQ(CT::avoidingRepeatedSuffix("the cat", after("at home")), "the cat");  // would start inside a word
    EXPECT_EQ(CT::avoidingRepeatedSuffix("anything", after("")), "anything");
    EXPECT_EQ(CT::avoidingRepeatedSuffix("  ", after("")), std::nullopt);
}

TEST_F(CompletionTextTest, Offered) {
    TextContext repeatsSuffix("I will", " see you", "", "");
    EXPECT_EQ(CT::offered(" see you", repeatsSuffix), (CT::Offered{"", std::string(CT::onlyRepeated)}));
    TextContext plain("I will", "", "", "");
    EXPECT_EQ(CT::offered(" go<|endoftext|>", plain), (CT::Offered{"", std::string(CT::notUsable)}));
    EXPECT_EQ(CT::offered(" go home , now  ", plain), (CT::Offered{" go home, now", std::nullopt}));
    TextContext afterSpace("I will ", "", "", "");
    // The prefix already ends in a space, so the space and tab of the reply are dropped.
    EXPECT_EQ(CT::offered(" \tgo", afterSpace), (CT::Offered{"go", std::nullopt}));
    TextContext sentenceStart("Done. ", "", "", "");
    EXPECT_EQ(CT::offered("next thing", sentenceStart), (CT::Offered{"Next thing", std::nullopt}));
}

TEST_F(CompletionTextTest, BeforeNumber) {
    // When the digit opens its word, the cut falls right before it and keeps the space. When
    // letters come first, as in "A12", the whole word goes together with the space before it.
    EXPECT_EQ(CT::beforeNumber("call me at 5pm"), "call me at ");
    EXPECT_EQ(CT::beforeNumber("room A12"), "room");
    EXPECT_EQ(CT::beforeNumber("42"), "");
    EXPECT_EQ(CT::beforeNumber("none"), std::nullopt);
    EXPECT_EQ(CT::beforeNumber("A12"), "");
}

}  // namespace
}  // namespace moxel
