#include "Design/KeyCombo.h"

#include <array>
#include <utility>

#include "Platform/Graphemes.h"
#include "Text/KeyGlyph.h"

namespace moxel::KeyCap {

std::string display(std::string_view key) {
    std::string lower = graphemes::lowercased(key);
    if (lower == "tab" || lower == "\u21E5") return "tab";
    if (lower == "escape" || lower == "esc" || lower == "\u238B") return "esc";
    if (lower == "return" || lower == "enter" || lower == "\u21A9") return "\u21A9";
    if (lower == "space" || lower == "\u2423") return "space";
    return std::string(key);
}

}  // namespace moxel::KeyCap

namespace moxel::KeyCombo {

std::vector<std::string> caps(std::string_view label) {
    static constexpr std::array<std::string_view, 5> modifiers{KeyGlyph::globe, "\u2303", "\u2325", "\u21E7", "\u2318"};
    std::vector<std::string> out;
    size_t i = 0;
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
    if (i < label.size()) out.emplace_back(label.substr(i));
    return out;
}

std::string spoken(std::string_view label, std::string_view joiner) {
    static const std::array<std::pair<std::string_view, std::string_view>, 9> words{{
        {"\u2303", "Control"}, {"\u2325", "Option"}, {"\u21E7", "Shift"}, {"\u2318", "Command"}, {"\u21E5", "Tab"},
        {"tab", "Tab"}, {"esc", "Escape"}, {"\u21A9", "Return"}, {KeyGlyph::globe, "Globe"}}};
    std::string out;
    bool first = true;
    for (const std::string& cap : caps(label)) {
        std::string_view word = cap;
        for (const auto& [glyph, name] : words)
            if (cap == glyph) word = name;
        if (!first) out += joiner;
        out += word;
        first = false;
    }
    return out;
}

}  // namespace moxel::KeyCombo
