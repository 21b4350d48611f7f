#pragma once
// Character (grapheme cluster) arithmetic on UTF-8 text used by the request builders.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::BuiltInRequest::text {

// Byte offsets of every character boundary of the text, 0 and size() included.
std::vector<std::size_t> boundaries(std::string_view text);

std::size_t characterCount(std::string_view text);
// The first n characters (the whole text when it has fewer).
std::string_view firstCharacters(std::string_view text, std::size_t n);
// The last n characters (the whole text when it has fewer).
std::string_view lastCharacters(std::string_view text, std::size_t n);
// The text without its first n characters (empty when it has fewer).
std::string_view droppingFirst(std::string_view text, std::size_t n);
// The text without its last n characters (empty when it has fewer).
std::string_view droppingLast(std::string_view text, std::size_t n);
// Whether `text` begins with `start`, character by character under canonical equivalence.
bool hasPrefix(std::string_view text, std::string_view start);
// Canonical equivalence of two texts.
bool equivalent(std::string_view a, std::string_view b);

}  // namespace moxel::BuiltInRequest::text
