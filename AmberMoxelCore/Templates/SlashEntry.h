#pragma once
// One row of the slash menu, and the folded search words the menu matches typed letters against.
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

struct SlashEntry {
    std::string name;
    std::string title;
    std::optional<std::string> usage;
    std::optional<std::string> insert;
    std::optional<bool> active;
    std::optional<std::string> search;
    std::optional<std::string> text;
    double weight = 0;
    std::optional<std::string> pick;
    bool operator==(const SlashEntry&) const = default;
};

namespace SlashMenu {
// Lower-cased, diacritics removed, split at every character that is neither a letter nor a
// number, the words joined by single spaces behind one leading space (" " when there is none).
std::string searchable(std::string_view text);
}  // namespace SlashMenu

}  // namespace moxel
