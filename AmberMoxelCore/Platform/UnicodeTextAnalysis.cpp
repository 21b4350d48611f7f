/*
 * Splits text into words and sentences and builds the other analyses on them. Words come from
 * ICU's boundaries, narrowed to whole characters and to pieces with a letter or number; sentences
 * come from rules of its own, which walk the text through Characters and ask fullStopEnds about
 * runs of plain full stops. The language guess takes the text with its word ranges. Word classes
 * and detected data are answered with nothing.
 */
#include "Platform/UnicodeTextAnalysis.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <array>
#include <memory>
#include <string>

#include "Platform/LanguageGuess.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

namespace ch = graphemes;

// Unicode default word boundaries (UAX #29), as the "\b" assertion of a Unicode-word-mode
// regular expression finds them; made once and cloned for each text.
const icu::BreakIterator* wordBoundaryPrototype() {
    // Stays null if ICU can't make the iterator; words() checks for that. Each call clones it
    // because an iterator carries the text and position it is working on.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createWordInstance(icu::Locale::getEnglish(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return prototype.get();
}

// One of these always ends a sentence, while the characters in `fullStops` do so only if
// fullStopEnds agrees.
constexpr std::array<UChar32, 17> questionOrExclamation{
    '!', '?', 0x203C, 0x2047, 0x2048, 0x2049, 0x3002, 0xFF01, 0xFF1F,
    0xFF61, 0x061F, 0x06D4, 0x0964, 0x0965, 0x0589, 0x1362, 0x1367};
constexpr std::array<UChar32, 4> fullStops{'.', 0x2024, 0xFE52, 0xFF0E};
constexpr std::array<UChar32, 14> continuing{',', ';', ':', '-', 0x2013, 0x2014, 0x3001,
                                             0xFF0C, 0xFF1B, 0xFF1A, 0xFE50, 0xFE51, 0xFE54, 0xFE55};
constexpr std::array<std::string_view, 11> titles{"mr", "mrs", "ms",  "mx", "dr", "prof",
                                                  "rev", "sr", "jr", "st", "vs"};

template <std::size_t N>
bool holds(const std::array<UChar32, N>& set, UChar32 c) {
    // member() answers -1 for a character that is no single scalar, which must match nothing.
    if (c < 0) return false;
    for (UChar32 member : set) {
        if (member == c) return true;
    }
    return false;
}

// The characters of one text, with the tests the sentence rules make on them.
class Characters {
public:
    // Keeps a view of the text, which must outlive this object. The bounds have one entry more
    // than there are characters, so offset(count()) is valid and at() can read index + 1.
    explicit Characters(std::string_view text) : text_(text), bounds_(ch::boundaries(text)) {}

    std::size_t count() const { return bounds_.size() - 1; }
    std::size_t offset(std::size_t index) const { return bounds_[index]; }
    std::string_view at(std::size_t index) const {
        return text_.substr(bounds_[index], bounds_[index + 1] - bounds_[index]);
    }
    UChar32 first(std::size_t index) const { return ch::scalarAt(text_, bounds_[index]); }

    // The one scalar a character is canonically equivalent to, or -1.
    UChar32 member(std::size_t index) const {
        std::string_view c = at(index);
        UChar32 scalar = ch::singleScalar(c);
        if (scalar >= 0) return scalar;
        // Composing first lets a character written as several scalars match a set that lists its
        // single-scalar form.
        return ch::singleScalar(ch::nfc(c));
    }

    bool lineBreak(std::size_t i) const { return ch::isLineBreakScalar(first(i)); }
    bool letter(std::size_t i) const { return ch::isLetterScalar(first(i)); }
    bool number(std::size_t i) const { return ch::isNumberScalar(first(i)); }
    bool whiteSpace(std::size_t i) const { return ch::isWhiteSpaceScalar(first(i)); }
    bool strong(std::size_t i) const { return holds(questionOrExclamation, member(i)); }
    bool terminator(std::size_t i) const {
        UChar32 c = member(i);
        return holds(questionOrExclamation, c) || holds(fullStops, c);
    }
    bool closing(std::size_t i) const {
        UChar32 c = first(i);
        if (c < 0) return false;
        switch (u_charType(c)) {
            case U_START_PUNCTUATION:
            case U_END_PUNCTUATION:
            case U_INITIAL_PUNCTUATION:
            case U_FINAL_PUNCTUATION:
                return true;
            default:
                // Catches quotation marks outside the four punctuation categories, such as the
                // plain ASCII double quote.
                return u_hasBinaryProperty(c, UCHAR_QUOTATION_MARK);
        }
    }

private:
    std::string_view text_;
    std::vector<std::size_t> bounds_;
};

// Whether a run of full stops [runStart, runEnd) ends a sentence, `next` being the first
// character after the closers and spaces that follow it.
bool fullStopEnds(const Characters& chars, std::size_t runStart, std::size_t runEnd,
                  std::size_t next) {
    const std::size_t n = chars.count();
    if (runEnd < n) {
        // Both tests look at the character directly after the run, before spaces are skipped:
        // "3.14" stays whole because of the 1, and "U.S" because capitals stand on both sides.
        if (chars.number(runEnd)) return false;
        if (runStart > 0 && ch::isUppercase(chars.at(runEnd)) &&
            ch::isUppercase(chars.at(runStart - 1)))
            return false;
    }
    // Comes before the title test, so a text that finishes with "Dr." still ends its sentence
    // there.
    if (next >= n) return true;

    // Gathers the letters just before the run: "Mr. Smith" yields "mr", a title, so the sentence
    // goes on.
    std::size_t wordStart = runStart;
    while (wordStart > 0 && chars.letter(wordStart - 1)) --wordStart;
    if (wordStart < runStart) {
        std::string word;
        for (std::size_t i = wordStart; i < runStart; ++i) word += chars.at(i);
        word = ch::lowercased(word);
        for (std::string_view title : titles) {
            if (word == title) return false;
        }
    }

    if (holds(continuing, chars.member(next))) return false;
    if (chars.terminator(next)) return false;

    // The first letter from `next` on decides, skipping digits and other marks: "approx. 20
    // people" goes on because of the lowercase p. A line break or terminator met before a letter
    // ends the sentence.
    for (std::size_t i = next; i < n; ++i) {
        if (chars.letter(i)) return !ch::isLowercase(chars.at(i));
        if (chars.lineBreak(i) || chars.terminator(i)) return true;
    }
    return true;
}

}  // namespace

std::vector<TextRange> UnicodeTextAnalysis::words(std::string_view text) {
    std::vector<TextRange> result;
    if (text.empty()) return result;

    std::vector<std::size_t> positions;
    positions.reserve(text.size() / 3 + 2);
    const icu::BreakIterator* prototype = wordBoundaryPrototype();
    std::unique_ptr<icu::BreakIterator> iterator(prototype ? prototype->clone() : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    // Opening the text as UTF-8 makes ICU report byte offsets, so they need no conversion.
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) iterator->setText(&ut, status);
    if (iterator && U_SUCCESS(status)) {
        for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next()) {
            positions.push_back(static_cast<std::size_t>(b));
        }
    }
    utext_close(&ut);
    // Guarantees both ends of the text as positions. If ICU gave none, the whole text becomes a
    // single candidate piece.
    if (positions.empty() || positions.front() != 0) positions.insert(positions.begin(), 0);
    if (positions.back() != text.size()) positions.push_back(text.size());

    // Keep only boundaries that fall between characters, and test characters by their first
    // scalar.
    std::vector<uint8_t> characterStart(text.size() + 1, 0);
    ch::eachBoundary(text, [&](std::size_t offset) { characterStart[offset] = 1; });
    std::size_t previous = 0;
    bool hasPrevious = false;
    for (std::size_t position : positions) {
        // A boundary inside a character is dropped without moving `previous`, so the piece grows
        // to the next usable boundary.
        if (position > text.size() || !characterStart[position]) continue;
        if (hasPrevious && position > previous) {
            bool wordLike = false;
            // One letter or number is enough. "Hi, 42!" has boundaries 0, 2, 3, 4, 6 and 7, of
            // which only {0, 2} and {4, 6} are kept.
            for (std::size_t k = previous; k < position && !wordLike; ++k) {
                if (!characterStart[k]) continue;
                const UChar32 first = ch::scalarAt(text, k);
                wordLike = ch::isLetterScalar(first) || ch::isNumberScalar(first);
            }
            if (wordLike) result.push_back({previous, position});
        }
        previous = position;
        hasPrevious = true;
    }
    return result;
}

std::vector<TextRange> UnicodeTextAnalysis::sentences(std::string_view text) {
    std::vector<TextRange> result;
    if (text.empty()) return result;
    const Characters chars(text);
    const std::size_t n = chars.count();

    std::size_t start = 0;
    // Each pass ends at least one character beyond `start`, and the next begins where it ended, so
    // the ranges cover the text without gaps. In "He left. Why? Now." they are {0, 9}, {9, 14} and
    // {14, 18}, with the spaces belonging to the sentence before them.
    while (start < n) {
        std::size_t end = n;
        std::size_t i = start;
        while (i < n) {
            // A line break ends the sentence even without punctuation and is part of it, so an
            // empty line gives a range of its own.
            if (chars.lineBreak(i)) {
                end = i + 1;
                break;
            }
            if (!chars.terminator(i)) {
                ++i;
                continue;
            }
            const std::size_t runStart = i;
            bool strong = false;
            std::size_t runEnd = i;
            while (runEnd < n && chars.terminator(runEnd)) {
                // A single strong mark makes the whole run strong, so "?.." needs no further test.
                strong = strong || chars.strong(runEnd);
                ++runEnd;
            }
            std::size_t next = runEnd;
            while (next < n && chars.closing(next) && !chars.terminator(next)) ++next;
            while (next < n && chars.whiteSpace(next) && !chars.lineBreak(next)) ++next;

            if (strong || fullStopEnds(chars, runStart, runEnd, next)) {
                // Takes in one line break after the spaces; otherwise it would become a sentence
                // by itself.
                if (next < n && chars.lineBreak(next)) ++next;
                end = next;
                break;
            }
            // Not an end, so the scan resumes after the run with `start` unchanged.
            i = runEnd;
        }
        result.push_back({chars.offset(start), chars.offset(end)});
        start = end;
    }
    return result;
}

std::optional<LanguageCode> UnicodeTextAnalysis::dominantLanguage(std::string_view text) const {
    if (auto likeliest = likeliestLanguage(text)) return likeliest->language;
    return std::nullopt;
}

std::optional<LanguageLikelihood> UnicodeTextAnalysis::likeliestLanguage(
    std::string_view text) const {
    return LanguageGuess::likeliest(text, words(text));
}

void UnicodeTextAnalysis::enumerate(TextUnit unit, std::string_view text, const Body& body) const {
    // All ranges are worked out before the first call, so stopping early saves only the remaining
    // calls.
    const std::vector<TextRange> all = unit == TextUnit::sentence ? sentences(text) : words(text);
    for (const TextRange& range : all) {
        if (!body(range)) return;
    }
}

std::optional<LexicalClass> UnicodeTextAnalysis::lexicalClass(std::size_t, std::string_view) const {
    return std::nullopt;
}

std::vector<TaggedWord> UnicodeTextAnalysis::taggedWords(std::string_view text) const {
    std::vector<TaggedWord> result;
    for (const TextRange& range : words(text)) result.push_back({range, std::nullopt});
    return result;
}

std::vector<DetectedDataMatch> UnicodeTextAnalysis::detectedData(std::string_view) const {
    return {};
}

}  // namespace moxel
