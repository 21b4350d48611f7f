/*
 * Converts between UTF-8 byte offsets and UTF-16 units, and between word classes and their names.
 * The conversions walk the text from its start, stepping by the length each lead byte announces,
 * so their cost grows with the offset. They don't validate the bytes.
 */
#include "Platform/TextAnalysis.h"

#include <array>

namespace moxel {

const LanguageCode LanguageCode::english{"en"};
const LanguageCode LanguageCode::spanish{"es"};
const LanguageCode LanguageCode::french{"fr"};
const LanguageCode LanguageCode::german{"de"};
const LanguageCode LanguageCode::portuguese{"pt"};
const LanguageCode LanguageCode::italian{"it"};
const LanguageCode LanguageCode::turkish{"tr"};

namespace {

// Indexed by the enum's numeric value in both directions, so the order must match LexicalClass
// exactly.
constexpr std::array<std::string_view, 24> lexicalClassNames{
    "Noun",          "Verb",          "Adjective",         "Adverb",
    "Pronoun",       "Determiner",    "Particle",          "Preposition",
    "Number",        "Conjunction",   "Interjection",      "Classifier",
    "Idiom",         "OtherWord",     "SentenceTerminator", "OpenQuote",
    "CloseQuote",    "OpenParenthesis", "CloseParenthesis", "WordJoiner",
    "Dash",          "OtherPunctuation", "ParagraphBreak",  "OtherWhitespace",
};

// Length of the UTF-8 sequence led by `lead` (1 for a stray continuation or invalid byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    // Bytes from 0xF8 up also reach this line and count as 1, so a walk always advances.
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string_view rawValue(LexicalClass value) {
    auto index = static_cast<std::size_t>(value);
    // A value outside the enum gives an empty view instead of reading past the table.
    return index < lexicalClassNames.size() ? lexicalClassNames[index] : std::string_view{};
}

std::optional<LexicalClass> lexicalClassFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < lexicalClassNames.size(); ++i) {
        if (lexicalClassNames[i] == raw) return static_cast<LexicalClass>(i);
    }
    return std::nullopt;
}

std::string_view TextRange::of(std::string_view text) const {
    std::size_t from = std::min(start, text.size());
    // Raising `end` to `from` first keeps the subtraction from wrapping: start 5, end 3 in a
    // 10-byte text gives an empty piece at 5.
    std::size_t to = std::min(std::max(end, from), text.size());
    return text.substr(from, to - from);
}

int64_t utf16Offset(std::string_view text, std::size_t byteOffset) {
    byteOffset = std::min(byteOffset, text.size());
    int64_t units = 0;
    std::size_t i = 0;
    while (i < byteOffset) {
        std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (i + length > byteOffset) break;  // an offset inside a sequence counts as its start
        // A four-byte sequence takes a surrogate pair in UTF-16, a shorter one a single unit.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

int64_t utf16Length(std::string_view text) { return utf16Offset(text, text.size()); }

UTF16Range utf16Range(std::string_view text, TextRange range) {
    int64_t location = utf16Offset(text, range.start);
    // An inverted range gets length 0, not a negative one.
    int64_t end = utf16Offset(text, std::max(range.start, range.end));
    return {location, end - location};
}

std::optional<TextRange> textRange(std::string_view text, UTF16Range range) {
    if (range.location < 0 || range.length < 0) return std::nullopt;
    std::optional<std::size_t> start;
    std::optional<std::size_t> end;
    int64_t units = 0;
    std::size_t i = 0;
    const int64_t last = range.location + range.length;
    // Start is tested before end, so a zero-length range finds both at the same place. In a text
    // of one ASCII letter, a four-byte character and another letter, the unit count goes 0, 1, 3,
    // 4: location 1, length 2 gives bytes 1 to 5, while location 2 is stepped over and gives
    // nothing.
    while (true) {
        if (units == range.location && !start) start = i;
        if (units == last) {
            end = i;
            break;
        }
        if (units > last || i >= text.size()) break;
        std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        units += length == 4 ? 2 : 1;
        // Keeps a sequence cut off by the end of the text from moving the offset past it.
        i = std::min(i + length, text.size());
    }
    if (!start || !end) return std::nullopt;
    return TextRange{*start, *end};
}

std::vector<TextRange> TextAnalysis::ranges(TextUnit unit, std::string_view text) const {
    std::vector<TextRange> result;
    enumerate(unit, text, [&](TextRange range) {
        result.push_back(range);
        return true;
    });
    return result;
}

}  // namespace moxel
