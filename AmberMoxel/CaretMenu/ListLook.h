#pragma once
// What a caret list shows beside its rows: which kind of list (commands, templates, emoji), the
// characters that opened it, the accept key's label with what it does, and the widths of its
// columns; and the text pieces of a row (the trigger chip, the syntax hint, the words), shared by
// the card and its measurement. Plain values and pure functions; any thread.
#include <string>
#include <utility>

#include "Extensions/SlashEntry.h"

namespace moxel {

enum class ListKind { commands, templates, emoji };

struct ListHint {
    std::string key = "Tab";  // the accept key's label
    std::string verb = "complete";
    bool operator==(const ListHint&) const = default;
};

struct ListLook {
    ListKind kind = ListKind::commands;
    std::string sigil = "/";
    ListHint hint;
    bool operator==(const ListLook&) const = default;
};

struct ListMetrics {
    double width = 292;  // the card
    double lead = 0;     // the leading column (state mark or emoji)
    double name = 0;     // the least width of the chip column
    bool operator==(const ListMetrics&) const = default;
};

namespace ListCardText {
// The trigger chip's prefix and name: the sigil and the row's name ("//" and no name for the
// double slash), the name shortened in the middle so that the chip holds 24 characters.
std::pair<std::string, std::string> chip(const SlashEntry& entry, const std::string& sigil);
// The usage in command lists (27 characters and "…" past 28), else nothing.
std::string syntax(const SlashEntry& entry, ListKind kind);
// The row's words: the title, less the emoji at its start in emoji lists.
std::string words(const SlashEntry& entry, ListKind kind);
// What assistive technologies read for a row: chip, words (the title when empty) and on/off.
std::string spoken(const SlashEntry& entry, const ListLook& look);
// The same without the chip (the view reads the chip as the kit's trigger chip is read).
std::string said(const SlashEntry& entry, const ListLook& look);
}  // namespace ListCardText

}  // namespace moxel
