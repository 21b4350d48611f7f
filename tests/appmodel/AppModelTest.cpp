/*
 * Drives an AppModel against in-memory preferences and recording fakes, and checks what it stores,
 * signals and asks of the desktop. A test builds a Fixture, or a PackagesBench when packages must
 * be installed in a folder, acts through the model's methods or feeds key events to the desktop's
 * monitor, and then compares getters, the store's whole dictionary and the list of noted calls.
 * That list belongs to the recording desktop and the noting features write to it too, so tests
 * clear it after set-up to see just the effects of the step at hand. Tables of cases build a fresh
 * model for each row, so no row sees what another left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>


#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "FillCard/BlankFill.h"
#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceCenter.h"
#include "Inference/InferenceEngines.h"
#include "library/StoreFixtures.h"
#include "templates/TemplateTestSupport.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/SettingValues.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "appmodel/ModelDisplay.h"
#include "Suggestion/GuessTip.h"
#include "Updater/UpdateHost.h"

using namespace moxel;
using ::testing::ElementsAre;

namespace {

// Counts a signal's emissions.
struct SignalCount {
    int n = 0;
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal) {
        // The lambda holds this counter's address, so the SignalCount has to stay in place and
        // outlive the emissions it is to count. A copy would keep the number it had when copied
        // while the original went on counting.
        QObject::connect(sender, signal, [this] { ++n; });
    }
    int count() const { return n; }
};

// Makes a raw bytes value, the form in which recorded keys and the system switches' prior values
// sit in the store. Passing the text itself would store a string value instead, which is a
// different kind of preference.
PreferenceBytes bytes(const std::string& text) { return PreferenceBytes(text.begin(), text.end()); }

std::string storedText(const std::optional<PreferenceValue>& value) {
    if (!value || !value->bytes()) return "<none>";
    return std::string(value->bytes()->begin(), value->bytes()->end());
}

// The same characters go into both text fields, so a Control-F press carries a plain "f" even with
// the modifier held. Labels expected after recording are in upper case: "s" goes in and "S" comes
// out.
KeyEvent keyDown(uint16_t code, KeyFlags flags, std::string chars) {
    KeyEvent e;
    e.type = KeyEvent::Type::keyDown;
    e.keyCode = code;
    e.flags = flags;
    e.text = chars;
    e.charactersIgnoringModifiers = chars;
    return e;
}

// The flags are the whole set held after the change, not the difference. Pressing and releasing
// Option is therefore two events, one with Option and one with 0.
KeyEvent flagsChanged(KeyFlags flags) {
    KeyEvent e;
    e.type = KeyEvent::Type::flagsChanged;
    e.flags = flags;
    return e;
}

// A model on a memory store and a recording desktop; the caret menus, cards and marks note
// what the model asks of them.
struct Fixture {
    // Kept here as well as in the options, which are moved into the model, so that a test can read
    // and change the store while the model uses it.
    std::shared_ptr<MemoryPreferences> store;
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<moxel::testing::RecordingDesktop> desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    // Bound to the list inside the desktop, so desktop has to be declared above it. The features
    // below get the same list, which puts their notes and the desktop's in one order.
    std::vector<std::string>& calls = desktop->calls;
    std::shared_ptr<moxel::testing::NotingFeatures> features =
        std::make_shared<moxel::testing::NotingFeatures>(desktop->calls);
    // Declared last so that it is destroyed first, while the store, fakes, desktop and features it
    // works with are still alive.
    std::unique_ptr<AppModel> model;

    // The initial table is in the store before the model is made, which is how a test plays the
    // part of settings left by an earlier run. The options must be complete before the last line,
    // because they are moved into the model there.
    explicit Fixture(PreferenceTable initial = {}) : store(std::make_shared<MemoryPreferences>(std::move(initial))) {
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.desktop = desktop;
        // One features object takes all three ports, so menus, cards and marks note their calls in
        // a single list. The callback captures this, so the fixture must not move.
        fakes.fill(options, [this](SuggestionPipeline::Ports& p) {
            p.menus = features;
            p.cards = features;
            p.marks = features;
        });
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }

    // Looks for the whole text at any position. It says nothing of how often or in what order the
    // call came; tests that need this compare the list itself.
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    int beeps() const { return desktop->beeps; }
    // Plays a key press through the monitor the model installed while recording. The answer is the
    // monitor's: true when the key was swallowed, false when it goes on to the application.
    // Without a monitor the test fails here with a message, and no empty callback is called.
    bool press(const KeyEvent& e) {
        EXPECT_TRUE(desktop->monitor) << "no key monitor installed";
        return desktop->monitor ? desktop->monitor(e) : false;
    }
};

// ---- Settings ----

TEST(AppModelSettings, EmptyStoreGivesEveryDefault) {
    Fixture f;
    auto& m = *f.model;
    // The store holds the opposite, suggestionsEnabled, so a missing key has to read as enabled
    // for the model to start unpaused.
    EXPECT_FALSE(m.paused());
    EXPECT_TRUE(m.separatePunctuation());
    EXPECT_FALSE(m.suggestionColor());
    EXPECT_EQ(m.suggestionOpacity(), 1.0);
    EXPECT_EQ(m.appearance(), 0);
    EXPECT_TRUE(m.hideDockIcon());
    EXPECT_TRUE(m.tabHint());
    EXPECT_EQ(m.tabHintDelay(), 1.0);
    EXPECT_TRUE(m.holdsDisplay());
    EXPECT_EQ(m.phrase(), SuggestionPhrase::four);
    EXPECT_EQ(m.contextSize(), SuggestionContext::page);
    EXPECT_EQ(m.tone(), "Friendly");
    EXPECT_TRUE(m.customTones().empty());
    EXPECT_TRUE(m.emojiEnabled());
    EXPECT_EQ(m.emojiTrigger(), "::");
    EXPECT_EQ(m.emojiSkin(), "\U0001F44D");
    EXPECT_EQ(m.templatePrefix(), ";");
    EXPECT_FALSE(m.useClipboardContext());
    EXPECT_FALSE(m.useNearbyText());
    EXPECT_FALSE(m.systemTypingDisabled());
    EXPECT_FALSE(m.systemSpellingDisabled());
    EXPECT_FALSE(m.globeSeen());
    EXPECT_EQ(m.wordAccept(), AcceptKey(48, 0, "\u21E5"));
    EXPECT_EQ(m.allAccept(), AcceptKey(3, KeyFlag::control, "\u2303F"));
    EXPECT_EQ(m.selectionShortcut(), KeyShortcut(44, KeyFlag::control | KeyFlag::command, "/"));
    EXPECT_EQ(m.showKey(), ShowKey::standard());
    EXPECT_EQ(m.showDelay(), ShowDelay::half);
    EXPECT_EQ(m.tab(), MainTab::write);
    EXPECT_FALSE(m.onboardingComplete());
    EXPECT_EQ(m.onboardingStep(), 0);
    EXPECT_EQ(m.activeApp, "Detecting active app");
    EXPECT_TRUE(m.runningUnderTests());
    EXPECT_EQ(m.fnUsage(), FnUsage::doNothing);
    // Reading writes nothing.
    EXPECT_TRUE(f.store->dictionaryRepresentation().empty());
}

// Each row puts one kind of stored value before a new model. Numbers past a range go to its
// nearest end (opacity 0.05 gives 0.2, appearance 7 gives 2), while values outside a fixed set
// fall back to the default (phrase 7 gives four, show delay 0.7 gives half). A wrong type counts
// as no value: the number 0 for suggestionsEnabled does not pause. An integer is still taken where
// a fraction is expected, so a delay of 3 reads as 3.0.
TEST(AppModelSettings, StoredValuesAreReadWithTheirRules) {
    struct Case {
        const char* name;
        PreferenceTable stored;
        // The rows pass generic lambdas, and this signature makes their m a const AppModel, so a
        // check can read the model but not change it.
        std::function<void(const AppModel&)> check;
    };
    std::vector<Case> cases = {
        {"suggestions off", {{"suggestionsEnabled", false}}, [](auto& m) { EXPECT_TRUE(m.paused()); }},
        {"suggestionsEnabled as number", {{"suggestionsEnabled", 0}}, [](auto& m) { EXPECT_FALSE(m.paused()); }},
        {"older context twoPages", {{"suggestionContext", "twoPages"}}, [](auto& m) { EXPECT_EQ(m.contextSize(), SuggestionContext::page); }},
        {"older context all", {{"suggestionContext", "all"}}, [](auto& m) { EXPECT_EQ(m.contextSize(), SuggestionContext::page); }},
        {"context two", {{"suggestionContext", "two"}}, [](auto& m) { EXPECT_EQ(m.contextSize(), SuggestionContext::two); }},
        {"phrase 1", {{"suggestionPhrase", 1}}, [](auto& m) { EXPECT_EQ(m.phrase(), SuggestionPhrase::four); }},
        {"phrase 7", {{"suggestionPhrase", 7}}, [](auto& m) { EXPECT_EQ(m.phrase(), SuggestionPhrase::four); }},
        {"phrase string", {{"suggestionPhrase", "6"}}, [](auto& m) { EXPECT_EQ(m.phrase(), SuggestionPhrase::four); }},
        {"phrase 0", {{"suggestionPhrase", 0}}, [](auto& m) { EXPECT_EQ(m.phrase(), SuggestionPhrase::paragraph); }},
        {"phrase 6", {{"suggestionPhrase", 6}}, [](auto& m) { EXPECT_EQ(m.phrase(), SuggestionPhrase::six); }},
        {"opacity low", {{"suggestionOpacity", 0.05}}, [](auto& m) { EXPECT_EQ(m.suggestionOpacity(), 0.2); }},
        {"opacity high", {{"suggestionOpacity", 3.0}}, [](auto& m) { EXPECT_EQ(m.suggestionOpacity(), 1.0); }},
        {"appearance 7", {{"appearance", 7}}, [](auto& m) { EXPECT_EQ(m.appearance(), 2); }},
        {"appearance -1", {{"appearance", -1}}, [](auto& m) { EXPECT_EQ(m.appearance(), 0); }},
        {"colour of three", {{"suggestionColor", PreferenceList{0.5, 0.25, 1}}},
         [](auto& m) { EXPECT_EQ(m.suggestionColor(), (SuggestionColor{0.5, 0.25, 1})); }},
        {"colour of four", {{"suggestionColor", PreferenceList{0.5, 0.25, 1.0, 1.0}}}, [](auto& m) { EXPECT_FALSE(m.suggestionColor()); }},
        {"colour as string", {{"suggestionColor", "red"}}, [](auto& m) { EXPECT_FALSE(m.suggestionColor()); }},
        {"tab hint delay 45", {{"tabHintDelay", 45.0}}, [](auto& m) { EXPECT_EQ(m.tabHintDelay(), 30.0); }},
        {"tab hint delay -2", {{"tabHintDelay", -2.0}}, [](auto& m) { EXPECT_EQ(m.tabHintDelay(), 0.0); }},
        {"tab hint delay integer 3", {{"tabHintDelay", 3}}, [](auto& m) { EXPECT_EQ(m.tabHintDelay(), 3.0); }},
        {"tab hint delay NaN", {{"tabHintDelay", std::nan("")}}, [](auto& m) { EXPECT_EQ(m.tabHintDelay(), 0.0); }},
        {"display hold off", {{"typingDisplayHold", false}}, [](auto& m) { EXPECT_FALSE(m.holdsDisplay()); }},
        {"prefix among the prefixes", {{"templatePrefix", ",,"}}, [](auto& m) { EXPECT_EQ(m.templatePrefix(), ",,"); }},
        {"prefix not among them", {{"templatePrefix", "#"}}, [](auto& m) { EXPECT_EQ(m.templatePrefix(), ";"); }},
        {"custom tone kept", {{"customTones", std::vector<std::string>{"Pirate"}}, {"writingTone", "Pirate"}},
         [](auto& m) { EXPECT_EQ(m.tone(), "Pirate"); }},
        {"unknown tone", {{"writingTone", "Pirate"}}, [](auto& m) { EXPECT_EQ(m.tone(), "Friendly"); }},
        {"dock icon shown", {{"hideDockIcon", false}}, [](auto& m) { EXPECT_FALSE(m.hideDockIcon()); }},
        {"tab addOns", {{"mainTab", "addOns"}}, [](auto& m) { EXPECT_EQ(m.tab(), MainTab::addOns); }},
        {"tab unknown", {{"mainTab", "kitchen"}}, [](auto& m) { EXPECT_EQ(m.tab(), MainTab::write); }},
        {"onboarding", {{"onboardingComplete", true}, {"onboardingStep", 3}},
         [](auto& m) { EXPECT_TRUE(m.onboardingComplete()); EXPECT_EQ(m.onboardingStep(), 3); }},
        {"word key JSON", {{"wordAccept", bytes(R"({"keyCode":36,"modifiers":0,"label":"↩"})")}},
         [](auto& m) { EXPECT_EQ(m.wordAccept(), AcceptKey(36, 0, "↩")); }},
        {"undecodable word key", {{"wordAccept", bytes("{not json")}}, [](auto& m) { EXPECT_EQ(m.wordAccept(), defaultWordAccept()); }},
        {"show delay 2", {{"showDelay", 2.0}}, [](auto& m) { EXPECT_EQ(m.showDelay(), ShowDelay::two); }},
        {"show delay 0.7", {{"showDelay", 0.7}}, [](auto& m) { EXPECT_EQ(m.showDelay(), ShowDelay::half); }},
        {"show delay integer 1", {{"showDelay", 1}}, [](auto& m) { EXPECT_EQ(m.showDelay(), ShowDelay::one); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's table is the store's whole content, so all other settings are at their
        // defaults. The custom tone row needs both of its keys for this reason: without
        // customTones the tone "Pirate" is unknown and reads as Friendly.
        Fixture f(c.stored);
        c.check(*f.model);
    }
}

// The store starts empty, so comparing its whole dictionary at the end shows two things at once:
// each setter wrote its key, and none wrote a key besides. Several assignments repeat the default,
// such as tabHint true and onboardingStep 0, and their keys must appear all the same.
TEST(AppModelSettings, EveryAssignmentWritesItsKey) {
    Fixture f;
    auto& m = *f.model;
    // Stored the other way round: unpaused becomes suggestionsEnabled true.
    m.setPaused(false);
    m.setSeparatePunctuation(false);
    // Lies below 0.2, the least that reading a stored opacity gives, so a setter that clamped
    // would show up in the expected table.
    m.setSuggestionOpacity(0.05);
    m.setAppearance(2);
    m.setHideDockIcon(true);
    m.setTabHint(true);
    m.setPhrase(SuggestionPhrase::paragraph);
    m.setContextSize(SuggestionContext::five);
    m.setEmojiEnabled(true);
    m.setEmojiTrigger(";;");
    m.setEmojiSkin("x");
    m.setTemplatePrefix(",,");
    m.setUseClipboardContext(true);
    m.setUseNearbyText(true);
    m.setGlobeSeen(true);
    m.setTab(MainTab::write);
    m.setOnboardingStep(0);
    m.setShowDelay(ShowDelay::two);
    // The kind of each value counts as well as its content. The phrase is stored as a number, with
    // 0 for paragraph, the context as a word and the show delay as a fraction, and these are the
    // kinds the model accepts when it reads them again.
    PreferenceTable expected = {
        {"suggestionsEnabled", true}, {"separatePunctuation", false}, {"suggestionOpacity", 0.05},
        {"appearance", 2}, {"hideDockIcon", true}, {"tabHint", true}, {"suggestionPhrase", 0},
        {"suggestionContext", "five"}, {"emojiEnabled", true}, {"emojiTrigger", ";;"}, {"emojiSkin", "x"},
        {"templatePrefix", ",,"}, {"useClipboardContext", true}, {"useNearbyText", true}, {"globeSeen", true},
        {"mainTab", "write"}, {"onboardingStep", 0}, {"showDelay", 2.0},
    };
    EXPECT_EQ(f.store->dictionaryRepresentation(), expected);
    // Opacity is stored and used unclamped until the next launch.
    EXPECT_EQ(m.suggestionOpacity(), 0.05);
}

// Writing and notifying are decided apart: an assignment of the value already held is stored but
// not signalled. An observer can therefore rely on tabChanged meaning a new tab, while the store
// has the key even if the user picked the default.
TEST(AppModelSettings, NotifiesOnlyOnChangeButWritesEveryTime) {
    Fixture f;
    auto& m = *f.model;
    SignalCount spy(&m, &AppModel::tabChanged);
    m.setTab(MainTab::write);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(f.store->object("mainTab"), PreferenceValue("write"));
    // Takes away what the first assignment wrote, so the next check can pass only if a repeated
    // assignment writes again.
    f.store->removeObject("mainTab");
    m.setTab(MainTab::write);
    EXPECT_EQ(f.store->object("mainTab"), PreferenceValue("write"));
    m.setTab(MainTab::settings);
    EXPECT_EQ(spy.count(), 1);

    SignalCount tabHintSpy(&m, &AppModel::tabHintChanged);
    m.setTabHint(true);
    EXPECT_EQ(tabHintSpy.count(), 0);
}

// A key the administrator's file forces keeps its managed value for the session: the setter
// changes nothing, writes nothing, notifies nothing and leaves the services alone.
TEST(AppModelSettings, ForcedSettingsKeepTheManagedValue) {
    struct Case {
        const char* name;
        // Each row starts from the managed value and then assigns a different one. For paused the
        // stored false means paused, so the row asks to resume and expects the model to stay
        // paused.
        PreferenceTable managed;
        std::function<void(AppModel&)> assign;
        std::function<void(const AppModel&)> check;
    };
    std::vector<Case> cases = {
        {"prefix", {{"templatePrefix", ";;"}}, [](auto& m) { m.setTemplatePrefix(",,"); },
         [](auto& m) { EXPECT_EQ(m.templatePrefix(), ";;"); }},
        {"paused", {{"suggestionsEnabled", false}}, [](auto& m) { m.setPaused(false); },
         [](auto& m) { EXPECT_TRUE(m.paused()); }},
        {"word key", {}, [](auto& m) { m.setWordAccept(AcceptKey(36, 0, "\u21A9")); },
         [](auto& m) { EXPECT_EQ(m.wordAccept(), defaultWordAccept()); }},
        {"opacity", {{"suggestionOpacity", 0.5}}, [](auto& m) { m.setSuggestionOpacity(0.9); },
         [](auto& m) { EXPECT_EQ(m.suggestionOpacity(), 0.5); }},
        {"typing aids", {{"systemTypingDisabled", false}}, [](auto& m) { m.setSystemTypingDisabled(true); },
         [](auto& m) { EXPECT_FALSE(m.systemTypingDisabled()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.managed);
        std::set<std::string> forced;
        for (const auto& [key, value] : c.managed) forced.insert(key);
        // The word key row has no managed value, so its key is named by hand. It shows that a key
        // forced without a stored value keeps the default.
        if (forced.empty()) forced.insert("wordAccept");
        // The keys become forced once the model is made, so it is the setters that are put to the
        // test and not the reading at start.
        f.store->setForced(forced);
        auto before = f.store->dictionaryRepresentation();
        // One counter serves all five signals, so a row fails whichever of them its setter sends,
        // not just the one that belongs to its own setting.
        int notices = 0;
        QObject::connect(f.model.get(), &AppModel::keysChanged, [&] { ++notices; });
        QObject::connect(f.model.get(), &AppModel::pausedChanged, [&] { ++notices; });
        QObject::connect(f.model.get(), &AppModel::templatePrefixChanged, [&] { ++notices; });
        QObject::connect(f.model.get(), &AppModel::suggestionOpacityChanged, [&] { ++notices; });
        QObject::connect(f.model.get(), &AppModel::systemSwitchesChanged, [&] { ++notices; });
        // Making the model may have noted calls already. They are dropped so that the list holds
        // just what the assignment causes.
        f.calls.clear();
        c.assign(*f.model);
        c.check(*f.model);
        EXPECT_EQ(notices, 0);
        EXPECT_EQ(f.store->dictionaryRepresentation(), before);
        // The streamed text is worked out only when the check fails, and then the list has an
        // entry, so front() is not called on an empty list.
        EXPECT_TRUE(f.calls.empty()) << f.calls.front();
    }
}

// Only an offered prefix is taken: no text, a space, a letter or any other mark would make
// ordinary words triggers. A refused one changes, writes and closes nothing.
TEST(AppModelSettings, TemplatePrefixTakesOnlyAnOfferedPrefix) {
    // The list holds near misses on purpose: ";;;" and ";; " begin with an offered prefix and ","
    // is half of one, so the whole text has to match.
    for (const char* refused : {"", " ", "a", ";;;", ";; ", "/", ",", "\t"}) {
        SCOPED_TRACE(std::string("\"") + refused + "\"");
        // Starts from ";;" and not from the default ";", so a refusal that fell back to the
        // default would be noticed.
        Fixture f(PreferenceTable{{"templatePrefix", ";;"}});
        auto before = f.store->dictionaryRepresentation();
        SignalCount spy(f.model.get(), &AppModel::templatePrefixChanged);
        f.calls.clear();
        f.model->setTemplatePrefix(refused);
        EXPECT_EQ(f.model->templatePrefix(), ";;");
        EXPECT_EQ(f.store->dictionaryRepresentation(), before);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(f.calls.empty()) << f.calls.front();
    }
    for (const char* offered : {";", ";;", ",,"}) {
        Fixture f;
        // The first of the three is the default itself, and it has to be written like the others.
        f.model->setTemplatePrefix(offered);
        EXPECT_EQ(f.model->templatePrefix(), offered);
        EXPECT_EQ(f.store->object("templatePrefix"), PreferenceValue(std::string(offered)));
    }
}

TEST(AppModelSettings, PausedInvertsTheStoredKeyAndDropsTheSuggestion) {
    Fixture f({{"suggestionsEnabled", false}});
    auto& m = *f.model;
    // Activity is wanted only from a model that was started with its tap, so without this the list
    // checked after resuming would hold false.
    f.fakes.startWithTap(m);
    int menuBar = 0;
    QObject::connect(&m, &AppModel::menuBarChanged, [&] { ++menuBar; });
    // Drops what starting the model noted, so that the comparison below sees exactly one entry for
    // resuming.
    f.desktop->activity.clear();
    m.setPaused(false);
    EXPECT_EQ(f.store->object("suggestionsEnabled"), PreferenceValue(true));
    // Resuming hides no marks; only the pause below does.
    EXPECT_FALSE(f.has("hideMarks"));
    EXPECT_EQ(f.desktop->activity, std::vector<bool>{true});
    EXPECT_EQ(menuBar, 1);

    // Taken as a base because starting and resuming may have moved the revision already. The
    // checks below count from it: +1 after the first pause and +2 after the second.
    auto revision = m.pipeline().session().revision;
    m.setPaused(true);
    EXPECT_EQ(f.store->object("suggestionsEnabled"), PreferenceValue(false));
    EXPECT_EQ(m.visibleSuggestion(), "");
    EXPECT_EQ(m.pipeline().session().revision, revision + 1);
    EXPECT_TRUE(f.has("hideMarks"));
    EXPECT_EQ(f.desktop->activity.back(), false);
    EXPECT_EQ(menuBar, 2);

    // Pausing again drops again and refreshes the status item again.
    m.setPaused(true);
    EXPECT_EQ(m.pipeline().session().revision, revision + 2);
    EXPECT_EQ(menuBar, 3);
}

TEST(AppModelSettings, ContextChoicesDropTheSuggestionAndPublishOnlyChangedCounters) {
    Fixture f;
    auto& m = *f.model;
    SignalCount spy(&m, &AppModel::statsChanged);
    // The dropped suggestion shows here as closeSelection, one of the calls that invalidate makes.
    // The character counters are already at 0, so clearing them changes nothing and statsChanged
    // stays silent.
    m.setUseClipboardContext(true);
    EXPECT_EQ(m.stats().lastClipboardCharacters, 0);
    EXPECT_EQ(spy.count(), 0);  // counters already clear: nothing published
    EXPECT_TRUE(f.has("closeSelection"));
    m.setUseNearbyText(true);
    EXPECT_EQ(m.stats().lastNearbyCharacters, 0);
    EXPECT_FALSE(m.pipeline().nearby());
}

TEST(AppModelSettings, AssignmentsActOnTheirServices) {
    Fixture f;
    auto& m = *f.model;
    // The overlay is made before the setters run and kept by reference, so each look they push can
    // be read from it straight away.
    SuggestionOverlay& overlay = moxel::testing::displayOf(m).ensureOverlay();
    m.setSuggestionColor(SuggestionColor{0.1, 0.2, 0.3});
    EXPECT_EQ(f.store->object("suggestionColor"), PreferenceValue(PreferenceList{0.1, 0.2, 0.3}));
    ASSERT_TRUE(overlay.look.color);
    // The colour's channels are kept as whole numbers inside Qt's colour type, so 0.1 comes back
    // close to 0.1 but not exactly.
    EXPECT_NEAR(overlay.look.color->redF(), 0.1, 0.01);
    EXPECT_EQ(overlay.look.opacity, 1.0);
    // No colour means no key: the stored value is removed, and reading the store later gives no
    // colour again.
    m.setSuggestionColor(std::nullopt);
    EXPECT_FALSE(f.store->object("suggestionColor"));
    // A colour that cannot be stored removes the key but stays in use.
    m.setSuggestionColor(SuggestionColor{std::nan(""), 0, 0});
    EXPECT_FALSE(f.store->object("suggestionColor"));
    EXPECT_TRUE(m.suggestionColor());
    m.setSuggestionOpacity(0.5);
    EXPECT_EQ(overlay.look.opacity, 0.5);
    std::vector<int> applied;
    QObject::connect(&m, &AppModel::appearanceApplied, [&](int a) { applied.push_back(a); });
    m.setAppearance(1);
    EXPECT_EQ(applied, std::vector<int>{1});

    // The list is cleared before each setter below so that ElementsAre can pin the exact calls and
    // their order.
    f.calls.clear();
    m.setEmojiEnabled(false);
    EXPECT_THAT(f.calls, ElementsAre("closeEmoji"));
    f.calls.clear();
    // The trigger is "::" already, and the menu is still closed and the noted keys cleared.
    // Switching emoji off above closes the menu but clears no keys.
    m.setEmojiTrigger("::");
    EXPECT_THAT(f.calls, ElementsAre("closeEmoji", "clearEmojiKeys"));
    f.calls.clear();
    m.setTemplatePrefix(";;");
    EXPECT_THAT(f.calls, ElementsAre("closeSlash", "clearSlashKeys"));
}

TEST(AppModelSettings, RemovingTheCurrentCustomToneFallsBackToFriendly) {
    Fixture f({{"customTones", std::vector<std::string>{"Pirate", "Poet"}}, {"writingTone", "Pirate"}});
    auto& m = *f.model;
    // The current tone is no longer in the list, so it falls back, and the fallback is written as
    // well. The stored tone and the stored list then agree at the next start.
    m.setCustomTones({"Poet"});
    EXPECT_EQ(m.tone(), "Friendly");
    EXPECT_EQ(f.store->object("writingTone"), PreferenceValue("Friendly"));
    EXPECT_EQ(f.store->object("customTones"), PreferenceValue(std::vector<std::string>{"Poet"}));
    m.setTone("Poet");
    // A new list that still has the current tone leaves it alone, even though the list itself
    // changed.
    m.setCustomTones({"Poet", "Bard"});
    EXPECT_EQ(m.tone(), "Poet");
}

TEST(AppModelSettings, TypingActivityWantedOnlyWhenEverythingHolds) {
    struct Case {
        // The process in front, or nothing when none is known. The first row meets all the
        // conditions and the other four each break one, so a failing row points to the condition
        // that was missed.
        std::optional<pid_t> front;
        bool paused, granted, wanted;
    };
    for (auto c : std::vector<Case>{{42, false, true, true},
                                    {7, false, true, false},  // we are frontmost
                                    {std::nullopt, false, true, false},
                                    {42, true, true, false},
                                    {42, false, false, false}}) {
        Fixture f(c.paused ? PreferenceTable{{"suggestionsEnabled", false}} : PreferenceTable{});
        f.fakes.front = c.front;
        // The plain start is the case without permission: the model runs, but no typing activity
        // may be asked for.
        if (c.granted)
            f.fakes.startWithTap(*f.model);
        else
            f.model->start();
        // Starting asks for activity too. Clearing leaves the single answer of refreshActivity to
        // compare.
        f.desktop->activity.clear();
        f.model->refreshActivity();
        EXPECT_EQ(f.desktop->activity, std::vector<bool>{c.wanted});
    }
}

TEST(AppModelSettings, TabHintDetailNamesTheAcceptKeys) {
    Fixture f;
    auto detail = f.model->tabHintDetail();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the sentence.
    EXPECT_EQ(detail.rfind("A small key after the grey words once they have sat for a moment. ", 0), 0u);
    EXPECT_THAT(detail, ::testing::HasSubstr("Tab takes the next word, "));
    // The accept key's label is the sign for Control followed by F, but running text spells the
    // modifier out.
    EXPECT_THAT(detail, ::testing::HasSubstr("Control-F all of them."));
}

// ---- Recorded keys ----

TEST(AppModelKeys, AcceptsAllAnswersForTheAcceptKeysOnly) {
    Fixture f;
    // The answer has three values: false for the key that takes one word, true for the key that
    // takes all, and nothing for other keys. Modifiers must match exactly, so adding Shift to
    // either key gives nothing.
    EXPECT_EQ(f.model->acceptsAll(48, 0), false);
    EXPECT_EQ(f.model->acceptsAll(3, KeyFlag::control), true);
    EXPECT_EQ(f.model->acceptsAll(48, KeyFlag::shift), std::nullopt);
    EXPECT_EQ(f.model->acceptsAll(3, KeyFlag::control | KeyFlag::shift), std::nullopt);
}

TEST(AppModelKeys, AssignedKeysAreStoredAsJSONAndPushedToTheOverlay) {
    Fixture f;
    auto& m = *f.model;
    SignalCount spy(&m, &AppModel::keysChanged);
    SuggestionOverlay& overlay = moxel::testing::displayOf(m).ensureOverlay();
    m.setWordAccept(AcceptKey(36, 0, "↩"));
    // Compares the exact text, so the order of the members and the unescaped arrow are part of
    // what is stored.
    EXPECT_EQ(storedText(f.store->object("wordAccept")), R"({"keyCode":36,"modifiers":0,"label":"↩"})");
    EXPECT_TRUE(overlay.keyHelp().startsWith(QStringLiteral("Return takes the next word."))) << overlay.keyHelp().toStdString();
    EXPECT_EQ(spy.count(), 1);
    // A second model on a copy of the first one's store shows that the written JSON can be read
    // back to the same key.
    Fixture again(f.store->dictionaryRepresentation());
    EXPECT_EQ(again.model->wordAccept(), AcceptKey(36, 0, "↩"));

    m.setShowKey(ShowKey::ofChord(KeyShortcut(1, KeyFlag::control, "S")));
    // The watcher keeps its own copy of the show key and delay, so both have to be passed on at
    // each change. The last check makes sure that passing on the delay does not bring an older key
    // back.
    EXPECT_EQ(m.holdWatcher().machine().key, m.showKey());
    m.setShowDelay(ShowDelay::one);
    EXPECT_EQ(m.holdWatcher().machine().delay, ShowDelay::one);
    EXPECT_EQ(m.holdWatcher().machine().key, m.showKey());
}

TEST(AppModelKeys, RecordingAnAcceptKeyRefusesClashesWithABeep) {
    struct Case {
        const char* name;
        ShortcutCapture which;
        KeyEvent press;
        // Whether the key is accepted. A refused key clashes with the other accept key or with the
        // show chord, whichever of the two accept keys is being recorded.
        bool taken;
    };
    std::vector<Case> cases = {
        {"word key gets Return", ShortcutCapture::word, keyDown(36, 0, "\r"), true},
        {"word key gets the all key", ShortcutCapture::word, keyDown(3, KeyFlag::control, "f"), false},
        {"all key gets the word key", ShortcutCapture::all, keyDown(48, 0, "\t"), false},
        {"word key gets the show chord", ShortcutCapture::word, keyDown(1, KeyFlag::option, "s"), false},
        {"all key gets Control-G", ShortcutCapture::all, keyDown(5, KeyFlag::control, "g"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Gives the show key a chord that an accept key can clash with. It comes before the
        // snapshot, so the stored show key is part of what must stay the same.
        f.model->setShowKey(ShowKey::ofChord(KeyShortcut(1, KeyFlag::option, "S")));
        auto before = f.store->dictionaryRepresentation();
        auto word = f.model->wordAccept();
        auto all = f.model->allAccept();
        // Recording has to start before the press, since it installs the monitor that the press
        // goes through.
        f.model->recordShortcut(c.which);
        EXPECT_TRUE(f.press(c.press));  // swallowed either way
        if (c.taken) {
            EXPECT_EQ(f.beeps(), 0);
            EXPECT_EQ(f.model->recordingShortcut(), std::nullopt);
            EXPECT_NE(f.store->dictionaryRepresentation(), before);
        } else {
            EXPECT_EQ(f.beeps(), 1);
            // A refusal leaves the recorder open, so the user can try another key without starting
            // again. Neither key has changed, and the store equals the snapshot.
            EXPECT_EQ(f.model->recordingShortcut(), c.which);  // still recording
            EXPECT_EQ(f.model->wordAccept(), word);
            EXPECT_EQ(f.model->allAccept(), all);
            EXPECT_EQ(f.store->dictionaryRepresentation(), before);  // nothing stored
        }
    }
}

TEST(AppModelKeys, RecordingTheSelectionShortcut) {
    struct Case {
        const char* name;
        KeyEvent press;
        // The shortcut expected after the press, or nothing when it must be refused. Shift alone
        // is not enough of a modifier, and Caps Lock is dropped: Control with Caps Lock and "s" is
        // taken as Control-S.
        std::optional<KeyShortcut> taken;
    };
    std::vector<Case> cases = {
        {"Shift-A", keyDown(0, KeyFlag::shift, "a"), std::nullopt},
        {"lone letter", keyDown(0, 0, "a"), std::nullopt},
        {"Command-Space", keyDown(49, KeyFlag::command, " "), std::nullopt},
        {"Control-Option-S", keyDown(1, KeyFlag::control | KeyFlag::option, "s"),
         KeyShortcut(1, KeyFlag::control | KeyFlag::option, "S")},
        {"the all-accept combination", keyDown(3, KeyFlag::control, "f"), KeyShortcut(3, KeyFlag::control, "F")},
        {"Caps Lock dropped from modifiers", keyDown(1, KeyFlag::control | KeyFlag::capsLock, "s"),
         KeyShortcut(1, KeyFlag::control, "S")},
        // A key with no code of its own (é on a French keyboard): the tap could never take it,
        // and the stored setting would not load again.
        {"a key without a code", keyDown(KeyCode::unknown, KeyFlag::control, "\u00e9"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.model->recordShortcut(ShortcutCapture::selection);
        EXPECT_TRUE(f.press(c.press));
        if (c.taken) {
            // The combination of the all-accept key is taken here, although the same one is
            // refused while the show key is recorded.
            EXPECT_EQ(f.model->selectionShortcut(), *c.taken);
            EXPECT_EQ(f.beeps(), 0);
            EXPECT_FALSE(f.model->recordingShortcut());
        } else {
            EXPECT_EQ(f.model->selectionShortcut(), defaultSelectionShortcut());
            EXPECT_EQ(f.beeps(), 1);
            // The default is still in use because no key was stored, not because the default was
            // written.
            EXPECT_FALSE(f.store->object("selectionShortcut"));
            EXPECT_EQ(f.model->recordingShortcut(), ShortcutCapture::selection);
        }
    }
}

TEST(AppModelKeys, RecordingTheShowKey) {
    {
        // Modifiers alone become the show key only when they are let go. Option down merely starts
        // the capture; the change to no flags ends it and stores Option. Both events pass on,
        // because other applications have to see modifiers go up as well as down.
        Fixture f;
        f.model->recordShortcut(ShortcutCapture::show);
        EXPECT_FALSE(f.press(flagsChanged(KeyFlag::option)));  // modifier changes pass
        EXPECT_FALSE(f.press(flagsChanged(0)));
        EXPECT_EQ(f.model->showKey(), ShowKey::ofModifiers(ShowKey::Modifiers::of({ShowKey::Modifier::option})));
        EXPECT_FALSE(f.model->recordingShortcut());
    }
    // These two are the selection shortcut and the all-accept key as they are by default. Either
    // would have two meanings as a show key, so both are refused.
    for (auto press : {keyDown(44, KeyFlag::control | KeyFlag::command, "/"), keyDown(3, KeyFlag::control, "f")}) {
        Fixture f;
        f.model->recordShortcut(ShortcutCapture::show);
        EXPECT_TRUE(f.press(press));
        EXPECT_EQ(f.beeps(), 1);
        EXPECT_EQ(f.model->showKey(), ShowKey::standard());
        // Set although the chord was refused: the capture has noted that a key was pressed while
        // the modifiers were held.
        EXPECT_TRUE(f.model->showCapture().keyed);
    }
    // A free chord is taken on the key press itself, without waiting for the modifiers to be let
    // go, and reaches the watcher at once.
    Fixture f;
    f.model->recordShortcut(ShortcutCapture::show);
    EXPECT_TRUE(f.press(keyDown(1, KeyFlag::control | KeyFlag::option, "s")));
    EXPECT_TRUE(f.model->showKey().isChord());
    EXPECT_EQ(f.model->holdWatcher().machine().key, f.model->showKey());
}

TEST(AppModelKeys, RecordingStatesAndEscape) {
    Fixture f;
    auto& m = *f.model;
    m.recordShortcut(ShortcutCapture::word);
    EXPECT_TRUE(f.press(keyDown(53, 0, "\x1b")));  // Escape is swallowed
    EXPECT_FALSE(m.recordingShortcut());
    EXPECT_EQ(m.wordAccept(), defaultWordAccept());
    EXPECT_EQ(f.beeps(), 0);

    // Asking for the key that is being recorded already stops the recording, so the same button
    // can start and cancel it. The monitor must go too, or it would keep swallowing keys.
    m.recordShortcut(ShortcutCapture::word);
    m.recordShortcut(ShortcutCapture::word);
    EXPECT_FALSE(m.recordingShortcut());
    EXPECT_FALSE(f.desktop->monitor);

    // Asking for a different key moves the recording over without a stop in between, and the
    // monitor stays in place.
    m.recordShortcut(ShortcutCapture::word);
    m.recordShortcut(ShortcutCapture::all);
    EXPECT_EQ(m.recordingShortcut(), ShortcutCapture::all);
    EXPECT_TRUE(f.desktop->monitor);

    // Leaving onboarding also ends a recording, so no monitor outlives the page that asked for it.
    m.finishOnboarding();
    EXPECT_FALSE(m.recordingShortcut());
    EXPECT_FALSE(f.desktop->monitor);
}

TEST(AppModelKeys, TakenByAnotherKey) {
    Fixture f;
    // The default selection shortcut is matched with its label: "/" is taken and "?" on the same
    // key is not. The two accept keys are matched by key and modifiers alone, so any label at all
    // counts as a clash.
    EXPECT_TRUE(f.model->takenByAnotherKey(KeyShortcut(44, KeyFlag::control | KeyFlag::command, "/")));
    EXPECT_FALSE(f.model->takenByAnotherKey(KeyShortcut(44, KeyFlag::control | KeyFlag::command, "?")));
    EXPECT_TRUE(f.model->takenByAnotherKey(KeyShortcut(3, KeyFlag::control, "anything")));
    EXPECT_TRUE(f.model->takenByAnotherKey(KeyShortcut(48, 0, "")));
    EXPECT_FALSE(f.model->takenByAnotherKey(KeyShortcut(48, KeyFlag::shift, "⇥")));
}

// ---- Invalidation ----

TEST(AppModelInvalidation, DropsTheRoadsStateAndClosesTheCaretMenusAndCards) {
    Fixture f;
    auto& m = *f.model;
    // Only the differences are checked, since making the model may have raised the revision
    // already.
    auto revision = m.pipeline().session().revision;
    m.invalidate(false);
    EXPECT_EQ(m.pipeline().session().revision, revision + 1);
    EXPECT_TRUE(m.pipeline().session().dismissed);
    EXPECT_EQ(m.visibleSuggestion(), "");
    EXPECT_FALSE(m.pipeline().requestRunning());
    // The exact list shows that both caret menus close before the cards and that the marks are not
    // hidden here; pausing adds that step itself.
    EXPECT_THAT(f.calls, ElementsAre("closeSlash", "closeEmoji", "closeSelection", "closeFill"));

    // Keeping the slash menu keeps the caret menus; the cards still close.
    f.calls.clear();
    // Despite sparing the menus this is a full drop of the suggestion: the revision goes up again,
    // so work begun for the older one can be told apart.
    m.invalidate(true);
    EXPECT_THAT(f.calls, ElementsAre("closeSelection", "closeFill"));
    EXPECT_EQ(m.pipeline().session().revision, revision + 2);
}

// ---- The installed extensions ----

namespace {

// A model on the fakes with a storage folder of its own, its extension store read, so that
// packages can be installed and are gone with the bench.
struct PackagesBench {
    // Declared before the model, as the model works in this folder until the destructor below lets
    // it go.
    std::filesystem::path root;
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<moxel::testing::RecordingDesktop> desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    std::shared_ptr<moxel::testing::NotingFeatures> features =
        std::make_shared<moxel::testing::NotingFeatures>(desktop->calls);
    std::unique_ptr<AppModel> model;

    explicit PackagesBench(const std::string& name)
        : root(std::filesystem::temp_directory_path() /
               ("appmodel-packages-" + name + "-" + std::to_string(::getpid()))) {
        // The name and process id keep test programs that run side by side apart. A folder may
        // still be left from an earlier process with the same id, and packages in it would count
        // as installed.
        std::filesystem::remove_all(root);
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = desktop;
        fakes.fill(options, [this](SuggestionPipeline::Ports& p) {
            p.menus = features;
            p.cards = features;
            p.marks = features;
        });
        // Has to be set before the options are moved into the model, so that packages go to this
        // folder and not to the user's own storage.
        options.seams.storageRoot = root;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        // The store loads through the fake queue, which runs nothing by itself. Running its jobs
        // one at a time until the callback sets the flag makes the load finish here, so tests
        // start from a store that has been read.
        bool loaded = false;
        model->extensions().store().load([&] { loaded = true; });
        while (!loaded) fakes.queue->runNext();
    }
    ~PackagesBench() {
        // The model goes before its folder, so none of its parts are left to use files that are
        // being deleted. The removal takes an error code because an exception leaving a destructor
        // would end the whole test program.
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Installs a package as the maker's library would (nothing asked) and waits for the answer.
    std::optional<ExtensionPackage> install(const std::string& bytes) {
        // Also serves as the sign that the answer has come. The callback writes to it by
        // reference, which holds because the loop below does not leave this function before the
        // callback has run.
        std::optional<ExtensionStore::InstallResult> result;
        model->extensions().store().install(bytes, ExtensionStore::Origin::library,
                                            [&](ExtensionStore::InstallResult r) { result = std::move(r); });
        while (!result) fakes.queue->runNext();
        // The answer may come before the work that follows an installation. Running the rest of
        // the queue lets the other parts of the model catch up before the test looks at them.
        fakes.queue->drain();
        // Success needs two steps: the result must be the alternative that carries an
        // installation, and that optional must be filled. Anything else comes back as nothing,
        // which the callers' ASSERT_TRUE turns into a failure.
        const auto* installed = std::get_if<std::optional<ExtensionStore::Installed>>(&*result);
        if (!installed || !*installed) return std::nullopt;
        return (*installed)->package;
    }
};

// Counts the matches instead of only finding one, so a model listed twice, once from the catalogue
// and once from a package, is noticed.
std::size_t countOf(const std::vector<BuiltInModel>& models, const std::string& id) {
    return std::size_t(std::count_if(models.begin(), models.end(), [&](const BuiltInModel& m) { return m.id == id; }));
}

}  // namespace

TEST(AppModelExtensions, ToolModelsThePackagesBringAreKnownToTheInferenceCenter) {
    const std::string action = "actions: [{ id: 'say', title: 'Say it', instruction: 'Say it.' }]";
    // Repeated letters fill the revision and the checksum to their lengths; 64 hexadecimal digits
    // are what a SHA-256 takes. Nothing is downloaded, so they need not match a real file.
    const std::string pinned = "model: { repository: 'maker/tool-GGUF', revision: '" + std::string(40, 'a') +
                               "', file: 'tool-Q4_K_M.gguf', bytes: 1000, sha256: '" + std::string(64, 'b') + "' }";
    struct Case {
        const char* name;
        std::string members;
        std::size_t known;  // how often the package's model is among the known models
    };
    const std::vector<Case> cases = {
        {"a model file of its own", pinned + ", " + action, 1},
        {"a tool model of the catalogue, known once", "model: 'translategemma-4b-q4', " + action, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackagesBench bench("tools");
        const auto package = bench.install(test::script("maker.tool", "1.0.0", c.members));
        ASSERT_TRUE(package);
        const auto tool = package->toolModel();
        ASSERT_TRUE(tool);
        InferenceCenter& center = bench.model->inference();
        // The center, its downloads and its engines each give a list of their own, and the model
        // must be in all three exactly once. In the second row the package names a model of the
        // catalogue, so adding it blindly would give 2.
        EXPECT_EQ(countOf(center.knownModels(), tool->id), c.known);
        EXPECT_EQ(countOf(center.builtInDownloads().knownModels(), tool->id), c.known);
        EXPECT_EQ(countOf(center.engines().toolModels(), tool->id), 1u);
    }
    // A package without a model brings none.
    PackagesBench bench("plain");
    // With no package model added, the known models are just the catalogue, so their numbers
    // agree.
    ASSERT_TRUE(bench.install(test::script("maker.plain")));
    EXPECT_EQ(bench.model->inference().knownModels().size(), bench.model->inference().catalogue().size());
}

TEST(AppModelExtensions, AnEditOfThePackagesOrTemplatesDropsTheSuggestion) {
    struct Case {
        const char* name;
        // Returns nothing because one row uses an ASSERT macro, which leaves a failing function
        // with a plain return. It leaves only the edit, so the checks after it still run.
        std::function<void(AppModel&)> edit;
    };
    const std::vector<Case> cases = {
        {"a phrasebook switched off", [](AppModel& m) { m.extensions().store().toggle("maker.law"); }},
        {"a template saved",
         [](AppModel& m) { ASSERT_TRUE(m.templates().save(test::makeTemplate("ty", "Thank you!"), std::nullopt)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackagesBench bench("edits");
        auto& m = *bench.model;
        ASSERT_TRUE(bench.install(test::phrasebook("maker.law")));
        if (!m.templates().loaded()) m.templates().load();
        // Installing and loading may still have work waiting that drops the suggestion too. It has
        // to finish before the revision is read and the calls are cleared, or the test could pass
        // without the edit doing anything.
        bench.fakes.queue->drain();
        const auto revision = m.pipeline().session().revision;
        bench.desktop->calls.clear();
        c.edit(m);
        bench.fakes.queue->drain();
        // Asks only for a higher revision, and below for closeSlash somewhere in the list, because
        // one edit may drop the suggestion more than once.
        EXPECT_GT(m.pipeline().session().revision, revision);
        EXPECT_THAT(bench.desktop->calls, ::testing::Contains("closeSlash"));
    }
}

TEST(AppModelExtensions, WhatTheStoreCouldNotDoIsToldInTheWindow) {
    PackagesBench bench("errors");
    auto& m = *bench.model;
    ASSERT_TRUE(bench.install(test::phrasebook("maker.law")));
    // The first removal is waited for through its callback, since it finishes on the queue. It
    // succeeds, so no message may appear.
    bool removed = false;
    m.extensions().store().remove("maker.law", [&] { removed = true; });
    while (!removed) bench.fakes.queue->runNext();
    EXPECT_FALSE(m.errorMessage());
    // Its file is gone already: nothing can remove it.
    m.extensions().store().remove("maker.law");
    EXPECT_EQ(m.errorMessage(), std::optional<std::string>("Could not unlearn that extension."));
}

// ---- The action notice while a model loads ----

TEST(AppModelActionNotice, LoadingLineStandsInForARunningActionsNotice) {
    // What happens in turn: the action notice is set, the inference center says a model starts
    // loading (its line) or has loaded (nothing).
    struct Step {
        // Which of the other two members counts depends on the kind: shown goes with notice and
        // line with loading, while loaded needs neither. Their defaults let a row leave them out.
        enum Kind { notice, loading, loaded } kind;
        std::optional<ActionNotice> shown = std::nullopt;
        std::string line = {};
    };
    // The true marks a notice as busy. Only a busy notice gives way to a loading line; the
    // failures in the rows carry false and stay.
    const ActionNotice running{"Rewrite\u2026", true};
    const std::string first = "Loading Moxel\u2019s instruction model\u2026";
    const std::string later = "Loading Other\u2019s instruction model\u2026";
    const auto standIn = [](const std::string& line) {
        return ActionNotice{line + " The first time takes a little longer.", true};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<ActionNotice> expected;
    };
    const std::vector<Case> cases = {
        {"a load while an action runs shows its line", {{Step::notice, running}, {Step::loading, {}, first}}, standIn(first)},
        {"the action's notice comes back when the load ends",
         {{Step::notice, running}, {Step::loading, {}, first}, {Step::loaded}},
         running},
        {"a second line of the same load keeps the first",
         {{Step::notice, running}, {Step::loading, {}, first}, {Step::loading, {}, later}},
         standIn(first)},
        {"a load with no notice shown shows nothing", {{Step::loading, {}, first}}, std::nullopt},
        {"its end with no notice shown changes nothing", {{Step::loading, {}, first}, {Step::loaded}}, std::nullopt},
        {"a notice that is not busy stays", {{Step::notice, ActionNotice{"Shorten failed", false}}, {Step::loading, {}, first}},
         ActionNotice{"Shorten failed", false}},
        {"an action that ended during the load shows nothing at its end",
         {{Step::notice, running}, {Step::loading, {}, first}, {Step::notice, std::nullopt}, {Step::loaded}},
         std::nullopt},
        {"an action that failed during the load keeps its failure",
         {{Step::notice, running},
          {Step::loading, {}, first},
          {Step::notice, ActionNotice{"Rewrite failed", false}},
          {Step::loaded}},
         ActionNotice{"Rewrite failed", false}},
        {"a later load stands in again",
         {{Step::notice, running}, {Step::loading, {}, first}, {Step::loaded}, {Step::loading, {}, later}},
         standIn(later)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto& m = *f.model;
        // The model hooks itself up to the inference center when it is made. The steps below call
        // this hook directly, and an empty one would throw, so the test stops here if it is
        // missing.
        ASSERT_TRUE(m.inference().onLoading);
        for (const auto& step : c.steps) {
            switch (step.kind) {
            case Step::notice: m.setActionNotice(step.shown); break;
            case Step::loading: m.inference().onLoading(step.line); break;
            // An empty line is how the end of a load is told, as opposed to a line of text at its
            // start.
            case Step::loaded: m.inference().onLoading(std::nullopt); break;
            }
        }
        EXPECT_EQ(m.actionNotice(), c.expected);
    }
}

// ---- Routes and transient state ----

TEST(AppModelRoutes, FinishOnboardingChoosesTheDestination) {
    struct Case {
        const char* name;
        std::optional<LibraryLink> link;
        Destination expected;
    };
    // Template packs lead to the templates tab with the library in view, whereas phrasebooks and
    // extensions have sections of their own under add-ons.
    TemplatesRoute library;
    library.scope.kind = TemplateScope::Kind::library;
    std::vector<Case> cases = {
        {"no link", std::nullopt, Destination{MainTab::write, {}, {}, {}}},
        {"phrasebook", LibraryLink{LibraryLink::Shelf::phrasebooks, "p1", {}},
         Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}}},
        {"extension", LibraryLink{LibraryLink::Shelf::extensions, "e1", {}},
         Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}}},
        {"template pack", LibraryLink{LibraryLink::Shelf::templatePacks, "t1", {}},
         Destination{MainTab::templates, {}, {}, library}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set before onboarding finishes, because that is when the link is read to choose the
        // page.
        f.model->libraryLink = c.link;
        int routes = 0;
        QObject::connect(f.model.get(), &AppModel::routeChanged, [&] { ++routes; });
        f.model->finishOnboarding();
        // Tab, section and route can all change, yet observers get one signal for the whole move.
        EXPECT_EQ(routes, 1);
        EXPECT_EQ(f.model->destination(), c.expected);
        EXPECT_EQ(f.model->tab(), c.expected.tab);
        EXPECT_EQ(f.model->libraryLink, c.link);  // left for the page that shows it
        EXPECT_TRUE(f.model->onboardingComplete());
        EXPECT_EQ(f.store->object("onboardingComplete"), PreferenceValue(true));
        // The finishing time is a fixed one here, so it can be compared exactly. The tip counts
        // its first week from the end of setup, which is why it is in that week directly
        // afterwards.
        EXPECT_EQ(f.store->object("setupFinishedAt"), PreferenceValue(1700000000.5));
        EXPECT_TRUE(f.model->guessTip().inFirstWeek());
    }
}

TEST(AppModelRoutes, OnboardingCompleteAssignmentDoesNotWrite) {
    Fixture f;
    // This setter changes the model alone; it is finishOnboarding that writes the key along with
    // the finishing time. The step setter below does write, so an unfinished onboarding can go on
    // where it was.
    f.model->setOnboardingComplete(true);
    EXPECT_FALSE(f.store->object("onboardingComplete"));
    f.model->setOnboardingStep(2);
    EXPECT_EQ(f.store->object("onboardingStep"), PreferenceValue(2));
}

TEST(AppModelRoutes, OpenLinkedPageOnlyForExtensions) {
    Fixture f;
    // Without a link there is nothing to open, and the answer is false.
    EXPECT_FALSE(f.model->openLinkedPage());
    LibraryLink pack{LibraryLink::Shelf::templatePacks, "t1", {}};
    f.model->libraryLink = pack;
    EXPECT_FALSE(f.model->openLinkedPage());
    // A link of another shelf is refused but kept, so the page it belongs to can still find it.
    EXPECT_EQ(f.model->libraryLink, pack);
    f.model->libraryLink = LibraryLink{LibraryLink::Shelf::extensions, "ext.one", {}};
    std::vector<QString> pages;
    QObject::connect(f.model.get(), &AppModel::extensionPageWanted, [&](const QString& id) { pages.push_back(id); });
    EXPECT_TRUE(f.model->openLinkedPage());
    // An opened link is used up, so asking a second time would not open the page again.
    EXPECT_FALSE(f.model->libraryLink);
    EXPECT_EQ(pages, std::vector<QString>{"ext.one"});
}

// Whoever follows the tab finds the route already moved: the section, the templates route and
// the closed extension and phrasebook pages are in place when the tab says it changed.
TEST(AppModelRoutes, TabObserversSeeTheNewRoute) {
    TemplatesRoute library;
    library.scope.kind = TemplateScope::Kind::library;
    struct Case {
        const char* name;
        MainTab from;
        Destination to;
    };
    std::vector<Case> cases = {
        {"phrasebooks from Write", MainTab::write, Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}}},
        {"model from Settings", MainTab::settings, Destination{MainTab::addOns, {}, AddOnsSection::model, {}}},
        {"settings section", MainTab::write, Destination{MainTab::settings, SettingsSection::privacy, {}, {}}},
        {"templates library", MainTab::addOns, Destination{MainTab::templates, {}, {}, library}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto& m = *f.model;
        // Each row starts on a tab other than its target, since tabChanged is sent only when the
        // tab differs.
        m.setTab(c.from);
        // Both pages are opened first so that their closing can be seen. The handler checks for it
        // only in the rows that lead to add-ons.
        ExtensionPages::of(m).setPageShown(std::string("ext.one"));
        ExtensionPages::of(m).setPhrasePage(std::string("p1"));
        int seen = 0;
        QObject::connect(&m, &AppModel::tabChanged, [&] {
            // The checks run inside the signal, so they see the model as an observer would at that
            // moment. Checks after show() would also pass if the route moved later than the tab.
            ++seen;
            EXPECT_EQ(m.destination(), c.to);
            if (c.to.settings) EXPECT_EQ(m.settingsSection, c.to.settings);
            if (c.to.addOns) {
                EXPECT_EQ(m.addOnsSection, c.to.addOns);
                EXPECT_FALSE(ExtensionPages::of(m).pageShown());
                EXPECT_FALSE(ExtensionPages::of(m).phrasePage());
            }
            if (c.to.templates) EXPECT_EQ(m.templatesRoute, *c.to.templates);
        });
        m.show(c.to);
        // Without this count the test would pass even if the signal did not come and none of the
        // checks above ran.
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(m.tab(), c.to.tab);
    }
}

TEST(AppModelRoutes, TryCommandGoesToTheScratchpad) {
    Fixture f;
    f.model->setTab(MainTab::addOns);
    int wanted = 0;
    QObject::connect(f.model.get(), &AppModel::scratchpadWanted, [&] { ++wanted; });
    // An empty command is ignored altogether: nothing is kept to try and no scratchpad is asked
    // for.
    f.model->tryCommand("");
    EXPECT_EQ(wanted, 0);
    EXPECT_FALSE(f.model->pipeline().tryingShortcut());
    f.model->tryCommand("/weather");
    EXPECT_EQ(f.model->pipeline().tryingShortcut(), "/weather");  // kept until the scratchpad has a window
    EXPECT_EQ(f.model->tab(), MainTab::write);
    EXPECT_EQ(wanted, 1);
}

TEST(AppModelRoutes, ErrorMessageAsksForTheRefusedReactionEachTime) {
    Fixture f;
    SignalCount spy(f.model.get(), &AppModel::errorMessageChanged);
    f.model->setErrorMessage("Could not save.");
    ASSERT_TRUE(f.model->notices().reaction());
    EXPECT_EQ(f.model->notices().reaction()->kind, MoxelReaction::refused);
    EXPECT_EQ(f.model->notices().reaction()->id, 1);
    f.fakes.wall->advance(std::chrono::seconds(1));  // past the refusal's cool-down
    // The same text again: the message has not changed, so errorMessageChanged stays at one, but
    // the reaction gets a new id because the user was refused a second time.
    f.model->setErrorMessage("Could not save.");
    EXPECT_EQ(f.model->notices().reaction()->id, 2);
    EXPECT_EQ(spy.count(), 1);
    // The clock moves on again before the message is cleared. The id staying at 2 then shows that
    // clearing asks for no reaction, and not that the cool-down held it back.
    f.fakes.wall->advance(std::chrono::seconds(1));
    f.model->setErrorMessage(std::nullopt);
    EXPECT_EQ(f.model->notices().reaction()->id, 2);
}

// Details typed in a fill card that could not be kept: the card has closed, the window says so.
TEST(AppModelRoutes, DetailsAFillCardCouldNotSaveAreReported) {
    Fixture f;
    ASSERT_FALSE(f.model->errorMessage());
    // Qt signals can be emitted from outside their class, so the test speaks for the card here and
    // needs no save that really fails.
    emit f.model->blankFill().detailsNotSaved(QStringLiteral("Your details could not be saved."));
    EXPECT_EQ(f.model->errorMessage(), "Your details could not be saved.");
}

TEST(AppModelRoutes, PracticeDraftNotesWritingOnEveryAssignment) {
    Fixture f;
    f.model->setPracticeDraft("Hello");
    // The repeated text is noted again: each assignment counts as writing, whether or not the
    // draft changed. The draft goes in as the text before, with nothing after it.
    f.model->setPracticeDraft("Hello");
    EXPECT_EQ(f.model->writingObserved().size(), 2u);
    EXPECT_EQ(f.model->writingObserved().back(), (std::pair<std::string, std::string>{"Hello", ""}));
}

// A long session notes writing at every key: only the latest texts are kept, newest last.
TEST(AppModelRoutes, KeepsOnlyTheLatestWritingNoted) {
    Fixture f;
    // Two entries a round make 10000 in all, far above the 64 allowed to remain. The last round
    // leaves "before 4999" and then "draft 4999", so the checks also show that it is the oldest
    // that go.
    for (int i = 0; i < 5000; ++i) {
        f.model->noteWriting("before " + std::to_string(i), "after");
        f.model->setPracticeDraft("draft " + std::to_string(i));
    }
    const auto& observed = f.model->writingObserved();
    EXPECT_GE(observed.size(), 2u);
    EXPECT_LE(observed.size(), 64u);
    EXPECT_EQ(observed.back(), (std::pair<std::string, std::string>{"draft 4999", ""}));
    EXPECT_EQ(observed[observed.size() - 2], (std::pair<std::string, std::string>{"before 4999", "after"}));
}

}  // namespace

namespace {

// ---- Update state ----

struct FakeUpdater : AppUpdater {
    // Set directly by tests to give the updater a starting state. Only the setters add to writes,
    // so that list shows what the model asked for and not what the test prepared.
    bool checks = false, downloads = false;
    std::optional<double> last;
    std::vector<std::string> writes;
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        checks = on;
        writes.push_back(on ? "checks on" : "checks off");
    }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override {
        downloads = on;
        writes.push_back(on ? "downloads on" : "downloads off");
    }
    std::optional<double> lastUpdateCheckDate() const override { return last; }
};

// Follows the model through having no updater, getting one and losing it again, because the
// switches must work in all three states.
TEST(AppModelUpdates, MirrorsTheUpdaterAndPassesSwitchesBack) {
    Fixture f;
    auto& m = *f.model;
    m.updateCheckFinished();
    EXPECT_FALSE(m.lastUpdateCheck);
    m.setAutomaticUpdates(true);  // without an updater only the property changes
    EXPECT_TRUE(m.automaticUpdates());

    auto updater = std::make_shared<FakeUpdater>();
    updater->checks = true;
    updater->last = 1000.0;
    // Joining takes the updater's values over in one direction. The model's own earlier true is
    // not sent to it, so writes stays empty and the updater's saved choice is respected.
    m.setUpdater(updater);
    EXPECT_TRUE(m.automaticUpdates());
    EXPECT_FALSE(m.installsUpdatesAutomatically());
    EXPECT_EQ(m.lastUpdateCheck, 1000.0);
    EXPECT_TRUE(updater->writes.empty());

    m.setAutomaticUpdates(false);
    m.setAutomaticUpdates(true);
    m.setInstallsUpdatesAutomatically(true);
    EXPECT_THAT(updater->writes, ElementsAre("checks off", "checks on", "downloads on"));
    // The model holds a copy of the date, so a new one shows only once it is told that a check has
    // finished.
    updater->last = 2000.0;
    m.updateCheckFinished();
    EXPECT_EQ(m.lastUpdateCheck, 2000.0);
    // Without an updater the copied values would be stale, so they go back to off and no date.
    m.setUpdater(nullptr);
    EXPECT_FALSE(m.automaticUpdates());
    EXPECT_FALSE(m.lastUpdateCheck);
}

// The updater's switches the administrator's file fixes: the model keeps the updater's value
// whoever asks, and the updater is not told to change (its own check timer stays as it is).
TEST(AppModelUpdates, ForcedSwitchesKeepTheUpdatersValue) {
    struct Case {
        const char* key;
        std::function<void(AppModel&, bool)> assign;
        std::function<bool(const AppModel&)> read;
    };
    const std::vector<Case> cases = {
        {"SUEnableAutomaticChecks", [](AppModel& m, bool on) { m.setAutomaticUpdates(on); },
         [](const AppModel& m) { return m.automaticUpdates(); }},
        {"SUAutomaticallyUpdate", [](AppModel& m, bool on) { m.setInstallsUpdatesAutomatically(on); },
         [](const AppModel& m) { return m.installsUpdatesAutomatically(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Fixture f({{c.key, true}});
        f.store->setForced({c.key});
        auto& m = *f.model;
        auto updater = std::make_shared<FakeUpdater>();
        // Both switches are on, so either row starts from true and the assignment of false below
        // is a real attempt to change it.
        updater->checks = updater->downloads = true;
        m.setUpdater(updater);
        EXPECT_TRUE(c.read(m));
        int told = 0;
        // Connected after the updater is set, so the signals of joining do not count and one
        // notice is left for the refused assignment.
        QObject::connect(&m, &AppModel::updateStateChanged, [&] { ++told; });
        c.assign(m, false);
        EXPECT_TRUE(c.read(m));
        EXPECT_TRUE(updater->writes.empty());
        EXPECT_EQ(told, 1);  // a switch moved by hand reads the fixed value again
        // Asking for the value that already holds must not reach the updater either.
        c.assign(m, true);
        EXPECT_TRUE(updater->writes.empty());
    }
    // The other switch still follows the user.
    Fixture f({{"SUEnableAutomaticChecks", true}});
    f.store->setForced({"SUEnableAutomaticChecks"});
    auto updater = std::make_shared<FakeUpdater>();
    updater->checks = true;
    f.model->setUpdater(updater);
    // Only the check switch is forced here, so the download switch passes through to the updater
    // as usual.
    f.model->setInstallsUpdatesAutomatically(true);
    EXPECT_THAT(updater->writes, ElementsAre("downloads on"));
}

TEST(AppModelUpdates, FoundAndReadyPostNoticesWithTheUpdateAction) {
    Fixture f;
    auto& m = *f.model;
    m.updateFound("2.1");
    EXPECT_EQ(m.updateWaiting, "2.1");
    EXPECT_FALSE(m.updateDownloaded);
    auto card = m.notices().shown();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Amber Moxel 2.1 is ready");
    EXPECT_EQ(card->message, "See what\u2019s new, and update when you like.");
    EXPECT_EQ(card->symbol, "arrow.down.circle");
    EXPECT_EQ(card->action, NoticeCenter::Action::showUpdate);
    // The same version again, now downloaded: the card is replaced instead of a second one waiting
    // behind it. The line read out below is the card's title and message joined by a colon.
    m.updateReady("2.1");
    EXPECT_EQ(m.updateWaiting, "2.1");
    EXPECT_TRUE(m.updateDownloaded);
    EXPECT_EQ(m.notices().shown()->title, "Amber Moxel 2.1 is ready to install");
    EXPECT_EQ(m.noticeLine(), "Amber Moxel 2.1 is ready to install: Install and relaunch when you\u2019re ready.");

    // The card's button carries the action to the model.
    int updates = 0;
    QObject::connect(&m, &AppModel::updateWanted, [&] { ++updates; });
    // Stands for a press of the card's button. The action reaches the model as updateWanted, and
    // the card closes with it.
    m.notices().perform(NoticeCenter::Action::showUpdate);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(m.notices().shown());
}

}  // namespace

namespace {

// ---- System typing, spelling and login ----

TEST(AppModelSystem, TypingAidsOffAndBackOnRestoreTheUsersValues) {
    Fixture f;
    auto& global = f.desktop->systemTyping;
    // One aid is on and one off, so turning everything back on would not count as restoring the
    // user's values.
    global = {{SystemTyping::prediction, true}, {SystemTyping::expansion, false}};
    int& writes = f.desktop->typingWrites;
    auto& store = f.store;
    auto& m = *f.model;
    auto before = global;
    m.setSystemTypingDisabled(true);
    EXPECT_TRUE(m.systemTypingDisabled());
    EXPECT_TRUE(m.systemTypingPrior());
    EXPECT_EQ(store->object("systemTypingDisabled"), PreferenceValue(true));
    EXPECT_TRUE(store->object("systemTypingPrior"));
    // A second switch-off must not save the prior values again. By then the aids are off, so a new
    // snapshot would replace the user's own true for prediction with false.
    auto snapshot = store->dictionaryRepresentation();
    int writesAfterOff = writes;
    m.setSystemTypingDisabled(true);  // second time: nothing
    EXPECT_EQ(writes, writesAfterOff);
    EXPECT_EQ(store->dictionaryRepresentation(), snapshot);
    m.setSystemTypingDisabled(false);
    // Switching back restores the saved values and drops the saved copy, so the next switch-off
    // takes a new one.
    EXPECT_EQ(global, before);
    EXPECT_FALSE(store->object("systemTypingPrior"));
    EXPECT_EQ(store->object("systemTypingDisabled"), PreferenceValue(false));
}

TEST(AppModelSystem, StoredSwitchesAreAppliedAgainWhenTheModelIsMade) {
    // The user had the aids off when the application last ran; the desktop has them on again
    // (another session turned them back). The model switches them off at once and keeps the
    // values of before the first switch, without writing to its store.
    SystemTyping::Prior typingPrior;
    typingPrior.prediction = true;
    SystemSpelling::Prior spellingPrior;
    // The prior values are stored as JSON text in bytes, so the test writes them just as an
    // earlier run would have left them.
    std::string typingJSON = typingPrior.toJSON().dump(), spellingJSON = spellingPrior.toJSON().dump();
    PreferenceTable stored{{"systemTypingDisabled", true},
                           {"systemTypingPrior", bytes(typingJSON)},
                           {"systemSpellingDisabled", true},
                           {"systemSpellingPrior", bytes(spellingJSON)}};
    auto store = std::make_shared<MemoryPreferences>(stored);
    auto desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    // The desktop's switches have to be on before the model exists, because it is the making of
    // the model that is to turn them off. That is why this test builds its own options instead of
    // using Fixture, whose constructor makes the model at once.
    desktop->systemTyping = {{SystemTyping::prediction, true}, {SystemTyping::expansion, true}};
    desktop->systemSpelling = {{SystemSpelling::correction, true}};
    moxel::testing::DesktopFakes fakes;
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    options.desktop = desktop;
    fakes.fill(options);
    addDesktopServices(options);
    AppModel m(std::move(options));
    EXPECT_TRUE(m.systemTypingDisabled());
    EXPECT_TRUE(m.systemSpellingDisabled());
    for (const auto& [key, on] : desktop->systemTyping) EXPECT_FALSE(on) << key;
    for (const auto& [key, on] : desktop->systemSpelling) EXPECT_FALSE(on) << key;
    EXPECT_EQ(m.systemTypingPrior(), typingPrior);
    // The store is the same as before. Saving the desktop's present values would have written a
    // prior with expansion on, in place of what the user had before the first switch.
    EXPECT_EQ(store->dictionaryRepresentation(), stored);

    // Switched back on, the values of before come back.
    m.setSystemTypingDisabled(false);
    EXPECT_EQ(desktop->systemTyping.at(SystemTyping::prediction), true);
}

TEST(AppModelSystem, LoginItemNeedingApprovalSaysSo) {
    struct Case {
        bool on;
        std::optional<std::string> failure;
        // What the desktop says about the login item after the request. It can be false although
        // the request itself succeeded, and this is the case that needs the user's approval.
        bool status;
        bool loginEnabled;
        // An error's own text wins over the advice about startup applications, and the switch then
        // reads as off even if the desktop reports the item as on. Switching off with status false
        // is the wish fulfilled, so it gives no message.
        std::optional<std::string> message;
    };
    const std::string approve = "Amber Moxel is set to start at login, but your desktop keeps it from starting. Check its startup applications.";
    for (const auto& c : std::vector<Case>{{true, std::nullopt, true, true, std::nullopt},
                                           {true, std::nullopt, false, false, approve},
                                           {false, std::nullopt, false, false, std::nullopt},
                                           {true, "Operation not permitted", true, false, "Operation not permitted"}}) {
        Fixture f;
        auto& m = *f.model;
        // Both answers are in place before the request, as setLogin reads the outcome at once and
        // the checks follow directly.
        f.desktop->loginFailure = c.failure;
        f.desktop->loginStatus = c.status;
        m.setLogin(c.on);
        EXPECT_EQ(m.loginEnabled(), c.loginEnabled);
        EXPECT_EQ(m.errorMessage(), c.message);
    }
}

}  // namespace
