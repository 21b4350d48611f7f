#pragma once
// The two text rules the shelves share: the search of a tile (every word of the search text
// somewhere in the tile's texts, case and diacritics ignored) and the order of names in lists
// (the file browser's: case ignored, runs of digits compared by their value). Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace moxel::ShelfText {

// True when every whitespace-separated word of `query` occurs in `texts` joined by spaces;
// a query without words matches everything.
bool matches(std::string_view query, const std::vector<std::string>& texts);

// Negative, zero or positive as `a` sorts before, with or after `b` in a list of names.
int compareNames(std::string_view a, std::string_view b);
// A key whose byte order is that order: for sorting many names, each made once.
std::string nameKey(std::string_view name);

}  // namespace moxel::ShelfText
