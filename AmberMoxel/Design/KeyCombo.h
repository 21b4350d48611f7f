#pragma once
// How keys and shortcuts are shown and spoken: the one display form of a key name, the split of
// a shortcut label into key caps (each leading modifier glyph its own cap, the rest one cap) and
// the shortcut in words. Pure functions, any thread.
#include <string>
#include <string_view>
#include <vector>

namespace moxel::KeyCap {

// What a cap shows, as Linux keyboards label their keys: "tab"/"⇥" → "Tab", "escape"/"esc"/"⎋"
// → "Esc", "space"/"␣" → "Space", "⌫" → "Backspace", "⌦" → "Delete", "⌅" → "Enter", compared
// without case; "return"/"enter"/"↩" → "↩" (an arrow, as on the keyboard); a modifier glyph →
// its name ("⌃" → "Ctrl", "⌥" → "Alt", "⇧" → "Shift", "⌘" → "Super", the Globe key "🌐" →
// "Fn"); a name holding modifier glyphs as KeyCombo::shown ("⌥↩" → "Alt+↩"); any other name
// unchanged.
std::string display(std::string_view key);

// What a cap is called by a screen reader: its `display`, the arrows by their names ("↩" →
// "Return", "↑" → "Up", "↓" → "Down", "←" → "Left", "→" → "Right"), also after a modifier
// ("⌥↩" → "Alt+Return").
std::string spoken(std::string_view key);

}  // namespace moxel::KeyCap

namespace moxel::KeyCombo {

// "⌃⌥Space" → ⌃, ⌥, Space; "K⌘" → K⌘; "" → none. Modifiers: 🌐 ⌃ ⌥ ⇧ ⌘.
std::vector<std::string> caps(std::string_view label);

// The caps with ⌃ ⌥ ⇧ ⌘ ⇥ tab esc ↩ 🌐 as words (exact, case counts), joined, modifiers named as
// Linux screen readers say them: ("⌃⇥", "-") → "Control-Tab", ("⌥⌘K", " ") → "Alt Super K".
std::string spoken(std::string_view label, std::string_view joiner);

// A key label as the caps show it, in words: each cap's `KeyCap::display` joined by "+"
// ("⌃F" → "Ctrl+F", "⇥" → "Tab", "⌃⌥Space" → "Ctrl+Alt+Space", "esc" → "Esc"). With
// `spoken`, as a screen reader is given it: the same words, arrows named ("⌥↩" → "Alt+Return").
std::string words(std::string_view label, bool spoken = false);

// A label or text with every modifier glyph written as a Linux desktop writes it: the name and
// "+" before a key ("⌃F" → "Ctrl+F", "⌥⇧⇥ takes all" → "Alt+Shift+Tab takes all"), the name
// alone before a space, punctuation or the end ("⌘, ⌥ or ⌃ held" → "Super, Alt or Ctrl held");
// the Globe key "🌐" is "Fn"; a ⇥ right after a modifier becomes "Tab"; the rest (↩, letters)
// verbatim. Stored labels keep their glyphs; views show this.
std::string shown(std::string_view text);

// A key's label inside a sentence: its words as a screen reader is given them ("⇥" → "Tab",
// "↩" → "Return", "⌃F" → "Ctrl+F", "⌃," → "Ctrl+,"): "press Tab", "press Ctrl+F".
std::string inWords(std::string_view label);

}  // namespace moxel::KeyCombo
