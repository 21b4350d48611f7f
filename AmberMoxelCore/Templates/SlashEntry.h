#pragma once
// The slash menu's rows (one record with the packages', Extensions/SlashEntry.h) and its rules:
// which rows a typed word shows and in which order, how one more key changes the word, and what
// accepting a row does. Two name spaces: rows named "~…" (templates and typed expansions, reached
// after the templates prefix; their query begins with "~") and all others (commands, after "/").
// Pure functions over values; any thread. Character counts are grapheme clusters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Extensions/SlashEntry.h"

namespace moxel {

namespace SlashMenu {

// What accepting a row does.
struct Accept {
    enum class Kind {
        complete,  // the typed word becomes the row's name; the menu ends
        fill,      // as complete, then the finished name runs at once
        insert,    // `text` replaces the typed slash word
        close,     // the menu ends, nothing is written
        run,       // the command named by the typed word runs
    };
    Kind kind = Kind::close;
    std::string text;  // the name (complete, fill) or the text (insert)

    bool operator==(const Accept&) const = default;
    static Accept complete(std::string name) { return {Kind::complete, std::move(name)}; }
    static Accept fill(std::string name) { return {Kind::fill, std::move(name)}; }
    static Accept insert(std::string text) { return {Kind::insert, std::move(text)}; }
    static Accept close() { return {Kind::close, {}}; }
    static Accept run() { return {Kind::run, {}}; }
};

// The rows a query shows, in display order. `exact`: the field belongs to a code editor or
// terminal, where a "~" query lists only the row of exactly that name.
std::vector<SlashEntry> filter(const std::vector<SlashEntry>& rows, std::string_view query, bool exact);
// The template and expansion rows matching a search text, ranked (tiers, then weight, then name).
std::vector<SlashEntry> search(const std::vector<SlashEntry>& rows, std::string_view text);
// The query after one typed key (backspace is "\b"), or nothing when the key ends the menu.
std::optional<std::string> query(std::string_view current, std::string_view key);
// What committing the row does for the typed query.
Accept accept(const SlashEntry& row, std::string_view typed);

// Lower-cased, diacritics removed, split at every character that is neither a letter nor a
// number, the words joined by single spaces behind one leading space (" " when there is none).
std::string searchable(std::string_view text);
// The application (its executable name) is a code editor or terminal; exact and case-sensitive,
// false for none.
bool isCodeApp(const std::optional<std::string>& app);

// The query is one typing error away from the start of the word (both folded).
bool oneSlip(std::string_view query, std::string_view word);
// Optimal string alignment distance between two character lists; 2 at once when their lengths
// differ by more than one (callers only ask whether it is below 2).
int distance(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

}  // namespace SlashMenu

}  // namespace moxel
