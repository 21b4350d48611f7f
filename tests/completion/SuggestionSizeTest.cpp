/*
 * Checks the settings that decide how long a suggestion may be and how much text is kept as its
 * context. A Phrase carries a word limit and the wording that describes it, while a Context says
 * how many trailing paragraphs trimmed keeps. Whatever the context, a page is the upper bound,
 * measured both in UTF-16 units (3000) and in UTF-8 bytes (4500).
 */
#include <gtest/gtest.h>

#include <climits>

#include "Platform/Graphemes.h"
#include "Completion/SuggestionSize.h"
#include "CompletionTestSupport.h"

namespace moxel {
namespace {

using Phrase = SuggestionSize::Phrase;
using Context = SuggestionSize::Context;
using test::repeated;

TEST(SuggestionSizeTest, DefaultIsFourWordsAndAPage) {
    SuggestionSize size;
    EXPECT_EQ(size, SuggestionSize(Phrase::four, Context::page));
    // 2000 ASCII letters are 2000 units and 2000 bytes, below both page limits, so nothing is
    // trimmed.
    std::string text = repeated("a", 2000);
    EXPECT_EQ(size.trimmed(text), text);
}

TEST(SuggestionSizeTest, PhraseFacts) {
    struct Case {
        Phrase phrase;
        int raw;
        int words;
        std::string title;
        std::string reach;
    };
    const std::string tail = ", or fewer when the sentence ends sooner";
    // The order must follow allPhrases(), since the loop pairs the two by index. The paragraph
    // phrase has raw value 0 and a word limit of INT_MAX, in effect no limit.
    const std::vector<Case> cases = {
        {Phrase::three, 3, 3, "3 words", "the next two or three words" + tail},
        {Phrase::four, 4, 4, "4 words", "the next three or four words" + tail},
        {Phrase::five, 5, 5, "5 words", "the next four or five words" + tail},
        {Phrase::six, 6, 6, "6 words", "the next five or six words" + tail},
        {Phrase::paragraph, 0, INT_MAX, "Paragraph", "the rest of the paragraph"},
    };
    // ASSERT stops the test on a size mismatch, before the loop could index past the end of
    // allPhrases().
    ASSERT_EQ(SuggestionSize::allPhrases().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(SuggestionSize::allPhrases()[i], c.phrase);
        EXPECT_EQ(SuggestionSize::rawValue(c.phrase), c.raw);
        EXPECT_EQ(SuggestionSize::words(c.phrase), c.words);
        EXPECT_EQ(SuggestionSize::title(c.phrase), c.title);
        EXPECT_EQ(SuggestionSize::reach(c.phrase), c.reach);
        EXPECT_EQ(SuggestionSize::phraseFromRawValue(c.raw), c.phrase);
    }
    for (int raw : {1, 2, 7, -3}) EXPECT_EQ(SuggestionSize::phraseFromRawValue(raw), std::nullopt) << raw;
}

TEST(SuggestionSizeTest, ContextFactsAndSavedValues) {
    const std::vector<std::tuple<Context, std::string, std::string>> cases = {
        {Context::one, "one", "1 paragraph"},       {Context::two, "two", "2 paragraphs"},
        {Context::three, "three", "3 paragraphs"}, {Context::five, "five", "5 paragraphs"},
        {Context::page, "page", "A page"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto [context, raw, title] = cases[i];
        EXPECT_EQ(SuggestionSize::allContexts()[i], context);
        EXPECT_EQ(SuggestionSize::rawValue(context), raw);
        EXPECT_EQ(SuggestionSize::title(context), title);
        EXPECT_EQ(SuggestionSize::contextFromRawValue(raw), context);
        EXPECT_EQ(SuggestionSize::savedContext(raw), context);
    }
    // savedContext maps twoPages and all to page, where contextFromRawValue stays strict and
    // refuses all, and also Page for its capital letter. The unknown name four gives nullopt
    // instead of falling back to page.
    EXPECT_EQ(SuggestionSize::savedContext("twoPages"), Context::page);
    EXPECT_EQ(SuggestionSize::savedContext("all"), Context::page);
    EXPECT_EQ(SuggestionSize::savedContext("four"), std::nullopt);
    EXPECT_EQ(SuggestionSize::contextFromRawValue("Page"), std::nullopt);
    EXPECT_EQ(SuggestionSize::contextFromRawValue("all"), std::nullopt);
}

TEST(SuggestionSizeTest, TrimmedKeepsTheLastParagraphs) {
    struct Case {
        Context context;
        std::string text;
        std::string expected;
    };
    // A trailing line break closes the last paragraph rather than opening an empty one, so the
    // last paragraph of "a\n\nb\n" is "b\n". Asking for more paragraphs than exist returns the
    // whole text.
    const std::vector<Case> cases = {
        {Context::one, "a\nb\nc", "c"},
        {Context::one, "a\n\nb\n", "b\n"},
        {Context::two, "a\nb\nc", "b\nc"},
        {Context::five, "a\nb\nc", "a\nb\nc"},
        {Context::one, "a\r\nb", "a\r\nb"},  // a CR LF pair does not split
        {Context::page, "a\nb\nc", "a\nb\nc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SuggestionSize(Phrase::four, c.context).trimmed(c.text), c.expected) << c.text;
    }
}

TEST(SuggestionSizeTest, TrimmedNeverExceedsAPage) {
    std::string text;
    // Each round adds 6 characters, 4800 in all, with no line break. The text is thus one
    // paragraph, and the page limit does the cutting in every context.
    for (int i = 0; i < 800; ++i) text += "word" + std::to_string(i % 10) + " ";
    ASSERT_GT(text.size(), 3000u);
    for (Context context : SuggestionSize::allContexts()) {
        std::string trimmed = SuggestionSize(Phrase::four, context).trimmed(text);
        EXPECT_LE(graphemes::utf16Units(trimmed), 3000);
        EXPECT_LE(trimmed.size(), 4500u);
        EXPECT_LT(trimmed.size(), 3000u);  // moved to a stable start
        // The result must be an exact tail of the input: trimming may drop text from the front but
        // not alter or shorten the end.
        EXPECT_EQ(text.substr(text.size() - trimmed.size()), trimmed);
    }
}

TEST(SuggestionSizeTest, FitsPageCountsBothBudgets) {
    std::string threeBytes = "\xE6\xBC\xA2";
    // This character takes 3 bytes but one UTF-16 unit, so 1500 of them fill the 4500 bytes
    // exactly and 1501 need 4503. The ASCII lines below reach the other limit: 3001 letters are
    // one unit too many at only 3001 bytes.
    EXPECT_TRUE(SuggestionSize::fitsPage(repeated(threeBytes, 1500)));
    EXPECT_FALSE(SuggestionSize::fitsPage(repeated(threeBytes, 1501)));
    EXPECT_TRUE(SuggestionSize::fitsPage(repeated("a", 3000)));
    EXPECT_FALSE(SuggestionSize::fitsPage(repeated("a", 3001)));
}

}  // namespace
}  // namespace moxel
