#include "Updater/UpdateCycle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <unistd.h>

#include "Platform/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Scheduling/DelayedWork.h"
#include "Settings/AppSettings.h"
#include "Settings/CoreSettings.h"
#include "Updater/SystemEnding.h"
#include "Platform/ThreadName.h"
#include "Scheduling/DelayedWork.h"
#include "Updater/SystemEnding.h"

namespace moxel {

namespace fs = std::filesystem;

void UpdateMachine::giveKeys(QWindow& window) { window.requestActivate(); }

namespace {

// The running program on this desktop.
class ProgramMachine final : public UpdateMachine {
public:
    ProgramMachine(fs::path installFolder, bool passive, std::function<bool(int)> waiting)
        : installFolder_(std::move(installFolder)), passive_(passive), waiting_(std::move(waiting)) {}
    bool needsAuthorisation() override {
        return ::access(installFolder_.c_str(), W_OK) != 0 || ::access(installFolder_.parent_path().c_str(), W_OK) != 0;
    }
    double now() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    bool appActive() override {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QGuiApplication::applicationState() == Qt::ApplicationActive;
    }
    int ownPID() override { return int(::getpid()); }
    bool replacementWaiting(int pid) override { return !passive_ && waiting_ && waiting_(pid); }
    void quit() override { QCoreApplication::quit(); }

private:
    fs::path installFolder_;
    bool passive_;
    std::function<bool(int)> waiting_;
};

// The install of a running program: the folder above its bin/ folder.
fs::path runningProgram() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program;
}

}  // namespace

UpdateCycle::UpdateCycle(std::shared_ptr<UpdateHost> host, std::shared_ptr<UpdateWorld> world,
                         std::shared_ptr<MainQueue> mainQueue, UpdateDesktop desktop)
    : host_(std::move(host)),
      world_(world ? world : std::make_shared<UpdateWorld>()),
      mainQueue_(std::move(mainQueue)),
      quitInstall_({[this](double seconds, std::function<void()> work) -> std::function<void()> {
                        auto item = world_->delayed->after(seconds, std::move(work));
                        return [item] { item->cancel(); };
                    },
                    [this](bool) { quitNow(); }}) {
    // The application run by its tests reaches no feed unless a test gives one.
    const bool passive = !world && host_->runningUnderTests();
    UpdateWorld& w = *world_;
    if (w.currentVersion.empty()) w.currentVersion = QCoreApplication::applicationVersion().toStdString();
    if (w.currentVersion.empty()) w.currentVersion = "0";
    if (w.installFolder.empty()) {
        const fs::path program = runningProgram();
        if (!program.empty()) {
            w.installFolder = program.parent_path().parent_path();
            if (w.program.empty()) w.program = program.lexically_relative(w.installFolder);
        }
    }
    if (w.program.empty()) w.program = "bin/ambermoxel";
    if (w.packageDatabase.empty()) w.packageDatabase = "/var/lib/dpkg/info";
    if (w.stagingRoot.empty()) w.stagingRoot = host_->storageRoot() / "Updates";
    if (w.authorise.empty())
        w.authorise = {"pkexec", (w.installFolder / "libexec" / "ambermoxel" / "ambermoxel-update-install").string()};
    if (!w.delayed) w.delayed = DelayedWork::qt();
    if (!w.systemEnding && !passive) w.systemEnding = std::move(desktop.systemEnding);
    if (!w.machine)
        w.machine = std::make_shared<ProgramMachine>(w.installFolder, passive, std::move(desktop.replacementWaiting));
    if (passive) w.window = false;
    passive_ = passive;

    // The feed and the release key are the administrator's: a user's own values are not read.
    std::string ignored;
    for (const char* key : {AppSettings::updateFeedKey, CoreSettings::updatePublicKeyKey})
        if (!host_->preferences().objectIsForced(key) && host_->preferences().object(key))
            ignored += std::string(ignored.empty() ? "" : " and ") + "\"" + key + "\"";
    if (!ignored.empty())
        Log::warning("UPDATE", ignored + " in the user's settings ignored: only the administrator's settings file sets them");
}

UpdateCycle::~UpdateCycle() {
    stop();
    *alive_ = false;
}

void UpdateCycle::start() {
    if (started_) return;
    started_ = true;
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    std::weak_ptr<bool> alive = alive_;
    if (world_->systemEnding) {
        auto queue = mainQueue_;
        world_->systemEnding->watch([this, alive, queue] {
            queue->post([this, alive] {
                if (!alive.lock()) return;
                Log::info("UPDATE", "the machine is shutting down: quitting without installing");
                systemEnding_ = true;
                quitNow();
            });
        });
    }
    if (passive_ || !automaticallyChecksForUpdates()) return;
    double wait = startDelay;
    if (auto last = lastUpdateCheckDate()) wait = std::max(startDelay, *last + checkInterval - world_->machine->now());
    schedule(wait);
}

void UpdateCycle::stop() {
    if (!started_) return;
    started_ = false;
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (world_->systemEnding) world_->systemEnding->stop();
    if (nextCheck_) nextCheck_->cancel();
    nextCheck_.reset();
    if (keysLater_) keysLater_->cancel();
    keysLater_.reset();
    if (worker_.joinable()) worker_.join();
}

// ---- Settings

bool UpdateCycle::automaticallyChecksForUpdates() const {
    return AppSettings::automaticUpdateChecks(host_->preferences());
}

void UpdateCycle::setAutomaticallyChecksForUpdates(bool on) {
    AppSettings::setAutomaticUpdateChecks(host_->preferences(), on);
    if (nextCheck_) nextCheck_->cancel();
    nextCheck_.reset();
    if (on && started_ && !passive_) {
        double wait = startDelay;
        if (auto last = lastUpdateCheckDate()) wait = std::max(0.0, *last + checkInterval - world_->machine->now());
        schedule(wait);
    }
}

bool UpdateCycle::automaticallyDownloadsUpdates() const {
    return AppSettings::automaticUpdateDownloads(host_->preferences());
}

void UpdateCycle::setAutomaticallyDownloadsUpdates(bool on) {
    AppSettings::setAutomaticUpdateDownloads(host_->preferences(), on);
}

std::optional<double> UpdateCycle::lastUpdateCheckDate() const {
    double last = AppSettings::lastUpdateCheck(host_->preferences());
    return last > 0 ? std::optional<double>(last) : std::nullopt;
}

std::string UpdateCycle::feedURL() const {
    auto feed = AppSettings::updateFeed(host_->preferences());
    return feed && !feed->empty() ? *feed : defaultFeed;
}

std::string UpdateCycle::publicKey() const {
    auto key = CoreSettings::updatePublicKey(host_->preferences());
    return key && !key->empty() ? *key : defaultPublicKey;
}

Updater::Install UpdateCycle::installMode() const {
    const UpdateWorld& w = *world_;
    if (w.installFolder.empty() || !Updater::ownFolder(w.installFolder) ||
        Updater::managedByPackageManager(w.installFolder, w.packageDatabase))
        return Updater::Install::tellOnly;
    return w.machine->needsAuthorisation() ? Updater::Install::authorise : Updater::Install::replace;
}

bool UpdateCycle::installable() const { return installMode() != Updater::Install::tellOnly; }

Updater::Configuration UpdateCycle::configuration() const {
    Updater::Configuration c;
    c.feedURL = feedURL();
    c.publicKey = publicKey();
    c.currentVersion = world_->currentVersion;
    c.installFolder = world_->installFolder;
    c.transport = world_->transport;
    c.packageDatabase = world_->packageDatabase;
    if (installMode() == Updater::Install::authorise) {
        c.stagingRoot = world_->stagingRoot;
        c.authorise = world_->authorise;
    }
    return c;
}

// ---- Checks

void UpdateCycle::schedule(double seconds) {
    std::weak_ptr<bool> alive = alive_;
    nextCheck_ = world_->delayed->after(seconds, [this, alive] {
        if (alive.lock()) checkInBackground();
    });
}

void UpdateCycle::checkInBackground() {
    if (started_ && automaticallyChecksForUpdates()) schedule(checkInterval);
    // Without a release key nothing could be installed: nothing is told.
    if (publicKey().empty()) return;
    if (state_ == State::checking || state_ == State::downloading || state_ == State::installing ||
        state_ == State::ready)
        return;
    runCheck(false);
}

void UpdateCycle::checkForUpdates() {
    clearReminder();
    showWindow();
    if (state_ == State::found || state_ == State::ready || state_ == State::downloading ||
        state_ == State::installing || state_ == State::checking)
        return;
    runCheck(true);
}

void UpdateCycle::runCheck(bool byUser) {
    if (byUser) setState(State::checking);
    auto updater = std::make_shared<Updater>(configuration());
    work([this, updater, byUser]() -> std::function<void()> {
        try {
            auto item = updater->check();
            return [this, item, byUser] { checked(byUser, item, std::nullopt); };
        } catch (const std::exception& failure) {
            std::string text = failure.what();
            return [this, text, byUser] { checked(byUser, std::nullopt, text); };
        }
    });
}

void UpdateCycle::checked(bool byUser, std::optional<AppcastItem> item, std::optional<std::string> failure) {
    if (failure) {
        // A check that never read the feed is no check: "Last checked" keeps the last one that did.
        Log::info("UPDATE", "the check failed: " + *failure);
        host_->updateCheckFinished();
        if (byUser)
            setState(State::failed, checkFailureSentence(*failure), Stage::check);
        else if (state_ == State::checking)
            setState(State::idle);
        return;
    }
    AppSettings::setLastUpdateCheck(host_->preferences(), world_->machine->now());
    host_->updateCheckFinished();
    if (!item) {
        if (byUser) setState(State::upToDate);
        return;
    }
    Log::info("UPDATE", "found version " + item->shortVersion);
    found_ = item;
    staged_.reset();
    setState(State::found);
    if (byUser) return;
    if (automaticallyDownloadsUpdates() && installable()) {
        startDownload(false);
        return;
    }
    // Gentle reminders: a window only when the application is in front, else a notice.
    if (world_->machine->appActive())
        showWindow();
    else
        host_->updateFound(item->shortVersion);
}

// ---- Download and install

void UpdateCycle::download() {
    if (state_ == State::found && installable()) startDownload(true);
}

void UpdateCycle::startDownload(bool byUser) {
    if (!found_) return;
    setState(State::downloading);
    auto updater = std::make_shared<Updater>(configuration());
    AppcastItem item = *found_;
    work([this, updater, item, byUser]() -> std::function<void()> {
        try {
            fs::path staged = updater->download(item);
            return [this, staged, byUser] { downloaded(staged, std::nullopt, byUser); };
        } catch (const std::exception& failure) {
            std::string text = failure.what();
            return [this, text, byUser] { downloaded(std::nullopt, text, byUser); };
        }
    });
}

void UpdateCycle::downloaded(std::optional<fs::path> staged, std::optional<std::string> failure, bool byUser) {
    if (failure) {
        Log::info("UPDATE", "the download was refused: " + *failure);
        setState(State::failed, *failure);
        return;
    }
    staged_ = staged;
    setState(State::ready);
    // Put off by the user or not, a downloaded update installs when the program quits.
    installOnQuit();
    const bool shown = window_ && window_->isVisible();
    if (shown || byUser) return;
    if (world_->machine->appActive())
        showWindow();
    else if (found_)
        host_->updateReady(found_->shortVersion);
}

void UpdateCycle::install(std::function<void(std::optional<std::string>)> done) {
    setState(State::installing);
    auto updater = std::make_shared<Updater>(configuration());
    const fs::path staged = *staged_, program = world_->program;
    const auto mode = installMode();
    const int pid = world_->machine->ownPID();
    staged_.reset();
    work([this, updater, staged, mode, program, pid, done = std::move(done)]() -> std::function<void()> {
        std::optional<std::string> failure;
        try {
            updater->installStaged(staged, mode);
            // The new build starts, told to wait for this process to end.
            if (!updater->relaunch(program, pid)) Log::warning("UPDATE", "the new build was installed but did not start");
        } catch (const std::exception& error) {
            failure = error.what();
        }
        return [this, failure, done] {
            if (failure) setState(State::failed, *failure);
            done(failure);
        };
    });
}

void UpdateCycle::installOnQuit() {
    std::weak_ptr<bool> alive = alive_;
    quitInstall_.setInstall([this, alive] {
        if (!alive.lock() || !staged_) return quitInstall_.failed();
        install([this](std::optional<std::string> failure) {
            if (failure)
                quitInstall_.failed();
            else
                quitInstall_.relaunching();
        });
    });
}

void UpdateCycle::installAndRelaunch() {
    if (state_ != State::ready || !staged_) return;
    quitInstall_.setInstall(nullptr);
    install([this](std::optional<std::string> failure) {
        if (!failure) quitNow();
    });
}

void UpdateCycle::later() {
    if (window_) window_->hide();
    clearReminder();
    if (state_ == State::failed || state_ == State::upToDate) setState(State::idle);
}

void UpdateCycle::work(std::function<std::function<void()>()> job) {
    if (worker_.joinable()) worker_.join();
    std::weak_ptr<bool> alive = alive_;
    auto queue = mainQueue_;
    worker_ = std::jthread([job = std::move(job), queue, alive] {
        nameThisThread("updater");
        auto then = job();
        queue->post([alive, then = std::move(then)] {
            if (alive.lock()) then();
        });
    });
}

// ---- Quit

bool UpdateCycle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched && watched->isWindowType()) lastKey_ = std::chrono::steady_clock::now();
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || letQuit_) return false;
    const bool replaced = world_->machine->replacementWaiting(world_->machine->ownPID());
    if (quitInstall_.quitting(systemEnding_, replaced) == QuitInstall::Reply::now) return false;
    Log::info("UPDATE", "installing the downloaded update before quitting");
    return true;  // the quit comes again once the install is over
}

void UpdateCycle::quitNow() {
    letQuit_ = true;
    world_->machine->quit();
}

// ---- What the window shows

void UpdateCycle::setState(State state, std::string failure, Stage stage) {
    state_ = state;
    failure_ = std::move(failure);
    failedStage_ = stage;
    emit changed();
}

std::string UpdateCycle::checkFailureSentence(const std::string& failure) {
    // The transport's sentence speaks of a download; for the feed the user asked about, say what failed.
    if (failure == "The update could not be downloaded.")
        return "Amber Moxel couldn\u2019t reach its update feed. Check your internet connection, then try again.";
    return failure;
}

void UpdateCycle::clearReminder() {
    host_->updateAttended();
}

void UpdateCycle::showWindow() {
    if (!world_->window) return;
    if (!engine_) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->rootContext()->setContextProperty("updates", this);
        engine_->load(QUrl("qrc:/ambermoxel/Updater/qml/UpdateWindow.qml"));
        if (!engine_->rootObjects().isEmpty()) window_ = qobject_cast<QWindow*>(engine_->rootObjects().first());
    }
    if (!window_) {
        Log::warning("UPDATE", "the update window could not be shown");
        return;
    }
    // Shown without taking the keys: they come once the user has paused (giveKeysWhenQuiet).
    window_->setProperty("_q_showWithoutActivating", true);
    window_->show();
    window_->raise();
    giveKeysWhenQuiet(0);
}

double UpdateCycle::secondsSinceKey() {
    if (auto seconds = world_->machine->secondsSinceKey()) return *seconds;
    if (!lastKey_) return 1e9;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - *lastKey_).count();
}

void UpdateCycle::giveKeysWhenQuiet(int looks) {
    if (looks == 0 && keysLater_) {
        keysLater_->cancel();
        keysLater_.reset();
    }
    if (!window_ || !window_->isVisible()) return;
    if (secondsSinceKey() >= keysQuiet) {
        keysLater_.reset();
        world_->machine->giveKeys(*window_);
        return;
    }
    if (looks >= keysLooks) {
        keysLater_.reset();
        Log::info("UPDATE", "the update window shows without the keys: the user went on typing");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    keysLater_ = world_->delayed->after(keysLook, [this, alive, looks] {
        if (alive.lock()) giveKeysWhenQuiet(looks + 1);
    });
}

QString UpdateCycle::stateName() const {
    switch (state_) {
    case State::idle: return "idle";
    case State::checking: return "checking";
    case State::upToDate: return "upToDate";
    case State::found: return "found";
    case State::downloading: return "downloading";
    case State::ready: return "ready";
    case State::installing: return "installing";
    case State::failed: return "failed";
    }
    return "idle";
}

QString UpdateCycle::versionText() const { return found_ ? QString::fromStdString(found_->shortVersion) : QString(); }

QString UpdateCycle::title() const {
    const std::string v = found_ ? found_->shortVersion : "";
    switch (state_) {
    case State::checking: return "Checking for updates\u2026";
    case State::upToDate: return "Amber Moxel is up to date";
    case State::found: return QString::fromStdString("Amber Moxel " + v + " is ready");
    case State::downloading: return QString::fromStdString("Downloading Amber Moxel " + v + "\u2026");
    case State::ready: return QString::fromStdString("Amber Moxel " + v + " is ready to install");
    case State::installing: return QString::fromStdString("Installing Amber Moxel " + v + "\u2026");
    case State::failed:
        return failedStage_ == Stage::check ? "Couldn\u2019t check for updates" : "The update didn\u2019t work";
    case State::idle: break;
    }
    return QString();
}

QString UpdateCycle::detail() const {
    switch (state_) {
    case State::upToDate:
        return QString::fromStdString("Amber Moxel " + world_->currentVersion + " is the newest version.");
    case State::found:
        return installable() ? "See what\u2019s new, and update when you like."
                             : "Your package manager installs this update.";
    case State::ready: return "Install and relaunch when you\u2019re ready.";
    case State::failed: return QString::fromStdString(failure_);
    default: break;
    }
    return QString();
}

}  // namespace moxel
