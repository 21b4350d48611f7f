#pragma once
// The small text rules shared by package, script and header checks: lengths in characters
// (grapheme clusters), plain text, and the fixed patterns, each matched against the whole text.
#include <cstddef>
#include <string>
#include <string_view>

namespace moxel::package_rules {

// Characters as the user sees them.
std::size_t length(std::string_view text);
bool lengthWithin(std::string_view text, std::size_t least, std::size_t most);
// Well-formed UTF-8 (no surrogates, no overlong forms).
bool validUTF8(std::string_view bytes);
// No scalar of the general categories Cc and Cf.
bool plain(std::string_view text);

// ^[a-z0-9-]{1,40}$
bool isSlashName(std::string_view text);
// ^[a-z0-9]+([.-][a-z0-9]+)+$ and at most 100 characters.
bool isPackageID(std::string_view text);
// ^[0-9]+\.[0-9]+\.[0-9]+$
bool isVersion(std::string_view text);
// ^[a-z0-9.]{1,60}$: package icons and action symbols.
bool isSymbolName(std::string_view text);
// ^[a-z][a-z0-9.]{0,39}$: symbols that scripts name (notices, acknowledgements, menu-bar items).
bool isScriptSymbol(std::string_view text);

}  // namespace moxel::package_rules
