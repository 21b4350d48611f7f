#pragma once
// Every setting of the app model, one line each:
//   X(name, Name, type, "key", default, codec, forcing)
// `key` is the store's key (kept in users' files: never renamed); `codec` reads the stored value
// with its rules and writes it back (Settings/SettingCodecs.h); `forcing` says whether the
// administrator's managed file may force the setting (`managed`: a forced one refuses every
// change) or not (`userOnly`). AppSettings (Settings/AppSettings.h) makes from each line a member
// with its default, a getter `name()`, a setter `setName(value)` and its `AppSettings::Id`.
#include "Settings/SettingCodecs.h"

#define MOXEL_SETTINGS(X)                                                                                               \
    X(paused, Paused, bool, "suggestionsEnabled", false, InvertedFlag, managed)                                        \
    X(separatePunctuation, SeparatePunctuation, bool, "separatePunctuation", true, Flag, managed)                      \
    X(suggestionColor, SuggestionColor, std::optional<SuggestionColor>, "suggestionColor", std::nullopt, ColorList,    \
      managed)                                                                                                          \
    X(suggestionOpacity, SuggestionOpacity, double, "suggestionOpacity", 1.0, Opacity, managed)                        \
    X(appearance, Appearance, int, "appearance", 0, AppearanceNumber, managed)                                         \
    X(hideDockIcon, HideDockIcon, bool, "hideDockIcon", true, Flag, managed)                                           \
    X(tabHint, TabHint, bool, "tabHint", true, Flag, managed)                                                          \
    X(phrase, Phrase, SuggestionPhrase, "suggestionPhrase", SuggestionPhrase::four, PhraseCount, managed)             \
    X(contextSize, ContextSize, SuggestionContext, "suggestionContext", SuggestionContext::page, ContextName, managed) \
    X(customTones, CustomTones, std::vector<std::string>, "customTones", {}, TextList, managed)                        \
    X(tone, Tone, std::string, "writingTone", "Friendly", ToneName, managed)                                           \
    X(emojiEnabled, EmojiEnabled, bool, "emojiEnabled", true, Flag, managed)                                           \
    X(emojiTrigger, EmojiTrigger, std::string, "emojiTrigger", "::", NonEmptyText, managed)                            \
    X(emojiSkin, EmojiSkin, std::string, "emojiSkin", "\xF0\x9F\x91\x8D", Text, managed)                               \
    X(templatePrefix, TemplatePrefix, std::string, "templatePrefix", ";", PrefixChoice, managed)                       \
    X(useClipboardContext, UseClipboardContext, bool, "useClipboardContext", false, LenientFlag, managed)              \
    X(useNearbyText, UseNearbyText, bool, "useNearbyText", false, LenientFlag, managed)                                \
    X(systemTypingDisabled, SystemTypingDisabled, bool, "systemTypingDisabled", false, LenientFlag, managed)           \
    X(systemTypingPrior, SystemTypingPrior, std::optional<SystemTyping::Prior>, "systemTypingPrior", std::nullopt,     \
      JSONPrior<SystemTyping::Prior>, userOnly)                                                                         \
    X(systemSpellingDisabled, SystemSpellingDisabled, bool, "systemSpellingDisabled", false, LenientFlag, managed)     \
    X(systemSpellingPrior, SystemSpellingPrior, std::optional<SystemSpelling::Prior>, "systemSpellingPrior",           \
      std::nullopt, JSONPrior<SystemSpelling::Prior>, userOnly)                                                         \
    X(globeSeen, GlobeSeen, bool, "globeSeen", false, LenientFlag, userOnly)                                           \
    X(wordAccept, WordAccept, AcceptKey, "wordAccept", defaultWordAccept(), JSONKey<AcceptKey>, managed)               \
    X(allAccept, AllAccept, AcceptKey, "allAccept", defaultAllAccept(), JSONKey<AcceptKey>, managed)                   \
    X(selectionShortcut, SelectionShortcut, KeyShortcut, "selectionShortcut", defaultSelectionShortcut(),              \
      JSONKey<KeyShortcut>, managed)                                                                                    \
    X(showKey, ShowKey, ShowKey, "showKey", ShowKey::standard(), JSONKey<ShowKey>, managed)                            \
    X(showDelay, ShowDelay, ShowDelay, "showDelay", ShowDelay::half, DelaySeconds, managed)                            \
    X(tab, Tab, MainTab, "mainTab", defaultMainTab(), TabName, userOnly)                                              \
    X(onboardingComplete, OnboardingComplete, bool, "onboardingComplete", false, StepFinished, userOnly)              \
    X(templateFieldsShelf, TemplateFieldsShelf, bool, "TemplateFieldsShelf", false, LenientFlag, userOnly)           \
    X(onboardingStep, OnboardingStep, int, "onboardingStep", 0, Integer, userOnly)
