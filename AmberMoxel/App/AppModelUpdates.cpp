// The updater's state as the About pane and the settings show it.
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "Settings/AppSettings.h"
#include "Updater/UpdateHost.h"

namespace moxel {

void AppModel::setUpdater(std::shared_ptr<AppUpdater> updater) {
    d_->updater_ = std::move(updater);
    setAutomaticUpdates(d_->updater_ ? d_->updater_->automaticallyChecksForUpdates() : false);
    setInstallsUpdatesAutomatically(d_->updater_ ? d_->updater_->automaticallyDownloadsUpdates() : false);
    lastUpdateCheck = d_->updater_ ? d_->updater_->lastUpdateCheckDate() : std::nullopt;
    emit updateStateChanged();
}

namespace {

// A switch the administrator's file fixes keeps the updater's value: asking for the other one
// changes nothing.
bool updaterSwitchForced(const AppModel& model, const char* key, bool differs) {
    return model.updater() && differs && model.preferences().objectIsForced(key);
}

}  // namespace

void AppModel::setAutomaticUpdates(bool value) {
    if (updaterSwitchForced(*this, AppSettings::automaticUpdateChecksKey,
                            d_->updater_ && d_->updater_->automaticallyChecksForUpdates() != value))
        return emit updateStateChanged();  // a switch moved by hand shows the fixed value again
    bool changed = d_->automaticUpdates_ != value;
    d_->automaticUpdates_ = value;
    if (d_->updater_ && d_->updater_->automaticallyChecksForUpdates() != value) d_->updater_->setAutomaticallyChecksForUpdates(value);
    if (changed) emit updateStateChanged();
}

void AppModel::setInstallsUpdatesAutomatically(bool value) {
    if (updaterSwitchForced(*this, AppSettings::automaticUpdateDownloadsKey,
                            d_->updater_ && d_->updater_->automaticallyDownloadsUpdates() != value))
        return emit updateStateChanged();
    bool changed = d_->installsUpdatesAutomatically_ != value;
    d_->installsUpdatesAutomatically_ = value;
    if (d_->updater_ && d_->updater_->automaticallyDownloadsUpdates() != value) d_->updater_->setAutomaticallyDownloadsUpdates(value);
    if (changed) emit updateStateChanged();
}

void AppModel::updateCheckFinished() {
    lastUpdateCheck = d_->updater_ ? d_->updater_->lastUpdateCheckDate() : std::nullopt;
    emit updateStateChanged();
}

void AppModel::updateFound(const std::string& version) {
    updateWaiting = version;
    updateDownloaded = false;
    emit updateStateChanged();
    d_->notices_->post("Amber Moxel " + version + " is ready", "See what\u2019s new, and update when you like.",
                   "arrow.down.circle", NoticeCenter::Action::showUpdate);
}

void AppModel::updateReady(const std::string& version) {
    updateWaiting = version;
    updateDownloaded = true;
    emit updateStateChanged();
    d_->notices_->post("Amber Moxel " + version + " is ready to install", "Install and relaunch when you\u2019re ready.",
                   "arrow.down.circle", NoticeCenter::Action::showUpdate);
}

}  // namespace moxel
