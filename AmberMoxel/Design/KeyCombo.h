#pragma once
// How keys and shortcuts are shown and spoken: the one display form of a key name, the split of
// a shortcut label into key caps (each leading modifier glyph its own cap, the rest one cap) and
// the shortcut in words. Pure functions, any thread.
#include <string>
#include <string_view>
#include <vector>

namespace moxel::KeyCap {

// "tab"/"⇥" → "tab", "escape"/"esc"/"⎋" → "esc", "return"/"enter"/"↩" → "↩", "space"/"␣" →
// "space", compared without case; any other name unchanged.
std::string display(std::string_view key);

}  // namespace moxel::KeyCap

namespace moxel::KeyCombo {

// "⌃⌥Space" → ⌃, ⌥, Space; "K⌘" → K⌘; "" → none. Modifiers: 🌐 ⌃ ⌥ ⇧ ⌘.
std::vector<std::string> caps(std::string_view label);

// The caps with ⌃ ⌥ ⇧ ⌘ ⇥ tab esc ↩ 🌐 as words (exact, case counts), joined:
// ("⌃⇥", "-") → "Control-Tab".
std::string spoken(std::string_view label, std::string_view joiner);

}  // namespace moxel::KeyCombo
