#pragma once
// Characters (extended grapheme clusters) of UTF-8 text and the Unicode tests on them.
#include <unicode/umachine.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::characters {

// The scalar that starts at byte `offset` (U+FFFD for an invalid sequence, -1 past the end).
UChar32 scalarAt(std::string_view text, std::size_t offset);
// The scalar that ends at byte `offset` (-1 at the start).
UChar32 scalarBefore(std::string_view text, std::size_t offset);
// Byte offsets of every character boundary, from 0 to text.size() inclusive ({0} when empty).
std::vector<std::size_t> boundaries(std::string_view text);
// Calls `visit` with each of those offsets in order, without storing them.
void eachBoundary(std::string_view text, const std::function<void(std::size_t)>& visit);

// Tests on one scalar.
bool isLineBreak(UChar32 c);     // U+000A–U+000D, U+0085, U+2028, U+2029
bool isWhiteSpace(UChar32 c);    // White_Space
bool isLetter(UChar32 c);        // Alphabetic
bool isNumber(UChar32 c);        // any numeric type
bool isPunctuation(UChar32 c);   // a punctuation general category

// The only scalar of a one-scalar character, or -1.
UChar32 singleScalar(std::string_view character);
// Case tests on a whole character, the way a character is told upper or lower case:
// a single cased scalar with the property, or a cased character that the mapping leaves as it is.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// A character is cased when it is a single cased scalar or changes under a case mapping.
bool isCased(std::string_view character);

// Full case mappings without a locale.
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Canonical composition (NFC).
std::string nfc(std::string_view text);

}  // namespace moxel::characters
