#pragma once
// The emoji table compiled into the program, written at build time from Unicode's emoji test data
// and the gemoji list kept in Emoji/data (Emoji/make-emoji-table.py): one line per emoji ended by
// "\n", five fields separated by tabs:
// symbol, skin flag ("1" takes a skin-tone modifier), name, aliases, search keys (the last two
// space-separated, lower-case ASCII).
namespace moxel {

extern const char* const emojiTable;
extern const int emojiTableRows;

}  // namespace moxel
