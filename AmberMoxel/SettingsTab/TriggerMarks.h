#pragma once
// The rules of a run of marks chosen in the settings (the emoji trigger): its spoken name, the
// check of a typed draft against the template prefix, the pop-up's entries, and what the marks
// field lets be typed. Pure; any thread. Characters are grapheme clusters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::TriggerMarks {

// "Colon", "Two colons", "Three semicolons"; "Custom" for mixed, unnamed or longer runs.
std::string name(std::string_view marks);

struct Entry {
    enum class Kind { accepted, refused, empty };
    Kind kind = Kind::empty;
    std::string text;  // the trimmed marks, or the sentence of the refusal
    bool operator==(const Entry&) const = default;
};
Entry check(std::string_view draft, std::string_view templatePrefix);

// One entry of the pop-up: marks (empty for "Other…"), title, the reason it can't be chosen.
struct MenuEntry {
    std::string marks;
    std::string title;
    std::optional<std::string> unavailable;
    bool dividerBefore = false;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> entries(const std::vector<std::string>& common, std::string_view current,
                               std::string_view templatePrefix);
const std::vector<std::string>& common();

// The marks field takes an edit only when the text after it has at most three characters and the
// inserted text holds no line break.
bool fieldTakes(std::string_view after, std::string_view inserted);

}  // namespace moxel::TriggerMarks
