#pragma once
// The text patterns of model records and lists, matched against the whole text, case-sensitive.
#include <string_view>

namespace moxel::model_patterns {

// 64 lower-case hexadecimal digits.
inline constexpr const char* digest = "^[0-9a-f]{64}$";

// True when the ICU pattern matches the whole text. Each pattern is compiled once.
bool matches(const char* pattern, std::string_view text);

}  // namespace moxel::model_patterns
