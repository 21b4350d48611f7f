#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>

#include <QMetaMethod>
#include <QSignalSpy>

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

// The show key on a fresh settings file is Ctrl alone, a key every keyboard has and X reports on
// its own, and it is named in words. A key stored before, the Globe key among them, still loads
// as it was and is named as Linux keyboards label it; a stored value that does not decode gives
// the default.
TEST(AppSettings, TheShowKeyDefaultsToCtrlAndStoredKeysStillLoad) {
    using M = ShowKey::Modifier;
    struct Case {
        const char* name;
        const char* stored;  // the JSON bytes the file holds; "" for a fresh file
        ShowKey key;
        const char* display;
    };
    const Case cases[] = {
        {"a fresh file", "", ShowKey::ofModifiers(ShowKey::Modifiers::of({M::control})), "Ctrl"},
        {"the Globe key", R"({"modifiers":{"_0":["globe"]}})", ShowKey::ofModifiers(ShowKey::Modifiers::of({M::globe})),
         "Fn"},
        {"two modifiers", R"({"modifiers":{"_0":["shift","control"]}})",
         ShowKey::ofModifiers(ShowKey::Modifiers::of({M::control, M::shift})), "Ctrl+Shift"},
        {"Super alone", R"({"modifiers":{"_0":["command"]}})", ShowKey::ofModifiers(ShowKey::Modifiers::of({M::command})),
         "Super"},
        {"a chord", R"({"chord":{"_0":{"keyCode":38,"modifiers":262144,"key":"J"}}})",
         ShowKey::ofChord(KeyShortcut(38, KeyFlag::control, "J")), "Ctrl+J"},
        {"an unknown modifier", R"({"modifiers":{"_0":["hyper"]}})",
         ShowKey::ofModifiers(ShowKey::Modifiers::of({M::control})), "Ctrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemoryPreferences>();
        const std::string stored = c.stored;
        if (!stored.empty()) store->set(PreferenceValue(PreferenceBytes(stored.begin(), stored.end())), "showKey");
        AppSettings settings(store);
        EXPECT_EQ(settings.showKey(), c.key);
        EXPECT_EQ(settings.showKey().display(), c.display);
        EXPECT_EQ(settings.showKey() == ShowKey::standard(), std::string(c.display) == "Ctrl");
    }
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

// Values other than `now`, for a setter to take one of: each type a setting of the table has.
// A setter may refuse a value its codec does not accept (a prefix not offered), so a text has
// more than one.
template <class Type>
std::vector<Type> othersThan(const Type& now) {
    if constexpr (std::is_same_v<Type, bool>) return {!now};
    else if constexpr (std::is_same_v<Type, int>) return {now + 1};
    else if constexpr (std::is_same_v<Type, double>) return {now == 0.5 ? 0.75 : 0.5};
    else if constexpr (std::is_same_v<Type, std::string>) return {now + "x", ",,", ";;"};
    else if constexpr (std::is_same_v<Type, std::vector<std::string>>) {
        auto more = now;
        more.push_back("Pirate");
        return {more};
    } else if constexpr (std::is_same_v<Type, std::optional<SuggestionColor>>)
        return {now ? std::nullopt : std::optional(SuggestionColor{0.25, 0.5, 0.75})};
    else if constexpr (std::is_same_v<Type, SuggestionPhrase>)
        return {now == SuggestionPhrase::five ? SuggestionPhrase::six : SuggestionPhrase::five};
    else if constexpr (std::is_same_v<Type, SuggestionContext>)
        return {now == SuggestionContext::one ? SuggestionContext::two : SuggestionContext::one};
    else if constexpr (std::is_same_v<Type, ShowDelay>) return {now == ShowDelay::two ? ShowDelay::one : ShowDelay::two};
    else if constexpr (std::is_same_v<Type, MainTab>) return {now == MainTab::settings ? MainTab::home : MainTab::settings};
    else if constexpr (std::is_same_v<Type, AcceptKey>) return {AcceptKey(36, 0, "\u21A9"), AcceptKey(48, 0, "\u21E5")};
    else if constexpr (std::is_same_v<Type, KeyShortcut>)
        return {KeyShortcut(45, KeyFlag::control, "N"), KeyShortcut(46, KeyFlag::control, "M")};
    else if constexpr (std::is_same_v<Type, ShowKey>)
        return {ShowKey::ofChord(KeyShortcut(45, KeyFlag::control, "N")), ShowKey::standard()};
    else if constexpr (std::is_same_v<Type, std::optional<SystemTyping::Prior>>)
        return {now ? std::nullopt : std::optional(SystemTyping::Prior{.prediction = true})};
    else if constexpr (std::is_same_v<Type, std::optional<SystemSpelling::Prior>>)
        return {now ? std::nullopt : std::optional(SystemSpelling::Prior({{SystemSpelling::grammar, true}}, {}))};
    else static_assert(!sizeof(Type), "the test needs values of this setting's type");
}

// Changes a setting to a value it takes other than its own; false when it takes none.
template <class Type, class Set>
bool changeFrom(const Type& now, Set set) {
    for (Type value : othersThan(now))
        if (!(value == now) && set(std::move(value))) return true;
    return false;
}

struct DeclaredLine {
    const char* name;
    const char* signal;  // "noSignal" for one read where it is used
    std::function<bool(AppSettings&)> change;
};

const std::vector<DeclaredLine>& declaredLines() {
    static const std::vector<DeclaredLine> lines = {
#define MOXEL_SETTING_LINE(name, Name, Type, key, fallback, Codec, forcing, signal, row)          \
    {#name, #signal, [](AppSettings& s) {                                                          \
         return changeFrom<Type>(s.name(), [&](Type value) { return s.set##Name(std::move(value)); }); \
     }},
        MOXEL_SETTINGS(MOXEL_SETTING_LINE)
#undef MOXEL_SETTING_LINE
    };
    return lines;
}

// Through the real app model, each setting changed on its own raises the signal its line names,
// once, besides `settingsChanged`, and no other line's signal; a line naming `noSignal` raises
// only `settingsChanged`. Settings sharing a signal (the recorded keys, the desktop switches) each raise it,
// and a setting that is also the model's property names the signal the property notifies by.
TEST(AppSettings, TheAppModelSignalsEachSettingAsItsLineSays) {
    moxel::testing::qtApp();
    auto store = std::make_shared<MemoryPreferences>();
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));

    // Every signal a line names, and the one every change raises. (A change may move other
    // state of the model, such as its readiness while paused: not the relay's.)
    const QMetaObject* meta = model.metaObject();
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    spies["settingsChanged"] = std::make_unique<QSignalSpy>(&model, &AppModel::settingsChanged);
    for (const auto& line : declaredLines()) {
        const int index = meta->indexOfSignal((std::string(line.signal) + "()").c_str());
        if (index >= 0 && !spies.count(line.signal))
            spies[line.signal] = std::make_unique<QSignalSpy>(&model, meta->method(index));
    }

    for (const auto& line : declaredLines()) {
        SCOPED_TRACE(line.name);
        const std::string wanted = line.signal;
        if (wanted != "noSignal")
            EXPECT_GE(meta->indexOfSignal((wanted + "()").c_str()), 0) << wanted << " is no signal of the model";
        // A setting the views bind as the model's property raises what the property notifies by.
        if (const int property = meta->indexOfProperty(line.name); property >= 0) {
            const QMetaMethod notify = meta->property(property).notifySignal();
            if (notify.isValid()) EXPECT_EQ(notify.name().toStdString(), wanted);
        }
        for (auto& [name, spy] : spies) spy->clear();
        ASSERT_TRUE(line.change(model.settings())) << "the setter took no other value";
        for (const auto& [name, spy] : spies) {
            const int expected = name == "settingsChanged" || name == wanted ? 1 : 0;
            EXPECT_EQ(spy->count(), expected) << name;
        }
    }
}

}  // namespace
