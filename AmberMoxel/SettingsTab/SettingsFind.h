#pragma once
// The Settings tab's search: an index of the sections shown and the rows of their cards, each
// entry a title and the section it belongs to. A query matches an entry whose folded title
// starts with the folded query, else one that contains it (case and diacritics never decide);
// among equals the first entry wins, sections before rows. `guess` is the rest of the best
// entry's title after a query it starts with, for grey type-ahead. Main thread or any thread.
#include <optional>
#include <string>
#include <vector>

#include "AppState/Destination.h"

namespace moxel {

struct SettingsFindEntry {
    std::string title;
    SettingsSection section = SettingsSection::status;
    bool operator==(const SettingsFindEntry&) const = default;
};

class SettingsFind {
public:
    // The sections' own titles first, then `rows` in the order given.
    SettingsFind(const std::vector<SettingsSection>& sections, std::vector<SettingsFindEntry> rows);

    std::optional<SettingsFindEntry> best(const std::string& query) const;
    std::string guess(const std::string& query) const;
    const std::vector<SettingsFindEntry>& entries() const { return entries_; }

    // The rows of the cards built today, by section.
    static std::vector<SettingsFindEntry> rowsOfCards();

private:
    std::vector<SettingsFindEntry> entries_;
    std::vector<std::string> folded_;
};

}  // namespace moxel
