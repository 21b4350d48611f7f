/*
 * Answers questions about UTF-8 text with ICU: which scalar stands at a byte offset, where the
 * characters a reader sees begin and end, what class a scalar belongs to, and how text looks in
 * another case or in composed form. Offsets are bytes throughout. The scalar readers use -1 for
 * "no scalar", and the class tests answer false for it, so their results can be passed on
 * unchecked. The case tests work on a whole character and fall back on the case conversions when
 * it has several scalars. The only shared state is one break iterator, which is cloned for each
 * use.
 */
#include "Text/Characters.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace moxel::characters {

namespace {

// Built once, on first use, since creating a break iterator is costly; initialisation of a local
// static is thread-safe. If ICU cannot make one, the null is kept too, and boundaries() then
// splits by scalar.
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

// Gives -1 at or past the end and U+FFFD for an invalid sequence, so the two cases stay distinct.
// `offset` should be the first byte of a scalar: in "é" (C3 A9), offset 0 gives U+00E9 but offset
// 1 gives U+FFFD.
UChar32 scalarAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

// Mirror of scalarAt: reads the scalar that ends at `offset`, so text.size() is a valid offset and
// gives the last scalar, while 0 gives -1.
UChar32 scalarBefore(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset > text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c < 0 ? 0xFFFD : c;
}

// Lists the byte offsets between characters, with both ends included, so n characters give n + 1
// entries and empty text gives just {0}. An "e" followed by a combining acute accent (65 CC 81) is
// one character and gives {0, 3}; "ab" gives {0, 1, 2}.
std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> result{0};
    if (text.empty()) return result;
    const icu::BreakIterator* prototype = characterPrototype();
    // setText and next change the iterator, so each call works on its own clone and the shared
    // prototype stays untouched.
    std::unique_ptr<icu::BreakIterator> iterator(prototype ? prototype->clone() : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    // Opening the UTF-8 bytes directly makes the iterator report byte offsets; going through a
    // UTF-16 string would give positions that do not fit `text`.
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) iterator->setText(&ut, status);
    if (!iterator || U_FAILURE(status)) {
        // Fall back to scalars so that callers still see every position.
        int32_t i = 0;
        const int32_t n = static_cast<int32_t>(text.size());
        while (i < n) {
            UChar32 c = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
            result.push_back(static_cast<std::size_t>(i));
        }
        utext_close(&ut);
        return result;
    }
    // Starts with next() because offset 0 is already in the result.
    for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
        if (b > 0) result.push_back(static_cast<std::size_t>(b));
    }
    utext_close(&ut);
    // Callers may rely on the last entry being the text's length, so it is added if the iterator
    // stopped short.
    if (result.back() != text.size()) result.push_back(text.size());
    return result;
}

// Covers line feed, vertical tab, form feed and carriage return (0A to 0D), next line (85), and
// the line and paragraph separators (2028, 2029).
bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The test for c >= 0 lets the -1 of scalarAt and scalarBefore through as "no".
bool isWhiteSpace(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// The Alphabetic property is wider than the letter categories: the Roman numeral U+2167 has it,
// and counts as a number as well.
bool isLetter(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

// Any numeric type will do, not only decimal digits, so "½" and the ideograph for five are numbers
// too.
bool isNumber(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Goes by general category, so symbols such as "+" and "$" are not punctuation, while "_"
// (connector) and "%" (other) are.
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

// Gives the scalar only when it makes up the whole character. Empty text, an invalid sequence and
// a character with combining marks all give -1.
UChar32 singleScalar(std::string_view character) {
    if (character.empty()) return -1;
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(character.size());
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, n, c);
    return i == n && c >= 0 ? c : -1;
}

// A character of several scalars has no single property to ask for, so it counts as cased when
// either conversion changes it, as with "e" plus a combining accent.
bool isCased(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_CASED)) return true;
    return uppercased(character) != character || lowercased(character) != character;
}

bool isUppercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE)) return true;
    // Being unchanged by uppercasing is not enough: "1" is unchanged too, and only isCased rules
    // it out.
    return !character.empty() && uppercased(character) == character && isCased(character);
}

bool isLowercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_LOWERCASE)) return true;
    // The same guard as in isUppercase, here for characters that lowercasing leaves alone.
    return !character.empty() && lowercased(character) == character && isCased(character);
}

// Uses full case mapping, so the length may change: "ß" becomes "SS". The root locale keeps the
// result independent of the user's language, so "i" becomes "I" under Turkish settings too.
std::string uppercased(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Pure ASCII text is converted byte by byte without a trip through UTF-16. One byte of 80 or above
// sends the whole text to ICU, under the root locale as in uppercased().
std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char ch : text) {
        // char may be signed, in which case bytes from 80 up are negative and would pass as ASCII
        // without the cast.
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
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

// Composes the text, so that "e" plus a combining acute accent (three bytes) becomes U+00E9 (two
// bytes). Text already in this form is copied as it is, and when ICU fails the text comes back
// unchanged, so a caller cannot tell failure from nothing to do.
std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // ICU functions do nothing when handed a failed status, so an error in the check above must be
    // cleared before normalizing.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

}  // namespace moxel::characters
