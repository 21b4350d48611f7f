#pragma once
// The built-in emoji table and its word search. The table (EmojiTable.h) is parsed once, on first
// use, and only read afterwards, so `matches` may be called from any thread. Each result is a
// slash-menu row: the matched alias or key as its name, the emoji and its name as its title, the
// emoji as the text a pick inserts (in the user's skin tone where the emoji takes one).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Extensions/SlashEntry.h"

namespace moxel::EmojiIndex {

// At most `limit` rows for the query typed after the trigger, best first. `skin` is the user's
// skin-tone choice as stored (only a skin-tone modifier in it counts). An empty query gives the
// frequent emoji; a query of spaces gives none.
std::vector<SlashEntry> matches(std::string_view query, std::string_view skin, std::size_t limit);

// The symbol as a pick inserts it: the skin-tone modifier of `skin` before the first U+FE0F, or
// after the first scalar; unchanged when the emoji takes no tone, `skin` holds no modifier or the
// symbol is a joined sequence (U+200D).
std::string toned(std::string_view symbol, bool takesSkin, std::string_view skin);

// The number of emoji in the table.
std::size_t count();

}  // namespace moxel::EmojiIndex
