#pragma once
// The application's updater: reads the feed the administrator's settings name on a schedule and
// when the user asks, tells of an update found in the background with a gentle notice (a window only
// when the application is in front), downloads, checks and stages it, and installs it either at
// once ("Install and Relaunch") or when the program quits, then starts the new build. A quit
// while the machine shuts down, or while a newer copy waits to replace this one, goes through at
// once without installing. The window's state is published for QML. Main thread; checks,
// downloads and installs run on one worker thread at a time.
#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Scheduling/DelayedWork.h"
#include "Updater/QuitInstall.h"
#include "Updater/UpdateHost.h"
#include "Updater/Updater.h"

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

class MainQueue;
class SystemEnding;
class FileTransport;

// What the updater asks of the running program (main thread; `needsAuthorisation` also on the
// worker).
class UpdateMachine {
public:
    virtual ~UpdateMachine() = default;
    virtual bool needsAuthorisation() = 0;         // the install folder is not the user's to replace
    virtual double now() = 0;                      // seconds since 1970
    virtual bool appActive() = 0;                  // one of the application's windows is active
    virtual int ownPID() = 0;
    virtual bool replacementWaiting(int pid) = 0;  // a newer copy waits for `pid` to end
    virtual void quit() = 0;
    // Seconds since the user last pressed a key. Nothing (the default): counted from the key
    // presses the application's own windows receive.
    virtual std::optional<double> secondsSinceKey() { return std::nullopt; }
    // Hands the keyboard to one of the application's windows. Default: asks the window manager.
    virtual void giveKeys(QWindow& window);
};

// What the updater reads of the machine. Every empty member means the desktop's own.
struct UpdateWorld {
    std::string currentVersion;                       // the application's version
    std::filesystem::path installFolder;              // the folder above the program's bin/
    std::filesystem::path program;                    // the program, inside the install folder
    std::filesystem::path packageDatabase;            // dpkg's lists
    std::filesystem::path stagingRoot;                // for installs the user may not write: the caches
    std::vector<std::string> authorise;               // {"pkexec", <the install helper beside the program>}
    std::shared_ptr<FileTransport> transport;         // libcurl's
    std::shared_ptr<DelayedWork> delayed;             // Qt's timers
    std::shared_ptr<UpdateMachine> machine;           // the program's own: the system clock, Qt's quit
    std::shared_ptr<SystemEnding> systemEnding;       // logind
    bool window = true;                               // show the update window
};

// The desktop's own ends of the program, taken where the world leaves them empty (not when the
// application runs passively under its tests).
struct UpdateDesktop {
    std::shared_ptr<SystemEnding> systemEnding;
    std::function<bool(int pid)> replacementWaiting;
};

class UpdateCycle final : public QObject, public AppUpdater {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(QString version READ versionText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool installable READ installable NOTIFY changed)
public:
    enum class State { idle, checking, upToDate, found, downloading, ready, installing, failed };

    // Its settings are lines of the settings table (Settings/SettingsTable.h): the feed and the
    // release key (`updateFeed`, `updatePublicKey`) are read only as the administrator's settings
    // file forces them; the switches and the last check (`automaticUpdateChecks`,
    // `automaticUpdateDownloads`, `lastUpdateCheck`) are the user's.
    // Built-in values of the feed and the release key (base64 raw Ed25519; none built in: a
    // build that ships updates sets it, for everyone in the administrator's settings file).
    static constexpr const char* defaultFeed = "https://ambermoxel.app/appcast.xml";
    static constexpr const char* defaultPublicKey = "";
    // Seconds between scheduled checks, and from start to the first one that is due.
    static constexpr double checkInterval = 86400;
    static constexpr double startDelay = 10;
    // The id of the window's install button.
    static constexpr const char* installButton = "SUStatusInstallAndRelaunch";
    // The window takes the keys only once no key has been pressed for `keysQuiet` seconds, so
    // that words typed as it comes up do not land in it: looked at every `keysLook` seconds, at
    // most `keysLooks` times; typing on past that leaves the keys where they are.
    static constexpr double keysQuiet = 1;
    static constexpr double keysLook = 0.25;
    static constexpr int keysLooks = 20;

    UpdateCycle(std::shared_ptr<UpdateHost> host, std::shared_ptr<UpdateWorld> world,
                std::shared_ptr<MainQueue> mainQueue, UpdateDesktop desktop);
    ~UpdateCycle() override;

    // Schedules the checks and watches the quit and the machine's shutdown; `stop` undoes it
    // and waits for running work.
    void start();
    void stop();

    // AppUpdater: the settings "SUEnableAutomaticChecks" (on unless set) and
    // "SUAutomaticallyUpdate" (off unless set), and the last check.
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::optional<double> lastUpdateCheckDate() const override;

    std::string feedURL() const;
    std::string publicKey() const;
    Updater::Install installMode() const;

    // The user asks: the window shows the check's result (or the update already in hand).
    Q_INVOKABLE void checkForUpdates();
    // A scheduled check: what it finds is told gently.
    void checkInBackground();
    // The window's buttons: download the update found, install it now and start the new build,
    // or put it off (a downloaded update then installs when the program quits).
    Q_INVOKABLE void download();
    Q_INVOKABLE void installAndRelaunch();
    Q_INVOKABLE void later();

    State state() const { return state_; }
    QString stateName() const;
    QString versionText() const;
    QString title() const;
    QString detail() const;
    bool installable() const;
    const std::optional<AppcastItem>& found() const { return found_; }
    QuitInstall& quitInstall() { return quitInstall_; }
    // The update window, once shown.
    QWindow* window() const { return window_; }
    bool systemEnding() const { return systemEnding_; }

    // The application's quit: held while a waiting update installs (the quit comes again once it
    // is over); a shutdown or a newer copy lets it through at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();

private:
    Updater::Configuration configuration() const;
    // Which step a failure ended: the check of the feed, or the download and install after it.
    enum class Stage { check, update };
    void setState(State state, std::string failure = {}, Stage stage = Stage::update);
    // The sentence a failed check shows for the updater's own failure text.
    static std::string checkFailureSentence(const std::string& failure);
    void schedule(double seconds);
    void runCheck(bool byUser);
    void checked(bool byUser, std::optional<AppcastItem> item, std::optional<std::string> failure);
    void downloaded(std::optional<std::filesystem::path> staged, std::optional<std::string> failure, bool byUser);
    void startDownload(bool byUser);
    // Runs `work` on the worker thread (after the previous work ends) and `then` on the main thread.
    void work(std::function<std::function<void()>()> job);
    // The reminder is attended to: the waiting notice goes.
    void clearReminder();
    void showWindow();
    // Hands the shown window the keys once the user has not typed for a moment.
    void giveKeysWhenQuiet(int looks);
    double secondsSinceKey();
    void installOnQuit();
    // Swaps the staged build in and starts it (worker thread); `done` gets the failure, if any.
    void install(std::function<void(std::optional<std::string>)> done);
    void quitNow();

    std::shared_ptr<UpdateHost> host_;
    std::shared_ptr<UpdateWorld> world_;
    std::shared_ptr<MainQueue> mainQueue_;
    QuitInstall quitInstall_;
    State state_ = State::idle;
    std::string failure_;
    Stage failedStage_ = Stage::update;
    std::optional<AppcastItem> found_;
    std::optional<std::filesystem::path> staged_;
    bool started_ = false;
    bool passive_ = false;
    bool systemEnding_ = false;
    bool letQuit_ = false;
    std::shared_ptr<DelayedWork::Item> nextCheck_;
    std::jthread worker_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
    std::shared_ptr<DelayedWork::Item> keysLater_;
    // The last key press one of the application's windows received (steady clock).
    std::optional<std::chrono::steady_clock::time_point> lastKey_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
