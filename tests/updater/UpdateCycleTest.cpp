// The updater as the running program reaches it, through the real app model: a feed served on
// loopback, timers on a manual clock, a stand-in for the new build that notes how it was started,
// a stand-in `pkexec` on PATH. An update found in the background becomes a notice, is downloaded
// and checked, installed when the program quits and started again; a bad signature is refused
// with its message; a shutdown or a waiting newer copy quits at once without installing. The feed
// and the release key come only from the administrator's file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

#include "Kit/KitRegistration.h"
#include "Linux/ManagedPreferences.h"
#include "Models/ModelTransfer.h"
#include "Platform/FilePreferences.h"
#include "Platform/Log.h"
#include "Scheduling/DelayedWork.h"
#include "Settings/AppSettings.h"
#include "Settings/CoreSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "Updater/SystemEnding.h"
#include "Updater/UpdateCycle.h"
#include "appmodel/AppModelFakes.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"
#include "updater/UpdateDesk.h"

extern char** environ;

namespace fs = std::filesystem;

namespace moxel {
namespace {

using namespace moxel::testing;

class FakeSystemEnding final : public SystemEnding {
public:
    void watch(std::function<void()> ending) override { ending_ = std::move(ending); }
    void stop() override { ending_ = nullptr; }
    void powerOff() {
        if (ending_) ending_();
    }

private:
    std::function<void()> ending_;
};

// The new build: notes its arguments, as the relaunched program would receive them.
std::string relaunchNoting(const fs::path& said) {
    return "#!/bin/sh\necho \"$@\" > " + said.string() + "\n";
}

// Notes every request's address; carries those to loopback (the desk's server), refuses others.
class LoopbackOnlyTransport final : public FileTransport {
public:
    void run(const FileTransferRequest& request, FileTransferDelegate& delegate, std::stop_token stop) override {
        {
            std::lock_guard lock(mutex_);
            urls_.push_back(request.url);
        }
        if (request.url.rfind("http://127.0.0.1:", 0) != 0) throw std::runtime_error("no request leaves the tests");
        loopback_->run(request, delegate, stop);
    }
    std::vector<std::string> urls() {
        std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    std::shared_ptr<FileTransport> loopback_ = defaultFileTransport();
    std::mutex mutex_;
    std::vector<std::string> urls_;
};

struct UpdateRig {
    UpdateDesk desk;
    DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ClockDelayedWork> delayed = std::make_shared<ClockDelayedWork>(clock);
    std::shared_ptr<FakeSystemEnding> ending = std::make_shared<FakeSystemEnding>();
    std::shared_ptr<UpdateWorld> world = std::make_shared<UpdateWorld>();
    double now = 1700000000;
    bool active = false;
    bool replacement = false;
    int quits = 0;
    bool authorising = false;  // the install folder is not the user's
    std::optional<double> quiet;  // seconds since the user's last key; none: the program's own count
    int keysGiven = 0;            // times the keyboard was handed to a window
    fs::path said;

    // The program as the rig plays it: its clock, its windows, its process, its quit.
    struct Machine final : UpdateMachine {
        explicit Machine(UpdateRig& rig) : r(rig) {}
        bool needsAuthorisation() override { return r.authorising; }
        double now() override { return r.now; }
        bool appActive() override { return r.active; }
        int ownPID() override { return 4321; }
        bool replacementWaiting(int) override { return r.replacement; }
        void quit() override { ++r.quits; }
        std::optional<double> secondsSinceKey() override { return r.quiet; }
        void giveKeys(QWindow& window) override {
            ++r.keysGiven;
            UpdateMachine::giveKeys(window);
        }
        UpdateRig& r;
    };
    std::unique_ptr<AppModel> model;

    // The administrator's feed and key in a store of forced values, or the settings `settings` makes.
    explicit UpdateRig(bool window = false, std::function<std::shared_ptr<Preferences>(UpdateDesk&)> settings = {}) {
        static const bool kit = (Kit::registerTypes(), true);  // as the program does at start
        (void)kit;
        said = desk.root / "relaunched.txt";
        store->set(PreferenceValue(desk.url("/appcast.xml")), AppSettings::updateFeedKey);
        store->set(PreferenceValue(desk.publicKey), CoreSettings::updatePublicKeyKey);
        store->setForced({AppSettings::updateFeedKey, CoreSettings::updatePublicKeyKey});
        world->currentVersion = "1.0";
        world->installFolder = desk.install;
        world->program = "bin/ambermoxel";
        world->packageDatabase = desk.root / "dpkg";
        world->stagingRoot = desk.root / "staging";
        world->delayed = delayed;
        world->machine = std::make_shared<Machine>(*this);
        world->systemEnding = ending;
        world->window = window;

        AppModelOptions options;
        options.preferences = settings ? settings(desk) : store;
        options.runningUnderTests = true;
        options.desktop = std::make_shared<RecordingDesktop>();
        fakes.fill(options);
        options.seams.updateWorld = world;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    UpdateCycle& updates() { return model->updates(); }

    // Serves version 2.0 signed with the desk's key (or with `signature`).
    void serve(std::optional<std::string> signature = std::nullopt) {
        const std::string build = desk.build("2.0", relaunchNoting(said));
        desk.feed({{"2.0", build, signature ? *signature : desk.sign(build), int64_t(build.size())}});
    }
    // Runs the main queue until `done` holds (the worker's results arrive through it).
    bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            const bool ran = fakes.queue->runOne();
            if (!ran && delayed->runDue() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The application is asked to quit; answers whether the quit went through at once.
    bool quit() {
        QEvent event(QEvent::Quit);
        return !updates().eventFilter(QCoreApplication::instance(), &event);
    }
    std::string installed() const { return readFile(desk.install / "version.txt"); }
};

TEST(UpdateCycle, AnUpdateFoundInTheBackgroundIsToldDownloadedAndInstalledAtQuit) {
    UpdateRig rig;
    rig.serve();
    auto& updates = rig.updates();
    EXPECT_EQ(rig.model->updater(), &updates);
    EXPECT_TRUE(rig.model->automaticUpdates());
    rig.model->start();

    // The first scheduled check comes 10 s after the start.
    rig.clock->advance(duration(UpdateCycle::startDelay - 1));
    EXPECT_EQ(rig.delayed->runDue(), 0);
    rig.clock->advance(duration(1));
    EXPECT_EQ(rig.delayed->runDue(), 1);
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::found; }));
    EXPECT_EQ(rig.model->lastUpdateCheck, rig.now);
    // Behind another application: a notice, not a window.
    EXPECT_EQ(rig.model->updateWaiting, "2.0");
    ASSERT_TRUE(rig.model->notices().shown());
    EXPECT_EQ(rig.model->notices().shown()->title, "Amber Moxel 2.0 is ready");
    EXPECT_EQ(rig.model->notices().shown()->message, "See what\u2019s new, and update when you like.");

    // The notice's "Update…" button: the reminder is attended to, the update shown.
    rig.model->notices().perform(NoticeCenter::Action::showUpdate);
    EXPECT_FALSE(rig.model->updateWaiting);
    EXPECT_EQ(updates.title().toStdString(), "Amber Moxel 2.0 is ready");
    updates.download();
    EXPECT_EQ(updates.stateName().toStdString(), "downloading");
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::ready; }));
    EXPECT_EQ(rig.installed(), "1.0") << "installed before the quit";
    EXPECT_EQ(updates.detail().toStdString(), "Install and relaunch when you\u2019re ready.");

    // The quit waits for the install, then goes through; the new build starts, told to wait.
    EXPECT_FALSE(rig.quit());
    EXPECT_EQ(updates.stateName().toStdString(), "installing");
    ASSERT_TRUE(rig.until([&] { return rig.quits == 1; }));
    EXPECT_EQ(rig.installed(), "2.0");
    ASSERT_TRUE(rig.until([&] { return !readFile(rig.said).empty(); }));
    EXPECT_EQ(readFile(rig.said), "--relaunch-after 4321\n");
    EXPECT_TRUE(rig.quit()) << "the second quit was held again";

    // The next scheduled check is a day after the first.
    rig.clock->advance(duration(UpdateCycle::checkInterval - UpdateCycle::startDelay - 1));
    rig.delayed->runDue();
    EXPECT_EQ(rig.delayed->pending(), 1);
}

QStringList* viewWarnings = nullptr;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The view's own warnings (the offscreen platform speaks of what it cannot do).
    if (viewWarnings && type != QtDebugMsg && type != QtInfoMsg && message.contains(".qml")) *viewWarnings << message;
}

TEST(UpdateCycle, ABadSignatureIsRefusedWithItsMessageAndTheWindowShowsIt) {
    QStringList warnings;
    viewWarnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(collect);
    UpdateRig rig(true);
    rig.serve(base64::encode(std::string(64, 'x')));
    auto& updates = rig.updates();
    rig.model->start();
    updates.checkForUpdates();
    ASSERT_TRUE(updates.window());
    EXPECT_TRUE(updates.window()->isVisible());
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::found; }));
    EXPECT_FALSE(rig.model->updateWaiting) << "the user asked: no reminder";
    auto text = [&](const char* name) {
        QObject* found = updates.window()->findChild<QObject*>(name);
        return found ? found->property(found->property("title").isValid() ? "title" : "text").toString().toStdString()
                     : std::string("<none>");
    };
    EXPECT_EQ(text("update-title"), "Amber Moxel 2.0 is ready");
    QMetaObject::invokeMethod(updates.window()->findChild<QObject*>("update-download"), "clicked");
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::failed; }));
    EXPECT_EQ(text("update-detail"), "The update is not signed by Amber Moxel\u2019s key.");
    EXPECT_FALSE(updates.window()->findChild<QObject*>(UpdateCycle::installButton)->property("visible").toBool());
    EXPECT_FALSE(fs::exists(rig.desk.root / "apps" / ".ambermoxel-update-2.0"));
    EXPECT_TRUE(rig.quit()) << "nothing to install, yet the quit was held";
    EXPECT_EQ(rig.installed(), "1.0");
    // Closing the window puts it away.
    updates.window()->close();
    EXPECT_FALSE(updates.window()->isVisible());
    EXPECT_EQ(updates.stateName().toStdString(), "idle");
    qInstallMessageHandler(previous);
    viewWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The update window comes up at once but takes the keys only once the user has not typed for a
// second, looked at every quarter second; typing on for five seconds leaves the keys where they are.
TEST(UpdateCycle, TheWindowTakesTheKeysOnlyAfterAQuietSecond) {
    struct Case {
        const char* what;
        std::function<double(int look)> quiet;  // seconds since a key, at each look (0: as it shows)
        int keysAt;                             // the look at which the window takes the keys; -1 never
    } cases[] = {
        {"no key for a while: at once", [](int) { return 5.0; }, 0},
        {"a key just now, then a pause", [](int look) { return look < 4 ? 0.3 : 1.2; }, 4},
        {"exactly a quiet second", [](int) { return UpdateCycle::keysQuiet; }, 0},
        {"typing on past five seconds", [](int) { return 0.1; }, -1},
        {"a pause after the last look comes too late", [](int look) { return look <= UpdateCycle::keysLooks ? 0.1 : 3.0; }, -1},
    };
    for (const Case& c : cases) {
        UpdateRig rig(true);
        rig.serve();
        rig.active = true;
        auto& updates = rig.updates();
        int look = 0;
        rig.quiet = c.quiet(0);
        updates.checkForUpdates();
        QWindow* window = updates.window();
        ASSERT_TRUE(window) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what << ": the window shows at once";
        auto settleKeys = [] {
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        };
        settleKeys();
        int tookAt = rig.keysGiven > 0 ? 0 : -1;
        while (look < UpdateCycle::keysLooks + 4) {
            ++look;
            rig.quiet = c.quiet(look);
            rig.clock->advance(duration(UpdateCycle::keysLook));
            rig.delayed->runDue();
            settleKeys();
            if (rig.keysGiven > 0 && tookAt < 0) tookAt = look;
        }
        EXPECT_EQ(tookAt, c.keysAt) << c.what;
        EXPECT_LE(rig.keysGiven, 1) << c.what << ": handed once";
        EXPECT_TRUE(window->isVisible()) << c.what;
        window->close();
        ASSERT_TRUE(rig.until([&] { return updates.state() != UpdateCycle::State::checking; })) << c.what;
    }
}

// Escape and Ctrl+W close the update window as its close button does: the update is put off.
TEST(UpdateCycle, TheWindowClosesByEscapeAndCtrlW) {
    UpdateRig rig(true);
    rig.serve();
    auto& updates = rig.updates();
    rig.model->start();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                              {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        updates.checkForUpdates();
        ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::found; }));
        QWindow* window = updates.window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->isVisible());
        window->requestActivate();
        for (int i = 0; i < 20 && QGuiApplication::focusWindow() != window; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusWindow(), window);
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(rig.model->updateWaiting) << "put off, with no reminder";
    }
}

// The update window takes Return and Enter for its default button and Space for the focused one,
// which is the default one when the window shows, with its focus ring: OK when this build is the
// newest, Install Update when a newer one was found.
TEST(UpdateCycle, ReturnEnterAndSpacePressTheWindowsDefaultButtonWhichShowsItsFocus) {
    struct Case {
        bool newer;
        Qt::Key key;
        const char* button;
    };
    const Case cases[] = {
        {false, Qt::Key_Return, "update-later"},
        {false, Qt::Key_Enter, "update-later"},
        {false, Qt::Key_Space, "update-later"},
        {true, Qt::Key_Return, "update-download"},
        {true, Qt::Key_Space, "update-download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + ", key " + QKeySequence(c.key).toString().toStdString());
        UpdateRig rig(true);
        if (c.newer) {
            rig.serve();
        } else {
            const std::string build = rig.desk.build("1.0");
            rig.desk.feed({{"1.0", build, rig.desk.sign(build), int64_t(build.size())}});
        }
        auto& updates = rig.updates();
        rig.model->start();
        updates.checkForUpdates();
        const auto waited = c.newer ? UpdateCycle::State::found : UpdateCycle::State::upToDate;
        ASSERT_TRUE(rig.until([&] { return updates.state() == waited; })) << updates.stateName().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(updates.window());
        ASSERT_TRUE(window && window->isVisible());
        window->requestActivate();
        for (int i = 0; i < 20 && QGuiApplication::focusWindow() != window; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusWindow(), window);
        QCoreApplication::processEvents();
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName().toStdString(), c.button);
        auto* ring = focused->findChild<QQuickItem*>("focusRing");
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible()) << "the default button shows no focus";

        QTest::keyClick(window, c.key);
        QCoreApplication::processEvents();
        if (c.newer) {
            EXPECT_NE(updates.state(), UpdateCycle::State::found) << "the download did not start";
            EXPECT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::ready; })) << updates.stateName().toStdString();
        } else {
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(updates.state(), UpdateCycle::State::idle);
        }
    }
}

TEST(UpdateCycle, AShutdownOrAWaitingNewerCopyQuitsAtOnceWithoutInstalling) {
    for (const char* ending : {"shutdown", "newer copy"}) {
        UpdateRig rig;
        rig.serve();
        rig.store->set(PreferenceValue(true), AppSettings::automaticUpdateDownloadsKey);
        auto& updates = rig.updates();
        rig.model->start();
        updates.checkInBackground();
        // Downloaded by itself, then told as ready to install.
        ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::ready; })) << ending;
        EXPECT_TRUE(rig.model->updateDownloaded) << ending;
        EXPECT_EQ(rig.model->notices().shown()->title, "Amber Moxel 2.0 is ready to install") << ending;
        if (std::string(ending) == "shutdown") {
            rig.ending->powerOff();
            ASSERT_TRUE(rig.until([&] { return rig.quits == 1; })) << ending;
            EXPECT_TRUE(updates.systemEnding());
        } else {
            rig.replacement = true;
        }
        EXPECT_TRUE(rig.quit()) << ending;
        EXPECT_EQ(updates.stateName().toStdString(), "ready") << ending;
        EXPECT_EQ(rig.installed(), "1.0") << ending;
    }
}

TEST(UpdateCycle, AnInstallTheUserMayNotReplaceGoesThroughTheAuthorisingProgram) {
    if (::geteuid() != 0) GTEST_SKIP() << "the install helper runs as root (pkexec): this test needs root";
    struct Case {
        const char* name;
        int status;  // how the stand-in pkexec ends when it does not run the helper
        const char* installed;
    } cases[] = {{"authorised", -1, "2.0"}, {"dismissed", 126, "1.0"}};
    for (auto& c : cases) {
        UpdateRig rig;
        rig.serve();
        const fs::path bin = rig.desk.root / "stand-ins";
        const fs::path asked = rig.desk.root / "pkexec-asked.txt";
        writeFile(bin / "pkexec", "#!/bin/sh\necho \"$@\" > " + asked.string() + "\n" +
                                      (c.status < 0 ? std::string("exec \"$@\"\n") : "exit " + std::to_string(c.status) + "\n"));
        fs::permissions(bin / "pkexec", fs::perms::owner_all);
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
        rig.authorising = true;
        const fs::path helper = rig.desk.installHelper();
        rig.world->authorise = {"pkexec", helper.string()};
        auto& updates = rig.updates();
        rig.model->start();
        updates.checkForUpdates();
        ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::found; })) << c.name;
        updates.download();
        ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::ready; })) << c.name;
        // Staged in the user's own folder, not beside the install.
        ASSERT_EQ(hidden(rig.desk.root / "staging").size(), 1u) << c.name;
        const fs::path archive = rig.desk.root / "staging" / hidden(rig.desk.root / "staging")[0] / "update.tar.gz";
        EXPECT_TRUE(fs::exists(archive)) << c.name;
        EXPECT_EQ(hidden(rig.desk.install.parent_path()), std::vector<std::string>{}) << c.name;
        const std::string signature = readFile(archive.parent_path() / "signature");
        EXPECT_FALSE(signature.empty()) << c.name;
        updates.installAndRelaunch();
        ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::failed || rig.quits > 0; })) << c.name;
        setenv("PATH", path.c_str(), 1);
        // The archive itself and its signature go to the helper, which checks them again.
        EXPECT_EQ(readFile(asked), helper.string() + " " + archive.string() + " " +
                                       signature + " " + rig.desk.install.string() + "\n")
            << c.name;
        EXPECT_EQ(hidden(rig.desk.root / "staging"), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(rig.installed(), c.installed) << c.name;
        EXPECT_TRUE(fs::exists(rig.desk.install / "bin" / "ambermoxel")) << c.name;
        if (c.status < 0) {
            EXPECT_EQ(rig.quits, 1) << c.name;
            ASSERT_TRUE(rig.until([&] { return !readFile(rig.said).empty(); })) << c.name;
        } else {
            EXPECT_EQ(rig.quits, 0) << c.name;
            EXPECT_EQ(updates.detail().toStdString(), "The update could not be installed.") << c.name;
        }
    }
}

TEST(UpdateCycle, ACopyStartedToReplaceThisOneIsSeen) {
    const std::string self = std::to_string(::getpid());
    EXPECT_FALSE(replacementWaiting(::getpid()));
    std::vector<std::string> words{"/bin/sh", "-c", "sleep 60; true", "ambermoxel", "--relaunch-after", self};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // A group of its own, so that the shell's sleep ends with it and keeps no output of the
    // test open for a minute.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    // A new process shows its command line only once its program has started.
    auto started = [&] {
        std::ifstream in("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {}).find("--relaunch-after") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!started() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(started()) << "the stand-in copy never started";
    EXPECT_TRUE(replacementWaiting(::getpid()));
    EXPECT_FALSE(replacementWaiting(::getpid() + 100000));
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(UpdateCycle, SettingsHaveBuiltInValuesAndTheApplicationRunByItsTestsReachesNoFeed) {
    DesktopFakes fakes;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<RecordingDesktop>();
    fakes.fill(options);
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.start();
    EXPECT_EQ(model.updates().feedURL(), UpdateCycle::defaultFeed);
    EXPECT_EQ(model.updates().publicKey(), UpdateCycle::defaultPublicKey);
    EXPECT_TRUE(model.automaticUpdates());
    EXPECT_FALSE(model.installsUpdatesAutomatically());
    model.setInstallsUpdatesAutomatically(true);
    EXPECT_TRUE(model.preferences().boolValue(AppSettings::automaticUpdateDownloadsKey));
    model.setAutomaticUpdates(false);
    EXPECT_FALSE(model.preferences().boolValue(AppSettings::automaticUpdateChecksKey));
}

// A user's own settings file naming a feed on loopback, its key and automatic updates, with no
// administrator's file: the program reads no feed of the user's, and says so once.
TEST(UpdateCycle, TheUsersOwnSettingsNameNoFeedAndNoKey) {
    std::vector<std::string> lines;
    std::mutex linesLock;
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        std::lock_guard lock(linesLock);
        if (area == "UPDATE" && message.find("ignored") != std::string_view::npos) lines.emplace_back(message);
    });
    UpdateRig rig(false, [](UpdateDesk& desk) {
        const nlohmann::json user{{AppSettings::updateFeedKey, desk.url("/appcast.xml")},
                                  {CoreSettings::updatePublicKeyKey, desk.publicKey},
                                  {AppSettings::automaticUpdateDownloadsKey, true}};
        writeFile(desk.root / "config" / "preferences.json", user.dump());
        return std::make_shared<ManagedPreferences>(desk.root / "config" / "preferences.json",
                                                    desk.root / "etc" / "xdg" / "ambermoxel" / "managed.json");
    });
    auto transport = std::make_shared<LoopbackOnlyTransport>();
    rig.world->transport = transport;
    rig.serve();
    auto& updates = rig.updates();
    EXPECT_EQ(updates.feedURL(), UpdateCycle::defaultFeed);
    EXPECT_EQ(updates.publicKey(), UpdateCycle::defaultPublicKey);
    rig.model->start();
    // The scheduled check, then one the user asks for.
    rig.clock->advance(duration(UpdateCycle::startDelay));
    rig.delayed->runDue();
    updates.checkForUpdates();
    EXPECT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::failed; }));
    EXPECT_EQ(rig.desk.requests, 0) << "a request reached the user's feed";
    EXPECT_EQ(transport->urls(), std::vector<std::string>{UpdateCycle::defaultFeed});
    EXPECT_EQ(rig.installed(), "1.0");
    Log::setSink({});
    EXPECT_EQ(lines.size(), 1u);
}

// A check the user asks for that cannot read the feed says it could not check (not that an update
// failed) and is no check: "Last checked" keeps the last check that read the feed.
TEST(UpdateCycle, AFeedThatCannotBeReadIsAFailedCheckAndNotALastCheck) {
    UpdateRig rig;  // nothing served: the feed answers 404, as an unreachable host fails the same way
    auto& updates = rig.updates();
    rig.model->start();
    updates.checkForUpdates();
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::failed; }));
    EXPECT_EQ(updates.title().toStdString(), "Couldn\u2019t check for updates");
    EXPECT_EQ(updates.detail().toStdString(),
              "Amber Moxel couldn\u2019t reach its update feed. Check your internet connection, then try again.");
    EXPECT_FALSE(rig.model->lastUpdateCheck) << "a check that never read the feed counted as the last check";

    // Once the feed answers, the check counts; a later failed download still says the update failed.
    rig.serve(base64::encode(std::string(64, 'x')));
    updates.checkForUpdates();
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::found; }));
    EXPECT_EQ(rig.model->lastUpdateCheck, rig.now);
    updates.download();
    ASSERT_TRUE(rig.until([&] { return updates.state() == UpdateCycle::State::failed; }));
    EXPECT_EQ(updates.title().toStdString(), "The update didn\u2019t work");
}

// The updater's settings lines of the README, written as a user or an administrator would, are
// what it reads: the feed and the key from the administrator's file only.
TEST(UpdateCycle, TheReadmeSettingsAreTheOnesItReads) {
    std::ifstream readme(moxel::test::sourceDir() + "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    int seen = 0;
    for (std::size_t at = all.find("`\"SU"); at != std::string::npos; at = all.find("`\"SU", at + 1)) {
        const std::string line = all.substr(at + 1, all.find('`', at + 1) - at - 1);
        SCOPED_TRACE(line);
        const nlohmann::json value = nlohmann::json::parse("{" + line + "}");
        const std::string key = value.begin().key();
        const bool administrators = key == AppSettings::updateFeedKey || key == CoreSettings::updatePublicKeyKey;
        for (bool inManagedFile : {false, true}) {
            const fs::path folder = fs::temp_directory_path() / ("moxel-update-readme-" + std::to_string(::getpid()));
            fs::remove_all(folder);
            writeFile(folder / (inManagedFile ? "managed.json" : "preferences.json"), "{\n  " + line + "\n}\n");
            DesktopFakes fakes;
            AppModelOptions options;
            options.preferences = std::make_shared<ManagedPreferences>(folder / "preferences.json", folder / "managed.json");
            options.runningUnderTests = true;
            options.desktop = std::make_shared<RecordingDesktop>();
            fakes.fill(options);
            addDesktopServices(options);
            AppModel model(std::move(options));
            auto& updates = model.updates();
            const bool read = inManagedFile || !administrators;
            if (key == AppSettings::updateFeedKey)
                EXPECT_EQ(updates.feedURL(), read ? value[key].get<std::string>() : UpdateCycle::defaultFeed);
            else if (key == CoreSettings::updatePublicKeyKey)
                EXPECT_EQ(updates.publicKey(), read ? value[key].get<std::string>() : UpdateCycle::defaultPublicKey);
            else if (key == AppSettings::automaticUpdateChecksKey) EXPECT_EQ(model.automaticUpdates(), value[key].get<bool>());
            else if (key == AppSettings::automaticUpdateDownloadsKey) EXPECT_EQ(model.installsUpdatesAutomatically(), value[key].get<bool>());
            else ADD_FAILURE() << "a setting the updater does not read";
            fs::remove_all(folder);
        }
        if (key == AppSettings::updateFeedKey) {
            EXPECT_EQ(value[key], UpdateCycle::defaultFeed) << "the README names another built-in feed";
        }
        ++seen;
    }
    EXPECT_EQ(seen, 4);
}

TEST(UpdateCycle, TheWindowPassesQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"Updater/qml/UpdateWindow.qml"})), "");
}

}  // namespace
}  // namespace moxel
