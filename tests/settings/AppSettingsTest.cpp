#include <gtest/gtest.h>

#include <functional>

#include "App/AppModel.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "support/QtTestApp.h"
#include "App/AppModelOptions.h"

using namespace moxel;

namespace {

using Id = AppSettings::Id;

// The keys as users' files hold them: a renamed key loses the user's choice.
TEST(AppSettings, KeysAreTheStoredOnes) {
    std::vector<std::pair<Id, std::string>> keys = {
        {Id::paused, "suggestionsEnabled"}, {Id::separatePunctuation, "separatePunctuation"},
        {Id::suggestionColor, "suggestionColor"}, {Id::suggestionOpacity, "suggestionOpacity"},
        {Id::appearance, "appearance"}, {Id::hideDockIcon, "hideDockIcon"}, {Id::tabHint, "tabHint"},
        {Id::phrase, "suggestionPhrase"}, {Id::contextSize, "suggestionContext"}, {Id::customTones, "customTones"},
        {Id::tone, "writingTone"}, {Id::emojiEnabled, "emojiEnabled"}, {Id::emojiTrigger, "emojiTrigger"},
        {Id::emojiSkin, "emojiSkin"}, {Id::templatePrefix, "templatePrefix"},
        {Id::useClipboardContext, "useClipboardContext"}, {Id::useNearbyText, "useNearbyText"},
        {Id::systemTypingDisabled, "systemTypingDisabled"}, {Id::systemTypingPrior, "systemTypingPrior"},
        {Id::systemSpellingDisabled, "systemSpellingDisabled"}, {Id::systemSpellingPrior, "systemSpellingPrior"},
        {Id::globeSeen, "globeSeen"}, {Id::wordAccept, "wordAccept"}, {Id::allAccept, "allAccept"},
        {Id::selectionShortcut, "selectionShortcut"}, {Id::showKey, "showKey"}, {Id::showDelay, "showDelay"},
        {Id::tab, "mainTab"}, {Id::onboardingComplete, "onboardingComplete"}, {Id::onboardingStep, "onboardingStep"},
        {Id::tabHintDelay, "tabHintDelay"}, {Id::typingDisplayHold, "typingDisplayHold"},
    };
    for (const auto& [id, key] : keys) EXPECT_EQ(AppSettings::key(id), key);
}

// What one setter writes, a fresh read gives back.
TEST(AppSettings, WrittenValuesReadBack) {
    auto store = std::make_shared<MemoryPreferences>();
    AppSettings first(store);
    first.setPaused(true);
    first.setSeparatePunctuation(false);
    first.setSuggestionColor(SuggestionColor{0.5, 0.25, 1});
    first.setSuggestionOpacity(0.4);
    first.setAppearance(2);
    first.setHideDockIcon(false);
    first.setPhrase(SuggestionPhrase::paragraph);
    first.setContextSize(SuggestionContext::three);
    first.setCustomTones({"Pirate"});
    first.setTone("Pirate");
    first.setEmojiTrigger(";;");
    first.setTemplatePrefix(",,");
    first.setUseNearbyText(true);
    first.setWordAccept(AcceptKey(36, 0, "\u21A9"));
    first.setSelectionShortcut(KeyShortcut(45, KeyFlag::control, "N"));
    first.setShowDelay(ShowDelay::two);
    first.setTab(MainTab::settings);
    first.setOnboardingStep(4);

    AppSettings again(store);
    EXPECT_TRUE(again.paused());
    EXPECT_FALSE(again.separatePunctuation());
    EXPECT_EQ(again.suggestionColor(), (SuggestionColor{0.5, 0.25, 1}));
    EXPECT_EQ(again.suggestionOpacity(), 0.4);
    EXPECT_EQ(again.appearance(), 2);
    EXPECT_FALSE(again.hideDockIcon());
    EXPECT_EQ(again.phrase(), SuggestionPhrase::paragraph);
    EXPECT_EQ(again.contextSize(), SuggestionContext::three);
    EXPECT_EQ(again.tone(), "Pirate");
    EXPECT_EQ(again.emojiTrigger(), ";;");
    EXPECT_EQ(again.templatePrefix(), ",,");
    EXPECT_TRUE(again.useNearbyText());
    EXPECT_EQ(again.wordAccept(), AcceptKey(36, 0, "\u21A9"));
    EXPECT_EQ(again.selectionShortcut(), KeyShortcut(45, KeyFlag::control, "N"));
    EXPECT_EQ(again.showDelay(), ShowDelay::two);
    EXPECT_EQ(again.tab(), MainTab::settings);
    EXPECT_EQ(again.onboardingStep(), 4);
}

// Every stock tone is a tone to keep: a stored one reads back, and the list offered repeats no
// name in another letter case.
TEST(AppSettings, StockTonesAreOfferedAndReadBack) {
    for (const char* tone : {"Friendly", "Formal", "Direct", "Executive"}) {
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(std::string(tone)), "writingTone");
        EXPECT_EQ(AppSettings(store).tone(), tone);
    }
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(std::string("Sarcastic")), "writingTone");
    EXPECT_EQ(AppSettings(store).tone(), "Friendly");
    EXPECT_EQ(AppModel::allTones({"formal", "Pirate", "PIRATE"}),
              (std::vector<std::string>{"Friendly", "Formal", "Direct", "Executive", "Pirate"}));
}

// A setting the managed file forces keeps its value: no change, no write, no notice. One the
// file may not force changes as before.
TEST(AppSettings, ForcedSettingsRefuseChanges) {
    auto store = std::make_shared<MemoryPreferences>(PreferenceTable{{"templatePrefix", ";;"}, {"mainTab", "home"}});
    store->setForced({"templatePrefix", "mainTab"});
    AppSettings settings(store);
    std::vector<Id> changed;
    QObject::connect(&settings, &AppSettings::changed, [&](Id id) { changed.push_back(id); });

    EXPECT_TRUE(settings.forced(Id::templatePrefix));
    EXPECT_FALSE(settings.setTemplatePrefix(",,"));
    EXPECT_EQ(settings.templatePrefix(), ";;");
    EXPECT_EQ(store->object("templatePrefix"), PreferenceValue(";;"));

    EXPECT_FALSE(settings.forced(Id::tab));
    EXPECT_TRUE(settings.setTab(MainTab::write));
    EXPECT_EQ(settings.tab(), MainTab::write);
    EXPECT_EQ(changed, std::vector<Id>{Id::tab});
}

// A value the store's reader would refuse is refused by the setter too: nothing changes,
// nothing is written, nothing is told. A prefix that is empty, blank or a letter would make
// every word a trigger for the rest of the session.
TEST(AppSettings, SettersRefuseWhatTheReaderRefuses) {
    struct Case {
        const char* name;
        std::function<bool(AppSettings&)> assign;
    };
    const std::vector<Case> refused = {
        {"no prefix", [](AppSettings& s) { return s.setTemplatePrefix(""); }},
        {"a space", [](AppSettings& s) { return s.setTemplatePrefix(" "); }},
        {"a letter", [](AppSettings& s) { return s.setTemplatePrefix("a"); }},
        {"a prefix not offered", [](AppSettings& s) { return s.setTemplatePrefix(";;;"); }},
        {"an offered prefix with a space", [](AppSettings& s) { return s.setTemplatePrefix(";; "); }},
        {"no emoji trigger", [](AppSettings& s) { return s.setEmojiTrigger(""); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemoryPreferences>(PreferenceTable{{"templatePrefix", ";;"}});
        AppSettings settings(store);
        std::vector<Id> changed;
        QObject::connect(&settings, &AppSettings::changed, [&](Id id) { changed.push_back(id); });
        auto before = store->dictionaryRepresentation();
        EXPECT_FALSE(c.assign(settings));
        EXPECT_EQ(settings.templatePrefix(), ";;");
        EXPECT_EQ(settings.emojiTrigger(), "::");
        EXPECT_EQ(store->dictionaryRepresentation(), before);
        EXPECT_TRUE(changed.empty());
    }
    for (const char* prefix : {";", ";;", ",,"}) {
        auto store = std::make_shared<MemoryPreferences>();
        AppSettings settings(store);
        EXPECT_TRUE(settings.setTemplatePrefix(prefix));
        EXPECT_EQ(AppSettings(store).templatePrefix(), prefix);
    }
}

// The views read a setting by its name through the app model: a row's declared texts, the
// switches a group draws, and a Boolean's value, changed through the model's own property (with
// what its setter does) where it has one, else through the setting's setter; a forced one and a
// name that is no Boolean setting are refused.
TEST(AppSettings, TheAppModelRelaysSettingsByTheirNames) {
    moxel::testing::qtApp();
    auto store = std::make_shared<MemoryPreferences>(PreferenceTable{{"emojiEnabled", true}});
    store->setForced({"emojiEnabled"});
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));

    const QVariantMap row = model.settingRow("useNearbyText");
    EXPECT_EQ(row["title"].toString(), "Use the text around the field as context");
    EXPECT_EQ(row["identifier"].toString(), "nearby-context-toggle");
    EXPECT_EQ(row["section"].toInt(), int(SettingsSection::privacy));
    EXPECT_TRUE(model.settingRow("globeSeen").isEmpty());
    EXPECT_TRUE(model.settingRow("no such setting").isEmpty());
    EXPECT_EQ(model.groupSwitches(int(SettingsSection::privacy), "Context"),
              (QStringList{"useClipboardContext", "useNearbyText"}));
    EXPECT_TRUE(model.groupSwitches(int(SettingsSection::privacy), "Templates").isEmpty());

    int nearby = 0, revisions = 0;
    QObject::connect(&model, &AppModel::useNearbyTextChanged, [&] { ++nearby; });
    QObject::connect(&model, &AppModel::settingsChanged, [&] { ++revisions; });
    const int before = model.settingsRevision();
    EXPECT_TRUE(model.setFlag("useNearbyText", true));
    EXPECT_TRUE(model.useNearbyText());
    EXPECT_TRUE(model.flag("useNearbyText"));
    EXPECT_EQ(store->object("useNearbyText"), PreferenceValue(true));
    EXPECT_EQ(nearby, 1);
    EXPECT_EQ(revisions, 1);
    EXPECT_GT(model.settingsRevision(), before);
    // No property of the model's own: the setting's setter.
    EXPECT_TRUE(model.setFlag("templateFieldsShelf", true));
    EXPECT_TRUE(model.settings().templateFieldsShelf());
    EXPECT_EQ(revisions, 2);

    EXPECT_FALSE(model.setFlag("emojiEnabled", false));
    EXPECT_TRUE(model.flag("emojiEnabled"));
    EXPECT_FALSE(model.setFlag("tone", true));
    EXPECT_FALSE(model.setFlag("no such setting", true));
    EXPECT_FALSE(model.flag("tone"));
    EXPECT_EQ(revisions, 2);
}

}  // namespace
