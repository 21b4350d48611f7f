#pragma once
// The one search key of a text: case, diacritics and, on request, typographic apostrophes
// never decide a match.
#include <string>
#include <string_view>
#include <vector>

namespace moxel::SearchText {

// The folded text: U+2019 straightened first when asked; pure ASCII is lower-cased; any other
// text is case-folded with diacritical marks removed (widths are kept).
std::string fold(std::string_view text, bool straightApostrophes);

// The text split at every white-space character (line breaks included), empty pieces dropped,
// each piece folded as fold() does.
std::vector<std::string> words(std::string_view text, bool straightApostrophes);

}  // namespace moxel::SearchText
