#include "App/AppModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

#include "Accessibility/AccessibilityReader.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/Ports/StandardDesktop.h"
#include "Design/KeyCombo.h"
#include "Keyboard/KeyboardTap.h"
#include "Models/ModelBuildFeed.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/TypingSession.h"
#include "Platform/Platform.h"
#include "Updater/UpdateCycle.h"

namespace moxel {

namespace {

// A stored Boolean (not a number or a text), else nothing.
std::optional<bool> storedBool(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    if (!value || !value->boolean()) return std::nullopt;
    return *value->boolean();
}

std::optional<double> storedNumber(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    if (!value) return std::nullopt;
    if (auto d = value->real()) return *d;
    if (auto i = value->integer()) return double(*i);
    return std::nullopt;
}

std::optional<nlohmann::json> storedJSON(const Preferences& store, const std::string& key) {
    auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

std::vector<std::string> AppModel::allTones(const std::vector<std::string>& custom) {
    std::vector<std::string> all{"Friendly"};
    for (const auto& tone : custom)
        if (std::find(all.begin(), all.end(), tone) == all.end()) all.push_back(tone);
    return all;
}

const char* rawValue(SuggestionContext context) {
    switch (context) {
    case SuggestionContext::one: return "one";
    case SuggestionContext::two: return "two";
    case SuggestionContext::three: return "three";
    case SuggestionContext::five: return "five";
    case SuggestionContext::page: return "page";
    }
    return "page";
}

const char* rawValue(MainTab tab) {
    switch (tab) {
    case MainTab::home: return "home";
    case MainTab::write: return "write";
    case MainTab::templates: return "templates";
    case MainTab::addOns: return "addOns";
    case MainTab::settings: return "settings";
    }
    return "write";
}

std::optional<MainTab> mainTab(const std::string& raw) {
    for (auto tab : {MainTab::home, MainTab::write, MainTab::templates, MainTab::addOns, MainTab::settings})
        if (raw == rawValue(tab)) return tab;
    return std::nullopt;
}

AcceptKey defaultWordAccept() { return AcceptKey(KeyCode::tab, 0, "\u21E5"); }
AcceptKey defaultAllAccept() { return AcceptKey(3, KeyFlag::control, "\u2303F"); }
KeyShortcut defaultSelectionShortcut() {
    return KeyShortcut(44, KeyFlag::control | KeyFlag::command, "/");
}

AppModel::AppModel(AppModelOptions options, QObject* parent)
    : QObject(parent),
      preferences_(options.preferences ? options.preferences : Platform::preferences()),
      desktop_(options.desktop ? options.desktop : std::make_shared<StandardDesktop>()),
      clock_(std::move(options.clock)),
      mainQueue_(std::move(options.mainQueue)),
      runningUnderTests_(options.runningUnderTests),
      wordAccept_(defaultWordAccept()),
      allAccept_(defaultAllAccept()),
      selectionShortcut_(defaultSelectionShortcut()),
      holdWatcher_(std::make_unique<HoldWatcher>()) {
    fnUsage_ = desktop_->fnUsage();
    loginEnabled_ = desktop_->loginItemEnabled();
    buildServices(options);
    if (preferences_) readSettings();
    restoreSystemSwitches();
    holdWatcher_->configure(showKey_, showDelay_);
    wireServiceCallbacks();

    updates_ = std::make_shared<UpdateCycle>(updateHostOf(*this), options.seams.updateWorld, mainQueue_,
                                             UpdateDesktop{options.seams.systemEnding, options.seams.replacementWaiting});
    // The notice's "Update…" button.
    connect(this, &AppModel::updateWanted, updates_.get(), &UpdateCycle::checkForUpdates);
    setUpdater(updates_);
}

AppModel::~AppModel() {
    stop();
    *alive_ = false;
    if (shortcutMonitor_) desktop_->removeKeyMonitor(*shortcutMonitor_);
    if (downloadsObserver_ && inference_ && inference_->downloads()) inference_->downloads()->unobserve(downloadsObserver_);
    if (keyboard_) keyboard_->stop();
    if (notices_) notices_->stop();
    if (model_) model_->stop();
}

void AppModel::readSettings() {
    const Preferences& store = *preferences_;
    if (auto enabled = storedBool(store, "suggestionsEnabled")) paused_ = !*enabled;
    separatePunctuation_ = storedBool(store, "separatePunctuation").value_or(true);
    if (auto list = store.array("suggestionColor"); list && list->size() == 3) {
        double c[3];
        bool numbers = true;
        for (size_t i = 0; i < 3; ++i) {
            const auto& v = (*list)[i];
            if (auto d = v.real()) c[i] = *d;
            else if (auto n = v.integer()) c[i] = double(*n);
            else numbers = false;
        }
        if (numbers) suggestionColor_ = SuggestionColor{c[0], c[1], c[2]};
    }
    {
        auto value = store.object("suggestionOpacity");
        double opacity = 1.0;
        if (value && value->real()) opacity = *value->real();
        if (std::isnan(opacity)) opacity = 1.0;
        suggestionOpacity_ = std::clamp(opacity, 0.2, 1.0);
    }
    appearance_ = int(std::clamp<int64_t>(store.integer("appearance"), 0, 2));
    hideDockIcon_ = storedBool(store, "hideDockIcon").value_or(true);
    tabHint_ = storedBool(store, "tabHint").value_or(true);
    if (auto value = store.object("suggestionPhrase"); value && value->integer()) {
        switch (*value->integer()) {
        case 0: phrase_ = SuggestionPhrase::paragraph; break;
        case 3: phrase_ = SuggestionPhrase::three; break;
        case 4: phrase_ = SuggestionPhrase::four; break;
        case 5: phrase_ = SuggestionPhrase::five; break;
        case 6: phrase_ = SuggestionPhrase::six; break;
        default: break;
        }
    }
    if (auto value = store.object("suggestionContext"); value && value->text()) {
        for (auto c : {SuggestionContext::one, SuggestionContext::two, SuggestionContext::three,
                       SuggestionContext::five, SuggestionContext::page})
            if (*value->text() == rawValue(c)) contextSize_ = c;
    }
    customTones_ = store.stringArray("customTones").value_or(std::vector<std::string>{});
    if (auto value = store.object("writingTone"); value && value->text()) {
        auto all = allTones(customTones_);
        if (std::find(all.begin(), all.end(), *value->text()) != all.end()) tone_ = *value->text();
    }
    emojiEnabled_ = storedBool(store, "emojiEnabled").value_or(true);
    if (auto value = store.object("emojiTrigger"); value && value->text() && !value->text()->empty())
        emojiTrigger_ = *value->text();
    if (auto value = store.object("emojiSkin"); value && value->text()) emojiSkin_ = *value->text();
    if (auto value = store.object("templatePrefix"); value && value->text()) {
        const auto& p = *value->text();
        if (p == ";" || p == ";;" || p == ",,") templatePrefix_ = p;
    }
    useClipboardContext_ = store.boolValue("useClipboardContext");
    useNearbyText_ = store.boolValue("useNearbyText");
    systemTypingDisabled_ = store.boolValue("systemTypingDisabled");
    systemSpellingDisabled_ = store.boolValue("systemSpellingDisabled");
    if (auto json = storedJSON(store, "systemTypingPrior")) systemTypingPrior_ = SystemTyping::Prior::fromJSON(*json);
    if (auto json = storedJSON(store, "systemSpellingPrior")) systemSpellingPrior_ = SystemSpelling::Prior::fromJSON(*json);
    globeSeen_ = store.boolValue("globeSeen");

    if (auto json = storedJSON(store, "wordAccept"))
        if (auto key = AcceptKey::fromJSON(*json)) wordAccept_ = *key;
    if (auto json = storedJSON(store, "allAccept"))
        if (auto key = AcceptKey::fromJSON(*json)) allAccept_ = *key;
    if (auto json = storedJSON(store, "selectionShortcut"))
        if (auto key = KeyShortcut::fromJSON(*json)) selectionShortcut_ = *key;
    if (auto json = storedJSON(store, "showKey")) {
        try {
            showKey_ = ShowKey::fromJSON(*json);
        } catch (const std::exception&) {
        }
    }
    if (auto seconds = storedNumber(store, "showDelay")) showDelay_ = moxel::showDelay(*seconds).value_or(ShowDelay::half);

    if (auto value = store.object("mainTab"); value && value->text()) tab_ = mainTab(*value->text()).value_or(MainTab::write);
    onboardingComplete_ = store.boolValue("onboardingComplete");
    onboardingStep_ = int(store.integer("onboardingStep"));
}

void AppModel::writeJSON(const std::string& key, const std::optional<std::string>& encoded) {
    if (!encoded) {
        preferences_->removeObject(key);
        return;
    }
    preferences_->set(PreferenceValue(PreferenceBytes(encoded->begin(), encoded->end())), key);
}

void AppModel::restoreSystemSwitches() {
    // Only the model's values change: nothing is written back to the store here.
    if (systemTypingDisabled_)
        systemTypingPrior_ = SystemTyping::apply(
            true, systemTypingPrior_, [this](const std::string& key) { return desktop_->readSystemTyping(key); },
            [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemTyping(key, value); });
    if (systemSpellingDisabled_)
        systemSpellingPrior_ = SystemSpelling::apply(
            true, systemSpellingPrior_, [this](const std::string& key) { return desktop_->readSystemSpelling(key); },
            [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemSpelling(key, value); });
}

}  // namespace moxel
