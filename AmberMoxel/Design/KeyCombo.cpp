/*
 * Turns shortcut labels holding UTF-8 modifier glyphs into caps, display text and speech. caps
 * peels the leading modifiers off a label, and words passes each cap through KeyCap::display or
 * KeyCap::spoken and joins the results. shown instead scans a whole text and replaces glyphs
 * wherever they stand; display calls it for a key name that mixes glyphs with other characters.
 * KeyCombo::spoken has a word table of its own, so it says "Control" where the others give "Ctrl".
 */
#include "Design/KeyCombo.h"

#include <array>
#include <utility>

#include "Platform/Graphemes.h"
#include "Text/KeyGlyph.h"

namespace moxel {
namespace {

// Glyphs take several bytes in UTF-8, so scans step over them by glyph.size(), not by one.
struct ModifierName {
    std::string_view glyph, shown;
};
constexpr std::array<ModifierName, 5> modifierNames{{
    {"\u2303", "Ctrl"},
    {"\u2325", "Alt"},
    {"\u21E7", "Shift"},
    {"\u2318", "Super"},
    {KeyGlyph::globe, "Fn"},
}};

// The keys drawn as arrows on Linux keyboards too, and their names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> arrowNames{{
    {"\u21A9", "Return"},
    {"\u2191", "Up"},
    {"\u2193", "Down"},
    {"\u2190", "Left"},
    {"\u2192", "Right"},
}};

// After a modifier's name, a "+" only where a key follows.
bool keyFollows(std::string_view text, size_t i) {
    // At the end of the text nothing follows, so a lone "⌃" gets no plus.
    if (i >= text.size()) return false;
    const char c = text[i];
    return !(c == ' ' || c == '\n' || c == '\t' || c == ',' || c == '.' || c == ';' || c == ':' || c == ')' ||
             c == '!' || c == '?');
}

// The offset is in bytes and must not exceed text.size(), or substr throws. A glyph cut short by
// the end just fails to match.
const ModifierName* modifierAt(std::string_view text, size_t i) {
    for (const ModifierName& m : modifierNames)
        if (text.substr(i, m.glyph.size()) == m.glyph) return &m;
    return nullptr;
}

}  // namespace
}  // namespace moxel

namespace moxel::KeyCap {

std::string display(std::string_view key) {
    for (const ModifierName& m : modifierNames)
        if (key == m.glyph) return std::string(m.shown);
    // Trying every byte offset works because a UTF-8 glyph cannot match from the middle of another
    // character.
    for (size_t i = 0; i < key.size(); ++i)
        if (modifierAt(key, i)) return KeyCombo::shown(key);
    // Lowercased for comparing only: an unlisted key such as "K" is returned in its own case.
    std::string lower = graphemes::lowercased(key);
    if (lower == "tab" || lower == "\u21E5") return "Tab";
    if (lower == "escape" || lower == "esc" || lower == "\u238B") return "Esc";
    if (lower == "return" || lower == "enter" || lower == "\u21A9") return "\u21A9";
    if (lower == "space" || lower == "\u2423") return "Space";
    if (lower == "\u232B") return "Backspace";
    if (lower == "\u2326") return "Delete";
    if (lower == "\u2305") return "Enter";
    return std::string(key);
}

std::string spoken(std::string_view key) {
    // Starting from the display form folds the spellings together: "enter" becomes "↩" and then
    // "Return".
    std::string out = display(key);
    for (const auto& [arrow, name] : arrowNames) {
        if (out == arrow) return std::string(name);
        // The size test keeps the index in range, and the "+" limits the change to shortcuts:
        // "Alt+↩" becomes "Alt+Return".
        if (out.size() > arrow.size() && out.ends_with(arrow) && out[out.size() - arrow.size() - 1] == '+')
            return out.substr(0, out.size() - arrow.size()) + std::string(name);
    }
    return out;
}

}  // namespace moxel::KeyCap

namespace moxel::KeyCombo {

std::vector<std::string> caps(std::string_view label) {
    static constexpr std::array<std::string_view, 5> modifiers{KeyGlyph::globe, "\u2303", "\u2325", "\u21E7", "\u2318"};
    std::vector<std::string> out;
    size_t i = 0;
    // Each match restarts the search, so modifiers may come in any order. The loop ends at the
    // first pass without a match, which leaves "K⌘" whole.
    for (bool more = true; more && i < label.size();) {
        more = false;
        for (std::string_view m : modifiers)
            if (label.substr(i, m.size()) == m) {
                out.emplace_back(m);
                i += m.size();
                more = true;
                break;
            }
    }
    // A label of modifiers alone adds no empty cap.
    if (i < label.size()) out.emplace_back(label.substr(i));
    return out;
}

std::string spoken(std::string_view label, std::string_view joiner) {
    static const std::array<std::pair<std::string_view, std::string_view>, 9> words{{
        {"\u2303", "Control"}, {"\u2325", "Alt"}, {"\u21E7", "Shift"}, {"\u2318", "Super"}, {"\u21E5", "Tab"},
        {"tab", "Tab"}, {"esc", "Escape"}, {"\u21A9", "Return"}, {KeyGlyph::globe, "Globe"}}};
    std::string out;
    bool first = true;
    for (const std::string& cap : caps(label)) {
        // A cap without an entry is spoken as written; matching is exact, so "esc" becomes
        // "Escape" but "Esc" stays.
        std::string_view word = cap;
        for (const auto& [glyph, name] : words)
            if (cap == glyph) word = name;
        if (!first) out += joiner;
        out += word;
        first = false;
    }
    return out;
}

std::string words(std::string_view label, bool spoken) {
    std::string out;
    for (const std::string& cap : caps(label)) {
        if (!out.empty()) out += '+';
        // The parameter hides KeyCombo::spoken here, hence the qualified KeyCap names.
        out += spoken ? KeyCap::spoken(cap) : KeyCap::display(cap);
    }
    return out;
}

std::string shown(std::string_view text) {
    static constexpr std::string_view tab = "\u21E5";
    std::string out;
    bool afterModifier = false;
    for (size_t i = 0; i < text.size();) {
        if (const ModifierName* m = modifierAt(text, i)) {
            out += m->shown;
            i += m->glyph.size();
            // The next glyph counts as a key too: "⌥⇧⇥" gives "Alt+", "Shift+", then "Tab".
            if (keyFollows(text, i)) out += '+';
            afterModifier = true;
            continue;
        }
        // A "⇥" with no modifier right before it keeps its glyph.
        if (afterModifier && text.substr(i, tab.size()) == tab) {
            out += "Tab";
            i += tab.size();
        } else {
            // Copies one byte; a longer character passes through unchanged over several rounds.
            out += text[i++];
        }
        afterModifier = false;
    }
    return out;
}

// Splitting into caps makes punctuation a key: "⌃," gives "Ctrl+,", where shown gives "Ctrl,".
std::string inWords(std::string_view label) { return words(label, true); }

}  // namespace moxel::KeyCombo
