#pragma once
// Characters of UTF-8 text and the Unicode tests on them: a character is an extended grapheme
// cluster; its class is decided by its first scalar; text equality is canonical equivalence (NFC).
#include <unicode/umachine.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::graphemes {

// Calls `body(start, end)` with the byte range of each character in text order; a false
// answer stops the walk. Only the characters walked are looked at.
void forEach(std::string_view text, const std::function<bool(std::size_t, std::size_t)>& body);
// The same from the end backwards.
void forEachBackward(std::string_view text, const std::function<bool(std::size_t, std::size_t)>& body);
// Byte offsets of every character boundary, from 0 to text.size() inclusive ({0} when empty).
std::vector<std::size_t> boundaries(std::string_view text);
// Calls `visit` with each of those offsets in order, without storing them.
void eachBoundary(std::string_view text, const std::function<void(std::size_t)>& visit);
// Whether a byte offset of the text lies between two characters (or at either end).
bool isBoundary(std::string_view text, std::size_t offset);

std::vector<std::string_view> split(std::string_view text);
std::size_t count(std::string_view text);
// Byte offset after the first n characters (the text's size when it has fewer).
std::size_t offsetAfter(std::string_view text, std::size_t n);
// Byte offset of the start of the last n characters (0 when it has fewer).
std::size_t offsetOfLast(std::string_view text, std::size_t n);
std::string_view first(std::string_view text);
std::string_view last(std::string_view text);

// Scalars.
char32_t firstScalar(std::string_view text);  // 0 for the empty text
std::vector<char32_t> scalars(std::string_view text);
int64_t utf16Units(std::string_view text);
void appendScalar(std::string& out, char32_t scalar);
// Decodes the scalar at `i`, moving `i` past it (U+FFFD for a broken sequence).
char32_t decode(std::string_view text, std::size_t& i);
// The scalar that starts at byte `offset` (U+FFFD for an invalid sequence, -1 past the end).
UChar32 scalarAt(std::string_view text, std::size_t offset);
// The scalar that ends at byte `offset` (-1 at the start).
UChar32 scalarBefore(std::string_view text, std::size_t offset);
// The only scalar of a one-scalar character, or -1.
UChar32 singleScalar(std::string_view character);

// Tests on one scalar (a value that is no scalar, such as -1, passes none).
bool isSpaceScalar(char32_t c);        // space separators and tab
bool isLineBreakScalar(char32_t c);    // U+000A–U+000D, U+0085, U+2028, U+2029
inline bool isSpaceOrLineBreakScalar(char32_t c) { return isSpaceScalar(c) || isLineBreakScalar(c); }
bool isWhiteSpaceScalar(char32_t c);   // White_Space
bool isLetterScalar(char32_t c);       // Alphabetic
bool isNumberScalar(char32_t c);       // any numeric type
bool isPunctuationScalar(char32_t c);  // a punctuation general category
bool isLowercaseScalar(char32_t c);    // Lowercase

// Character classes by the first scalar.
bool isWhiteSpace(std::string_view character);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isPunctuation(std::string_view character);

// Case tests on a whole character, the way a character is told upper or lower case:
// a single cased scalar with the property, or a cased character that the mapping leaves as it is.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// A character is cased when it is a single cased scalar or changes under a case mapping.
bool isCased(std::string_view character);
// Full case mappings without a locale.
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

// Trims scalars of the given kind from both ends (or one end).
std::string_view trim(std::string_view text, bool (*drop)(char32_t));
// The runs of characters between white space (line breaks included), empty runs dropped.
std::vector<std::string> wordsAtWhiteSpace(std::string_view text);
std::string_view trimStart(std::string_view text, bool (*drop)(char32_t));
std::string_view trimEnd(std::string_view text, bool (*drop)(char32_t));
inline std::string_view trimSpacesAndLineBreaks(std::string_view text) {
    return trim(text, [](char32_t c) { return isSpaceOrLineBreakScalar(c); });
}
// The text without its leading white-space characters (characters, not scalars).
std::string_view dropLeadingWhiteSpace(std::string_view text);

// Canonical equivalence.
std::string nfc(std::string_view text);
bool equivalent(std::string_view a, std::string_view b);
// When `text` begins with `start` character by character (canonically equivalent
// characters), the byte length of that beginning in `text`; else nothing.
std::optional<std::size_t> startsWith(std::string_view text, std::string_view start);
bool contains(std::string_view text, std::string_view piece);

}  // namespace moxel::graphemes
