#pragma once
// How keys and shortcuts are shown and spoken: the one display form of a key name, the split of
// a shortcut label into key caps (each leading modifier glyph its own cap, the rest one cap) and
// the shortcut in words. Pure functions, any thread.
#include <string>
#include <string_view>
#include <vector>

namespace moxel::KeyCap {

// "tab"/"⇥" → "tab", "escape"/"esc"/"⎋" → "esc", "return"/"enter"/"↩" → "↩", "space"/"␣" →
// "space", compared without case; a modifier glyph → its name on a Linux desktop ("⌃" → "Ctrl",
// "⌥" → "Alt", "⇧" → "Shift", "⌘" → "Super"); a name holding modifier glyphs as KeyCombo::shown
// ("⌥↩" → "Alt+↩"); any other name unchanged.
std::string display(std::string_view key);

}  // namespace moxel::KeyCap

namespace moxel::KeyCombo {

// "⌃⌥Space" → ⌃, ⌥, Space; "K⌘" → K⌘; "" → none. Modifiers: 🌐 ⌃ ⌥ ⇧ ⌘.
std::vector<std::string> caps(std::string_view label);

// The caps with ⌃ ⌥ ⇧ ⌘ ⇥ tab esc ↩ 🌐 as words (exact, case counts), joined, modifiers named as
// Linux screen readers say them: ("⌃⇥", "-") → "Control-Tab", ("⌥⌘K", " ") → "Alt Super K".
std::string spoken(std::string_view label, std::string_view joiner);

// A label or text with every modifier glyph written as a Linux desktop writes it: the name and
// "+" ("⌃F" → "Ctrl+F", "⌥⇧⇥ takes all" → "Alt+Shift+Tab takes all"); a ⇥ right after a modifier
// becomes "Tab"; the rest (🌐, ↩, letters) verbatim. Stored labels keep their glyphs; views show this.
std::string shown(std::string_view text);

// A key's label inside a sentence: as `shown`, and a key on its own by its name where its label
// is a glyph ("⇥" → "Tab", "↩" → "Return"): "press Tab", "press Ctrl+F".
std::string inWords(std::string_view label);

}  // namespace moxel::KeyCombo
