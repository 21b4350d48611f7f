#pragma once
// Shortcut labels read aloud: each modifier glyph and special key as a word.
#include <string>
#include <string_view>

namespace moxel::KeyCombo {

// "⌃⇥" with joiner "-" → "Control-Tab".
std::string spoken(std::string_view label, std::string_view joiner);

}  // namespace moxel::KeyCombo
