#include "Design/KeyCombo.h"

#include <utility>
#include <vector>

namespace moxel::KeyCombo {

std::string spoken(std::string_view label, std::string_view joiner) {
    static const std::vector<std::pair<std::string_view, std::string_view>> words{
        {"⌃", "Control"}, {"⌥", "Option"}, {"⇧", "Shift"}, {"⌘", "Command"}, {"⇥", "Tab"},
        {"⎋", "Escape"},  {"↩", "Return"}, {"🌐", "Globe"}, {"tab", "Tab"}, {"esc", "Escape"}};
    std::vector<std::string> parts;
    std::string rest;
    for (size_t i = 0; i < label.size();) {
        bool matched = false;
        for (const auto& [glyph, word] : words) {
            if (label.substr(i, glyph.size()) == glyph && (glyph.size() > 1 || glyph[0] & 0x80)) {
                if (!rest.empty()) parts.push_back(std::exchange(rest, {}));
                parts.emplace_back(word);
                i += glyph.size();
                matched = true;
                break;
            }
        }
        if (!matched) rest += label[i++];
    }
    if (!rest.empty()) parts.push_back(rest);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : std::string(joiner)) + p;
    return out;
}

}  // namespace moxel::KeyCombo
