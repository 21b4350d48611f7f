#pragma once
// What a row of the Settings tab shows for a setting, declared with the setting (the last field
// of its line in Settings/SettingsTable.h), or alone for a row that stores nothing
// (`MOXEL_SETTING_ROWS` in Settings/SettingRows.h). The Home finder lists every declared row
// under its section, with its other names; the cards read the title and the help from it, and a
// switch whose group draws it (`byGroup`) needs no row of its own in the card.
#include <string>
#include <string_view>
#include <vector>

#include "AppState/Destination.h"

namespace moxel {

struct SettingRow {
    SettingsSection section = SettingsSection::general;
    const char* group = "";       // the group of the section's card it shows in
    int place = 0;                // its order among the section's rows
    const char* title = "";       // the row's title; "{company}" stands for the company's name
    const char* help = "";        // the text under it (while on, for a switch with `offHelp`)
    const char* offHelp = "";     // a switch's text while off, where it differs
    const char* words = "";       // other names the finder lists it under, separated by "|"
    const char* identifier = "";  // a switch's identifier, by which it is found
    bool byGroup = false;         // a switch its group draws from this declaration

    bool shown() const { return title[0] != '\0'; }
    // The title with this name for "{company}".
    std::string titleFor(std::string_view company) const;
    std::vector<std::string> otherNames() const;
};

// A setting without a row of its own.
inline constexpr SettingRow noRow{};

}  // namespace moxel
