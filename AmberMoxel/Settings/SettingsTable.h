/*
 * Declares the settings as three macro lists that produce nothing until another file passes in a
 * macro to apply to each line. One line can therefore yield several things: SettingRows.cpp, for
 * instance, keeps just the name, the key and the row. A macro given to MOXEL_SETTINGS takes nine
 * arguments, while the other two lists have no signal and need one taking eight. The preprocessor
 * splits arguments at commas outside parentheses, and neither braces nor angle brackets protect
 * them, which is why each written-out row is wrapped in parentheses. A type or default containing
 * a comma would need an alias or a function.
 */
#pragma once
// Every setting of the app model, one line each:
//   X(name, Name, type, "key", default, codec, forcing, signal, row)
// `key` is the store's key (kept in users' files: never renamed); `codec` reads the stored value
// with its rules and writes it back (Settings/SettingCodecs.h); `forcing` says whether the
// administrator's managed file may force the setting (`managed`: a forced one refuses every
// change) or not (`userOnly`). AppSettings (Settings/AppSettings.h) makes from each line a member
// with its default, a getter `name()`, a setter `setName(value)` and its `AppSettings::Id`.
// `signal` is the app model's signal a change raises (AppModel::relaySetting, made from these
// lines; settings may share one, such as `keysChanged`), or `noSignal` for a setting read where
// it is used; every change also moves the model's `settingsRevision` on.
// `row` is what the setting's row on the Settings tab shows (Settings/SettingRow.h: its section,
// group, order, title, help and other names, read by the cards and the Home finder), or `noRow`;
// a row's section names stand alone (SettingRows.cpp reads them with `using enum`). A
// switch declared `byGroup` is drawn by its group, so a new one needs no row in its card.
//
// `MOXEL_STORED_SETTINGS` declares, in the same form but for the signal (the app model raises
// none for them), the settings a service reads and writes itself at its own moments (the model
// source, the icon, the fill card's recents, the permission asks, the window's frame, the
// updater's switches, …). AppSettings holds no copy of them:
// `AppSettings::name(store)` reads one through its codec (the default when the codec gives
// nothing) and `AppSettings::setName(store, value)` writes it, refusing as the members' setters
// do; `AppSettings::nameKey` is its key. Their codecs keep the store's own lenient readings, so
// what users' files hold reads as it always has; a record its owner reads with its own rules (a
// frame, a tally) is declared as the kind it is stored as, and what only the administrator sets
// reads through `ForcedOnly` (a user's own entry reads as none).
// `MOXEL_SETTING_FAMILIES` declares, again in that form, settings kept once per cloud provider or
// Ollama address: the key is the family's prefix followed by the member's name (the provider's
// raw value, the address). `AppSettings::name(store, member)` and `setName(store, member, value)`
// read and write one member; `AppSettings::namePrefix` is the prefix, by which every member of a
// family is found in the store.
#include "Settings/SettingCodecs.h"

// The order of lines carries meaning: `customTones` must stay above `tone`, whose codec checks the
// stored name against the custom tones already read. The key is often not the name (`tone` is kept
// under "writingTone", `phrase` under "suggestionPhrase"), so look entries up by key. `place` is
// shared with MOXEL_SETTING_ROWS: in the keyboard section this list ends at 70 and that one
// continues with 80 and 90, and `showKey` (62) and `showDelay` (64) fit into the gap after 60.
// Notes belong above the definition, since a line comment inside would swallow the continued lines
// after it.
#define MOXEL_SETTINGS(X)                                                                                             \
    X(paused, Paused, bool, "suggestionsEnabled", false, InvertedFlag, managed, pausedChanged,                        \
      (SettingRow{.section = suggestions, .group = "Suggestions", .place = 10, .title = "Suggestions"}))              \
    X(separatePunctuation, SeparatePunctuation, bool, "separatePunctuation", true, Flag, managed,                     \
      separatePunctuationChanged,                                                                                     \
      (SettingRow{.section = keyboard, .group = "Accepting", .place = 30, .title = "Accept punctuation separately",   \
                  .identifier = "separate-punctuation-toggle"}))                                                      \
    X(suggestionColor, SuggestionColor, std::optional<SuggestionColor>, "suggestionColor", std::nullopt, ColorList,   \
      managed, suggestionColorChanged,                                                                                \
      (SettingRow{.section = suggestions, .group = "Suggestion text", .place = 60, .title = "Color",                  \
                  .help = "Automatic picks a grey that suits the field you\u2019re typing in.",                       \
                  .words = "Suggestion text color"}))                                                                 \
    X(suggestionOpacity, SuggestionOpacity, double, "suggestionOpacity", 1.0, Opacity, managed,                       \
      suggestionOpacityChanged,                                                                                       \
      (SettingRow{.section = suggestions, .group = "Suggestion text", .place = 70, .title = "Opacity",                \
                  .words = "Suggestion text opacity"}))                                                               \
    X(appearance, Appearance, int, "appearance", 0, AppearanceNumber, managed, appearanceChanged,                     \
      (SettingRow{.section = general, .group = "Amber Moxel", .place = 30, .title = "Appearance",                     \
                  .words = "Dark mode|Light mode|Theme"}))                                                            \
    X(hideDockIcon, HideDockIcon, bool, "hideDockIcon", true, Flag, managed, hideDockIconChanged,                     \
      (SettingRow{.section = general, .group = "Amber Moxel", .place = 20, .title = "Show in the task bar",           \
                  .offHelp = "Off: closing this window leaves Amber Moxel in the tray only.",                         \
                  .identifier = "task-bar-toggle"}))                                                                  \
    X(tabHintDelay, TabHintDelay, double, "tabHintDelay", 1.0, HintDelay, managed, noSignal, noRow)                   \
    X(typingDisplayHold, TypingDisplayHold, bool, "typingDisplayHold", true, Flag, managed, noSignal, noRow)          \
    X(tabHint, TabHint, bool, "tabHint", true, Flag, managed, tabHintChanged,                                         \
      (SettingRow{.section = suggestions, .group = "Suggestion text", .place = 80, .title = "Tab hint",               \
                  .identifier = "tab-hint-toggle"}))                                                                  \
    X(phrase, Phrase, SuggestionPhrase, "suggestionPhrase", SuggestionPhrase::four, PhraseCount, managed,             \
      phraseChanged,                                                                                                  \
      (SettingRow{.section = suggestions, .group = "Suggestions", .place = 20, .title = "Words ahead",                \
                  .help = "How many words a suggestion offers, the rest of a word you\u2019re typing included."}))    \
    X(contextSize, ContextSize, SuggestionContext, "suggestionContext", SuggestionContext::page, ContextName,         \
      managed, contextSizeChanged,                                                                                    \
      (SettingRow{.section = suggestions, .group = "Suggestions", .place = 30,                                        \
                  .title = "Context in long documents",                                                               \
                  .help = "How much of what comes before the caret the model reads, up to a page. Less is faster."})) \
    X(customTones, CustomTones, std::vector<std::string>, "customTones", {}, TextList, managed, customTonesChanged,   \
      (SettingRow{.section = suggestions, .group = "Tone", .place = 50, .title = "Add a tone",                        \
                  .help = "Such as Sarcastic or Gentle. Prompt and Change Tone use it like the others."}))            \
    X(tone, Tone, std::string, "writingTone", "Friendly", ToneName, managed, toneChanged,                             \
      (SettingRow{.section = suggestions, .group = "Tone", .place = 40, .title = "Tone"}))                            \
    X(emojiEnabled, EmojiEnabled, bool, "emojiEnabled", true, Flag, managed, emojiEnabledChanged,                     \
      (SettingRow{.section = keyboard, .group = "Emoji", .place = 40, .title = "Emoji list",                          \
                  .identifier = "emoji-toggle"}))                                                                     \
    X(emojiTrigger, EmojiTrigger, std::string, "emojiTrigger", "::", NonEmptyText, managed, emojiTriggerChanged,      \
      (SettingRow{.section = keyboard, .group = "Emoji", .place = 50, .title = "Emoji trigger"}))                     \
    X(emojiSkin, EmojiSkin, std::string, "emojiSkin", "\xF0\x9F\x91\x8D", Text, managed, emojiSkinChanged,            \
      (SettingRow{.section = keyboard, .group = "Emoji", .place = 60, .title = "Skin tone",                           \
                  .help = "Hands and people use this tone. Faces such as :) do not."}))                               \
    X(templatePrefix, TemplatePrefix, std::string, "templatePrefix", ";", PrefixChoice, managed,                      \
      templatePrefixChanged,                                                                                          \
      (SettingRow{.section = general, .group = "Amber Moxel", .place = 50, .title = "Type templates with",            \
                  .words = "Template prefix"}))                                                                       \
    X(useClipboardContext, UseClipboardContext, bool, "useClipboardContext", false, LenientFlag, managed,             \
      useClipboardContextChanged,                                                                                     \
      (SettingRow{.section = privacy, .group = "Context", .place = 20, .title = "Use copied text as context",         \
      .help = "Up to a page of what you last copied goes with each request. Items marked private by apps like "       \
              "password managers are skipped.",                                                                       \
      .offHelp = "Off. Suggestions and notes don\u2019t use what you\u2019ve copied, but a template with a place for "\
                 "it still pastes it in.",                                                                            \
      .identifier = "clipboard-context-toggle", .byGroup = true}))                                                    \
    X(useNearbyText, UseNearbyText, bool, "useNearbyText", false, LenientFlag, managed, useNearbyTextChanged,         \
      (SettingRow{.section = privacy, .group = "Context", .place = 30,                                                \
                  .title = "Use the text around the field as context",                                                \
      .help = "When you start typing in a field, its window\u2019s title and the text nearest it, such as the email " \
              "you\u2019re answering or the messages above, are read through Accessibility, or from the screen "      \
              "where an app shows none. Models on this computer use it; nothing is stored.",                          \
      .offHelp = "Off. Suggestions read only the field you type in. A // note looks around the field once, when "     \
                 "you press Tab.",                                                                                    \
      .identifier = "nearby-context-toggle", .byGroup = true}))                                                       \
    X(systemTypingDisabled, SystemTypingDisabled, bool, "systemTypingDisabled", false, LenientFlag, managed,          \
      systemSwitchesChanged, noRow)                                                                                   \
    X(systemTypingPrior, SystemTypingPrior, std::optional<SystemTyping::Prior>, "systemTypingPrior", std::nullopt,    \
      JSONPrior<SystemTyping::Prior>, userOnly, noSignal,                                                             \
      noRow)                                                                                                          \
    X(systemSpellingDisabled, SystemSpellingDisabled, bool, "systemSpellingDisabled", false, LenientFlag, managed,    \
      systemSwitchesChanged, noRow)                                                                                   \
    X(systemSpellingPrior, SystemSpellingPrior, std::optional<SystemSpelling::Prior>, "systemSpellingPrior",          \
      std::nullopt, JSONPrior<SystemSpelling::Prior>, userOnly, noSignal,                                             \
      noRow)                                                                                                          \
    X(globeSeen, GlobeSeen, bool, "globeSeen", false, LenientFlag, userOnly, globeSeenChanged, noRow)                 \
    X(wordAccept, WordAccept, AcceptKey, "wordAccept", defaultWordAccept(), JSONKey<AcceptKey>, managed, keysChanged, \
      (SettingRow{.section = keyboard, .group = "Accepting", .place = 10, .title = "Accept the next word",            \
                  .words = "Keys and shortcuts"}))                                                                    \
    X(allAccept, AllAccept, AcceptKey, "allAccept", defaultAllAccept(), JSONKey<AcceptKey>, managed, keysChanged,     \
      (SettingRow{.section = keyboard, .group = "Accepting", .place = 20, .title = "Accept the whole suggestion"}))   \
    X(selectionShortcut, SelectionShortcut, KeyShortcut, "selectionShortcut", defaultSelectionShortcut(),             \
      JSONKey<KeyShortcut>, managed, keysChanged,                                                                     \
      (SettingRow{.section = keyboard, .group = "Other keys", .place = 70, .title = "Actions on selected text",       \
                  .help = "On a selection in the scratchpad or another app\u2019s text field, opens Rewrite, "        \
                          "Change Tone and your extensions\u2019 actions."}))                                         \
    X(showKey, ShowKey, ShowKey, "showKey", ShowKey::standard(), JSONKey<ShowKey>, managed, keysChanged,              \
      (SettingRow{.section = keyboard, .group = "Show what Moxel fixed and noticed", .place = 62,                     \
                  .title = "Hold to show",                                                                            \
                  .help = "Hold it to light up the words Moxel fixed and noticed in the field you are writing in. "   \
                          "Press Return while you hold it to fix every lit typo."}))                                  \
    X(showDelay, ShowDelay, ShowDelay, "showDelay", ShowDelay::half, DelaySeconds, managed, keysChanged,              \
      (SettingRow{.section = keyboard, .group = "Show what Moxel fixed and noticed", .place = 64,                     \
                  .title = "Light up"}))                                                                              \
    X(tab, Tab, MainTab, "mainTab", defaultMainTab(), TabName, userOnly, tabChanged, noRow)                           \
    X(onboardingComplete, OnboardingComplete, bool, "onboardingComplete", false, StepFinished, userOnly,              \
      onboardingCompleteChanged, noRow)                                                                               \
    X(templateFieldsShelf, TemplateFieldsShelf, bool, "TemplateFieldsShelf", false, LenientFlag, userOnly,            \
      noSignal, noRow)                                                                                                \
    X(onboardingStep, OnboardingStep, int, "onboardingStep", 0, Integer, userOnly, onboardingStepChanged, noRow)

// The optional types with `std::nullopt` let a reader tell an entry never stored from a stored
// one, while plain types fall back to the value given, such as true for `modelUpdatesAutomatic`.
// Several keys differ from their names: `ollamaModel` is kept under "model",
// `accessibilityRequested` under "permissionRequested" and `statusIconClick` under "menuBarIcon".
// `companyMembership` and `updateFeed` are the two `managed` lines, and they pair that with a
// Forced codec; keep the two fields in step. SettingRows::all does not expand this list, so
// replacing `noRow` here would not by itself put a row on the Settings tab.
#define MOXEL_STORED_SETTINGS(X)                                                                                      \
    X(inferenceSource, InferenceSource, std::optional<std::string>, "inferenceSource", std::nullopt, StoredText,      \
      userOnly, noRow)                                                                                                \
    X(builtInModel, BuiltInModel, std::optional<std::string>, "builtInModel", std::nullopt, StoredText, userOnly,     \
      noRow)                                                                                                          \
    X(toolModel, ToolModel, std::optional<std::string>, "toolModel", std::nullopt, StoredText, userOnly, noRow)       \
    X(modelDownloading, ModelDownloading, std::optional<std::string>, "modelDownloading", std::nullopt, StoredText,   \
      userOnly, noRow)                                                                                                \
    X(modelBuildsRefused, ModelBuildsRefused, std::optional<PreferenceTable>, "modelBuildsRefused", std::nullopt,     \
      StoredTable, userOnly, noRow)                                                                                   \
    X(modelUpdatesAutomatic, ModelUpdatesAutomatic, bool, "modelUpdatesAutomatic", true, Flag, userOnly, noRow)     \
    X(modelUpdated, ModelUpdated, std::optional<PreferenceTable>, "modelUpdated", std::nullopt, StoredTable,         \
      userOnly, noRow)                                                                                                \
    X(cloudModelsRead, CloudModelsRead, double, "cloudModelsRead", 0.0, LenientReal, userOnly, noRow)                \
    X(ollamaModel, OllamaModel, std::optional<std::string>, "model", std::nullopt, StoredText, userOnly, noRow)       \
    X(ollamaAddress, OllamaAddress, std::optional<std::string>, "ollamaAddress", std::nullopt, StoredText, userOnly,  \
      noRow)                                                                                                          \
    X(cloudProvider, CloudProvider, std::optional<std::string>, "cloudProvider", std::nullopt, StoredText, userOnly,  \
      noRow)                                                                                                          \
    X(appIcon, AppIcon, std::optional<std::string>, "appIcon", std::nullopt, StoredText, userOnly, noRow)             \
    X(appIconTile, AppIconTile, std::optional<std::string>, "appIconTile", std::nullopt, StoredText, userOnly, noRow) \
    X(fillRecents, FillRecents, std::optional<PreferenceTable>, "fillRecents", std::nullopt, StoredTable, userOnly,   \
      noRow)                                                                                                          \
    X(fillRecentOrder, FillRecentOrder, std::optional<std::vector<std::string>>, "fillRecentOrder", std::nullopt,     \
      StoredTexts, userOnly, noRow)                                                                                   \
    X(setupFinishedAt, SetupFinishedAt, double, "setupFinishedAt", 0.0, LenientReal, userOnly, noRow)                \
    X(libraryPackCheck, LibraryPackCheck, std::optional<PreferenceDate>, "libraryPackCheck", std::nullopt,            \
      StoredDate, userOnly, noRow)                                                                                    \
    X(accessibilityRequested, AccessibilityRequested, bool, "permissionRequested", false, LenientFlag, userOnly,      \
      noRow)                                                                                                          \
    X(accessibilityFirstAsk, AccessibilityFirstAsk, bool, "accessibilityFirstAsk", false, LenientFlag, userOnly,      \
      noRow)                                                                                                          \
    X(screenRecordingRequested, ScreenRecordingRequested, bool, "screenRecordingRequested", false, LenientFlag,       \
      userOnly, noRow)                                                                                                \
    X(screenRecordingFirstAsk, ScreenRecordingFirstAsk, bool, "screenRecordingFirstAsk", false, LenientFlag,          \
      userOnly, noRow)                                                                                                \
    X(keyboardRelaunchAt, KeyboardRelaunchAt, std::optional<PreferenceDate>, "keyboardRelaunchAt", std::nullopt,      \
      StoredDate, userOnly, noRow)                                                                                    \
    X(mainWindowFrame, MainWindowFrame, std::optional<PreferenceList>, "mainWindowFrame", std::nullopt, StoredList,   \
      userOnly, noRow)                                                                                                \
    X(lastLaunchBoot, LastLaunchBoot, std::optional<PreferenceDate>, "lastLaunchBoot", std::nullopt, StoredDate,      \
      userOnly, noRow)                                                                                                \
    X(statusIconClick, StatusIconClick, std::optional<PreferenceList>, "menuBarIcon", std::nullopt, StoredList,       \
      userOnly, noRow)                                                                                                \
    X(companyMembership, CompanyMembership, std::optional<PreferenceTable>, "companyMembership", std::nullopt,        \
      ForcedTable, managed, noRow)                                                                                    \
    X(guessTipInFirstWeek, GuessTipInFirstWeek, bool, "+inFirstWeek", false, LenientFlag, userOnly, noRow)            \
    X(guessTipStatus, GuessTipStatus, std::optional<std::string>, "GuessTip.status", std::nullopt, StoredText,        \
      userOnly, noRow)                                                                                                \
    X(reduceTransparency, ReduceTransparency, bool, "reduceTransparency", false, LenientFlag, userOnly, noRow)        \
    X(showKeyTold, ShowKeyTold, std::optional<std::vector<std::string>>, "showKeyTold", std::nullopt, StoredTexts,    \
      userOnly, noRow)                                                                                                \
    X(webFontsMissing, WebFontsMissing, std::optional<PreferenceTable>, "WebFonts.missing", std::nullopt,             \
      StoredTable, userOnly, noRow)                                                                                   \
    X(appFacesTally, AppFacesTally, std::optional<PreferenceBytes>, "AppFaces.tally", std::nullopt, StoredBytes,      \
      userOnly, noRow)                                                                                                \
    X(faceMemoryVotes, FaceMemoryVotes, std::optional<PreferenceBytes>, "FaceMemory.votes.3", std::nullopt,           \
      StoredBytes, userOnly, noRow)                                                                                   \
    X(updateFeed, UpdateFeed, std::optional<std::string>, "SUFeedURL", std::nullopt, ForcedText, managed, noRow)      \
    X(automaticUpdateChecks, AutomaticUpdateChecks, bool, "SUEnableAutomaticChecks", true, Flag, userOnly, noRow)     \
    X(automaticUpdateDownloads, AutomaticUpdateDownloads, bool, "SUAutomaticallyUpdate", false, Flag, userOnly,       \
      noRow)                                                                                                          \
    X(lastUpdateCheck, LastUpdateCheck, double, "SULastCheckTime", 0.0, LenientReal, userOnly, noRow)

// The fourth field is a prefix, not a whole key: a member "abc" of `cloudModel` is stored under
// "cloudModel.abc". The closing dot is part of it and keeps searches by prefix apart from other
// entries. Without it, "cloudModel" would also match "cloudModelsRead", which is a single setting
// of the list above. No prefix here begins another, so an entry belongs to one family at most, and
// a new family must keep to that. The two consent families and `cloudKeySaved` default to false,
// so a member with no entry reads as not given or not saved.
#define MOXEL_SETTING_FAMILIES(X)                                                                                     \
    X(cloudModel, CloudModel, std::optional<std::string>, "cloudModel.", std::nullopt, StoredText, userOnly, noRow)   \
    X(cloudAddress, CloudAddress, std::optional<std::string>, "cloudAddress.", std::nullopt, StoredText, userOnly,    \
      noRow)                                                                                                          \
    X(cloudConsent, CloudConsent, bool, "cloudConsent.", false, LenientFlag, userOnly, noRow)                         \
    X(cloudKeySaved, CloudKeySaved, bool, "cloudKeySaved.", false, LenientFlag, userOnly, noRow)                      \
    X(ollamaCloudConsent, OllamaCloudConsent, bool, "ollamaCloudConsent.", false, LenientFlag, userOnly, noRow)       \
    X(cloudApps, CloudApps, std::optional<std::vector<std::string>>, "cloudApps.", std::nullopt, StoredTexts,         \
      userOnly, noRow)                                                                                                \
    X(ollamaCloudApps, OllamaCloudApps, std::optional<std::vector<std::string>>, "ollamaCloudApps.", std::nullopt,    \
      StoredTexts, userOnly, noRow)
