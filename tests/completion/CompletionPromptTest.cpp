/*
 * Pins down the text sent to the model and the part of its reply that may be inserted. Most tests
 * build a CompletionPrompt from a passage and compare its anchor, its user message or the result
 * of insertion() with literal strings, so a change of prompt wording has to be made here as well.
 * The anchor links both directions: the message asks the model to repeat it, and insertion() takes
 * that repetition off again. The fixture binds the text analysis before a prompt is built. The
 * last two tests cover writing fields and directives, which feed the style and vocabulary
 * sections, and run without that binding.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "Completion/CompletionPrompt.h"
#include "Platform/Graphemes.h"
#include "CompletionTestSupport.h"

namespace moxel {
namespace {

using Phrase = SuggestionSize::Phrase;
using Context = SuggestionSize::Context;
using test::repeated;

// Ends in a line break so that the expected anchor can be appended directly, and opens with a
// blank line that parts it from the passage. The literal must match the prompt's wording byte for
// byte.
const std::string anchorHeader = "\n\nYour reply must begin with these exact characters, then continue the writing:\n";

// GoogleTest makes a new fixture object for each test, so text_ binds the Unicode analysis before
// the body runs and puts the former one back afterwards, even when an assertion fails.
class CompletionPromptTest : public ::testing::Test {
protected:
    static CompletionPrompt prompt(const std::string& prefix, const std::string& suffix = "") {
        return CompletionPrompt(TextContext(prefix, suffix, "", ""));
    }
    test::UnicodeTextScope text_;
};

TEST_F(CompletionPromptTest, AnchorIsTheFinalClauseOfTheLastLine) {
    struct Case {
        std::string prefix;
        std::string anchor;
        // The last word of the anchor together with the space before it, hence " the". It is a
        // lone space when the text ends in one, and empty after a closing full stop. "And" has no
        // leading space because the anchor itself starts there.
        std::string unfinished;
    };
    const std::vector<Case> cases = {
        {"Dear Ann, thanks for the notes. I will send the", "I will send the", " the"},
        {"Dear Ann,\n", "", ""},
        {"First line.\nSecond line ends ", "Second line ends ", " "},
        {"Hello there.", "Hello there.", ""},
        {"Thanks!   And", "And", "And"},
        {"  \t", "", ""},
    };
    for (const auto& c : cases) {
        CompletionPrompt p = prompt(c.prefix);
        EXPECT_EQ(p.anchor, c.anchor) << c.prefix;
        EXPECT_EQ(p.unfinished(), c.unfinished) << c.prefix;
    }
}

TEST_F(CompletionPromptTest, LongAnchorStartsAtAWordWithinItsBudget) {
    std::string sentence;
    // Forty pieces of six characters plus "end" make 243 units. The last 160 would begin at index
    // 83, which is the space before a word, so the longest anchor that opens with "word" has 159.
    for (int i = 0; i < 40; ++i) sentence += "word" + std::to_string(i % 10) + " ";
    sentence += "end";
    CompletionPrompt p = prompt(sentence);
    EXPECT_LE(graphemes::utf16Units(p.anchor), 160);
    EXPECT_EQ(p.anchor.rfind("word", 0), 0u);  // begins at a word start
    // The anchor has to be an unchanged tail of the text, not a tidied copy.
    EXPECT_EQ(sentence.substr(sentence.size() - p.anchor.size()), p.anchor);

    // With no word boundary to start from, the limit cuts inside the word: 161 letters lose their
    // first one.
    std::string letters = repeated("a", 161);
    EXPECT_EQ(prompt(letters).anchor, repeated("a", 160));
}

TEST_F(CompletionPromptTest, AnchorComesFromTheWholeCleanedPrefix) {
    // Context::one narrows the prefix to its last paragraph. The anchor is narrower still, since
    // it also drops the finished sentence "Para two starts."
    const SuggestionSize one(Phrase::four, Context::one);
    CompletionPrompt p(TextContext("Para one.\nPara two starts. Then it goes", "", "", ""), one);
    EXPECT_EQ(p.prefix, "Para two starts. Then it goes");
    EXPECT_EQ(p.anchor, "Then it goes");
    CompletionPrompt q(TextContext("Para one\nand the last clause", "", "", ""), one);
    EXPECT_EQ(q.prefix, "and the last clause");
    // Cleaning: a carriage return is a line break for the anchor.
    EXPECT_EQ(prompt("Old line\rNew line").anchor, "New line");
}

TEST_F(CompletionPromptTest, InstructionsFollowTheRequestsSize) {
    // Present when the size is a number of words and absent for a whole paragraph, where stopping
    // at the sentence end would contradict the request.
    const std::string tail = ", or fewer when the sentence ends sooner";
    EXPECT_NE(CompletionPrompt::instruction().find("the next three or four words" + tail), std::string::npos);
    const SuggestionSize paragraph(Phrase::paragraph, Context::page);
    std::string instruction = CompletionPrompt::instruction(paragraph);
    EXPECT_NE(instruction.find("with the rest of the paragraph the writer"), std::string::npos);
    EXPECT_EQ(instruction.find(tail), std::string::npos);
    EXPECT_NE(CompletionPrompt::builtInInstruction(false, paragraph).find("the rest of the paragraph"), std::string::npos);
    // The flag selects between two wordings: true keeps to the terms of the writer's field, false
    // asks for everyday words.
    EXPECT_NE(CompletionPrompt::builtInInstruction(true).find("Keep to what the passage is about, in the words of "
                                                              "the writer's field. Do not"),
              std::string::npos);
    EXPECT_NE(CompletionPrompt::builtInInstruction(false).find("in plain, everyday words."), std::string::npos);
    // Searching backwards from position 0 can match at index 0 alone, so this is a test for how
    // the instruction starts.
    EXPECT_EQ(CompletionPrompt::builtInInstruction(false).rfind(
                  "You are the autocomplete in the writer's keyboard. The writer's text so far is under "
                  "\"Passage:\". Reply with",
                  0),
              0u);
}

TEST_F(CompletionPromptTest, UserMessageWithOnlyThePassage) {
    CompletionPrompt p = prompt("Hello, I will send the");
    EXPECT_EQ(p.userMessage(false), "Passage:\nHello, I will send the" + anchorHeader + "Hello, I will send the");
}

// Background comes first and the passage last, so the text to continue stands directly before the
// anchor. The suffix keeps its leading space. Sections without content leave no heading behind, as
// the passage-only test above shows.
TEST_F(CompletionPromptTest, UserMessageSectionsInOrder) {
    CompletionPrompt p(TextContext("Hi Ann, I will send the", " tomorrow.", "Room 4", ""));
    EXPECT_EQ(p.userMessage(false),
              "Clipboard reference (background facts only):\nRoom 4\n\n"
              "Text already after the insertion point (do not repeat):\n tomorrow.\n\n"
              "Passage:\nHi Ann, I will send the" +
                  anchorHeader + "Hi Ann, I will send the");
}

TEST_F(CompletionPromptTest, HealingLeavesOutTheWordBeingTyped) {
    CompletionPrompt p = prompt("I will send the");
    EXPECT_EQ(p.userMessage(true), "Passage:\nI will send");
}

TEST_F(CompletionPromptTest, DirectiveSections) {
    // The directive's own words lead the vocabulary. The fields then take turns: "claim" is
    // already there, "dose" is added, then "statute", and "tort" is dropped as another duplicate.
    // "Law" is lowercased within the sentence.
    PromptDirective directive{"Be warm.", {"tort", "claim"}, {WritingField{"Law", {"claim", "statute", "tort"}},
                                                            WritingField{"medicine", {"dose"}}}};
    CompletionPrompt p(TextContext("Text", "", "", "near"), SuggestionSize{}, directive);
    EXPECT_EQ(p.userMessage(false),
              "Text on screen around the field (background facts only):\nnear\n\n"
              "Style guidance (shape the continuation, do not mention it):\nBe warm. The writer works in law and "
              "medicine. Prefer that terminology where it fits.\n\n"
              "Preferred vocabulary when apt:\ntort, claim, dose, statute\n\n"
              "Passage:\nText" +
                  anchorHeader + "Text");
    EXPECT_EQ(p.steering(), directive);
    // Without a directive the prompt reports none at all, rather than an empty one.
    EXPECT_EQ(prompt("Text").steering(), std::nullopt);
}

TEST_F(CompletionPromptTest, OutputLimitAndOllamaBody) {
    EXPECT_EQ(prompt("").outputCharacterLimit(), 256);
    // The 15 characters of the text are added to the fixed 256, so a reply that first repeats them
    // still has the full allowance for new text.
    EXPECT_EQ(prompt("I will send the").outputCharacterLimit(), 15 + 256);
    {
        const SuggestionSize paragraph(Phrase::paragraph, Context::page);
        CompletionPrompt p(TextContext("I will send the", "", "", ""), paragraph);
        // Parsing the body first makes the comparison independent of key order and spacing.
        nlohmann::json body = nlohmann::json::parse(p.body("llama3", true));
        EXPECT_EQ(body["model"], "llama3");
        EXPECT_EQ(body["stream"], true);
        EXPECT_EQ(body["think"], false);
        EXPECT_EQ(body["keep_alive"], "10m");
        ASSERT_EQ(body["messages"].size(), 2u);
        EXPECT_EQ(body["messages"][0]["role"], "system");
        EXPECT_EQ(body["messages"][0]["content"], CompletionPrompt::instruction(paragraph));
        EXPECT_EQ(body["messages"][1]["role"], "user");
        EXPECT_EQ(body["messages"][1]["content"], p.userMessage(false));
        // Compares the options as one object, so an added or missing option fails as surely as a
        // changed value. The raw string holds the JSON escape for a line break, which parsing
        // turns into the real character.
        EXPECT_EQ(body["options"],
                  nlohmann::json::parse(R"({"num_ctx":8192,"num_predict":128,"temperature":0.0,)"
                                        R"("repeat_penalty":1.0,"stop":["\n"]})"));
    }
}

TEST_F(CompletionPromptTest, BuiltInExamplesRepeatTheirFinalClause) {
    const auto& examples = CompletionPrompt::builtInExamples();
    ASSERT_EQ(examples.size(), 4u);
    EXPECT_EQ(examples[1].prefix, "Today was a long day, ");
    // The examples are put through the same echo removal as a real reply. One that could not be
    // used as an insertion would show the model a form that the program itself rejects.
    for (const auto& example : examples) {
        CompletionPrompt p = prompt(example.prefix);
        auto insertion = p.insertion(example.reply, true);
        EXPECT_TRUE(insertion.has_value()) << example.prefix;
    }
}

// The echo may differ a little from the anchor. A changed capital or comma passes in a longer
// clause, and so does one wrong word ("we" for "see"), but two wrong words do not. For the single
// word "Hello", a reply starting with "hello" is refused.
TEST_F(CompletionPromptTest, InsertionRemovesTheEcho) {
    struct Case {
        std::string prefix;
        // The reply may complete a half-typed word: after "sto", "store tomorrow" gives "re
        // tomorrow", while "shop" departs from the typed letters and gives nothing.
        std::string reply;
        // False means the reply may still be growing, so its last word could be incomplete. "rep"
        // is then held back, which leaves nothing to insert, whereas a finished reply yields "
        // rep".
        bool finished;
        std::optional<std::string> expected;
    };
    // Repetition is counted across the passage and the insertion together. "Say no" followed by "
    // no no" makes three in a row and is refused, while a single " no" makes two and passes. The
    // same holds for the pair "thank you". The rows with twenty leading sentences check that a
    // long passage does not change the count.
    const std::vector<Case> cases = {
        {"I will send the", "I will send the report today.", true, " report today."},
        {"I will send the", "i will send the report today.", true, " report today."},
        {"see you at the sto", "see you at the store tomorrow", true, "re tomorrow"},
        {"see you at the sto", "See you at the store tomorrow", true, "re tomorrow"},
        {"see you at the sto", "see you at the shop", true, std::nullopt},
        {"Thanks, see you soon and", "Thanks see you soon and then", true, " then"},
        {"Thanks, see you soon and", "Thanks, we you soon and then", true, " then"},
        {"Thanks, see you soon and", "Thanks, we me soon and then", true, std::nullopt},
        {"Hello", "hello there", true, std::nullopt},
        {"Hello", "Hello there", true, " there"},
        {"I will send the", "I will send the rep", false, std::nullopt},
        {"I will send the", "I will send the rep", true, " rep"},
        {"I will send the", "I will send the \xD0\xBE\xD1\x82\xD1\x87\xD0\xB5\xD1\x82", true, std::nullopt},
        {"I will send the", "I will send the report \xD0\xBE\xD1\x82", false, " report "},
        {"I will send the", "I will send the\treport", true, std::nullopt},
        {"I will send the", "  I will send the report now", true, " report now"},
        {"I will send the", "I will send the <|im_end|>", true, std::nullopt},
        {"Say no", "Say no no no", true, std::nullopt},
        {"Say no", "Say no no", true, " no"},
        {"I say thank you thank you", "I say thank you thank you thank you", true, std::nullopt},
        {repeated("Many words here. ", 20) + "And no no", "And no no no", true, std::nullopt},
        {repeated("Many words here. ", 20) + "And we", "And we we", true, " we"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prompt(c.prefix).insertion(c.reply, c.finished), c.expected) << c.prefix << " | " << c.reply;
    }
}

TEST_F(CompletionPromptTest, InsertionWithoutAnchor) {
    // A reply that repeats the whole passage loses it even when the anchor is empty.
    CompletionPrompt lineEnd = prompt("Dear Ann,\n");
    ASSERT_EQ(lineEnd.anchor, "");
    EXPECT_EQ(lineEnd.insertion("Dear Ann,\nThanks for", true), "Thanks for");
    EXPECT_EQ(lineEnd.insertion("Thanks for the notes", true), "Thanks for the notes");
    // A space after the line break leaves the anchor empty. As the field already ends in white
    // space, the reply's own leading spaces are removed.
    CompletionPrompt trailingSpace = prompt("Dear Ann,\n ");
    EXPECT_EQ(trailingSpace.anchor, "");
    EXPECT_EQ(trailingSpace.insertion("   Thanks a lot", true), "Thanks a lot");
}

// The expected digests are computed on the test thread first, so the threads are compared with a
// sequential result and not merely with each other.
TEST_F(CompletionPromptTest, PromptsBuiltOnSeveralThreadsAgree) {
    std::vector<std::string> prefixes;
    for (int i = 0; i < 12; ++i) {
        // The number and the length differ for each prefix, so text mixed up between threads would
        // show in the digest. At 21 bytes a piece the shortest is over 6000 bytes, and the
        // accented letter brings in multi-byte text.
        prefixes.push_back(repeated("Caf\xC3\xA9 notes, part " + std::to_string(i) + ". ", 300 + i * 7) +
                           "\n\nI will send the");
    }
    auto digest = [&](const std::string& prefix) {
        CompletionPrompt p = prompt(prefix);
        // Joins both directions into one string. The dash stands for a missing insertion, so that
        // outcome is compared as well.
        return p.userMessage(false) + "|" + p.insertion(p.anchor + " report to you today", true).value_or("-");
    };
    std::vector<std::string> expected;
    for (const auto& prefix : prefixes) expected.push_back(digest(prefix));
    std::vector<std::vector<std::string>> results(4);
    {
        // The jthreads join when this block closes. Reading the results before that would race
        // with the threads still appending to them.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // The index is copied because the loop goes on changing it. Each thread appends to its
            // own inner vector, and the outer one already has its final size, so no lock is
            // needed.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round)
                    for (const auto& prefix : prefixes) results[t].push_back(digest(prefix));
            });
        }
    }
    for (const auto& result : results) {
        // Twelve prefixes in five rounds make 60 digests. In the loop below, index 13 is the
        // second round's prefix 1, hence the remainder.
        ASSERT_EQ(result.size(), prefixes.size() * 5);
        for (std::size_t i = 0; i < result.size(); ++i) EXPECT_EQ(result[i], expected[i % prefixes.size()]);
    }
}

TEST(WritingFieldTest, NamesAndTerms) {
    auto field = [](std::string domain, std::vector<std::string> terms = {}) {
        return WritingField{std::move(domain), std::move(terms)};
    };
    // Names are lowercased unless they are written as capitals throughout, like "SEO"; the single
    // letter "X" is lowercased all the same. The second "law" counts as a repetition of "Law", and
    // the last name is joined with "and".
    EXPECT_EQ(WritingField::names({field("Law"), field("medicine"), field("SEO"), field("law")}),
              "law, medicine and SEO");
    EXPECT_EQ(WritingField::names({field("X")}), "x");
    EXPECT_EQ(WritingField::names({field("  AI\t")}), "AI");
    EXPECT_EQ(WritingField::names({field("Law"), field("Tax")}), "law and tax");
    EXPECT_EQ(WritingField::names({}), "");

    // Terms are taken in turn from each field: a1, b1, a2. Then "A1" is skipped as a repetition of
    // "a1" regardless of case, and a3 follows.
    EXPECT_EQ(WritingField::termsOf({field("a", {"a1", "a2", "a3"}), field("b", {"b1", "A1"})}),
              (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
    std::vector<std::string> first, second;
    for (int i = 0; i < 40; ++i) {
        first.push_back("x" + std::to_string(i));
        second.push_back("y" + std::to_string(i));
    }
    auto terms = WritingField::termsOf({field("x", first), field("y", second)});
    // Eighty terms are on offer and 60 are kept. Taking turns before the cut gives each field 30,
    // so the last one is y29 and the second field is not crowded out.
    ASSERT_EQ(terms.size(), 60u);
    EXPECT_EQ(terms[0], "x0");
    EXPECT_EQ(terms[1], "y0");
    EXPECT_EQ(terms[59], "y29");
}

TEST(PromptDirectiveTest, Merged) {
    EXPECT_EQ(PromptDirective::merged({}), std::nullopt);
    // Directives without content merge into no directive, even where the instruction is set to an
    // empty string.
    EXPECT_EQ(PromptDirective::merged({PromptDirective{}, PromptDirective{"", {}, {}}}), std::nullopt);
    auto merged = PromptDirective::merged({PromptDirective{"Be brief.", {"tort", "Tort"}, {}},
                                           PromptDirective{" ", {"tort"}, {}},
                                           PromptDirective{"Use British spelling.", {}, {}}});
    ASSERT_TRUE(merged);
    // The instruction of the second directive is a single space. With the joining space on either
    // side it gives three spaces, so the parts are joined without being trimmed.
    EXPECT_EQ(merged->instruction, "Be brief.   Use British spelling.");
    // Unlike the terms of fields, this vocabulary is compared with regard to case: "Tort" stays
    // beside "tort", and the second "tort" goes.
    EXPECT_EQ(merged->vocabulary, (std::vector<std::string>{"tort", "Tort"}));
    std::vector<std::string> many;
    for (int i = 0; i < 70; ++i) many.push_back("w" + std::to_string(i));
    // Seventy words are cut to the limit of 64.
    EXPECT_EQ(PromptDirective::merged({PromptDirective{std::nullopt, many, {}}})->vocabulary.size(), 64u);
    PromptDirective fieldsOnly{std::nullopt, {}, {WritingField{"Law", {}}}};
    EXPECT_EQ(PromptDirective::merged({fieldsOnly}), fieldsOnly);
    // Fields alone survive merging but do not count as an instruction. An instruction that is
    // present does count, even when empty.
    EXPECT_FALSE(fieldsOnly.instructs());
    EXPECT_TRUE((PromptDirective{"", {}, {}}).instructs());
}

}  // namespace
}  // namespace moxel
