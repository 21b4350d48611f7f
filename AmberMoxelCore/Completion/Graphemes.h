#pragma once
// Character-level helpers of the completion rules: a character is an extended grapheme
// cluster of UTF-8 text; its class is decided by its first scalar; text equality is
// canonical equivalence (NFC).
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

// Scalar sets of the text conventions.
bool isSpaceScalar(char32_t c);      // space separators and tab
bool isLineBreakScalar(char32_t c);  // U+000A–U+000D, U+0085, U+2028, U+2029
inline bool isSpaceOrLineBreakScalar(char32_t c) { return isSpaceScalar(c) || isLineBreakScalar(c); }
bool isWhiteSpaceScalar(char32_t c);  // the White_Space property

// Character classes by the first scalar.
bool isWhiteSpace(std::string_view character);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isPunctuation(std::string_view character);
bool isLowercaseScalar(char32_t c);

// Trims scalars of the given kind from both ends (or one end).
std::string_view trim(std::string_view text, bool (*drop)(char32_t));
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
// Whether a byte offset of the text lies between two characters (or at either end).
bool isBoundary(std::string_view text, std::size_t offset);

std::string lowercased(std::string_view text);

}  // namespace moxel::graphemes
