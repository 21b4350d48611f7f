/*
 * Turns runs of punctuation marks into the words and rows the settings show, and judges a newly
 * typed run. A draft is trimmed, read by the emoji menu's own rule and then compared with the
 * template prefix. The pop-up's rows use that same comparison, so a run equal to the prefix is
 * barred on both ways in. Nothing is kept between calls except the constant tables.
 */
#include "SettingsTab/TriggerMarks.h"

#include <algorithm>
#include <array>

#include "Emoji/EmojiMenu.h"
#include "Text/TemplateText.h"

namespace moxel::TriggerMarks {

namespace {

struct Spoken {
    std::string_view mark, singular, plural;
};
constexpr std::array<Spoken, 3> spoken{{{":", "Colon", "colons"}, {";", "Semicolon", "semicolons"}, {",", "Comma", "commas"}}};

}  // namespace

// The first character picks the table row and the rest must equal it: ";;" gives "Two semicolons",
// while ":;" and "::::" both give "Custom".
std::string name(std::string_view marks) {
    const auto characters = templatetext::characters(marks);
    if (characters.empty()) return "Custom";
    auto found = std::find_if(spoken.begin(), spoken.end(), [&](const Spoken& s) { return s.mark == characters[0]; });
    if (found == spoken.end()) return "Custom";
    for (auto c : characters)
        if (c != characters[0]) return "Custom";
    switch (characters.size()) {
    case 1: return std::string(found->singular);
    case 2: return "Two " + std::string(found->plural);
    case 3: return "Three " + std::string(found->plural);
    default: return "Custom";
    }
}

Entry check(std::string_view draft, std::string_view templatePrefix) {
    const std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(draft);
    if (trimmed.empty()) return {Entry::Kind::empty, {}};
    auto marks = EmojiMenu::trigger(trimmed);
    if (!marks) return {Entry::Kind::refused, "Use one to three marks, like :: or ;;."};
    // Compared after the trigger is read, and only for equality: with the prefix ";;", a draft of
    // ";;" is refused but ";" passes this test.
    if (*marks == templatePrefix)
        return {Entry::Kind::refused, "Templates start with " + std::string(templatePrefix) + ". Choose other marks."};
    return {Entry::Kind::accepted, *marks};
}

std::vector<MenuEntry> entries(const std::vector<std::string>& common, std::string_view current,
                               std::string_view templatePrefix) {
    std::vector<std::string> runs = common;
    // A run chosen earlier through "Other…" still needs a row of its own, so it is added after the
    // common ones.
    if (std::find(runs.begin(), runs.end(), current) == runs.end()) runs.emplace_back(current);
    std::vector<MenuEntry> out;
    for (const auto& m : runs) {
        MenuEntry e{m, name(m), std::nullopt, false};
        if (m == templatePrefix) e.unavailable = "Templates start with " + std::string(templatePrefix);
        out.push_back(std::move(e));
    }
    out.push_back({"", "Other…", std::nullopt, true});
    return out;
}

const std::vector<std::string>& common() {
    static const std::vector<std::string> runs{":", "::", ";;"};
    return runs;
}

bool fieldTakes(std::string_view after, std::string_view inserted) {
    // The limit counts the whole text after the edit, not the inserted part, so pasting over a
    // selection is judged by its result.
    if (templatetext::count(after) > 3) return false;
    for (auto c : templatetext::characters(inserted))
        if (templatetext::isLineBreak(c)) return false;
    return true;
}

}  // namespace moxel::TriggerMarks
