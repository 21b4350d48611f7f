/*
 * Answers the properties of a settings page by asking the app model, its preferences and the build
 * facts at each read. Changes go the other way: a setter passes the value to the model, and the
 * page learns of it through the one signal changed(), which the constructor ties to the model's
 * update state and to the icon choice. A switch can be locked by a forced preference or by the
 * lack of an updater, and its setter checks the same condition that the page reads.
 */
#include "About/AboutSettings.h"

#include <QDateTime>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "App/AppModel.h"
#include "AppIcon/AppIconChoice.h"
#include "Platform/Preferences.h"
#include "Settings/AppSettings.h"

namespace moxel {

AboutSettings::AboutSettings(AppModel& model, AboutInfo info, QObject* parent)
    : QObject(parent), model_(model), info_(std::move(info)) {
    // Whole milliseconds become seconds with a fraction, the unit that lastUpdateCheck is
    // subtracted in.
    now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; };
    connect(&model_, &AppModel::updateStateChanged, this, &AboutSettings::changed);
    connect(&model_.iconChoice(), &AppIconChoice::pickedChanged, this, &AboutSettings::changed);
}

QString AboutSettings::versionLine() const {
    if (!info_.version) return QStringLiteral("A development build");
    return QStringLiteral("Version ") + QString::fromStdString(*info_.version);
}

QString AboutSettings::wearing() const { return model_.iconChoice().wearingId(); }

QString AboutSettings::updateTitle() const {
    if (!model_.updateWaiting) return QStringLiteral("Check for updates");
    // The dereference relies on the return above, which has dealt with the case of no waiting
    // version.
    return QStringLiteral("Amber Moxel ") + QString::fromStdString(*model_.updateWaiting) +
           (model_.updateDownloaded ? QStringLiteral(" is ready to install") : QStringLiteral(" is ready"));
}

QString AboutSettings::updateDetail() const {
    if (model_.updateWaiting)
        return model_.updateDownloaded ? QStringLiteral("Install and relaunch when you\u2019re ready.")
                                       : QStringLiteral("See what\u2019s new, and update when you like.");
    // Before the first check there is no time to tell, so the line is empty.
    if (!model_.lastUpdateCheck) return {};
    return QStringLiteral("Last checked ") + relativePhrase(now() - *model_.lastUpdateCheck);
}

QString AboutSettings::updateButton() const {
    return model_.updateWaiting ? QStringLiteral("Update\u2026") : QStringLiteral("Check for Updates");
}

bool AboutSettings::hasUpdater() const { return model_.updater() != nullptr; }

bool AboutSettings::automaticUpdates() const { return model_.automaticUpdates(); }

void AboutSettings::setAutomaticUpdates(bool on) {
    // A refused change still emits changed(), so that a switch already flipped on screen reads the
    // property again and goes back to the value in force.
    if (!automaticEnabled()) return emit changed();
    model_.setAutomaticUpdates(on);
}

std::optional<QString> AboutSettings::companyLine(const char* key) const {
    const Preferences& store = model_.preferences();
    // An unforced key gives none rather than an empty string, which lets each caller choose its
    // own text through value_or().
    if (!store.objectIsForced(key)) return std::nullopt;
    // What the company set, not what the switch happens to hold.
    return store.boolValue(key) ? QStringLiteral("Your company has turned this on.")
                                : QStringLiteral("Your company has turned this off.");
}

QString AboutSettings::automaticDetail() const {
    return companyLine(AppSettings::automaticUpdateChecksKey).value_or(QString());
}

bool AboutSettings::automaticEnabled() const {
    return hasUpdater() && !model_.preferences().objectIsForced(AppSettings::automaticUpdateChecksKey);
}

bool AboutSettings::installsAutomatically() const { return model_.installsUpdatesAutomatically(); }

void AboutSettings::setInstallsAutomatically(bool on) {
    if (!installEnabled()) return emit changed();
    model_.setInstallsUpdatesAutomatically(on);
}

QString AboutSettings::installDetail() const {
    return companyLine(AppSettings::automaticUpdateDownloadsKey)
        .value_or(QStringLiteral("A new version downloads by itself and is ready the next time Amber Moxel opens."));
}

// Installing by itself depends on checking by itself: turning automatic checks off also locks this
// switch, though its stored value isn't touched here.
bool AboutSettings::installEnabled() const {
    return hasUpdater() && !model_.preferences().objectIsForced(AppSettings::automaticUpdateDownloadsKey) &&
           model_.automaticUpdates();
}

void AboutSettings::checkForUpdates() {
    if (hasUpdater()) emit model_.updateWanted();
}

QString AboutSettings::relativePhrase(double secondsAgo) {
    // An infinite or NaN difference is treated as no time at all, so the formatter gets a number
    // it can use.
    if (!std::isfinite(secondsAgo)) secondsAgo = 0;
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Largest unit first, as the loop stops at the first one that fits. Months count as 30 days
    // and years as 365, so the phrase is approximate.
    const Step steps[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                          {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = std::trunc(secondsAgo);
    for (const auto& step : steps)
        if (std::fabs(secondsAgo) >= step.seconds) {
            unit = step.unit;
            // The fraction is cut, not rounded: 10000 s is 2.78 hours and gives 2, "2 hours ago"
            // in English.
            amount = std::trunc(secondsAgo / step.seconds);
            break;
        }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // ICU takes negative offsets as the past, hence the minus sign. Its format() prefers a named
    // day to a number, so -1 day reads "yesterday"; formatNumeric() would give "1 day ago".
    formatter.format(-amount, unit, text, status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

}  // namespace moxel
