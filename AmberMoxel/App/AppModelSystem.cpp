// Switching the desktop's own typing aids and spelling correction, and the login item.
#include "App/AppModel.h"

namespace moxel {

void AppModel::setSystemTypingDisabled(bool on) {
    if (on == systemTypingDisabled_) return;
    systemTypingPrior_ = SystemTyping::apply(
        on, systemTypingPrior_, [this](const std::string& key) { return desktop_->readSystemTyping(key); },
        [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemTyping(key, value); });
    systemTypingDisabled_ = on;
    preferences_->set(PreferenceValue(on), "systemTypingDisabled");
    std::optional<std::string> encoded;
    if (systemTypingPrior_) {
        try {
            encoded = systemTypingPrior_->toJSON().dump();
        } catch (const std::exception&) {
        }
    }
    writeJSON("systemTypingPrior", encoded);
    emit systemSwitchesChanged();
}

void AppModel::setSystemSpellingDisabled(bool on) {
    if (on == systemSpellingDisabled_) return;
    systemSpellingPrior_ =
        SystemSpelling::apply(on, systemSpellingPrior_,
                              [this](const std::string& key) { return desktop_->readSystemSpelling(key); },
                              [this](const std::string& key, std::optional<bool> value) {
                                  desktop_->writeSystemSpelling(key, value);
                              });
    systemSpellingDisabled_ = on;
    preferences_->set(PreferenceValue(on), "systemSpellingDisabled");
    std::optional<std::string> encoded;
    if (systemSpellingPrior_) {
        try {
            encoded = systemSpellingPrior_->toJSON().dump();
        } catch (const std::exception&) {
        }
    }
    writeJSON("systemSpellingPrior", encoded);
    emit systemSwitchesChanged();
}

void AppModel::setLogin(bool on) {
    if (auto failure = desktop_->registerLoginItem(on)) {
        setErrorMessage(*failure);
        return;
    }
    bool enabled = desktop_->loginItemEnabled();
    if (enabled != loginEnabled_) {
        loginEnabled_ = enabled;
        emit systemSwitchesChanged();
    }
    if (on && !loginEnabled_)
        setErrorMessage("Approve Amber Moxel in System Settings \u2192 General \u2192 Login Items.");
}

}  // namespace moxel
