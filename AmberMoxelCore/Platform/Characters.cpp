/*
 * Finds the character (grapheme cluster) boundaries of UTF-8 text and answers questions about
 * scalars and characters, using ICU's data. Offsets are bytes throughout, and -1 stands for "no
 * scalar", which the scalar tests answer with false. eachBoundary() does the segmentation and
 * boundaries() merely collects its visits. The case tests build on singleScalar() and on the case
 * mappings, which use the root locale so that results do not depend on the user's language.
 */
#include "Platform/Characters.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace moxel::characters {

namespace {

// Built once and then only cloned, because an iterator carries its text and position and cannot
// serve two callers at a time. Null when ICU cannot create it; eachBoundary() copes with that.
const icu::BreakIterator* characterPrototype() {
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return prototype.get();
}

}  // namespace

// Answers -1 outside the text and U+FFFD for ill-formed bytes, so a caller can tell the end from
// bad input.
UChar32 scalarAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

// Here offset is the end of the scalar wanted: 0 has nothing before it, while text.size() is valid
// and gives the last one.
UChar32 scalarBefore(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset > text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c < 0 ? 0xFFFD : c;
}

std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> result;
    result.reserve(text.size() + 1);
    eachBoundary(text, [&](std::size_t offset) { result.push_back(offset); });
    return result;
}

// Visits strictly rising offsets, beginning with 0 and ending with the text's size; an empty text
// gets the single visit 0.
void eachBoundary(std::string_view text, const std::function<void(std::size_t)>& visit) {
    visit(0);
    if (text.empty()) return;
    const std::size_t n = text.size();
    std::size_t last = 0;
    auto push = [&](std::size_t offset) {
        last = offset;
        visit(offset);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto ascii = [&](std::size_t i) { return bytes[i] < 0x80; };
    // Between two ASCII characters there is always a boundary, except inside CR LF. Only the
    // stretches between such certain boundaries go to ICU, whose rules look no further than
    // the non-ASCII characters of a stretch.
    auto certain = [&](std::size_t p) {  // a boundary between bytes p - 1 and p
        // The test for p == n must come first: it keeps bytes[p] inside the text and guarantees
        // that the search for the end of a stretch stops.
        return p == n || (ascii(p - 1) && ascii(p) && !(bytes[p - 1] == '\r' && bytes[p] == '\n'));
    };
    const icu::BreakIterator* prototype = characterPrototype();
    std::unique_ptr<icu::BreakIterator> iterator;
    std::size_t i = 0;
    while (i < n) {
        // "a\r\nb" yields 0, 1, 3 and 4. A CR LF followed by a non-ASCII byte is left to the
        // general path below.
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n' && (i + 2 == n || certain(i + 2))) {
            i += 2;
            push(i);
            continue;
        }
        if (certain(i + 1)) {
            push(++i);
            continue;
        }
        // In "aéb" neither side of "é" is certain, so the stretch covers all four bytes; it proves
        // plain and breaks at 1, 3 and 4.
        std::size_t j = i + 1;
        while (!certain(j)) ++j;
        // A stretch of scalars that never join (grapheme break property Other, or ASCII other
        // than CR and LF) breaks between every two scalars.
        bool plain = true;
        for (int32_t k = static_cast<int32_t>(i); plain && k < static_cast<int32_t>(j);) {
            UChar32 c = 0;
            U8_NEXT(bytes, k, static_cast<int32_t>(j), c);
            // Ill-formed bytes make c negative and so send the stretch to ICU.
            plain = c >= 0 && (c < 0x80 ? (c != '\r' && c != '\n')
                                        : u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER);
        }
        if (plain) {
            for (int32_t k = static_cast<int32_t>(i); k < static_cast<int32_t>(j);) {
                UChar32 c = 0;
                U8_NEXT(bytes, k, static_cast<int32_t>(j), c);
                push(static_cast<std::size_t>(k));
            }
            i = j;
            continue;
        }
        const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data() + i, static_cast<int32_t>(j - i)));
        // Cloned at the first stretch that needs it and reused for the rest of this call, so
        // simple texts never pay for it.
        if (!iterator && prototype) iterator.reset(prototype->clone());
        int32_t byte = static_cast<int32_t>(i);
        int32_t unit = 0;
        // ICU reports boundaries in UTF-16 units, so this walks the bytes in step until the target
        // unit is reached. A scalar from U+10000 up counts two units for its four bytes; an
        // ill-formed sequence counts one, like the U+FFFD that replaces it in the converted text.
        auto advanceTo = [&](int32_t target) {
            while (unit < target && byte < static_cast<int32_t>(j)) {
                UChar32 c = 0;
                U8_NEXT(bytes, byte, static_cast<int32_t>(j), c);
                unit += (c >= 0x10000) ? 2 : 1;
            }
        };
        if (iterator) {
            iterator->setText(wide);
            for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
                advanceTo(b);
                // Skips a boundary that maps to a byte offset already visited, which keeps the
                // offsets strictly rising.
                if (static_cast<std::size_t>(byte) > last) push(static_cast<std::size_t>(byte));
            }
        } else {
            // Without an iterator each scalar counts as a character of its own, so combining marks
            // are split off but no scalar is cut.
            while (byte < static_cast<int32_t>(j)) {
                advanceTo(unit + 1);
                push(static_cast<std::size_t>(byte));
            }
        }
        // The end of a stretch is a certain boundary, so it is visited even if the walk above did
        // not land on it.
        if (last != j) push(j);
        i = j;
    }
}

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpace(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// Tests the Alphabetic property, which is wider than the letter categories: it also covers many
// vowel signs and letter-like numbers such as "Ⅷ".
bool isLetter(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

// Any numeric type counts, not just decimal digits, so "½" is a number too.
bool isNumber(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Symbols have categories of their own: "+" and "$" are not punctuation here.
bool isPunctuation(UChar32 c) {
    if (c < 0) return false;
    switch (u_charType(c)) {
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            return true;
        default:
            return false;
    }
}

// Gives -1 for an empty, ill-formed or longer character, for instance "e" with a combining accent.
// The case tests then rely on the mappings alone.
UChar32 singleScalar(std::string_view character) {
    if (character.empty()) return -1;
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(character.size());
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, n, c);
    return i == n && c >= 0 ? c : -1;
}

bool isCased(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_CASED)) return true;
    return uppercased(character) != character || lowercased(character) != character;
}

bool isUppercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE)) return true;
    // Being equal to its own upper case is not enough, since that holds for "1" as well; isCased()
    // rules such characters out.
    return !character.empty() && uppercased(character) == character && isCased(character);
}

bool isLowercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_LOWERCASE)) return true;
    return !character.empty() && lowercased(character) == character && isCased(character);
}

// The result can have another length than the input: "ß" becomes "SS".
std::string uppercased(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII skips the conversion to UTF-16 and back; the root locale maps A to Z in the same
    // way, so both paths agree.
    if (ascii) {
        std::string out(text);
        for (char& ch : out) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

// "e" followed by U+0301 takes three bytes and becomes the two-byte "é". If ICU fails at any
// point, the text comes back unchanged, so a caller cannot tell failure from text already
// normalized.
std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // A failed check must not carry over, because ICU functions do nothing when the status passed
    // in already holds an error.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

}  // namespace moxel::characters
