#pragma once
// The Globe key as it is written inside key labels and shortcut texts.
#include <string>
#include <string_view>

namespace moxel::KeyGlyph {

// U+1F310 GLOBE WITH MERIDIANS; drawn as the globe symbol where labels are drawn.
inline constexpr std::string_view globe = "\U0001F310";

// The text with every globe glyph replaced by "the Globe key", for reading aloud or plain text.
std::string plain(std::string_view text);

}  // namespace moxel::KeyGlyph
