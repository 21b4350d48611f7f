#pragma once
// The rows of the Settings tab, as declared: each setting's row (its line in
// Settings/SettingsTable.h) and the rows that store nothing of the app model's settings (the
// list below: what other services hold, buttons and read-outs), in each section's order.
#include <string_view>
#include <vector>

#include "Settings/SettingRow.h"

// Rows without a setting of the table: R(name, row). The names are this list's own.
#define MOXEL_SETTING_ROWS(R)                                                                                         \
    R(working, (SettingRow{.section = status, .group = "Model", .place = 10, .title = "Is Moxel working?"}))         \
    R(accessibility, (SettingRow{.section = status, .place = 20, .title = "Accessibility"}))                          \
    R(screenReading, (SettingRow{.section = status, .place = 30, .title = "Screen reading"}))                         \
    R(notifications, (SettingRow{.section = status, .place = 40, .title = "Notifications"}))                          \
    R(teamTemplates, (SettingRow{.section = company, .place = 10, .title = "Team templates"}))                        \
    R(teamCounts, (SettingRow{.section = company, .place = 20, .title = "Team template counts"}))                     \
    R(whatIsSent, (SettingRow{.section = company, .place = 30, .title = "What\u2019s sent"}))                         \
    R(countThisComputer, (SettingRow{.section = company, .place = 40, .title = "Count this computer"}))               \
    R(setByCompany, (SettingRow{.section = company, .place = 50, .title = "Set by {company} IT"}))                    \
    R(adminPage, (SettingRow{.section = company, .place = 60, .title = "Admin page"}))                                \
    R(howTeamsWork, (SettingRow{.section = company, .place = 70, .title = "How team templates work"}))                \
    R(fixTypos, (SettingRow{.section = spelling, .group = "Spelling & Grammar", .place = 10, .title = "Fix typos"}))  \
    R(underline, (SettingRow{.section = spelling, .group = "Spelling & Grammar", .place = 20, .title = "Underline"}))  \
    R(capitals, (SettingRow{.section = spelling, .place = 30, .title = "Words in capitals"}))                         \
    R(numbers, (SettingRow{.section = spelling, .place = 40, .title = "Words with numbers"}))                         \
    R(links, (SettingRow{.section = spelling, .place = 50, .title = "Links and email addresses"}))                    \
    R(acceptedWords, (SettingRow{.section = spelling, .place = 60, .title = "Words to accept"}))                      \
    R(checkingApps, (SettingRow{.section = spelling, .group = "Other apps", .place = 70,                              \
                                .title = "Apps that check spelling themselves"}))                                     \
    R(spellingWords, (SettingRow{.section = spelling, .place = 80, .title = "Spelling",                               \
                                 .words = "Grammar|Typos|Autocorrect"}))                                              \
    R(modelInUse, (SettingRow{.section = model, .group = "Model", .place = 10, .title = "Quenta"}))                   \
    R(modelUpdates, (SettingRow{.section = model, .group = "Model", .place = 20, .title = "Keep models up to date"}))  \
    R(askForSuggestion, (SettingRow{.section = keyboard, .group = "Other keys", .place = 80,                          \
                                    .title = "Ask for a suggestion",                                                  \
                                    .help = "In another app, when none has appeared yet."}))                          \
    R(dismissSuggestion, (SettingRow{.section = keyboard, .group = "Other keys", .place = 90,                         \
                                     .title = "Dismiss a suggestion"}))                                               \
    R(writingGoes, (SettingRow{.section = privacy, .place = 10, .title = "Where your writing goes"}))                  \
    R(rememberedValues, (SettingRow{.section = privacy, .group = "Templates", .place = 40,                            \
                                    .title = "Remembered values"}))                                                   \
    R(otherPeoplesExtensions, (SettingRow{.section = privacy, .group = "Extensions", .place = 50,                     \
                                          .title = "Extensions from other people",                                    \
                                          .identifier = "third-party-extensions-toggle"}))                            \
    R(login, (SettingRow{.section = general, .group = "Amber Moxel", .place = 10, .title = "Start when you log in",   \
                         .identifier = "login-toggle"}))                                                              \
    R(sinceOpened, (SettingRow{.section = general, .place = 40, .title = "Since Amber Moxel opened"}))                \
    R(syncedFolder, (SettingRow{.section = general, .group = "Amber Moxel", .place = 70,                              \
                                .title = "Keep templates in a synced folder", .identifier = "synced-toggle"}))        \
    R(checkForUpdates, (SettingRow{.section = about, .group = "Updates", .place = 10, .title = "Check for updates"})) \
    R(automaticChecks, (SettingRow{.section = about, .group = "Updates", .place = 20,                                 \
                                   .title = "Check for updates automatically"}))

namespace moxel::SettingRows {

struct Declared {
    const char* name;  // the setting's name (its getter), or the row's in the list above
    const char* key;   // the setting's key in the store; "" for a row without a setting
    SettingRow row;
};

// Every declared row, by section (in the sections' order) and place.
const std::vector<Declared>& all();
// The rows of one section, in order.
std::vector<const Declared*> of(SettingsSection section);
// The row declared under this name, if any.
const Declared* named(std::string_view name);
// The settings a group draws itself as switches, in order.
std::vector<const Declared*> drawnBy(SettingsSection section, std::string_view group);

}  // namespace moxel::SettingRows
