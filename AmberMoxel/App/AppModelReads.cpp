// What the model reads through to the objects its header only names: the user's settings, the
// objects the views reach as properties, the application in front and the clock.
#include "App/AppModel.h"

#include "App/AppDesktop.h"
#include "App/AppModelPrivate.h"
#include "AppIcon/AppIconChoice.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/WritingMoxel.h"
#include "Permissions/Permissions.h"
#include "Platform/Clock.h"
#include "Settings/AppSettings.h"
#include "Suggestion/GuessTip.h"
#include "Team/TeamService.h"

namespace moxel {

std::optional<pid_t> AppModel::frontPID() const { return d_->frontPID_ ? d_->frontPID_() : std::nullopt; }

bool AppModel::frontmostIsSelf() const {
    auto pid = frontPID();
    return pid && int(*pid) == d_->desktop_->ownPID();
}

double AppModel::readClock() const { return seconds(d_->clock_->now()); }

bool AppModel::paused() const { return d_->settings_->paused(); }
bool AppModel::separatePunctuation() const { return d_->settings_->separatePunctuation(); }
const std::optional<SuggestionColor>& AppModel::suggestionColor() const { return d_->settings_->suggestionColor(); }
double AppModel::suggestionOpacity() const { return d_->settings_->suggestionOpacity(); }
int AppModel::appearance() const { return d_->settings_->appearance(); }
bool AppModel::hideDockIcon() const { return d_->settings_->hideDockIcon(); }
bool AppModel::tabHint() const { return d_->settings_->tabHint(); }
SuggestionPhrase AppModel::phrase() const { return d_->settings_->phrase(); }
SuggestionContext AppModel::contextSize() const { return d_->settings_->contextSize(); }
const std::vector<std::string>& AppModel::customTones() const { return d_->settings_->customTones(); }
const std::string& AppModel::tone() const { return d_->settings_->tone(); }
bool AppModel::emojiEnabled() const { return d_->settings_->emojiEnabled(); }
const std::string& AppModel::emojiTrigger() const { return d_->settings_->emojiTrigger(); }
const std::string& AppModel::emojiSkin() const { return d_->settings_->emojiSkin(); }
const std::string& AppModel::templatePrefix() const { return d_->settings_->templatePrefix(); }
bool AppModel::useClipboardContext() const { return d_->settings_->useClipboardContext(); }
bool AppModel::useNearbyText() const { return d_->settings_->useNearbyText(); }
bool AppModel::systemTypingDisabled() const { return d_->settings_->systemTypingDisabled(); }
bool AppModel::systemSpellingDisabled() const { return d_->settings_->systemSpellingDisabled(); }
const std::optional<SystemTyping::Prior>& AppModel::systemTypingPrior() const { return d_->settings_->systemTypingPrior(); }
const std::optional<SystemSpelling::Prior>& AppModel::systemSpellingPrior() const { return d_->settings_->systemSpellingPrior(); }
bool AppModel::globeSeen() const { return d_->settings_->globeSeen(); }
const AcceptKey& AppModel::wordAccept() const { return d_->settings_->wordAccept(); }
const AcceptKey& AppModel::allAccept() const { return d_->settings_->allAccept(); }
const KeyShortcut& AppModel::selectionShortcut() const { return d_->settings_->selectionShortcut(); }
const ShowKey& AppModel::showKey() const { return d_->settings_->showKey(); }
ShowDelay AppModel::showDelay() const { return d_->settings_->showDelay(); }
MainTab AppModel::tab() const { return d_->settings_->tab(); }
bool AppModel::onboardingComplete() const { return d_->settings_->onboardingComplete(); }
int AppModel::onboardingStep() const { return d_->settings_->onboardingStep(); }

QObject* AppModel::settingsObject() const { return d_->settings_.get(); }
QObject* AppModel::permissionsObject() const { return d_->permissions_.get(); }
QObject* AppModel::iconChoiceObject() const { return d_->iconChoice_.get(); }
QObject* AppModel::guessTipObject() const { return d_->guessTip_.get(); }

std::optional<std::string> AppModel::organisation() const {
    const auto membership = d_->teamService_ ? d_->teamService_->membership() : std::nullopt;
    if (!membership || !membership->org || membership->org->empty()) return std::nullopt;
    return membership->org;
}
QObject* AppModel::writingMoxelObject() const { return d_->writingMoxel_.get(); }
QObject* AppModel::appMoxelObject() const { return d_->appMoxel_.get(); }

}  // namespace moxel
