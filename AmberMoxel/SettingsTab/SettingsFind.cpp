/*
 * Finds a settings section or row from typed text and offers the rest of a title as a completion.
 * The constructor fills entries_ and, at the same indexes, their folded titles in folded_; best
 * and guess search the folded form and answer from the entry. On equal matches the earlier entry
 * wins, so sections come before rows.
 */
#include "SettingsTab/SettingsFind.h"

#include <algorithm>

#include "Kit/SettingsSummary.h"
#include "Text/SearchText.h"
#include "Text/TemplateText.h"

namespace moxel {

SettingsFind::SettingsFind(const std::vector<SettingsSection>& sections, std::vector<SettingsFindEntry> rows) {
    for (SettingsSection section : sections) entries_.push_back({SettingsSections::title(section), section});
    // Rows whose section is not among the given ones are dropped, so a search can't lead to a
    // section that isn't offered.
    for (auto& row : rows)
        if (std::find(sections.begin(), sections.end(), row.section) != sections.end()) entries_.push_back(std::move(row));
    for (const auto& entry : entries_) folded_.push_back(SearchText::fold(entry.title, true));
}

std::optional<SettingsFindEntry> SettingsFind::best(const std::string& query) const {
    const std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(query);
    // An empty key would be a prefix of every title and return the first entry.
    if (trimmed.empty()) return std::nullopt;
    const std::string key = SearchText::fold(trimmed, true);
    // Prefix matches are tried over all entries before matches inside a title: among the card
    // rows, "tone" gives "Tone", while "list" gets to "Emoji list" only in the second pass.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (folded_[i].starts_with(key)) return entries_[i];
    for (size_t i = 0; i < entries_.size(); ++i)
        if (folded_[i].find(key) != std::string::npos) return entries_[i];
    return std::nullopt;
}

std::string SettingsFind::guess(const std::string& query) const {
    if (query.empty()) return {};
    const std::string key = SearchText::fold(query, true);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!folded_[i].starts_with(key)) continue;
        // The title's characters after as many characters as the query has.
        const auto characters = templatetext::characters(entries_[i].title);
        // Counted in characters of the unfolded title, so the rest keeps its own spelling: "Ton"
        // against "Tone" gives "e". A fully typed title leaves nothing to add.
        const size_t typed = templatetext::count(query);
        if (typed >= characters.size()) return {};
        return templatetext::joined(characters, typed, characters.size());
    }
    return {};
}

// Order matters for shared beginnings: "co" reaches "Context in long documents" before "Color".
std::vector<SettingsFindEntry> SettingsFind::rowsOfCards() {
    using enum SettingsSection;
    return {
        {"Permissions", status},
        {"Words ahead", suggestions},
        {"Context in long documents", suggestions},
        {"Tone", suggestions},
        {"Add a tone", suggestions},
        {"Color", suggestions},
        {"Opacity", suggestions},
        {"Tab hint", suggestions},
        {"Built-in models", model},
        {"Keep models up to date", model},
        {"Accept the next word", keyboard},
        {"Accept the whole suggestion", keyboard},
        {"Accept punctuation separately", keyboard},
        {"Emoji list", keyboard},
        {"Skin tone", keyboard},
        {"Actions on selected text", keyboard},
        {"Use copied text as context", privacy},
        {"Use the text around the field as context", privacy},
        {"Extensions from other people", privacy},
        {"Start when you log in", general},
        {"Type templates with", general},
        {"Show in the task bar", general},
        {"Appearance", general},
    };
}

}  // namespace moxel
