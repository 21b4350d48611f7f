#pragma once
// The main window's tabs and their stored names; the route table (Routes/RouteTable.h) owns
// their order in the header.
#include <optional>
#include <string>

namespace moxel {

enum class MainTab { home, write, templates, addOns, settings };
const char* rawValue(MainTab tab);
std::optional<MainTab> mainTab(const std::string& raw);

}  // namespace moxel
