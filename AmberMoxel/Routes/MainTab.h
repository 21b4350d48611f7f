#pragma once
// The main window's tabs, in the order the header shows them, and their stored names.
#include <optional>
#include <string>

namespace moxel {

enum class MainTab { home, write, templates, addOns, settings };
const char* rawValue(MainTab tab);
std::optional<MainTab> mainTab(const std::string& raw);

}  // namespace moxel
