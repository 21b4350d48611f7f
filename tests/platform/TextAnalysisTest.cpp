/*
 * Checks two text analyses against each other, against ICU and against fixed tables: one with its
 * own word and sentence rules, and one built on ICU that also tags word classes, tells languages
 * and finds dates, links and phone numbers. Most tests run a table of input and expected result,
 * cutting the text by the returned byte ranges and comparing the pieces, so a failure shows words
 * rather than offsets. Detected data comes back in UTF-16 units and is converted to bytes first.
 * Texts are UTF-8 written as byte escapes, so offsets can be counted by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Linux/IcuTextAnalysis.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Platform/UnicodeTextAnalysis.h"
#include "Platform/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

using namespace moxel;

namespace {

// Copies each piece into a string of its own, in the order of the ranges, so the result can be
// compared with a table and does not depend on the lifetime of the text.
std::vector<std::string> pieces(std::string_view text, const std::vector<TextRange>& ranges) {
    std::vector<std::string> out;
    for (const TextRange& range : ranges) out.emplace_back(range.of(text));
    return out;
}

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Value types of the seam

TEST(TextAnalysisTypes, LexicalClassRawValuesRoundTripAndAreCaseSensitive) {
    // The pairs are written out because the loop below only proves that the two conversions undo
    // each other; a misspelt raw value used in both directions would pass there and fail here.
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
    // Walks the enumerators by number, from 0 to otherWhitespace. This relies on the values being
    // contiguous and on otherWhitespace being the last: a class declared after it would not be
    // visited.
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
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the b after \x80 and the c after \xA9 would be read as part of the escape. In bytes,
    // a is at 0, the emoji at 1 to 4, b at 5, é at 6 and 7, c at 8. In UTF-16 units they start at
    // 0, 1, 3, 4 and 5, which makes 6 in all.
    const std::string text = "a\xF0\x9F\x98\x80" "b\xC3\xA9" "c";  // a 😀 b é c
    EXPECT_EQ(utf16Length(text), 6);
    EXPECT_EQ(utf16Offset(text, 1), 1);
    EXPECT_EQ(utf16Offset(text, 5), 3);
    EXPECT_EQ(utf16Offset(text, 3), 1);  // inside the emoji counts as its start
    // The two range types are built differently: TextRange holds start and end in bytes,
    // UTF16Range holds location and length. Bytes 5 up to 8 are b and é, so the result starts at
    // unit 3 and is 2 units long, although it spans 3 bytes.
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
    // Counts a range before handing it over, so a body that answers false on the first one leaves
    // calls at 1. The unit and the text are ignored; the ranges are the same for any input.
    void enumerate(TextUnit, std::string_view, const Body& body) const override {
        for (TextRange range : {TextRange{0, 1}, TextRange{2, 3}, TextRange{4, 5}}) {
            ++calls;
            if (!body(range)) return;
        }
    }
    // Mutable because enumerate is const and still has to count.
    mutable int calls = 0;
};

TEST(TextAnalysisTypes, RangesCollectsEveryRangeInOrder) {
    FixedRanges fixed;
    // Only enumerate is overridden here, so ranges must be the inherited operation, which gathers
    // what enumerate passes to its body and has to keep going to the third range.
    EXPECT_EQ(fixed.ranges(TextUnit::word, "a b c"),
              (std::vector<TextRange>{{0, 1}, {2, 3}, {4, 5}}));
}

// ---------------------------------------------------------------------------------------------
// Character boundaries

// ICU's own character iterator over the whole text, as byte offsets.
std::vector<std::size_t> referenceBoundaries(const std::string& text) {
    // ICU counts in UTF-16 units while the code under test counts bytes, so each boundary is
    // translated by encoding the text before it as UTF-8 and taking the size: after é the boundary
    // is 1 for ICU and 2 here. This holds only for well-formed UTF-8, since fromUTF8 replaces bad
    // bytes with U+FFFD, which takes three bytes and would shift the later offsets. Empty text
    // gives the single boundary 0.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    // The iterator refers to this string rather than copying it, so wide must stay alive and
    // unchanged until the loop is done.
    it->setText(wide);
    std::vector<std::size_t> out;
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        std::string prefix;
        wide.tempSubString(0, b).toUTF8String(prefix);
        out.push_back(prefix.size());
    }
    return out;
}

TEST(CharacterBoundaries, AgreeWithIcuOnMixedText) {
    // Pieces that join with their neighbours in every way the rules know.
    const std::vector<std::string> pieces{
        "a", "Z", " ", ".", "\r", "\n", "\r\n", "\xCC\x81" /* combining acute */,
        "\xC3\xA9", "\xE2\x80\x8D" /* ZWJ */, "\xF0\x9F\x91\xA9" /* woman */,
        "\xF0\x9F\x87\xAB" /* regional F */, "\xF0\x9F\x87\xB7" /* regional R */,
        "\xE0\xA4\x95" /* क */, "\xE0\xA5\x8D" /* virama */, "\xE0\xA4\xBF" /* vowel sign */,
        "\xE1\x84\x80" /* jamo L */, "\xE1\x85\xA1" /* jamo V */, "\xED\x95\x9C" /* 한 */,
        "\xD8\x80" /* Arabic number sign, a prepend */, "\xEF\xB8\x8F" /* VS16 */, "\x7F", "\t"};
    // A fixed seed makes the 400 texts the same in every run, so a failure can be repeated. The
    // multiplication wraps in 32 bits by design, and the shift drops the low bits, which repeat
    // with short periods in this kind of generator.
    uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // One to twelve pieces. Since they are drawn independently, a "\r" can land just before a
        // "\n" and must then join with it just as the ready-made "\r\n" piece does.
        const int length = 1 + static_cast<int>(next() % 12);
        for (int i = 0; i < length; ++i) text += pieces[next() % pieces.size()];
        const std::vector<std::size_t> reference = referenceBoundaries(text);
        ASSERT_EQ(graphemes::boundaries(text), reference) << text;
        // The backward walk reports only where characters start, so the end of the text is put in
        // by hand. For "ab" the list grows as 2, 1, 0 and is reversed to 0, 1, 2, the form the
        // reference has.
        std::vector<std::size_t> backward{text.size()};
        graphemes::forEachBackward(text, [&](std::size_t start, std::size_t) {
            backward.push_back(start);
            return true;
        });
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(backward, reference) << text;
    }
    // Empty text still has one boundary, at 0, rather than none. The rounds above always hold at
    // least one piece, so this case needs its own check.
    EXPECT_EQ(graphemes::boundaries(""), std::vector<std::size_t>{0});
}

TEST(CharacterCase, TellsCaseOfWholeCharacters) {
    struct Case {
        std::string character;
        // cased is a column of its own because it does not follow from the other two: for ǅ it is
        // true while both upper and lower are false.
        bool upper, lower, cased;
    };
    const std::vector<Case> table{
        {"A", true, false, true},
        {"a", false, true, true},
        {"1", false, false, false},
        {"E\xCC\x81", true, false, true},       // E + combining acute: two scalars, told by mapping
        {"e\xCC\x81", false, true, true},
        {"\xC3\x9F", false, true, true},        // ß, whose upper case is two letters
        {"\xC7\x85", false, false, true},       // ǅ, title case: neither upper nor lower
        {"\xE2\x84\x96", false, false, false},  // №
        {"", false, false, false},
    };
    for (const Case& c : table) {
        EXPECT_EQ(graphemes::isUppercase(c.character), c.upper) << c.character;
        EXPECT_EQ(graphemes::isLowercase(c.character), c.lower) << c.character;
        EXPECT_EQ(graphemes::isCased(c.character), c.cased) << c.character;
    }
    // Upper-casing works on the whole string and may change the number of letters: six go in and
    // seven come out, because ß becomes SS. Code that maps one scalar to one scalar would fail
    // here.
    EXPECT_EQ(graphemes::uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(graphemes::lowercased("MiXeD 42"), "mixed 42");                  // ASCII shortcut
    EXPECT_EQ(graphemes::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
}

TEST(CharacterCase, ScalarsPastEitherEndPassNoTest) {
    const std::string text = "a\xC3\xA9";  // a é
    // Offsets are bytes: é occupies 1 and 2, so it is read forward from 1 and backward from 3, the
    // end of the text. An offset between its two bytes gives U+FFFD, which keeps it distinct from
    // the -1 for running off either end.
    EXPECT_EQ(graphemes::scalarAt(text, 1), 0xE9);
    EXPECT_EQ(graphemes::scalarBefore(text, 3), 0xE9);
    EXPECT_EQ(graphemes::scalarAt(text, 2), 0xFFFD);  // inside é
    const UChar32 past = graphemes::scalarAt(text, 3);
    const UChar32 before = graphemes::scalarBefore(text, 0);
    EXPECT_EQ(past, -1);
    EXPECT_EQ(before, -1);
    // Callers may pass the -1 straight on without checking it. It turns into 0xFFFFFFFF as a
    // char32_t, far above the last Unicode scalar, and each of these tests has to answer false for
    // it instead of looking it up as a character.
    for (bool (*test)(char32_t) : {graphemes::isWhiteSpaceScalar, graphemes::isLetterScalar,
                                   graphemes::isNumberScalar, graphemes::isPunctuationScalar,
                                   graphemes::isSpaceScalar, graphemes::isLineBreakScalar,
                                   graphemes::isLowercaseScalar}) {
        EXPECT_FALSE(test(past));
    }
    // A value comes back only when the string is exactly one scalar. A decomposed é looks like one
    // character but holds two scalars, so it gives -1, as the empty string does.
    EXPECT_EQ(graphemes::singleScalar("\xC3\xA9"), 0xE9);
    EXPECT_EQ(graphemes::singleScalar("e\xCC\x81"), -1);
    EXPECT_EQ(graphemes::singleScalar(""), -1);
}

TEST(CharacterBoundaries, WordAndSentenceRangesFallOnCharacterBoundaries) {
    IcuTextAnalysis icu;
    // The first text packs in joins that a careless cut would break: combining accent, ZWJ
    // sequence, flag pair, CR LF and a prepended Arabic sign. The second is Devanagari with vowel
    // signs and a virama, and the third holds bytes that are not valid UTF-8, where ranges must
    // still agree with the character boundaries.
    const std::vector<std::string> texts{
        "Caf\xC3\xA9 cafe\xCC\x81. \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB works! "
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 flag.\r\nNext \xD8\x80" "1 line",
        "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE\xE0\xA5\xA4 ok",
        "bad \xFF\xFE bytes. And \xC3 cut",
    };
    for (const std::string& text : texts) {
        const auto bounds = graphemes::boundaries(text);
        auto onBoundary = [&](std::size_t offset) {
            // Binary search needs the boundaries in ascending order, which is how
            // graphemes::boundaries returns them.
            return std::binary_search(bounds.begin(), bounds.end(), offset);
        };
        std::vector<TextRange> all;
        for (TextUnit unit : {TextUnit::word, TextUnit::sentence}) {
            for (const auto& range : UnicodeTextAnalysis().ranges(unit, text)) all.push_back(range);
            for (const auto& range : icu.ranges(unit, text)) all.push_back(range);
        }
        for (const TextRange& range : all) {
            EXPECT_TRUE(onBoundary(range.start) && onBoundary(range.end))
                << text << " [" << range.start << "," << range.end << ")";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Unicode text analysis: words

TEST(UnicodeTextAnalysisWords, KeepsRunsWithLettersOrNumbers) {
    // A mark stays in a word only when it stands between parts of it: the apostrophe in don't and
    // the point in 3.14 are kept, while the exclamation mark after 3.14 is dropped. Runs with no
    // letter or digit, such as the emoji, give no range at all.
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
    // White space after a sentence belongs to that sentence, so the expected pieces joined
    // together give the input again. A full stop followed by a lower-case word does not split, but
    // a line break does, even with no terminator before it. Only one break is taken along: "See
    // you.\n\nBye" gives "See you.\n", then "\n" alone, then "Bye".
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
    // Must stop the test when it fails, because front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences.front().start, 0u);
    EXPECT_EQ(sentences.back().end, text.size());
    // Each sentence has to start exactly where the one before it ended. Together with the checks
    // on the first start and the last end, this rules out both gaps and overlaps.
    for (std::size_t i = 1; i < sentences.size(); ++i) EXPECT_EQ(sentences[i].start, sentences[i - 1].end);
}

TEST(UnicodeTextAnalysis, RequirementsAnswerFromItsOwnRules) {
    UnicodeTextAnalysis analysis;
    const std::string text = "The cat sat. Call me at 555-123-4567 tomorrow.";
    EXPECT_EQ(analysis.ranges(TextUnit::sentence, text), UnicodeTextAnalysis::sentences(text));
    EXPECT_EQ(analysis.ranges(TextUnit::word, text), UnicodeTextAnalysis::words(text));
    EXPECT_EQ(analysis.lexicalClass(0, text), std::nullopt);
    // The text holds a phone number and a day word on purpose: this analysis reports no detected
    // data even when there is some to find.
    EXPECT_TRUE(analysis.detectedData(text).empty());
    const auto tagged = analysis.taggedWords(text);
    // Words are still listed one for one, only without a class, so a caller can use the ranges
    // whichever analysis it was given.
    ASSERT_EQ(tagged.size(), UnicodeTextAnalysis::words(text).size());
    for (const auto& word : tagged) EXPECT_EQ(word.lexicalClass, std::nullopt);
    EXPECT_EQ(analysis.dominantLanguage(text), LanguageCode::english);
    EXPECT_EQ(analysis.dominantLanguage("xyz 123"), std::nullopt);

    // Asks through the base class pointer, the way users of the interface do. Empty text must give
    // empty results, not a single empty range.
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
        // The text has five words and three sentences, so a walk that ignored the answer would
        // count more than one call for either unit.
        analysis.enumerate(unit, "One two. Three four. Five.", [&](TextRange) {
            ++calls;
            return false;
        });
        EXPECT_EQ(calls, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// ICU text analysis (the default on Linux)

TEST(IcuTextAnalysis, IsThePlatformDefault) {
    // The cast gives null when the default is some other kind of analysis, so this checks the
    // actual type behind the pointer.
    EXPECT_NE(std::dynamic_pointer_cast<IcuTextAnalysis>(platform_defaults::text()), nullptr);
}

TEST(IcuTextAnalysisWords, GivesWordTokensOnly) {
    IcuTextAnalysis analysis;
    // The hyphen separates words here, so well-known is two ranges, while the apostrophe and the
    // decimal point do not. The accent written as a separate scalar stays with its e.
    const std::vector<std::pair<std::string, Strings>> table{
        {"", {}},
        {" .,;!? ", {}},
        {"Hello, world!", {"Hello", "world"}},
        {"don't stop at 3.14", {"don't", "stop", "at", "3.14"}},
        {"well-known \xF0\x9F\x98\x80 e-mail", {"well", "known", "e", "mail"}},
        {"na\xC3\xAFve cafe\xCC\x81", {"na\xC3\xAFve", "cafe\xCC\x81"}},
        // Dictionary segmentation for scripts written without spaces: 日本語のテキスト
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
         {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x81\xAE", "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(pieces(text, analysis.ranges(TextUnit::word, text)), expected) << text;
    }
}

TEST(IcuTextAnalysisSentences, KeepsAbbreviationsTitlesAndNumbersInside) {
    IcuTextAnalysis analysis;
    // As with the other analysis, trailing spaces and one line break go with the sentence before
    // them. The added second sentences show that the full stop after "today" or "now" does split,
    // while the ones in "3.50", "Dr.", "Prof." and "U.S." do not.
    const std::vector<std::pair<std::string, Strings>> table{
        {"", {}},
        {"Hello.", {"Hello."}},
        {"Hi!  How are you?", {"Hi!  ", "How are you?"}},
        {"It costs 3.50 today. Fine.", {"It costs 3.50 today. ", "Fine."}},
        {"Dr. Smith arrived. Then Prof. Jones left.", {"Dr. Smith arrived. ", "Then Prof. Jones left."}},
        {"He lives in the U.S. now. Yes.", {"He lives in the U.S. now. ", "Yes."}},
        {"First line\nSecond line", {"First line\n", "Second line"}},
        {"Hello.\n\nWorld", {"Hello.\n", "\n", "World"}},
        {"Der Dr. M\xC3\xBCller kommt morgen. Gut.", {"Der Dr. M\xC3\xBCller kommt morgen. ", "Gut."}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(pieces(text, analysis.ranges(TextUnit::sentence, text)), expected) << text;
    }
}

TEST(IcuTextAnalysis, BodyThatAnswersFalseStopsTheWalk) {
    IcuTextAnalysis analysis;
    for (TextUnit unit : {TextUnit::word, TextUnit::sentence}) {
        int calls = 0;
        std::vector<TextRange> seen;
        analysis.enumerate(unit, "One two. Three four. Five.", [&](TextRange range) {
            ++calls;
            seen.push_back(range);
            return false;
        });
        EXPECT_EQ(calls, 1);
        // Compared with a complete walk, so stopping early must not change what the first range
        // is.
        EXPECT_EQ(seen.front(), analysis.ranges(unit, "One two. Three four. Five.").front());
    }
}

TEST(IcuTextAnalysisLanguage, TellsLanguagesByWordsAndScripts) {
    IcuTextAnalysis analysis;
    // Script alone does not settle several rows. Russian and Ukrainian share Cyrillic and differ
    // by letters such as і; the Japanese row ends in two Han characters also used in Chinese, but
    // its kana decide; and Chinese is split into zh-Hans and zh-Hant by the form of the
    // characters.
    const std::vector<std::pair<std::string, std::string>> table{
        {"Thanks, I will call you back tomorrow.", "en"},
        {"Hola, \xC2\xBF" "c\xC3\xB3mo est\xC3\xA1s? Muy bien, gracias.", "es"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBA\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0?", "ru"},  // Привет, как дела?
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82, \xD1\x8F\xD0\xBA \xD1\x81\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8?", "uk"},  // Привіт, як справи?
        {"\xCE\x93\xCE\xB5\xCE\xB9\xCE\xB1 \xCF\x83\xCE\xBF\xCF\x85", "el"},  // Γεια σου
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "he"},  // שלום
        {"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE4\xB8\x96\xE7\x95\x8C", "ja"},  // こんにちは世界
        {"\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE6\x88\x91\xE4\xBB\xAC", "zh-Hans"},  // 你好，我们
        {"\xE6\x88\x91\xE5\x80\x91\xE9\x80\x99\xE5\x80\x8B", "zh-Hant"},  // 我們這個
        {"\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94", "ko"},  // 안녕하세요
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "ar"},  // مرحبا
        {"\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5", "th"},  // สวัสดี
    };
    for (const auto& [text, code] : table) {
        auto likeliest = analysis.likeliestLanguage(text);
        // Stops here when there is no answer, since the lines below read through the optional.
        ASSERT_TRUE(likeliest) << text;
        EXPECT_EQ(likeliest->language.rawValue, code) << text;
        // The winner has to hold more than half of the likelihood, not merely lead, and
        // dominantLanguage must name the same language.
        EXPECT_GT(likeliest->likelihood, 0.5) << text;
        EXPECT_LE(likeliest->likelihood, 1.0) << text;
        EXPECT_EQ(analysis.dominantLanguage(text), likeliest->language) << text;
    }
    // Nothing, unknown letters with digits, bare punctuation and an emoji give no evidence for a
    // language, so the answer is no value rather than a weak guess.
    for (const std::string text : {"", "xyz 123", "  ...  ", "\xF0\x9F\x98\x80"}) {
        EXPECT_EQ(analysis.likeliestLanguage(text), std::nullopt) << text;
        EXPECT_EQ(analysis.dominantLanguage(text), std::nullopt) << text;
    }
}

TEST(IcuTextAnalysisClasses, TagsEnglishWords) {
    IcuTextAnalysis analysis;
    const std::string text = "The weather is nice and I was given 3 apples quickly. Running late, she said no.";
    std::vector<std::pair<std::string, std::optional<LexicalClass>>> tagged;
    for (const TaggedWord& word : analysis.taggedWords(text))
        tagged.emplace_back(std::string(word.range.of(text)), word.lexicalClass);
    // Classes come from context as well as from the word: "Running" is a verb although it opens a
    // sentence with a capital, and "late" after it is an adjective. Digits count as a number, and
    // punctuation does not appear because only words are tagged.
    const std::vector<std::pair<std::string, std::optional<LexicalClass>>> expected{
        {"The", LexicalClass::determiner}, {"weather", LexicalClass::noun},
        {"is", LexicalClass::verb},        {"nice", LexicalClass::adjective},
        {"and", LexicalClass::conjunction}, {"I", LexicalClass::pronoun},
        {"was", LexicalClass::verb},       {"given", LexicalClass::verb},
        {"3", LexicalClass::number},       {"apples", LexicalClass::noun},
        {"quickly", LexicalClass::adverb}, {"Running", LexicalClass::verb},
        {"late", LexicalClass::adjective}, {"she", LexicalClass::pronoun},
        {"said", LexicalClass::verb},      {"no", LexicalClass::determiner},
    };
    EXPECT_EQ(tagged, expected);
    // Tagging must use the same segmentation as the word ranges, with one entry for each word.
    EXPECT_EQ(analysis.ranges(TextUnit::word, text).size(), tagged.size());
}

TEST(IcuTextAnalysisClasses, ClassOfTheWordOrMarkAtAPosition) {
    IcuTextAnalysis analysis;
    const std::string text =
        "Well, the \xE2\x80\x9C" "big\xE2\x80\x9D (old) well-known dog ran.\n\nOK";
    struct Case {
        std::string at;  // the first occurrence of this piece
        std::optional<LexicalClass> lexical;
    };
    // find gives the first occurrence, so each piece must appear first at the place that is meant.
    // " the" lands on the space at byte 5 and "the" on the word at 6. The position counts, not the
    // piece: "ell" points to byte 1, inside "Well", and gets the class of the whole word.
    const std::vector<Case> table{
        {"Well", LexicalClass::adverb},
        {"ell", LexicalClass::adverb},  // inside the word
        {",", LexicalClass::otherPunctuation},
        {" the", LexicalClass::otherWhitespace},
        {"the", LexicalClass::determiner},
        {"\xE2\x80\x9C", LexicalClass::openQuote},
        {"\xE2\x80\x9D", LexicalClass::closeQuote},
        {"(", LexicalClass::openParenthesis},
        {")", LexicalClass::closeParenthesis},
        {"-", LexicalClass::wordJoiner},
        {"ran", LexicalClass::verb},
        {".", LexicalClass::sentenceTerminator},
        {"\n", LexicalClass::paragraphBreak},
    };
    for (const Case& c : table) {
        const std::size_t position = text.find(c.at);
        ASSERT_NE(position, std::string::npos) << c.at;
        EXPECT_EQ(analysis.lexicalClass(position, text), c.lexical) << c.at;
    }
    // A position equal to the size is past the last character and has no class; in empty text that
    // is already true of 0.
    EXPECT_EQ(analysis.lexicalClass(text.size(), text), std::nullopt);
    EXPECT_EQ(analysis.lexicalClass(0, ""), std::nullopt);
    // A month that is also a verb is a noun before a day number.
    EXPECT_EQ(analysis.lexicalClass(0, "May 5 works for the team"), LexicalClass::noun);
    // The same word at the same position changes class with what follows: a day number makes it a
    // month, a pronoun makes it a verb.
    EXPECT_EQ(analysis.lexicalClass(0, "May I call you now"), LexicalClass::verb);
}

TEST(IcuTextAnalysisClasses, OtherLanguagesGetNoWordClassesButNumbersStillCount) {
    IcuTextAnalysis analysis;
    const std::string text = "Der Hund ist 3 Jahre alt.";
    const auto tagged = analysis.taggedWords(text);
    // Six words, with the final full stop not counted. The word classes are for English, so the
    // German words get none, while numbers and marks are told without knowing the language.
    ASSERT_EQ(tagged.size(), 6u);
    for (const TaggedWord& word : tagged) {
        if (word.range.of(text) == "3")
            EXPECT_EQ(word.lexicalClass, LexicalClass::number);
        else
            EXPECT_EQ(word.lexicalClass, std::nullopt) << word.range.of(text);
    }
    EXPECT_EQ(analysis.lexicalClass(text.find("Hund"), text), std::nullopt);
    EXPECT_EQ(analysis.lexicalClass(text.find("."), text), LexicalClass::sentenceTerminator);
}

struct Detected {
    DetectedData kind;
    std::string text;
    // Lets whole vectors be compared at once, so a wrong kind, a wrong piece, a missing match and
    // a wrong order each fail the same check.
    bool operator==(const Detected&) const = default;
};

// GoogleTest uses this to print a failed comparison; the kind shows as its number, followed by the
// matched text.
std::ostream& operator<<(std::ostream& out, const Detected& d) {
    return out << static_cast<int>(d.kind) << ":" << d.text;
}

std::vector<Detected> detected(std::string_view text) {
    std::vector<Detected> out;
    for (const DetectedDataMatch& match : IcuTextAnalysis().detectedData(text)) {
        // Match ranges are in UTF-16 units and the text is bytes, so they are converted before
        // cutting. A range that cannot be converted becomes a marker that no table row contains,
        // which turns it into a readable failure instead of a read through an empty optional.
        auto range = textRange(text, match.range);
        out.push_back({match.kind, range ? std::string(range->of(text)) : "<bad range>"});
    }
    return out;
}

TEST(IcuTextAnalysisDetectors, FindsDatesLinksAndPhoneNumbersInTextOrder) {
    using D = DetectedData;
    // Neighbouring day and time parts must merge into one date, as in "tomorrow at 3pm".
    // Punctuation that closes the sentence stays out of a link, so "?q=1." loses its full stop,
    // while "Foo_(bar))" keeps the bracket that has a partner inside the link and drops the other.
    // An abbreviation keeps its own full stop, as in "14 Feb.", and mail addresses count as links.
    const std::vector<std::pair<std::string, std::vector<Detected>>> table{
        {"Call me at 555-123-4567 or +44 20 7946 0958 tomorrow at 3pm.",
         {{D::phoneNumber, "555-123-4567"}, {D::phoneNumber, "+44 20 7946 0958"}, {D::date, "tomorrow at 3pm"}}},
        {"Meet on May 5, 2025 at 10:30 am, or 2025-05-12, or 12/05/2025, or next Friday.",
         {{D::date, "May 5, 2025 at 10:30 am"}, {D::date, "2025-05-12"}, {D::date, "12/05/2025"}, {D::date, "next Friday"}}},
        {"On the 3rd of March we fly; back by 14 Feb. Noon works, or 9 p.m. on Sunday.",
         {{D::date, "3rd of March"}, {D::date, "14 Feb."}, {D::date, "Noon"}, {D::date, "9 p.m. on Sunday"}}},
        {"See https://example.com/path?q=1. Or www.test.org, mail john.doe@example.co.uk or visit example.com!",
         {{D::link, "https://example.com/path?q=1"}, {D::link, "www.test.org"},
          {D::link, "john.doe@example.co.uk"}, {D::link, "example.com"}}},
        {"(see https://en.wikipedia.org/wiki/Foo_(bar)) and (http://a.io/x)",
         {{D::link, "https://en.wikipedia.org/wiki/Foo_(bar)"}, {D::link, "http://a.io/x"}}},
        {"Ring (555) 123-4567 or 07700900123 or +4915112345678.",
         {{D::phoneNumber, "(555) 123-4567"}, {D::phoneNumber, "07700900123"}, {D::phoneNumber, "+4915112345678"}}},
        {"See you tomorrow morning, or in 2 weeks. On Friday at 3 PM. I was in a hurry.",
         {{D::date, "tomorrow morning"}, {D::date, "in 2 weeks"}, {D::date, "Friday at 3 PM"}}},
        {"The meeting is at noon today. Yesterday at 18:45 it rained. mailto:a@b.de",
         {{D::date, "noon today"}, {D::date, "Yesterday at 18:45"}, {D::link, "mailto:a@b.de"}}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(detected(text), expected) << text;
    }
}

TEST(IcuTextAnalysisDetectors, LeavesOrdinaryWordsAndNumbersAlone) {
    // Each text comes close to a match: "may", "sat" and "marched" resemble month or day names,
    // "1.2.3" and "file.txt" have the dots of a link, and the runs of digits could pass for phone
    // numbers or dates. A looser pattern shows up here first.
    for (const std::string text :
         {"", "I may go. I sat down and marched on.", "Version 1.2.3 costs 12.50 in total.",
          "Years 2023 2024 2025 were good.", "Pi is 3.14159265 and order #123456 shipped.",
          "file.txt and e.g. this", "12-34-56 and 5/12"}) {
        EXPECT_EQ(detected(text), std::vector<Detected>{}) << text;
    }
}

TEST(IcuTextAnalysisDetectors, RangesCountUtf16Units) {
    IcuTextAnalysis analysis;
    const std::string plain = "On 5 June 2024 see http://a.io or call 555-123-4567";
    // The emoji is four bytes but two units, so each location must move by exactly 2 and no length
    // may change. Locations counted in bytes would move by 4.
    const std::string withEmoji = "\xF0\x9F\x98\x80" + plain;  // 😀 takes two UTF-16 units
    const auto before = analysis.detectedData(plain);
    const auto after = analysis.detectedData(withEmoji);
    // The counts are asserted because the lines below index the first three matches.
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(before[0].kind, DetectedData::date);
    EXPECT_EQ(before[1].kind, DetectedData::link);
    EXPECT_EQ(before[2].kind, DetectedData::phoneNumber);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].range.location, before[i].range.location + 2);
        EXPECT_EQ(after[i].range.length, before[i].range.length);
    }
    // "On " takes units 0 to 2, so the date starts at 3, and "5 June 2024" is 11 units long.
    EXPECT_EQ(before[0].range, (UTF16Range{3, 11}));
}

TEST(IcuTextAnalysis, AnswersTheSameFromManyThreads) {
    IcuTextAnalysis analysis;
    const std::string text =
        "Dr. Smith arrived on May 5. Call 555-123-4567 or see example.com. The end is near.";
    // The expected answers are worked out on this thread before any other starts; the threads then
    // only read them. All of them share the one analysis object, which is what the test is about.
    const auto words = analysis.taggedWords(text);
    const auto sentences = analysis.ranges(TextUnit::sentence, text);
    const auto data = analysis.detectedData(text);
    std::vector<std::thread> threads;
    // One slot for each thread, allocated before they start, so no two threads write the same
    // element and no lock is needed. A vector of bool would not do, because its elements share
    // storage.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // running. The rest is captured by reference, which holds because the threads are joined
        // before those variables go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Adds 1 only when all three answers match, so a thread that never saw a
                // difference ends at 25.
                same[t] += analysis.taggedWords(text) == words &&
                           analysis.ranges(TextUnit::sentence, text) == sentences &&
                           analysis.detectedData(text) == data;
            }
        });
    }
    // The joins come before the counts are read; without them the reads would race with the
    // threads still adding.
    for (auto& thread : threads) thread.join();
    for (int count : same) EXPECT_EQ(count, 25);
}

}  // namespace
