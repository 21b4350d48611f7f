#include "Text/SentenceCase.h"

#include <unicode/uchar.h>

#include <array>
#include <vector>

#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Platform/TextAnalysis.h"
#include "Platform/Graphemes.h"

namespace moxel::SentenceCase {

namespace {

namespace ch = graphemes;

// Characters passed over when looking back for the end of a sentence.
bool passedOver(UChar32 c) {
    switch (c) {
        case 0x20: case 0x09: case 0xA0:                   // space, tab, no-break space
        case 0x22: case 0x27: case 0x201D: case 0x2019:    // closing quotes
        case ')': case ']': case '}':
            return true;
        default:
            return false;
    }
}

bool endsSentence(UChar32 c) { return c == '.' || c == '?' || c == '!' || c == 0x2026 || c == '&'; }

// Whether the first word of `rest` (which starts with a letter) may lose its capital.
bool canLowercase(std::string_view rest) {
    const std::vector<std::size_t> bounds = ch::boundaries(rest);
    const std::size_t count = bounds.size() - 1;
    auto character = [&](std::size_t i) { return rest.substr(bounds[i], bounds[i + 1] - bounds[i]); };

    std::size_t wordEnd = 0;
    while (wordEnd < count && ch::isLetterScalar(ch::scalarAt(rest, bounds[wordEnd]))) ++wordEnd;
    if (wordEnd == 0 || !ch::isUppercase(character(0))) return false;

    for (std::size_t i = 1; i < wordEnd; ++i) {
        const std::string_view letter = character(i);
        const UChar32 single = ch::singleScalar(letter);
        if (single >= 0 && u_hasBinaryProperty(single, UCHAR_LOWERCASE)) continue;
        const bool casedScalar = single >= 0 && u_hasBinaryProperty(single, UCHAR_CASED);
        const bool lowerAlready = ch::lowercased(letter) == letter;
        const bool upperChanges = ch::uppercased(letter) != letter;
        if (!(lowerAlready && (casedScalar || upperChanges))) return false;
    }

    const std::string_view word = rest.substr(0, bounds[wordEnd]);
    if (word == "I") return false;

    const std::string_view sample = rest.substr(0, bounds[std::min<std::size_t>(200, count)]);
    const std::shared_ptr<TextAnalysis> text = Platform::text();
    if (!text) return false;
    const std::optional<LanguageCode> language = text->dominantLanguage(sample);
    if (!language || *language != LanguageCode::english) return false;

    const std::optional<LexicalClass> lexical = text->lexicalClass(0, sample);
    if (!lexical) return false;
    switch (*lexical) {
        case LexicalClass::verb:
        case LexicalClass::adjective:
        case LexicalClass::adverb:
        case LexicalClass::pronoun:
        case LexicalClass::determiner:
        case LexicalClass::particle:
        case LexicalClass::preposition:
        case LexicalClass::conjunction:
        case LexicalClass::interjection:
            break;
        default:
            return false;
    }

    const std::shared_ptr<SpellChecking> spelling = Platform::spelling();
    if (!spelling) return false;
    return spelling->isSpelled(ch::lowercased(word), "en");
}

}  // namespace

bool startsSentence(std::string_view before) {
    std::size_t end = before.size();
    if (end == 0) return true;
    const std::vector<std::size_t> bounds = ch::boundaries(before);
    for (std::size_t i = bounds.size() - 1; i > 0; --i) {
        const std::string_view character = before.substr(bounds[i - 1], bounds[i] - bounds[i - 1]);
        const UChar32 first = ch::scalarAt(before, bounds[i - 1]);
        const UChar32 single = ch::singleScalar(character);
        if (single >= 0 && passedOver(single)) continue;
        if (ch::isLineBreakScalar(first)) return true;
        return single >= 0 && endsSentence(single);
    }
    return true;
}

std::string fit(std::string_view text, std::string_view after) {
    const std::vector<std::size_t> bounds = ch::boundaries(text);
    const std::size_t count = bounds.size() - 1;

    std::size_t leadEnd = 0;  // characters of the lead
    while (leadEnd < count) {
        const UChar32 first = ch::scalarAt(text, bounds[leadEnd]);
        if (!ch::isWhiteSpaceScalar(first) || ch::isLineBreakScalar(first)) break;
        ++leadEnd;
    }
    const std::string_view lead = text.substr(0, bounds[leadEnd]);
    const std::string_view rest = text.substr(bounds[leadEnd]);
    if (rest.empty() || !ch::isLetterScalar(ch::scalarAt(rest, 0))) return std::string(text);

    auto lastCharacterIsWhiteSpace = [&] {
        const std::vector<std::size_t> afterBounds = ch::boundaries(after);
        return ch::isWhiteSpaceScalar(ch::scalarAt(after, afterBounds[afterBounds.size() - 2]));
    };
    const bool newWord = !lead.empty() || after.empty() || lastCharacterIsWhiteSpace();
    if (!newWord) return std::string(text);

    const std::string_view firstLetter = text.substr(bounds[leadEnd], bounds[leadEnd + 1] - bounds[leadEnd]);
    std::string context(after);
    context += lead;
    std::string replacement;
    if (startsSentence(context)) {
        replacement = ch::uppercased(firstLetter);
    } else if (canLowercase(rest)) {
        replacement = ch::lowercased(firstLetter);
    } else {
        return std::string(text);
    }
    if (replacement == firstLetter) return std::string(text);
    std::string result(lead);
    result += replacement;
    result += text.substr(bounds[leadEnd + 1]);
    return result;
}

}  // namespace moxel::SentenceCase
