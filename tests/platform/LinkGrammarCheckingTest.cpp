#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Linux/HunspellSpellChecking.h"
#include "Linux/LinkGrammarChecking.h"

using namespace moxel;

namespace {

struct GrammarMark {
    std::string word;
    int64_t start;
    std::string fix;
    bool operator==(const GrammarMark&) const = default;
};

std::vector<GrammarMark> linkGrammarMarks(LinkGrammarChecking& checker, const std::string& text) {
    std::vector<GrammarMark> out;
    for (const TextSpan& span : checker.check(text)) {
        EXPECT_EQ(span.kind, "grammar") << text;
        EXPECT_EQ(span.end - span.start, int64_t(span.text.size())) << text;
        out.push_back({span.text, span.start, span.guesses.empty() ? std::string() : span.guesses.front()});
    }
    return out;
}

}  // namespace

// Words that keep their sentence from linking are marked where another form of them fits; sound
// sentences, and phrases the parser merely leaves unlinked, are not.
TEST(LinkGrammarChecking, MarksTheWordWhoseOtherFormLetsTheSentenceLink) {
    LinkGrammarChecking checker;
    ASSERT_TRUE(checker.available()) << "link-grammar's English dictionary is not installed";
    struct Case {
        std::string text;
        std::vector<GrammarMark> marks;
    };
    const Case cases[] = {
        {"Thanks for teh update. I has sent the rest.", {{"has", 25, "have"}}},
        {"I have sent the rest.", {}},
        {"Thanks for the update.", {}},  // "for" is left unlinked by the parser: no finding
        {"She have a dog.", {{"have", 4, "has"}}},
        {"We was late.", {{"was", 3, "were"}}},
        {"Is they here?", {{"Is", 0, "Are"}}},  // the fix keeps the capital
        {"He don't know.", {{"don't", 3, "doesn't"}}},
        {"Please send me the files by Friday.", {}},
        {"It is fine.\nI has it.", {{"has", 14, "have"}}},  // each line on its own, offsets from the start
        {"\u00C9mile is here. I has sent it.", {{"has", 17, "have"}}},  // UTF-16 offsets
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(linkGrammarMarks(checker, c.text), c.marks) << c.text;
}

// A sentence longer than the bound is not parsed, and a checker for a language without a
// dictionary finds nothing.
TEST(LinkGrammarChecking, LongSentencesAndMissingDictionariesGiveNothing) {
    LinkGrammarChecking::Options shortOnly;
    shortOnly.maxWords = 5;
    LinkGrammarChecking bounded(shortOnly);
    EXPECT_TRUE(linkGrammarMarks(bounded, "I has sent the rest.").empty());  // six words with the stop
    EXPECT_EQ(linkGrammarMarks(bounded, "I has it."), (std::vector<GrammarMark>{{"has", 2, "have"}}));

    LinkGrammarChecking::Options unknown;
    unknown.language = "xx-none";
    LinkGrammarChecking missing(unknown);
    EXPECT_FALSE(missing.available());
    EXPECT_TRUE(missing.check("I has sent the rest.").empty());
}

// A sentence past the bound never reaches the parser: link-grammar's tokenizer corrupts the heap
// on a sentence of some 16,500 words (a long paste without a full stop), so counting its words
// after splitting it is too late. What follows such a sentence is checked as before, and a
// sentence at the bound still is.
TEST(LinkGrammarChecking, ASentencePastTheBoundNeverReachesTheParser) {
    LinkGrammarChecking checker;
    ASSERT_TRUE(checker.available()) << "link-grammar's English dictionary is not installed";
    const auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    // Forty words as the parser counts them (the commas and the full stop among them).
    const std::string atBound =
        "I has sent the report to Sam, the notes to Ann, the plans to Tom, the files to Kim, the maps to Lee "
        "and the very old books to Max and Ned at noon.";
    struct Case {
        std::string name;
        std::string text;
        std::vector<GrammarMark> marks;
    };
    const Case cases[] = {
        {"a paste of 20,000 words", repeated("x ", 20000), {}},
        {"17,000 words of the", repeated("the ", 17000), {}},
        {"a paste, then a sentence", repeated("x ", 20000) + "x. I has sent the rest.", {{"has", 40005, "have"}}},
        {"one word of 40,000 bytes", repeated("x,", 20000), {}},
        {"forty words", atBound, {{"has", 2, "have"}}},
        {"forty-one words", "So " + atBound, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(linkGrammarMarks(checker, c.text), c.marks) << c.name;
}

// The spell checker hands grammar to its grammar checker for English only.
TEST(LinkGrammarChecking, TheSpellCheckerAsksItForEnglishText) {
    auto grammar = std::make_shared<LinkGrammarChecking>();
    HunspellSpellChecking::Options english;
    english.language = "en_US";
    english.grammar = grammar;
    HunspellSpellChecking checker(english);
    if (checker.language().rfind("en", 0) != 0) GTEST_SKIP() << "no English hunspell dictionary";
    // A check may miss its second while link-grammar's dictionary still loads (a busy machine):
    // the text is asked again until the checker answers.
    const auto answer = [](const std::function<std::optional<std::vector<TextSpan>>()>& ask) {
        std::optional<std::vector<TextSpan>> out;
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             !out && std::chrono::steady_clock::now() < until;)
            out = ask();
        return out;
    };
    auto found = answer([&] { return checker.grammar("Thanks for teh update. I has sent the rest."); });
    ASSERT_TRUE(found) << "the spell checker never answered";
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].text, "has");
    EXPECT_EQ((*found)[0].start, 25);
    // Spelling stays spelling.
    auto spelling = answer([&] { return checker.proofread("Thanks for teh update. I has sent the rest."); });
    ASSERT_TRUE(spelling) << "the spell checker never answered";
    ASSERT_EQ(spelling->size(), 1u);
    EXPECT_EQ((*spelling)[0].kind, "spelling");

    HunspellSpellChecking without(HunspellSpellChecking::Options{});
    auto none = without.grammar("I has sent the rest.");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}
