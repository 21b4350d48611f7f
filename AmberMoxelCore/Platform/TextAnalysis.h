#pragma once
// The seam through which the core asks questions about natural-language text: languages,
// words and sentences, word classes and detected data. Analyses never fail: what cannot be
// answered is nothing, an empty list or a walk without calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

// A language identified by its code, kept exactly as given (no case folding, no validation).
struct LanguageCode {
    std::string rawValue;

    LanguageCode() = default;
    explicit LanguageCode(std::string raw) : rawValue(std::move(raw)) {}

    static const LanguageCode english;     // "en"
    static const LanguageCode spanish;     // "es"
    static const LanguageCode french;      // "fr"
    static const LanguageCode german;      // "de"
    static const LanguageCode portuguese;  // "pt"
    static const LanguageCode italian;     // "it"
    static const LanguageCode turkish;     // "tr"

    bool operator==(const LanguageCode&) const = default;
    auto operator<=>(const LanguageCode&) const = default;
};

// The word class (or token class) of a token. Raw values are the tag names below.
enum class LexicalClass {
    noun,
    verb,
    adjective,
    adverb,
    pronoun,
    determiner,
    particle,
    preposition,
    number,
    conjunction,
    interjection,
    classifier,
    idiom,
    otherWord,
    sentenceTerminator,
    openQuote,
    closeQuote,
    openParenthesis,
    closeParenthesis,
    wordJoiner,
    dash,
    otherPunctuation,
    paragraphBreak,
    otherWhitespace,
};

// "Noun", "Verb", … "OtherWhitespace".
std::string_view rawValue(LexicalClass value);
// The class whose raw value is exactly `raw` (case-sensitive), or nothing.
std::optional<LexicalClass> lexicalClassFromRawValue(std::string_view raw);

// The unit that TextAnalysis::enumerate walks.
enum class TextUnit { word, sentence };

// The kind of a piece of data found in text.
enum class DetectedData { date, phoneNumber, link };

// A half-open range of the analysed UTF-8 text in byte offsets, always on character
// (extended grapheme cluster) boundaries; valid only for that exact text.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;

    bool empty() const { return start >= end; }
    std::size_t size() const { return end > start ? end - start : 0; }
    // The piece of `text` the range covers (clamped to the text).
    std::string_view of(std::string_view text) const;

    bool operator==(const TextRange&) const = default;
    auto operator<=>(const TextRange&) const = default;
};

// A location and a length counted in UTF-16 code units of a text.
struct UTF16Range {
    int64_t location = 0;
    int64_t length = 0;

    int64_t end() const { return location + length; }

    bool operator==(const UTF16Range&) const = default;
    auto operator<=>(const UTF16Range&) const = default;
};

// Conversions between the two kinds of position. Offsets past the end are clamped; an offset
// inside a UTF-8 sequence counts as the start of that sequence.
int64_t utf16Offset(std::string_view text, std::size_t byteOffset);
UTF16Range utf16Range(std::string_view text, TextRange range);
// The byte range of a UTF-16 range, or nothing when it reaches past the text or cuts a
// surrogate pair.
std::optional<TextRange> textRange(std::string_view text, UTF16Range range);
// Number of UTF-16 code units of a UTF-8 text.
int64_t utf16Length(std::string_view text);

// The likeliest language of a text with its probability in 0…1.
struct LanguageLikelihood {
    LanguageCode language;
    double likelihood = 0;

    bool operator==(const LanguageLikelihood&) const = default;
};

// One word of a text with its class, if any.
struct TaggedWord {
    TextRange range;
    std::optional<LexicalClass> lexicalClass;

    bool operator==(const TaggedWord&) const = default;
};

// One piece of data found in a text, located in UTF-16 units.
struct DetectedDataMatch {
    UTF16Range range;
    DetectedData kind = DetectedData::date;

    bool operator==(const DetectedDataMatch&) const = default;
};

class TextAnalysis {
public:
    using Body = std::function<bool(TextRange)>;

    virtual ~TextAnalysis() = default;

    // The language the text is most likely written in, or nothing.
    virtual std::optional<LanguageCode> dominantLanguage(std::string_view text) const = 0;
    // The likeliest language with its probability, or nothing.
    virtual std::optional<LanguageLikelihood> likeliestLanguage(std::string_view text) const = 0;
    // Calls `body` once per unit range in text order; a false answer stops the walk at once.
    // The body is called during the call only and not kept.
    virtual void enumerate(TextUnit unit, std::string_view text, const Body& body) const = 0;
    // The class of the word at byte offset `position` of `text`, or nothing.
    virtual std::optional<LexicalClass> lexicalClass(std::size_t position,
                                                     std::string_view text) const = 0;
    // One pair per word, in text order.
    virtual std::vector<TaggedWord> taggedWords(std::string_view text) const = 0;
    // Dates, phone numbers and links, in the order found.
    virtual std::vector<DetectedDataMatch> detectedData(std::string_view text) const = 0;

    // Every range of `unit` in text order (a walk whose body never stops it).
    std::vector<TextRange> ranges(TextUnit unit, std::string_view text) const;
};

}  // namespace moxel

template <>
struct std::hash<moxel::LanguageCode> {
    std::size_t operator()(const moxel::LanguageCode& code) const noexcept {
        return std::hash<std::string>{}(code.rawValue);
    }
};
