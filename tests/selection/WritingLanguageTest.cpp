#include <gtest/gtest.h>

#include "Platform/Platform.h"
#include "Platform/UnicodeTextAnalysis.h"
#include "Selection/WritingLanguage.h"

namespace moxel {
namespace {

using WritingLanguage::Guess;

// Answers the language a test sets, sure or not, and records each sample.
class ScriptedLanguage : public UnicodeTextAnalysis {
public:
    std::string code = "de";
    double likelihood = 0.9;
    mutable std::vector<std::string> samples;
    std::optional<LanguageLikelihood> likeliestLanguage(std::string_view text) const override {
        samples.emplace_back(text);
        LanguageLikelihood answer;
        answer.language = LanguageCode(code);
        answer.likelihood = likelihood;
        return answer;
    }
};

class WritingLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Platform::text();
        Platform::setText(text);
    }
    void TearDown() override { Platform::setText(saved_); }
    std::shared_ptr<ScriptedLanguage> text = std::make_shared<ScriptedLanguage>();

private:
    std::shared_ptr<TextAnalysis> saved_;
};

TEST_F(WritingLanguageTest, AGuessComesAtThreeFinishedWordsAndIsConfirmedOnceWhenTheLineGrows) {
    Guess guess;
    guess.observe("Das ist ei", "");
    guess.observe("Das ist", "");
    EXPECT_TRUE(text->samples.empty()) << "two finished words and a two-letter third make no attempt";
    guess.observe("Das ist ein", "");
    ASSERT_EQ(text->samples.size(), 1u);
    EXPECT_EQ(guess.code(), "de");
    guess.observe("Das ist ein Haus", "");
    EXPECT_EQ(text->samples.size(), 1u);
    guess.observe("Das ist ein Haus mit G", "");  // 22 characters: 11 + 12 not reached yet
    EXPECT_EQ(text->samples.size(), 1u);
    guess.observe("Das ist ein Haus mit Ga", "");
    EXPECT_EQ(text->samples.size(), 2u) << "confirmed at 11 + 12 characters";
    guess.observe("Das ist ein Haus mit Garten und Hund", "");
    EXPECT_EQ(text->samples.size(), 2u) << "nothing more on a confirmed line";

    guess.observe("Das ist", "");  // shortened from its end: the code stays
    EXPECT_EQ(guess.code(), "de");
    guess.observe("Das ist ein", "");
    text->code = "fr";
    guess.observe("Hello", "");  // rewritten at once: back to English
    EXPECT_EQ(guess.code(), "en");
}

TEST_F(WritingLanguageTest, UnsureAnswersChangeNothingAndEmptyWritingResets) {
    Guess guess;
    text->likelihood = 0.4;
    guess.observe("un deux trois", "");
    EXPECT_EQ(guess.code(), "en");
    guess.observe("un deux trois ", "");
    EXPECT_EQ(text->samples.size(), 1u) << "the same count of words is not tried again";
    text->likelihood = 0.9;
    guess.observe("un deux trois quatre", "");
    EXPECT_EQ(guess.code(), "de");
    guess.observe("un deux trois quatre\n", "");  // a new line keeps the code
    EXPECT_EQ(guess.code(), "de");
    guess.observe(" \n ", "");
    EXPECT_EQ(guess.code(), "en");
}

TEST_F(WritingLanguageTest, ASlashCommandBeingTypedIsNotJudged) {
    EXPECT_EQ(Guess::prose("I wrote /tran", ""), "I wrote ");
    EXPECT_EQ(Guess::prose("see a/b here", ""), "see a/b here");
    EXPECT_EQ(Guess::prose("path /usr/local/bin", ""), "path /usr/local/bin");
    EXPECT_EQ(Guess::prose("old\n/tr now", " after"), "old\n now after");
    EXPECT_EQ(Guess::finishedWords("two words ab"), 2);
    EXPECT_EQ(Guess::finishedWords("two words abc"), 3);
    EXPECT_EQ(Guess::finishedWords("two words ab "), 3);
    EXPECT_EQ(Guess::finishedWords(""), 0);
}

TEST_F(WritingLanguageTest, TagsJoinAValidRegion) {
    EXPECT_EQ(WritingLanguage::tag("en", std::string("GB")), "en-GB");
    EXPECT_EQ(WritingLanguage::tag("en-US", std::string("GB")), "en-US");
    EXPECT_EQ(WritingLanguage::tag("es", std::string("419")), "es-419");
    for (const char* region : {"G", "GBR", "4a", "\u00c9S"}) EXPECT_EQ(WritingLanguage::tag("en", std::string(region)), "en");
}

}  // namespace
}  // namespace moxel
