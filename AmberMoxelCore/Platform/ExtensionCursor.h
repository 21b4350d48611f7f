#pragma once
// The pointer-shape names an extension script may ask for.
#include <set>
#include <string>
#include <string_view>

namespace moxel::ExtensionCursor {

// Names accepted on every system.
const std::set<std::string>& system();
// Names of the newer shapes (zoom and column or row resizing).
const std::set<std::string>& newer();
// A symbol name: a lower-case ASCII letter, then up to 39 lower-case ASCII letters, digits or
// full stops.
bool isSymbolName(std::string_view name);

}  // namespace moxel::ExtensionCursor
