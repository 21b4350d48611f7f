/*
 * Checks how SelectionRewrite turns an instruction and a selected text into a prompt, judges the
 * model's reply and decides whether to ask again. No model is called: each run gets a lambda that
 * returns canned replies, and the retry test also passes its own clock, so results don't depend on
 * real time. The helpers for messages, corrections and spacing are tested directly, with exact
 * wording, so changing a prompt string means changing the expectations here too.
 */
#include <gtest/gtest.h>

#include "Completion/ModelErrors.h"
#include "Extensions/SelectionRewrite.h"

namespace moxel {
namespace {

// Builds "w0 w1 w2" for n = 3, so a text's word count is exact and a shorter text is a prefix of a
// longer one. Zero or less gives an empty string.
std::string someWords(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
    return out;
}

TEST(SelectionRewriteTest, CorrectionsAskForTheLengthOrChangeTheTaskNamed) {
    struct Case {
        const char* instruction;
        // Both numbers are word counts, from which the loop builds the texts.
        int original;
        int edited;
        // An empty optional means the edit is accepted and no second request is needed.
        std::optional<std::string> correction;
    };
    const std::string identical = "That is identical to the text. Do the task again, so that the result is visibly "
                                  "different from the text.";
    // The rows pin both sides of each limit: from 10 words, 9 is not short enough but 8 is, and 12
    // is not long enough but 13 is. The 12 to 12 row expects the length message although the texts
    // are identical, so the length complaint takes precedence there. An unchanged text is accepted
    // for the grammar instruction.
    const Case cases[] = {
        {"Make it shorter", 10, 9, "That is not shorter. Do the task again and cut it to about 8 words, keeping the key facts."},
        {"Make it shorter", 10, 8, std::nullopt},
        {"Make it shorter", 5, 5, identical},  // five words never draw the shorter text
        {"Make it half as long", 20, 18, "That is not shorter. Do the task again and cut it to about 10 words, keeping the key facts."},
        {"Shorten it to one sentence", 12, 12, "That is not shorter. Do the task again and cut it to one sentence, keeping the key facts."},
        {"Make it longer", 10, 12, "That is not longer. Do the task again and expand it to about 20 words, in the same voice."},
        {"Make it longer", 10, 13, std::nullopt},
        {"Fix the grammar; change nothing else", 10, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string edited = someWords(c.original);
        // The last word is replaced so that the edit has the requested count: for 9, eight
        // numbered words plus "changed". Equal counts leave the text identical on purpose.
        if (c.original != c.edited) edited = someWords(c.edited - 1) + " changed";
        EXPECT_EQ(SelectionRewrite::correction(c.instruction, someWords(c.original), edited), c.correction)
            << c.instruction << " " << c.original << "→" << c.edited;
    }
    // Case and punctuation don't count as a visible difference, but one changed word does.
    EXPECT_EQ(SelectionRewrite::correction("Rewrite it", "Hello, World!", "hello world"), identical);
    EXPECT_EQ(SelectionRewrite::correction("Rewrite it", "Hello, World!", "Hi world"), std::nullopt);
}

TEST(SelectionRewriteTest, RepliesLoseTheirTagsAndEmptyOnesFail) {
    EXPECT_EQ(SelectionRewrite::result("\n\n<text>Bare text.</text>\n"), "Bare text.");
    // Only whitespace remains once the tags are gone, which must raise an error rather than
    // replace the selection with nothing.
    auto ask = [](const ComposeRequest::Prompt&, double) { return std::string(" <text> </text> "); };
    EXPECT_THROW(SelectionRewrite::run("Rewrite it", std::nullopt, "Some text", 20, ask), InferenceError);
}

TEST(SelectionRewriteTest, TranslationsNameNoLanguageAndTheUserTextTagsTheSelection) {
    auto [system, user] = SelectionRewrite::messages("TRANSLATE into German", "Bonjour tout le monde, comment allez-vous");
    EXPECT_EQ(system, SelectionRewrite::systemText);
    EXPECT_EQ(user, "Task: TRANSLATE into German\n\n<text>Bonjour tout le monde, comment allez-vous</text>");
    // The note is passed on verbatim, and its paragraph count also yields an explicit Format line.
    EXPECT_EQ(SelectionRewrite::instruction("Shorten it", "in 2 paragraphs"),
              "Shorten it\nAlso: in 2 paragraphs\nFormat: exactly 2 paragraphs, separated by a blank line.");
}

TEST(SelectionRewriteTest, ARunAsksAgainOnceForLengthAndOnceForSizeWhileTimeRemains) {
    std::vector<ComposeRequest::Prompt> asked;
    // The first reply repeats the original and draws the length correction. The second is short
    // enough but is a single paragraph, so it draws the size correction.
    std::vector<std::string> replies = {someWords(10), someWords(4), "One.\n\nOne.\n\nTwo."};
    double clock = 0;
    auto ask = [&](const ComposeRequest::Prompt& prompt, double) {
        asked.push_back(prompt);
        // The prompt is recorded first, so request 1 reads index 0; replies needs one entry per
        // expected request.
        return replies[asked.size() - 1];
    };
    std::string out = SelectionRewrite::run("Make it shorter", std::string("in 2 paragraphs"), someWords(10), 20, ask,
                                            [&] { return clock; });
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].examples.size(), 2u);  // a note brings the worked examples
    EXPECT_EQ(asked[1].examples.size(), 3u);
    EXPECT_EQ(asked[1].examples.back().reply, someWords(10));
    EXPECT_EQ(asked[1].user, "That is not shorter. Do the task again and cut it to about 8 words, keeping the key facts.");
    EXPECT_EQ(asked[2].examples.back().reply, someWords(4));
    // Searching with rfind from position 0 tests only the prefix, leaving the rest of the Format
    // line open.
    EXPECT_EQ(asked[2].user.rfind("That is not the size the task asked for. Do the task again.\nFormat: ", 0), 0u);

    // With two seconds or less left after the first request, nothing more is asked.
    asked.clear();
    auto slow = [&](const ComposeRequest::Prompt& prompt, double) {
        asked.push_back(prompt);
        // The clock is still 0 here, so one request moves it to 18 of the 20 allowed, and the
        // unshortened reply is returned as it is.
        clock += 18;
        return someWords(10);
    };
    EXPECT_EQ(SelectionRewrite::run("Make it shorter", std::nullopt, someWords(10), 20, slow, [&] { return clock; }), someWords(10));
    EXPECT_EQ(asked.size(), 1u);
}

TEST(SelectionRewriteTest, GrammarEditsKeepTheOriginalSpacing) {
    const std::string instruction = "Fix the grammar and punctuation; change nothing else";
    EXPECT_TRUE(SelectionRewrite::preservesSpacing(instruction));
    EXPECT_FALSE(SelectionRewrite::preservesSpacing("Fix the grammar"));
    struct Case {
        const char* original;
        const char* edited;
        const char* kept;
    };
    // Gaps come from the original and words from the edit. In the second row the added "now." has
    // no original gap, so it keeps the edit's space, while the line break stays "\r\n". A blank
    // original or a blank edit gives back the original.
    const Case cases[] = {
        {"  he go home  \n\tshe go too ", "He goes home.\nShe goes too.", "  He goes home.  \n\tShe goes too. "},
        {"he go\r\nshe go there", "He goes.\nShe goes there now.", "He goes.\r\nShe goes there now."},
        {"a  b", "A B", "A  B"},
        {"   ", "Anything", "   "},
        {"one two", "  ", "one two"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionRewrite::preservingWhitespace(c.original, c.edited), c.kept) << c.original;
    }
}

}  // namespace
}  // namespace moxel
