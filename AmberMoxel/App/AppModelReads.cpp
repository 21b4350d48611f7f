// What the model reads through to the objects its header only names: the user's settings, the
// objects the views reach as properties, the application in front and the clock.
#include "App/AppModel.h"

#include "App/AppDesktop.h"
#include "AppIcon/AppIconChoice.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/WritingMoxel.h"
#include "Permissions/Permissions.h"
#include "Platform/Clock.h"
#include "Settings/AppSettings.h"

namespace moxel {

std::optional<pid_t> AppModel::frontPID() const { return frontPID_ ? frontPID_() : std::nullopt; }

bool AppModel::frontmostIsSelf() const {
    auto pid = frontPID();
    return pid && int(*pid) == desktop_->ownPID();
}

double AppModel::readClock() const { return seconds(clock_->now()); }

bool AppModel::paused() const { return settings_->paused(); }
bool AppModel::separatePunctuation() const { return settings_->separatePunctuation(); }
const std::optional<SuggestionColor>& AppModel::suggestionColor() const { return settings_->suggestionColor(); }
double AppModel::suggestionOpacity() const { return settings_->suggestionOpacity(); }
int AppModel::appearance() const { return settings_->appearance(); }
bool AppModel::hideDockIcon() const { return settings_->hideDockIcon(); }
bool AppModel::tabHint() const { return settings_->tabHint(); }
SuggestionPhrase AppModel::phrase() const { return settings_->phrase(); }
SuggestionContext AppModel::contextSize() const { return settings_->contextSize(); }
const std::vector<std::string>& AppModel::customTones() const { return settings_->customTones(); }
const std::string& AppModel::tone() const { return settings_->tone(); }
bool AppModel::emojiEnabled() const { return settings_->emojiEnabled(); }
const std::string& AppModel::emojiTrigger() const { return settings_->emojiTrigger(); }
const std::string& AppModel::emojiSkin() const { return settings_->emojiSkin(); }
const std::string& AppModel::templatePrefix() const { return settings_->templatePrefix(); }
bool AppModel::useClipboardContext() const { return settings_->useClipboardContext(); }
bool AppModel::useNearbyText() const { return settings_->useNearbyText(); }
bool AppModel::systemTypingDisabled() const { return settings_->systemTypingDisabled(); }
bool AppModel::systemSpellingDisabled() const { return settings_->systemSpellingDisabled(); }
const std::optional<SystemTyping::Prior>& AppModel::systemTypingPrior() const { return settings_->systemTypingPrior(); }
const std::optional<SystemSpelling::Prior>& AppModel::systemSpellingPrior() const { return settings_->systemSpellingPrior(); }
bool AppModel::globeSeen() const { return settings_->globeSeen(); }
const AcceptKey& AppModel::wordAccept() const { return settings_->wordAccept(); }
const AcceptKey& AppModel::allAccept() const { return settings_->allAccept(); }
const KeyShortcut& AppModel::selectionShortcut() const { return settings_->selectionShortcut(); }
const ShowKey& AppModel::showKey() const { return settings_->showKey(); }
ShowDelay AppModel::showDelay() const { return settings_->showDelay(); }
MainTab AppModel::tab() const { return settings_->tab(); }
bool AppModel::onboardingComplete() const { return settings_->onboardingComplete(); }
int AppModel::onboardingStep() const { return settings_->onboardingStep(); }

QObject* AppModel::settingsObject() const { return settings_.get(); }
QObject* AppModel::permissionsObject() const { return permissions_.get(); }
QObject* AppModel::iconChoiceObject() const { return iconChoice_.get(); }
QObject* AppModel::writingMoxelObject() const { return writingMoxel_.get(); }
QObject* AppModel::appMoxelObject() const { return appMoxel_.get(); }

}  // namespace moxel
