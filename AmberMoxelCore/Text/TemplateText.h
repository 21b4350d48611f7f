#pragma once
// Text helpers shared by the template language and packs: characters (extended grapheme
// clusters) and their UTF-16 offsets, the white-space and line-break sets the rules name,
// letter case in a locale, folding, and the whole-text patterns of identifiers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::templatetext {

std::vector<std::string_view> characters(std::string_view text);
std::size_t count(std::string_view text);
// Entry i is the UTF-16 offset of character i; one more entry than characters.
std::vector<int64_t> utf16Offsets(const std::vector<std::string_view>& characters);
int64_t utf16Length(std::string_view text);
std::string joined(const std::vector<std::string_view>& characters, std::size_t from, std::size_t to);

char32_t firstScalar(std::string_view text);
// A character whose first scalar is U+000A–U+000D, U+0085, U+2028 or U+2029.
bool isLineBreak(std::string_view character);
bool isWhiteSpaceScalar(char32_t c);       // White_Space
bool isHorizontalSpace(char32_t c);        // tab and the space separators
bool isControlScalar(char32_t c);          // general category Cc
bool isLetterOrNumberScalar(char32_t c);   // letters and numbers of any kind
bool hasControl(std::string_view text);
// No control scalar but line feed and tab.
bool isFreeText(std::string_view text);

// A backslash before every character of `text` that is one of `special`.
std::string escaped(std::string_view text, std::string_view special);

std::string trimHorizontal(std::string_view text);
std::string trimWhiteSpaceAndLineBreaks(std::string_view text);
// Split at White_Space scalars, empty pieces dropped.
std::vector<std::string> whiteSpaceWords(std::string_view text);
// Split into lines at line-break characters (CR LF is one), empty pieces dropped.
std::vector<std::string> lines(std::string_view text);

std::string lowercased(std::string_view text, const std::string& locale);
std::string uppercased(std::string_view text, const std::string& locale);
std::string lowercased(std::string_view text);  // no locale
// Case and diacritics folded, no locale.
std::string folded(std::string_view text);
// Case-insensitive equality (full case folding).
bool equalIgnoringCase(std::string_view a, std::string_view b);
// Canonically equivalent texts.
bool equivalent(std::string_view a, std::string_view b);

// The file manager's order of names: letters compared without case, runs of digits by value.
bool standardLess(std::string_view a, std::string_view b);

// Whole-text matches of the identifier patterns.
enum class Pattern {
    trigger,       // ^[a-z0-9-]{1,40}$
    templateID,    // lower-case UUID
    languageTag,   // ^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$
    packID,        // ^[a-z0-9]+([.-][a-z0-9]+)+$
    version,       // ^[0-9]+\.[0-9]+\.[0-9]+$
    ownKey,        // ^[a-z][a-z0-9-]{0,30}$
};
bool matches(Pattern pattern, std::string_view text);

}  // namespace moxel::templatetext
