// Switching the desktop's own typing aids and spelling correction, and the login item.
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "Settings/AppSettings.h"

namespace moxel {

void AppModel::setSystemTypingDisabled(bool on) {
    if (on == systemTypingDisabled() || settings_->forced(AppSettings::Id::systemTypingDisabled)) return;
    settings_->setSystemTypingPrior(SystemTyping::apply(
        on, systemTypingPrior(), [this](const std::string& key) { return desktop_->readSystemTyping(key); },
        [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemTyping(key, value); }));
    settings_->setSystemTypingDisabled(on);
}

void AppModel::setSystemSpellingDisabled(bool on) {
    if (on == systemSpellingDisabled() || settings_->forced(AppSettings::Id::systemSpellingDisabled)) return;
    settings_->setSystemSpellingPrior(SystemSpelling::apply(
        on, systemSpellingPrior(), [this](const std::string& key) { return desktop_->readSystemSpelling(key); },
        [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemSpelling(key, value); }));
    settings_->setSystemSpellingDisabled(on);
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
        setErrorMessage("Amber Moxel is set to start at login, but your desktop keeps it from starting. Check its startup applications.");
}

}  // namespace moxel
