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
// The same with the query's folded words made once (`words(query)`) for many tiles.
std::vector<std::string> words(std::string_view query);
bool matches(const std::vector<std::string>& words, const std::vector<std::string>& texts);
bool matches(const std::vector<std::string>& words, const std::vector<std::string_view>& texts);

// The positions of tiles in list order: by name (the file browser's order), equal names by id in plain text
// order, ties kept in their given order. `names` and `ids` hold one entry per tile.
std::vector<size_t> nameOrder(const std::vector<std::string>& names, const std::vector<std::string>& ids);

}  // namespace moxel::ShelfText
