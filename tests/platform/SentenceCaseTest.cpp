/*
 * Checks how inserted text has its first letter fitted to the text before it: raised at the start
 * of a sentence, lowered inside one. Raising depends on the characters alone. Lowering also needs
 * English text, a word class that may lose its capital and a spell checker that knows the
 * lower-case word; if one of these is lacking, the capital stays. The fixture puts fakes for text
 * analysis and spelling into the process-wide Platform, so each condition can be switched by
 * itself, and puts the earlier services back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Platform/UnicodeTextAnalysis.h"
#include "Text/SentenceCase.h"

using namespace moxel;

namespace {

// Answers a fixed language and word class, and records what it was asked.
class FakeTextAnalysis : public UnicodeTextAnalysis {
public:
    // The defaults are the answers that allow lowering, so a test changes just the one it wants to
    // block it.
    std::optional<LanguageCode> language = LanguageCode::english;
    std::optional<LexicalClass> lexical = LexicalClass::determiner;
    mutable std::vector<std::string> samples;

    std::optional<LanguageCode> dominantLanguage(std::string_view text) const override {
        samples.emplace_back(text);
        return language;
    }
    // Position and text are ignored; each word gets the class the test has chosen.
    std::optional<LexicalClass> lexicalClass(std::size_t, std::string_view) const override {
        return lexical;
    }
};

// Knows a fixed list of words and records the questions.
class FakeSpelling : public SpellChecking {
public:
    // Lower-case forms only, and the search is exact. "The" would not be found, so the caller has
    // to lower the word before it asks.
    std::vector<std::string> known{"the", "this", "running", "quickly"};
    std::vector<std::pair<std::string, std::string>> asked;

    // Present but empty: proofreading is available and finds no mistakes.
    std::optional<std::vector<TextSpan>> proofread(const std::string&) override {
        return std::vector<TextSpan>{};
    }
    bool isSpelled(const std::string& word, const std::string& language) override {
        asked.emplace_back(word, language);
        return std::find(known.begin(), known.end(), word) != known.end();
    }
};

class SentenceCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current services are saved before the fakes go in; the other order would save the
        // fakes and leave them installed after the test.
        savedText_ = Platform::text();
        savedSpelling_ = Platform::spelling();
        Platform::setText(text);
        Platform::setSpelling(spelling);
    }
    void TearDown() override {
        Platform::setText(savedText_);
        Platform::setSpelling(savedSpelling_);
    }

    // Typed as the fakes, so tests can change the answers and inspect the records of the very
    // objects that Platform hands out.
    std::shared_ptr<FakeTextAnalysis> text = std::make_shared<FakeTextAnalysis>();
    std::shared_ptr<FakeSpelling> spelling = std::make_shared<FakeSpelling>();

private:
    std::shared_ptr<TextAnalysis> savedText_;
    std::shared_ptr<SpellChecking> savedSpelling_;
};

TEST(SentenceCaseStarts, LooksBackPastSpacesAndClosers) {
    // The look back skips spaces and closing marks, then judges the character it meets. "Done.”)
    // " ends at the full stop and starts a sentence, while "(see above) " ends at the letter e and
    // does not. A line break counts as a start although it is white space, and so does having
    // nothing left to look at.
    const std::vector<std::pair<std::string, bool>> table{
        {"", true},
        {"   ", true},
        {"\xE2\x80\x9D) ", true},  // closers and a space only
        {"Done.", true},
        {"Done.\xE2\x80\x9D)  ", true},
        {"Really?\t", true},
        {"Wow!\xC2\xA0", true},
        {"And so\xE2\x80\xA6", true},
        {"salt &", true},
        {"a line\n", true},
        {"a line\r\n", true},
        {"a para\xE2\x80\xA9", true},
        {"Hello", false},
        {"Hello ", false},
        {"one, two", false},
        {"Wait:", false},
        {"(see above) ", false},
        {"\xE3\x80\x82", false},  // ideographic full stop is not in the set
    };
    for (const auto& [before, expected] : table) {
        EXPECT_EQ(SentenceCase::startsSentence(before), expected) << before;
    }
}

TEST_F(SentenceCaseTest, CapitalisesAtTheStartOfASentence) {
    struct Case {
        std::string text;
        std::string after;
        std::string fitted;
    };
    // `after` is the text that stands before the insertion. With "Nice day." and no space between,
    // "hello" is joined to what is there and stays as it is; a leading space in the insertion, or
    // a trailing one in `after`, makes it a new word. Only a first character that is a letter is
    // raised, so "42 apples" is left alone. Raising may lengthen the text: ß becomes SS.
    const std::vector<Case> table{
        {"hello", "", "Hello"},
        {"hello", "Nice day. ", "Hello"},
        {"hello", "Nice day.", "hello"},          // continues the last word
        {" hello", "Nice day.", " Hello"},        // the lead makes it a new word
        {"ing", "walk", "ing"},
        {"\nhello", "anything", "\nhello"},       // first character is a line break
        {"", "Done. ", ""},
        {"  ", "Done. ", "  "},
        {"42 apples", "Done. ", "42 apples"},     // first character is not a letter
        {"\xC3\xA9t\xC3\xA9", "Fin. ", "\xC3\x89t\xC3\xA9"},  // été → Été
        {"\xC3\x9F" "e", "", "SSe"},              // full upper-casing of one character
        {"hello", "Line\n", "Hello"},
        {"Hello", "", "Hello"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(SentenceCase::fit(c.text, c.after), c.fitted) << c.text << " after " << c.after;
    }
}

TEST_F(SentenceCaseTest, LowersOrdinaryEnglishWordsInsideASentence) {
    text->lexical = LexicalClass::determiner;
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw "), "the cat");
    // Guards the next line, since back() on an empty vector is undefined.
    ASSERT_FALSE(spelling->asked.empty());
    // The checker is asked about the lowered word, with "en" as the language.
    EXPECT_EQ(spelling->asked.back(), (std::pair<std::string, std::string>{"the", "en"}));
    ASSERT_FALSE(text->samples.empty());
    // The language is judged from the inserted text, without the text before it.
    EXPECT_EQ(text->samples.back(), "The cat");
    // A space carrying a combining mark is still a white-space character.
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw \xCC\x81"), "the cat");

    // Each class that may lose its capital, and each that keeps it.
    const std::vector<std::pair<LexicalClass, bool>> classes{
        {LexicalClass::verb, true},         {LexicalClass::adjective, true},
        {LexicalClass::adverb, true},       {LexicalClass::pronoun, true},
        {LexicalClass::determiner, true},   {LexicalClass::particle, true},
        {LexicalClass::preposition, true},  {LexicalClass::conjunction, true},
        {LexicalClass::interjection, true}, {LexicalClass::noun, false},
        {LexicalClass::number, false},      {LexicalClass::idiom, false},
        {LexicalClass::otherWord, false},   {LexicalClass::sentenceTerminator, false},
    };
    for (const auto& [lexical, lowers] : classes) {
        text->lexical = lexical;
        // "this" is a known word and the language is English, so the word class alone decides
        // between the two outcomes.
        EXPECT_EQ(SentenceCase::fit("This one", "and "), lowers ? "this one" : "This one")
            << rawValue(lexical);
    }
}

TEST_F(SentenceCaseTest, KeepsCapitalsItCannotProveOrdinary) {
    struct Case {
        std::string text;
        std::string after;
    };
    // The fakes keep their permissive defaults here, so it is the text itself, the known words or
    // the place of insertion that prevents the change. In each row the expected result is the
    // input.
    const std::vector<Case> table{
        {"I think", "and "},          // the word I
        {"ABC rules", "and "},        // capitals after the first letter
        {"AbC rules", "and "},
        {"the end", "and "},          // already lower case: nothing to do
        {"Zebra crossing", "a "},     // the spell checker does not know zebra here
        {"The", "and"},               // continues the last word
    };
    for (const Case& c : table) {
        EXPECT_EQ(SentenceCase::fit(c.text, c.after), c.text) << c.text;
    }

    text->language = LanguageCode::french;
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw "), "The cat");
    // One condition is removed at a time. The language is set back to English before the word
    // class is taken away, so the last check fails on the class alone.
    text->language = std::nullopt;
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw "), "The cat");
    text->language = LanguageCode::english;
    text->lexical = std::nullopt;
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw "), "The cat");
}

TEST_F(SentenceCaseTest, WithoutASpellCheckerCapitalsStay) {
    // TearDown puts the saved checker back, so the absence lasts for this test only.
    Platform::setSpelling(nullptr);
    EXPECT_EQ(SentenceCase::fit("The cat", "I saw "), "The cat");
    // "quickly" is among the fake's known words, so the capital stays because there is no checker
    // to ask, and not because the word is unknown.
    EXPECT_EQ(SentenceCase::fit("Quickly", "and "), "Quickly");
    // Sentence starts still get their capital.
    EXPECT_EQ(SentenceCase::fit("the cat", "Done. "), "The cat");
}

TEST_F(SentenceCaseTest, SamplesAtMostTwoHundredCharacters) {
    // 4 + 300 = 304 characters. The sample must be the first 200: "The " and 196 times the letter
    // a.
    const std::string longText = "The " + std::string(300, 'a');
    SentenceCase::fit(longText, "I saw ");
    ASSERT_FALSE(text->samples.empty());
    EXPECT_EQ(text->samples.back(), longText.substr(0, 200));
}

TEST_F(SentenceCaseTest, RealAnalysisLowersADeterminerAndKeepsAName) {
    // Replaces the fake installed by SetUp with the real default analysis; the spell checker
    // remains the fake.
    Platform::setText(platform_defaults::text());
    // "lisbon" is listed as known on purpose. Spelling then cannot be what saves the capital of
    // "Lisbon", so the real analysis has to recognise that the word must keep it.
    spelling->known = {"the", "lisbon"};
    EXPECT_EQ(SentenceCase::fit("The weather is nice", "I saw that "), "the weather is nice");
    EXPECT_EQ(SentenceCase::fit("Lisbon", "I flew to "), "Lisbon");
    EXPECT_EQ(SentenceCase::fit("I", "and "), "I");
}

}  // namespace
