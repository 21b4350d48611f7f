#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/LanguageGuess.h"
#include "Platform/UnicodeTextAnalysis.h"

using namespace moxel;

namespace {

std::optional<LanguageLikelihood> guess(const std::string& text) {
    return LanguageGuess::likeliest(text, UnicodeTextAnalysis::words(text));
}

// The softmax weight of a language that keeps score 0 while `others` lose the given amounts.
double weight(std::initializer_list<double> others) {
    double sum = 1;
    for (double loss : others) sum += std::exp(-loss);
    return 1 / sum;
}

const double ln10 = std::log(10.0);
const double ln4 = std::log(4.0);

TEST(LanguageGuess, NoEvidenceGivesNothing) {
    for (const std::string text : {"", "xyz 123", "   ", "qwerty asdf", "\xF0\x9F\x98\x80"}) {
        EXPECT_EQ(guess(text), std::nullopt) << text;
    }
}

TEST(LanguageGuess, LikelihoodIsTheSoftmaxWeightOfTheBestScore) {
    struct Case {
        std::string text;
        LanguageCode language;
        double likelihood;
    };
    const std::vector<Case> table{
        // One English word: the six others lose ln 10.
        {"the", LanguageCode::english, 0.625},
        {"THE", LanguageCode::english, 0.625},
        // One letter of the table: the six others lose ln 4.
        {"\xC3\xB1", LanguageCode::spanish, 0.4},
        // ç (fr, pt, tr) and ã (pt): pt keeps 0, fr and tr lose ln 4, the other four 2 ln 4.
        {"\xC3\xA7\xC3\xA3o", LanguageCode::portuguese,
         weight({ln4, ln4, 2 * ln4, 2 * ln4, 2 * ln4, 2 * ln4})},
        // A decomposed ñ counts as ñ.
        {"n\xCC\x83", LanguageCode::spanish, 0.4},
        // Typographic apostrophe straightened: it's speaks for en through 's.
        {"it\xE2\x80\x99s", LanguageCode::english, 0.625},
        {"don't", LanguageCode::english, 0.625},
        // German text with ü: every word and letter speaks for de; du speaks for fr too,
        // ü for tr too, and müde for nobody.
        {"Ich bin m\xC3\xBC" "de und du", LanguageCode::german,
         weight({4 * ln10 + ln4, 4 * ln10 + ln4, 4 * ln10 + ln4, 4 * ln10 + ln4, 3 * ln10 + ln4,
                 4 * ln10})},
    };
    for (const Case& c : table) {
        auto result = guess(c.text);
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(result->language, c.language) << c.text;
        EXPECT_NEAR(result->likelihood, c.likelihood, 1e-12) << c.text;
    }
}

TEST(LanguageGuess, ElidedWordsSpeakForFrenchAndItalian) {
    // l'homme speaks for fr and it: they tie, five languages lose ln 10.
    auto result = guess("l'homme");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->language == LanguageCode::french || result->language == LanguageCode::italian);
    EXPECT_NEAR(result->likelihood, 1 / (2 + 5 * 0.1), 1e-12);

    // jusqu' is French only.
    result = guess("jusqu'ici");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->language, LanguageCode::french);
    EXPECT_NEAR(result->likelihood, 0.625, 1e-12);
}

TEST(LanguageGuess, SharedWordsKeepEqualScores) {
    // de speaks for es, fr, pt and tr; en, de and it lose ln 10.
    auto result = guess("de");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->language == LanguageCode::spanish || result->language == LanguageCode::french ||
                result->language == LanguageCode::portuguese || result->language == LanguageCode::turkish);
    EXPECT_NEAR(result->likelihood, 1 / (4 + 3 * 0.1), 1e-12);
}

TEST(LanguageGuess, PicksTheLanguageOfOrdinarySentences) {
    const std::vector<std::pair<std::string, LanguageCode>> table{
        {"Thanks for the update, I will call you tomorrow.", LanguageCode::english},
        {"Hola, \xC2\xBF" "c\xC3\xB3mo est\xC3\xA1s? Estoy muy bien, gracias.", LanguageCode::spanish},
        {"Bonjour, je suis tr\xC3\xA8s content de vous voir demain.", LanguageCode::french},
        {"Ich habe heute leider keine Zeit, aber morgen gern.", LanguageCode::german},
        {"Ol\xC3\xA1, voc\xC3\xAA est\xC3\xA1 bem? Obrigado pela ajuda.", LanguageCode::portuguese},
        {"Ciao, come stai? Grazie per la tua risposta, a domani.", LanguageCode::italian},
        {"Merhaba, bug\xC3\xBCn \xC3\xA7ok g\xC3\xBCzel bir g\xC3\xBCn.", LanguageCode::turkish},
        {"Merhaba, bugun cok guzel bir gun.", LanguageCode::turkish},
    };
    for (const auto& [text, language] : table) {
        auto result = guess(text);
        ASSERT_TRUE(result) << text;
        EXPECT_EQ(result->language, language) << text;
        EXPECT_GT(result->likelihood, 0.9) << text;
        EXPECT_LT(result->likelihood, 1.0) << text;
    }
}

}  // namespace
