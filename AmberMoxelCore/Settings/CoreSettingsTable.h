#pragma once
// The declaration of every setting the core's services keep, one line each:
//   X(name, Name, type, "key", default, codec, forcing)
// `key` is the store's key (kept in users' files: never renamed); `codec` reads the stored value
// and writes it back (Settings/StoredCodecs.h); `forcing` says whether the administrator's
// managed file may force the setting (`managed`: its setter then writes nothing and answers
// false) or not (`userOnly`: the setter writes through a forced entry, which still wins every
// read, the store's rule). The app's settings are declared the same way in the app's table
// (AmberMoxel/Settings/SettingsTable.h), which the core does not see.
//
// This header includes nothing: `CoreSettingKeys::nameKey` is each setting's key, for a header
// that names one without reading it (the readers use CoreSettings, Settings/CoreSettings.h).

#define MOXEL_CORE_SETTINGS(X)                                                                                         \
    /* The notices' channel: "apple" for system notifications, anything else the card. */                              \
    X(noticeChannel, NoticeChannel, std::optional<std::string>, "noticeChannel", std::nullopt, StoredText, userOnly)  \
    /* The vCard file the user chose as their contact card. */                                                        \
    X(contactCardFile, ContactCardFile, std::optional<std::string>, "contactCardFile", std::nullopt, StoredText,       \
      userOnly)                                                                                                        \
    /* The template store: deletions that stay deleted, packs, picks, usage, the synced folder. */                     \
    X(deletedTemplates, DeletedTemplates, std::optional<PreferenceTable>, "deletedTemplates", std::nullopt,            \
      StoredTable, userOnly)                                                                                           \
    X(shippedTemplatePacks, ShippedTemplatePacks, std::optional<std::vector<std::string>>, "shippedTemplatePacks",     \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    X(teamTemplateAdmins, TeamTemplateAdmins, std::optional<std::vector<std::string>>, "teamTemplateAdmins",           \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    X(teamTemplatesETag, TeamTemplatesETag, std::optional<std::string>, "teamTemplatesETag", std::nullopt, StoredText, \
      userOnly)                                                                                                        \
    X(teamTemplateVersions, TeamTemplateVersions, std::optional<PreferenceTable>, "teamTemplateVersions",              \
      std::nullopt, StoredTable, userOnly)                                                                             \
    X(companyDetailsVersions, CompanyDetailsVersions, std::optional<PreferenceTable>, "companyDetailsVersions",        \
      std::nullopt, StoredTable, userOnly)                                                                             \
    X(templatePackSources, TemplatePackSources, std::optional<PreferenceTable>, "templatePackSources", std::nullopt,   \
      StoredTable, userOnly)                                                                                           \
    X(templatePackSwitchesRetired, TemplatePackSwitchesRetired, bool, "templatePackSwitchesRetired", false,            \
      LenientFlag, userOnly)                                                                                           \
    X(templatePacksFromLibrary, TemplatePacksFromLibrary, std::optional<std::vector<std::string>>,                     \
      "templatePacksFromLibrary", std::nullopt, StoredTexts, userOnly)                                                 \
    X(templatePacksOff, TemplatePacksOff, std::optional<std::vector<std::string>>, "templatePacksOff", std::nullopt,   \
      StoredTexts, userOnly)                                                                                           \
    X(templatePacksPartial, TemplatePacksPartial, std::optional<PreferenceTable>, "templatePacksPartial",              \
      std::nullopt, StoredTable, userOnly)                                                                             \
    X(templatePicks, TemplatePicks, std::optional<PreferenceTable>, "templatePicks", std::nullopt, StoredTable,        \
      userOnly)                                                                                                        \
    X(templateUsage, TemplateUsage, std::optional<PreferenceBytes>, "templateUsage", std::nullopt, StoredBytes,        \
      userOnly)                                                                                                        \
    X(templatesCloudFolder, TemplatesCloudFolder, std::optional<std::string>, "templatesCloudFolder", std::nullopt,    \
      StoredText, userOnly)                                                                                            \
    X(templatesInCloud, TemplatesInCloud, bool, "templatesInICloud", false, LenientFlag, userOnly)                     \
    /* The entity tags of the library's indexes and the model list, by path. */                                        \
    X(shelfETags, ShelfETags, std::optional<PreferenceTable>, "shelfETags", std::nullopt, StoredTable, userOnly)       \
    /* The team template counts (JSON bytes), this computer's switch (a Boolean only), and the */                      \
    /* company's block (a Boolean or a word, read by TeamCounts). */                                                   \
    X(teamTemplateCounts, TeamTemplateCounts, std::optional<PreferenceBytes>, "teamTemplateCounts", std::nullopt,      \
      StoredBytes, userOnly)                                                                                           \
    X(countThisComputer, CountThisComputer, bool, "countThisMac", true, Flag, userOnly)                               \
    X(templateCountsAllowed, TemplateCountsAllowed, std::optional<PreferenceValue>, "TemplateCounts", std::nullopt,    \
      StoredValue, managed)                                                                                            \
    /* The time saved: the months kept and the measured typing speed. */                                              \
    X(timeBackMonths, TimeBackMonths, std::optional<PreferenceTable>, "timeBack", std::nullopt, StoredTable, userOnly) \
    X(timeBackTyping, TimeBackTyping, std::optional<PreferenceTable>, "timeBackTyping", std::nullopt, StoredTable,     \
      userOnly)                                                                                                        \
    /* The applications' records, by application identifier. */                                                      \
    X(excludedApps, ExcludedApps, std::optional<std::vector<std::string>>, "excludedApps", std::nullopt, StoredTexts,  \
      userOnly)                                                                                                        \
    X(workingApps, WorkingApps, std::optional<std::vector<std::string>>, "workingApps", std::nullopt, StoredTexts,     \
      userOnly)                                                                                                        \
    X(screenReadApps, ScreenReadApps, std::optional<std::vector<std::string>>, "screenReadApps", std::nullopt,         \
      StoredTexts, userOnly)                                                                                           \
    X(unreadableApps, UnreadableApps, std::optional<std::vector<std::string>>, "unreadableApps", std::nullopt,         \
      StoredTexts, userOnly)                                                                                           \
    X(ownSpellingApps, OwnSpellingApps, std::optional<std::vector<std::string>>, "ownSpellingApps", std::nullopt,      \
      StoredTexts, userOnly)                                                                                           \
    X(moxelSpellingApps, MoxelSpellingApps, std::optional<std::vector<std::string>>, "moxelSpellingApps",              \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    X(richSignatureApps, RichSignatureApps, std::optional<std::vector<std::string>>, "richSignatureApps",              \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    /* The extension store: switches, network grants, where packages came from, option values. */                     \
    X(disabledExtensions, DisabledExtensions, std::optional<std::vector<std::string>>, "disabledExtensions",           \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    X(networkGrants, NetworkGrants, std::optional<std::vector<std::string>>, "networkGrants", std::nullopt,            \
      StoredTexts, userOnly)                                                                                           \
    X(networkGrantBindings, NetworkGrantBindings, std::optional<PreferenceTable>, "networkGrantBindings",              \
      std::nullopt, StoredTable, userOnly)                                                                             \
    X(allowThirdPartyExtensions, AllowThirdPartyExtensions, bool, "allowThirdPartyExtensions", false, LenientFlag,     \
      userOnly)                                                                                                        \
    X(libraryPackages, LibraryPackages, std::optional<std::vector<std::string>>, "libraryPackages", std::nullopt,      \
      StoredTexts, userOnly)                                                                                           \
    X(communityPackages, CommunityPackages, std::optional<std::vector<std::string>>, "communityPackages",              \
      std::nullopt, StoredTexts, userOnly)                                                                             \
    X(extensionValues, ExtensionValues, std::optional<PreferenceBytes>, "extensionValues", std::nullopt, StoredBytes,  \
      userOnly)                                                                                                        \
    /* The model list: builds held back (JSON bytes), when it was last read (seconds since 1970), */                   \
    /* and the publication times accepted per signed feed. */                                                          \
    X(modelBuildsHeld, ModelBuildsHeld, std::optional<PreferenceBytes>, "modelBuildsHeld", std::nullopt, StoredBytes,  \
      userOnly)                                                                                                        \
    X(modelListRead, ModelListRead, double, "modelListRead", 0.0, LenientReal, userOnly)                               \
    X(shelfPublished, ShelfPublished, std::optional<PreferenceTable>, "shelfPublished", std::nullopt, StoredTable,     \
      userOnly)                                                                                                        \
    /* A mirror of the model gateway (files are checked by digest). */                                                 \
    X(modelGatewayAddress, ModelGatewayAddress, std::optional<std::string>, "modelGatewayAddress", std::nullopt,       \
      StoredText, userOnly)                                                                                            \
    /* The release key the updates are signed with: the administrator's alone (the updater's */                        \
    /* check and the install helper, which reads it from the managed file itself). */                                  \
    X(updatePublicKey, UpdatePublicKey, std::optional<std::string>, "SUPublicEDKey", std::nullopt, ForcedText, managed)

namespace moxel {

struct CoreSettingKeys {
#define MOXEL_CORE_KEY(name, Name, Type, key, fallback, Codec, forcing) static constexpr const char* name##Key = key;
    MOXEL_CORE_SETTINGS(MOXEL_CORE_KEY)
#undef MOXEL_CORE_KEY
};

}  // namespace moxel
