// Switching the desktop's own typing aids and spelling correction, and the login item.
#include "App/AppModel.h"

namespace moxel {

void AppModel::setSystemTypingDisabled(bool on) {
    if (on == systemTypingDisabled_) return;
    systemTypingPrior_ = SystemTyping::apply(on, systemTypingPrior_, services_.readSystemTyping, services_.writeSystemTyping);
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
        SystemSpelling::apply(on, systemSpellingPrior_, services_.readSystemSpelling, services_.writeSystemSpelling);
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
    if (services_.registerLoginItem) {
        if (auto failure = services_.registerLoginItem(on)) {
            setErrorMessage(*failure);
            return;
        }
    }
    bool enabled = services_.loginItemEnabled ? services_.loginItemEnabled() : false;
    if (enabled != loginEnabled_) {
        loginEnabled_ = enabled;
        emit systemSwitchesChanged();
    }
    if (on && !loginEnabled_)
        setErrorMessage("Approve Amber Moxel in System Settings \u2192 General \u2192 Login Items.");
}

}  // namespace moxel
