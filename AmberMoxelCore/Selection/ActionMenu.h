#pragma once
// The menu of actions on selected text (and the general menu when nothing is selected): turns
// the offered items and the typed query into the rows to draw, grouped when browsing and ranked
// when filtering; reads a query that matches nothing as an action's name followed by a note;
// gives the completion Tab would add and the line saying what the actions apply to.
//
// Pure functions of their arguments; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::ActionMenu {

enum class Scope { selection, general };

inline constexpr const char* hint = "<optional instructions>";
inline constexpr std::size_t queryLimit = 5000;
inline constexpr const char* settingsGroup = "Settings";
inline constexpr const char* currentMark = " \u00b7 current";

struct Item {
    std::string id;
    std::string title;
    std::string source;
    std::vector<std::string> arguments;
    bool takesNote = false;
    std::string name;
    std::string category;
    Scope scope = Scope::selection;
    std::optional<std::string> current;
    std::string symbol;

    bool operator==(const Item&) const = default;

    // An absent name becomes the slug of the title; a general item is always in `settingsGroup`.
    static Item make(std::string id, std::string title, std::string source, std::vector<std::string> arguments,
                     bool takesNote, std::optional<std::string> name, std::string category, Scope scope,
                     std::optional<std::string> current, std::string symbol);
    // `hint` for a note-taking item without arguments, else the title.
    std::string aside() const;
};

struct Row {
    std::string label;
    std::string title;
    std::string aside;
    std::string id;
    std::optional<std::string> argument;
    bool drills = false;
    std::string match;
    std::optional<std::string> note;
    std::optional<std::string> group;
    bool sigil = false;
    Scope scope = Scope::selection;
    std::string symbol;

    bool operator==(const Row&) const = default;
};

// Trimmed, lower-cased, one leading "/" removed.
std::string normalized(std::string_view query);
std::string slug(std::string_view title);
// "nothing selected", "on 3 words", "on 2 sentences".
std::string scope(const std::optional<std::string>& text);
std::vector<Row> rows(const std::vector<Item>& items, std::string_view query, const std::optional<Item>& drilled);
std::vector<Row> browse(const std::vector<Item>& items);
// The note rows offered when nothing else matches; `query` already normalized.
std::vector<Row> noted(const std::vector<Item>& items, std::string_view query);
// The rest of the chosen row's title (or label) after what was typed, or nothing.
std::optional<std::string> guess(const std::vector<Row>& rows, int index, std::string_view query);

}  // namespace moxel::ActionMenu
