#pragma once
// The slash menu's rows (one record with the packages', Extensions/SlashEntry.h) and the folded
// search words the menu matches typed letters against.
#include <optional>
#include <string>
#include <string_view>

#include "Extensions/SlashEntry.h"

namespace moxel {

namespace SlashMenu {
// Lower-cased, diacritics removed, split at every character that is neither a letter nor a
// number, the words joined by single spaces behind one leading space (" " when there is none).
std::string searchable(std::string_view text);
// The application (its executable name) is a code editor or terminal; exact and case-sensitive,
// false for none.
bool isCodeApp(const std::optional<std::string>& app);
}  // namespace SlashMenu

}  // namespace moxel
