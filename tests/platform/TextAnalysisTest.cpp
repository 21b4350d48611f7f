#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Linux/IcuTextAnalysis.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Platform/UnicodeTextAnalysis.h"

using namespace moxel;

namespace {

std::vector<std::string> pieces(std::string_view text, const std::vector<TextRange>& ranges) {
    std::vector<std::string> out;
    for (const TextRange& range : ranges) out.emplace_back(range.of(text));
    return out;
}

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Value types of the seam

TEST(TextAnalysisTypes, LexicalClassRawValuesRoundTripAndAreCaseSensitive) {
    const std::vector<std::pair<LexicalClass, std::string>> table{
        {LexicalClass::noun, "Noun"},
        {LexicalClass::otherWord, "OtherWord"},
        {LexicalClass::sentenceTerminator, "SentenceTerminator"},
        {LexicalClass::openParenthesis, "OpenParenthesis"},
        {LexicalClass::otherWhitespace, "OtherWhitespace"},
    };
    for (const auto& [value, raw] : table) {
        EXPECT_EQ(rawValue(value), raw);
        EXPECT_EQ(lexicalClassFromRawValue(raw), value) << raw;
    }
    for (int i = 0; i <= static_cast<int>(LexicalClass::otherWhitespace); ++i) {
        auto value = static_cast<LexicalClass>(i);
        EXPECT_EQ(lexicalClassFromRawValue(rawValue(value)), value);
    }
    EXPECT_EQ(lexicalClassFromRawValue("noun"), std::nullopt);
    EXPECT_EQ(lexicalClassFromRawValue("Personal"), std::nullopt);
    EXPECT_EQ(lexicalClassFromRawValue(""), std::nullopt);
}

TEST(TextAnalysisTypes, LanguageCodesKeepTheirTextExactly) {
    EXPECT_EQ(LanguageCode::english.rawValue, "en");
    EXPECT_EQ(LanguageCode::turkish.rawValue, "tr");
    EXPECT_EQ(LanguageCode("zh-Hans").rawValue, "zh-Hans");
    EXPECT_NE(LanguageCode("EN"), LanguageCode::english);
    EXPECT_EQ(LanguageCode("en"), LanguageCode::english);
    EXPECT_EQ(std::hash<LanguageCode>{}(LanguageCode("de")), std::hash<LanguageCode>{}(LanguageCode::german));
}

TEST(TextAnalysisTypes, Utf16ConversionsCountSurrogatePairsAsTwo) {
    const std::string text = "a\xF0\x9F\x98\x80" "b\xC3\xA9" "c";  // a 😀 b é c
    EXPECT_EQ(utf16Length(text), 6);
    EXPECT_EQ(utf16Offset(text, 1), 1);
    EXPECT_EQ(utf16Offset(text, 5), 3);
    EXPECT_EQ(utf16Offset(text, 3), 1);  // inside the emoji counts as its start
    EXPECT_EQ(utf16Range(text, {5, 8}), (UTF16Range{3, 2}));
    EXPECT_EQ(textRange(text, {3, 2}), (TextRange{5, 8}));
    EXPECT_EQ(textRange(text, {0, 6}), (TextRange{0, text.size()}));
    EXPECT_EQ(textRange(text, {2, 1}), std::nullopt);  // cuts the surrogate pair
    EXPECT_EQ(textRange(text, {5, 2}), std::nullopt);  // past the end
    EXPECT_EQ(textRange(text, {-1, 1}), std::nullopt);
}

// A conformer that reports fixed ranges, to check the shared operation.
class FixedRanges : public UnicodeTextAnalysis {
public:
    void enumerate(TextUnit, std::string_view, const Body& body) const override {
        for (TextRange range : {TextRange{0, 1}, TextRange{2, 3}, TextRange{4, 5}}) {
            ++calls;
            if (!body(range)) return;
        }
    }
    mutable int calls = 0;
};

TEST(TextAnalysisTypes, RangesCollectsEveryRangeInOrder) {
    FixedRanges fixed;
    EXPECT_EQ(fixed.ranges(TextUnit::word, "a b c"),
              (std::vector<TextRange>{{0, 1}, {2, 3}, {4, 5}}));
}

// ---------------------------------------------------------------------------------------------
// Unicode text analysis: words

TEST(UnicodeTextAnalysisWords, KeepsRunsWithLettersOrNumbers) {
    const std::vector<std::pair<std::string, Strings>> table{
        {"", {}},
        {"  ,; ;, ", {}},
        {"Hello, world", {"Hello", "world"}},
        {"don't stop", {"don't", "stop"}},
        {"pi is 3.14!", {"pi", "is", "3.14"}},
        {"caf\xC3\xA9 na\xC3\xAFve", {"caf\xC3\xA9", "na\xC3\xAFve"}},
        {"cafe\xCC\x81 ok", {"cafe\xCC\x81", "ok"}},  // decomposed é stays inside the word
        {"\xF0\x9F\x98\x80 smile", {"smile"}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(pieces(text, UnicodeTextAnalysis::words(text)), expected) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Unicode text analysis: sentences

TEST(UnicodeTextAnalysisSentences, FollowsTheTerminatorRules) {
    const std::vector<std::pair<std::string, Strings>> table{
        {"", {}},
        {"Hello.", {"Hello."}},
        {"Hi!  How are you?", {"Hi!  ", "How are you?"}},
        {"It costs 3.50 today.", {"It costs 3.50 today."}},
        {"Dr. Smith arrived.", {"Dr. Smith arrived."}},
        {"He lives in the U.S. now.", {"He lives in the U.S. now."}},
        {"It rained. then it stopped.", {"It rained. then it stopped."}},
        {"It rained. Then it stopped.", {"It rained. ", "Then it stopped."}},
        {"Wait... what?", {"Wait... what?"}},
        {"First line\nSecond line", {"First line\n", "Second line"}},
        {"\n\n", {"\n", "\n"}},
        {"He said \xE2\x80\x9CStop!\xE2\x80\x9D Then left.",
         {"He said \xE2\x80\x9CStop!\xE2\x80\x9D ", "Then left."}},
        {"Done.\nNext", {"Done.\n", "Next"}},
        {"Done.\r\nNext", {"Done.\r\n", "Next"}},
        {"We met, etc., and left.", {"We met, etc., and left."}},
        {"Really?! Yes.", {"Really?! ", "Yes."}},
        {"End.", {"End."}},
        {"See you.\n\nBye", {"See you.\n", "\n", "Bye"}},
        {"\xE4\xBD\xA0\xE5\xA5\xBD\xE3\x80\x82\xE5\x86\x8D\xE8\xA7\x81",  // 你好。再见
         {"\xE4\xBD\xA0\xE5\xA5\xBD\xE3\x80\x82", "\xE5\x86\x8D\xE8\xA7\x81"}},
        {"Say (hi.) Then go", {"Say (hi.) ", "Then go"}},
        {"Mr. and Mrs. Brown. Fine", {"Mr. and Mrs. Brown. ", "Fine"}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(pieces(text, UnicodeTextAnalysis::sentences(text)), expected) << text;
    }
}

TEST(UnicodeTextAnalysisSentences, RangesCoverTheWholeTextWithoutGaps) {
    const std::string text = "One. Two!  Three?\n\nFour... five. Dr. Who";
    const auto sentences = UnicodeTextAnalysis::sentences(text);
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences.front().start, 0u);
    EXPECT_EQ(sentences.back().end, text.size());
    for (std::size_t i = 1; i < sentences.size(); ++i) EXPECT_EQ(sentences[i].start, sentences[i - 1].end);
}

TEST(UnicodeTextAnalysis, RequirementsAnswerFromItsOwnRules) {
    UnicodeTextAnalysis analysis;
    const std::string text = "The cat sat. Call me at 555-123-4567 tomorrow.";
    EXPECT_EQ(analysis.ranges(TextUnit::sentence, text), UnicodeTextAnalysis::sentences(text));
    EXPECT_EQ(analysis.ranges(TextUnit::word, text), UnicodeTextAnalysis::words(text));
    EXPECT_EQ(analysis.lexicalClass(0, text), std::nullopt);
    EXPECT_TRUE(analysis.detectedData(text).empty());
    const auto tagged = analysis.taggedWords(text);
    ASSERT_EQ(tagged.size(), UnicodeTextAnalysis::words(text).size());
    for (const auto& word : tagged) EXPECT_EQ(word.lexicalClass, std::nullopt);
    EXPECT_EQ(analysis.dominantLanguage(text), LanguageCode::english);
    EXPECT_EQ(analysis.dominantLanguage("xyz 123"), std::nullopt);

    for (TextAnalysis* any : std::initializer_list<TextAnalysis*>{&analysis}) {
        EXPECT_TRUE(any->ranges(TextUnit::word, "").empty());
        EXPECT_TRUE(any->ranges(TextUnit::sentence, "").empty());
        EXPECT_TRUE(any->taggedWords("").empty());
        EXPECT_TRUE(any->detectedData("").empty());
    }
}

TEST(UnicodeTextAnalysis, BodyThatAnswersFalseStopsTheWalk) {
    UnicodeTextAnalysis analysis;
    for (TextUnit unit : {TextUnit::word, TextUnit::sentence}) {
        int calls = 0;
        analysis.enumerate(unit, "One two. Three four. Five.", [&](TextRange) {
            ++calls;
            return false;
        });
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
