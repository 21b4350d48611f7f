#pragma once
// The About section of the Settings tab: the mascot beside the product name and the version, and
// the "Updates" group: a waiting update or a manual check, and the updater's two switches, each
// locked where the company's managed settings force it. Everything it shows is worked out from
// the app model and the build facts when asked; it keeps no state. Main thread.
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "About/AboutInfo.h"

namespace moxel {

class AppModel;
class AppIconChoice;

class AboutSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString wearing READ wearing NOTIFY changed)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY changed)
    Q_PROPERTY(QString updateDetail READ updateDetail NOTIFY changed)
    Q_PROPERTY(QString updateButton READ updateButton NOTIFY changed)
    Q_PROPERTY(bool hasUpdater READ hasUpdater NOTIFY changed)
    Q_PROPERTY(bool automaticUpdates READ automaticUpdates WRITE setAutomaticUpdates NOTIFY changed)
    Q_PROPERTY(QString automaticDetail READ automaticDetail NOTIFY changed)
    Q_PROPERTY(bool automaticEnabled READ automaticEnabled NOTIFY changed)
    Q_PROPERTY(bool installsAutomatically READ installsAutomatically WRITE setInstallsAutomatically NOTIFY changed)
    Q_PROPERTY(QString installDetail READ installDetail NOTIFY changed)
    Q_PROPERTY(bool installEnabled READ installEnabled NOTIFY changed)

public:
    AboutSettings(AppModel& model, AboutInfo info, QObject* parent = nullptr);

    // "Version " and the version, or "A development build".
    QString versionLine() const;
    QString wearing() const;
    QString updateTitle() const;
    QString updateDetail() const;
    QString updateButton() const;
    bool hasUpdater() const;
    bool automaticUpdates() const;
    void setAutomaticUpdates(bool on);
    QString automaticDetail() const;
    bool automaticEnabled() const;
    bool installsAutomatically() const;
    void setInstallsAutomatically(bool on);
    QString installDetail() const;
    bool installEnabled() const;

    // Asks the updater for a check (both forms of the row's button); nothing without one.
    Q_INVOKABLE void checkForUpdates();

    // The time now, in seconds since 1970 (tests).
    std::function<double()> now;
    // "Last checked " phrase for a date `seconds` before now: named days where the language has
    // them, units spelled out ("yesterday", "3 hours ago").
    static QString relativePhrase(double secondsAgo);

signals:
    void changed();

private:
    // The company line for a forced key, by its managed value; none when the key is not forced.
    std::optional<QString> companyLine(const char* key) const;

    AppModel& model_;
    AboutInfo info_;
};

}  // namespace moxel
