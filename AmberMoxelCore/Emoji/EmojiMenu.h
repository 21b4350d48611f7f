#pragma once
// The rules of the emoji menu at the caret: which marks may be the trigger, the query read from
// the text before the caret and kept up to date key by key, the built-in emoticon rows, and how
// emoticon rows and named emoji rows (EmojiIndex) are merged, ranked and cut. Pure functions; any
// thread. Character counts are grapheme clusters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Extensions/SlashEntry.h"

namespace moxel::EmojiMenu {

inline constexpr const char* defaultTrigger = "::";
// The marks an emoticon is made of besides letters and digits; never part of a trigger.
inline constexpr std::string_view emoticonMarks = ")(-'/|*<>=.";

// The twelve emoticon rows: the marks typed after the trigger as the name, the emoji as title
// and insert.
const std::vector<SlashEntry>& faces();

// The trigger to store for what the user entered (trimmed, 1 to 3 characters, none a letter,
// number, white space, "/" or emoticon mark), or nothing.
std::optional<std::string> trigger(std::string_view text);
// The query typed after the last trigger of the caret's line (at the line start or after a space
// or tab), lower-cased, possibly empty; nothing when the caret is not in an emoji query.
std::optional<std::string> typing(std::string_view prefix, std::string_view trigger);
// The query after one key press (backspace is "\b"), or nothing when the key ends it.
std::optional<std::string> query(std::string_view current, std::string_view key);
// The rows to show: emoticons first, then named rows whose emoji no earlier row inserts; ranked by
// how the name meets the query, then by the name's length; at most `limit`.
std::vector<SlashEntry> rows(const std::vector<SlashEntry>& faces, const std::vector<SlashEntry>& named,
                             std::string_view query, std::size_t limit);

}  // namespace moxel::EmojiMenu
