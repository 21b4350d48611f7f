// Switching the desktop's own typing aids and spelling correction, and the login item.
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "Settings/AppSettings.h"

namespace moxel {

void AppModel::setSystemTypingDisabled(bool on) {
    if (on == systemTypingDisabled() || d_->settings_->forced(AppSettings::Id::systemTypingDisabled)) return;
    d_->settings_->setSystemTypingPrior(SystemTyping::apply(
        on, systemTypingPrior(), [this](const std::string& key) { return d_->desktop_->readSystemTyping(key); },
        [this](const std::string& key, std::optional<bool> value) { d_->desktop_->writeSystemTyping(key, value); }));
    d_->settings_->setSystemTypingDisabled(on);
}

void AppModel::setSystemSpellingDisabled(bool on) {
    if (on == systemSpellingDisabled() || d_->settings_->forced(AppSettings::Id::systemSpellingDisabled)) return;
    d_->settings_->setSystemSpellingPrior(SystemSpelling::apply(
        on, systemSpellingPrior(), [this](const std::string& key) { return d_->desktop_->readSystemSpelling(key); },
        [this](const std::string& key, std::optional<bool> value) { d_->desktop_->writeSystemSpelling(key, value); }));
    d_->settings_->setSystemSpellingDisabled(on);
}

void AppModel::setLogin(bool on) {
    if (auto failure = d_->desktop_->registerLoginItem(on)) {
        setErrorMessage(*failure);
        return;
    }
    bool enabled = d_->desktop_->loginItemEnabled();
    if (enabled != d_->loginEnabled_) {
        d_->loginEnabled_ = enabled;
        emit systemSwitchesChanged();
    }
    if (on && !d_->loginEnabled_)
        setErrorMessage("Amber Moxel is set to start at login, but your desktop keeps it from starting. Check its startup applications.");
}

}  // namespace moxel
