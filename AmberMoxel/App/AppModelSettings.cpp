// Assignments of the settings: each writes the store every time and notifies on change only.
#include <algorithm>
#include <cmath>

#include "App/AppModel.h"
#include "App/Ports/OverlayDisplay.h"
#include "Design/KeyCombo.h"

namespace moxel {

#define MOXEL_ASSIGN(member, value, signal) \
    do {                                     \
        bool changed__ = !(member == value); \
        member = std::move(value);           \
        if (changed__) emit signal();        \
    } while (0)

void AppModel::setPaused(bool value) {
    MOXEL_ASSIGN(paused_, value, pausedChanged);
    preferences_->set(PreferenceValue(!paused_), "suggestionsEnabled");
    if (paused_) {
        invalidate(false);
        if (ports_.marks) ports_.marks->hideMarks();
    }
    refreshActivity();
    emit menuBarChanged();
}

void AppModel::setSeparatePunctuation(bool value) {
    MOXEL_ASSIGN(separatePunctuation_, value, separatePunctuationChanged);
    preferences_->set(PreferenceValue(value), "separatePunctuation");
}

void AppModel::setSuggestionColor(std::optional<SuggestionColor> value) {
    MOXEL_ASSIGN(suggestionColor_, value, suggestionColorChanged);
    const auto& c = suggestionColor_;
    bool expressible = c && std::isfinite(c->red) && std::isfinite(c->green) && std::isfinite(c->blue);
    if (expressible) {
        preferences_->set(PreferenceValue(PreferenceList{c->red, c->green, c->blue}), "suggestionColor");
    } else {
        preferences_->removeObject("suggestionColor");
    }
    applySuggestionLook();
}

void AppModel::setSuggestionOpacity(double value) {
    bool changed = !(suggestionOpacity_ == value);
    suggestionOpacity_ = value;
    if (changed) emit suggestionOpacityChanged();
    preferences_->set(PreferenceValue(value), "suggestionOpacity");
    applySuggestionLook();
}

void AppModel::setAppearance(int value) {
    MOXEL_ASSIGN(appearance_, value, appearanceChanged);
    preferences_->set(PreferenceValue(value), "appearance");
    applyAppearance();
}

void AppModel::setHideDockIcon(bool value) {
    MOXEL_ASSIGN(hideDockIcon_, value, hideDockIconChanged);
    preferences_->set(PreferenceValue(value), "hideDockIcon");
}

void AppModel::setTabHint(bool value) {
    MOXEL_ASSIGN(tabHint_, value, tabHintChanged);
    preferences_->set(PreferenceValue(value), "tabHint");
    if (!tabHint_) takeTabHintAway();
}

double AppModel::tabHintDelay() const {
    double delay = 1;
    if (auto value = preferences_->object("tabHintDelay")) {
        if (auto d = value->real()) delay = *d;
        else if (auto i = value->integer()) delay = double(*i);
    }
    if (std::isnan(delay) || delay < 0) return 0;
    return std::min(delay, 30.0);
}

bool AppModel::holdsDisplay() const {
    auto value = preferences_->object("typingDisplayHold");
    if (value && value->boolean()) return *value->boolean();
    return true;
}

void AppModel::setPhrase(SuggestionPhrase value) {
    MOXEL_ASSIGN(phrase_, value, phraseChanged);
    preferences_->set(PreferenceValue(int(phrase_)), "suggestionPhrase");
}

void AppModel::setContextSize(SuggestionContext value) {
    MOXEL_ASSIGN(contextSize_, value, contextSizeChanged);
    preferences_->set(PreferenceValue(rawValue(contextSize_)), "suggestionContext");
}

void AppModel::setCustomTones(std::vector<std::string> value) {
    MOXEL_ASSIGN(customTones_, value, customTonesChanged);
    preferences_->set(PreferenceValue(customTones_), "customTones");
    auto all = allTones(customTones_);
    if (std::find(all.begin(), all.end(), tone_) == all.end()) setTone("Friendly");
}

void AppModel::setTone(std::string value) {
    MOXEL_ASSIGN(tone_, value, toneChanged);
    preferences_->set(PreferenceValue(tone_), "writingTone");
}

void AppModel::setEmojiEnabled(bool value) {
    MOXEL_ASSIGN(emojiEnabled_, value, emojiEnabledChanged);
    preferences_->set(PreferenceValue(value), "emojiEnabled");
    if (!emojiEnabled_ && ports_.menus) ports_.menus->close(false, true);
}

void AppModel::setEmojiTrigger(std::string value) {
    MOXEL_ASSIGN(emojiTrigger_, value, emojiTriggerChanged);
    preferences_->set(PreferenceValue(emojiTrigger_), "emojiTrigger");
    if (ports_.menus) {
        ports_.menus->close(false, true);
        ports_.menus->forgetKeys(false, true);
    }
}

void AppModel::setEmojiSkin(std::string value) {
    MOXEL_ASSIGN(emojiSkin_, value, emojiSkinChanged);
    preferences_->set(PreferenceValue(emojiSkin_), "emojiSkin");
}

void AppModel::setTemplatePrefix(std::string value) {
    MOXEL_ASSIGN(templatePrefix_, value, templatePrefixChanged);
    preferences_->set(PreferenceValue(templatePrefix_), "templatePrefix");
    if (ports_.menus) {
        ports_.menus->close(true, false);
        ports_.menus->forgetKeys(true, false);
    }
}

void AppModel::setUseClipboardContext(bool value) {
    MOXEL_ASSIGN(useClipboardContext_, value, useClipboardContextChanged);
    preferences_->set(PreferenceValue(value), "useClipboardContext");
    pipeline_->clearContextCounts(true, false);
    invalidate(false);
}

void AppModel::setUseNearbyText(bool value) {
    MOXEL_ASSIGN(useNearbyText_, value, useNearbyTextChanged);
    preferences_->set(PreferenceValue(value), "useNearbyText");
    pipeline_->clearContextCounts(false, true);
    invalidate(false);
}

void AppModel::setGlobeSeen(bool value) {
    MOXEL_ASSIGN(globeSeen_, value, globeSeenChanged);
    preferences_->set(PreferenceValue(value), "globeSeen");
}

std::string AppModel::tabHintDetail() const {
    return "A small key after the grey words once they have sat for a moment. " +
           KeyCombo::spoken(wordAccept_.label, "-") + " takes the next word, " +
           KeyCombo::spoken(allAccept_.label, "-") + " all of them.";
}

void AppModel::applySuggestionLook() {
    if (display_) display_->applyLook();
}

void AppModel::applyAppearance() { emit appearanceApplied(appearance_); }

void AppModel::refreshActivity() {
    std::optional<pid_t> front = frontPID();
    bool wanted = front && int(*front) != desktop_->ownPID() && !paused_ && permissions_->accessibilityGranted() &&
                  permissions_->keyboardReady();
    desktop_->setTypingActivity(wanted);
}

// The key cap goes at once and does not come back for the suggestion shown.
void AppModel::takeTabHintAway() { pipeline_->takeKeyCapAway(); }

#undef MOXEL_ASSIGN

}  // namespace moxel
