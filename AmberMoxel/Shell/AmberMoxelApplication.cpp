#include "Shell/AmberMoxelApplication.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <memory>

#include "App/AppMainQueue.h"
#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "AppIcon/AppIconChoice.h"
#include "AppIcon/AppIconImage.h"
#include "App/Ports/StandardDesktop.h"
#include "Permissions/Permissions.h"
#include "Settings/AppSettings.h"
#include "CompanyPage/TeamConnection.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/ConsentAlert.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Latency/LatencyLog.h"
#include "Latency/LatencyRecorder.h"
#include "Library/ExtensionRegistry.h"
#include "Linux/DBusNotifications.h"
#include "Permissions/PermissionChecks.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Scheduling/LoopAlarm.h"
#include "Sharing/ShareTeam.h"
#include "Shell/ApplicationDelegate.h"
#include "Shell/AxProbe.h"
#include "Shell/CommandLine.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/LaunchFacts.h"
#include "Shell/LibraryLinkReading.h"
#include "Shell/LinkHandOver.h"
#include "Shell/MainWindow.h"
#include "Shell/QmlCacheFolder.h"
#include "Shell/QuitSignals.h"
#include "Shell/ShellApplication.h"
#include "Shell/ShellConfiguration.h"
#include "Shell/SingleCopy.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "Suggestion/GuessTip.h"

namespace moxel::AmberMoxelApplication {

namespace {

std::shared_ptr<LatencyRecorder> latencyRecorder(const ShellConfiguration& configuration) {
    if (!configuration.latencyLog) return nullptr;
    std::shared_ptr<LatencyLog> log;
    try {
        log = std::make_shared<LatencyLog>(*configuration.latencyLog);
    } catch (const LatencyLogError& error) {
        std::cerr << error.what() << std::endl;
        return nullptr;
    }
    auto recorder = std::make_shared<LatencyRecorder>(LatencyRecorder::uptimeOf(Clock::uptime()));
    recorder->setSink(LatencyLog::sink(log));
    return recorder;
}

// The desktop with the login item of the XDG autostart entry.
class ShellDesktop final : public StandardDesktop {
public:
    explicit ShellDesktop(AutostartLoginItem& loginItem)
        : StandardDesktop(desktopLook()), loginItem_(loginItem) {}
    bool loginItemEnabled() override { return loginItem_.enabled(); }
    std::optional<std::string> registerLoginItem(bool on) override { return loginItem_.setEnabled(on); }

private:
    AutostartLoginItem& loginItem_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = CommandLine::arguments(argc, argv);
    if (auto status = AxProbe::answer(arguments, AxProbe::trusted, std::cout)) return *status;

    // Before anything else, so that an early SIGTERM waits for the event loop instead of
    // ending the process on the spot.
    QuitSignals::installHandlers();

    // No Qt Widgets: every window is Qt Quick, and the status icon is our own (StatusItem/StatusIcon.h).
    // A quit ends the program whatever windows were opened (Shell/ShellApplication.h).
    ShellApplication app(argc, argv);
    // The short name keeps Qt's own caches beside ours ($XDG_CACHE_HOME/ambermoxel).
    QGuiApplication::setApplicationName("ambermoxel");
    QGuiApplication::setApplicationDisplayName(ShellConfiguration::name);
    QGuiApplication::setDesktopFileName(ShellConfiguration::bundleIdentifier);
    QGuiApplication::setApplicationVersion(ShellConfiguration::builtVersion());
    // A menu-bar application: closing its window does not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QuitSignals signals_;

    std::optional<std::filesystem::path> infoFile;
    if (auto folders = Platform::folders()) infoFile = folders->resource("info.json");
    const ShellConfiguration configuration = ShellConfiguration::read(ShellConfiguration::processEnvironment(), infoFile);
    // Before the first view is compiled: Qt's cache of compiled views goes in a private folder.
    QmlCacheFolder::use(configuration.environment);
    // A build's own library replaces the shipped address before the first fetch.
    const std::optional<std::string> libraryBase = configuration.configuration.libraryBase();
    if (libraryBase) ExtensionRegistry::setBase(*libraryBase);
    const std::string identifier = ShellConfiguration::bundleIdentifier;

    std::unique_ptr<SingleCopyLock> lock;
    if (auto path = SingleCopyLock::standardPath(configuration.environment, identifier))
        lock = std::make_unique<SingleCopyLock>(*path);
    std::unique_ptr<LinkHandOver> handOver;
    if (auto path = LinkHandOver::standardPath(configuration.environment, identifier))
        handOver = std::make_unique<LinkHandOver>(*path);
    AutostartLoginItem loginItem(AutostartLoginItem::standardEntry(configuration.environment, identifier),
                                 PermissionChecks::executablePath());

    // The guess tip's first-week switch lives in the settings store the tip reads.
    auto settings = Platform::preferences();
    auto setTipInFirstWeek = [settings](bool on) {
        if (AppSettings::guessTipInFirstWeek(*settings) != on) AppSettings::setGuessTipInFirstWeek(*settings, on);
    };

    // The kits: their QML types, and the appearance they draw in (the desktop's, the reduced
    // transparency setting of the application's own).
    Kit::registerTypes();
    KitAppearance::shared().usePreferences(settings);
    KitAppearance::shared().follow(makeDesktopAppearanceSource());

    MainWindow* window = nullptr;
    ConsentAlert consentAlert;
    AppModelOptions options;
    options.preferences = settings;
    options.runningUnderTests = configuration.runningUnderTests;
    options.clock = Clock::uptime();
    options.continuousClock = Clock::continuous();
    options.mainQueue = std::make_shared<AppMainQueue>();
    // Timers wait on the event loop rather than on a thread of their own.
    LoopAlarm::keepOnLoop(options.mainQueue);
    options.seams.environment = configuration.environment;
    options.seams.shelfKeys = configuration.configuration.shelfKeys();
    options.seams.teamService = TeamConnection::make({configuration.configuration, settings, Platform::secrets(), Platform::http()});
    options.seams.systemModel = configuration.runningUnderTests ? nullptr : Platform::systemModel();
    options.seams.notifications = makeSystemNotifications();
    options.desktop = std::make_shared<ShellDesktop>(loginItem);
    options.seams.askConsent = [&consentAlert](const Consent& consent, std::function<void(bool)> answer) {
        consentAlert.ask(consent, std::move(answer));
    };
    // A relaunch for the permissions keeps a background start in the background: the delegate
    // that knows comes after the model, so the model is given this one, which asks it.
    struct DelegateLaunch final : Permissions::Launch {
        ApplicationDelegate* delegate = nullptr;
        bool startedInBackground() override { return delegate && delegate->startedInBackground(); }
    };
    auto launch = std::make_shared<DelegateLaunch>();
    options.seams.launch = launch;
    addDesktopServices(options);
    const auto teamService = options.seams.teamService;
    AppModel model(std::move(options));
    // The kit's entrances from an edge and its window-visibility tracker stand still under the
    // test harness as the model knows it, before the first view is made.
    KitAppearance::shared().setUnderTests(model.runningUnderTests());
    ShareTeam::attach(model, teamService);
    if (libraryBase && configuration.configuration.libraryAuthority) {
        HTTPSession library;
        library.certificates = configuration.configuration.libraryAuthority;
        model.extensions().catalog().setSession(library);
    }
    QObject::connect(&model, &AppModel::appearanceApplied, [&window](int appearance) {
        KitAppearance::shared().setChoice(appearance);
        if (window) window->setAppearance(appearance);
    });
    if (auto recorder = latencyRecorder(configuration)) model.setLatency(recorder);

    MainWindow mainWindow(model);
    mainWindow.setInfo(configuration.info);
    window = &mainWindow;
    model.openMainWindow = [&mainWindow] { mainWindow.open(); };
    // Consent questions go on the main window while it is on screen.
    consentAlert.mainWindow = [&mainWindow] { return mainWindow.window(); };

    // The icon in the status area, its panel and the notices under it.
    struct StatusHost final : StatusItem::Host {
        explicit StatusHost(MainWindow& window) : window(window) {}
        MainWindow& window;
        void openMainWindow() override { window.open(); }
        void quit() override { QCoreApplication::quit(); }
        std::unique_ptr<StatusArea> watchArea() override { return StatusArea::watch(); }
        std::unique_ptr<StatusIcon> makeIcon() override { return StatusIcon::make(); }
        std::shared_ptr<ExtensionCursorShow::Screen> cursorScreen() override { return makeCursorScreen(); }
    };
    StatusItem statusItem(model, std::make_shared<StatusHost>(mainWindow));

    // The picked icon on its tile: every window's icon and the tray's.
    model.appIconChanged = [&model](const AppIconPick& pick) { AppIconImage::show(pick, model.iconChoice().tileShown()); };
    model.updateAppIcon();

    // The machine the launch runs on: this copy's lock and hand-over, the boot time, the login
    // item, the event loop's timers and its end.
    struct Machine final : ApplicationDelegate::Machine {
        Machine(QGuiApplication& app, std::unique_ptr<SingleCopyLock>& lock, const ShellConfiguration& configuration,
                const std::string& identifier, AutostartLoginItem& loginItem)
            : app(app), lock(lock), configuration(configuration), identifier(identifier), loginItem(loginItem) {}
        QGuiApplication& app;
        std::unique_ptr<SingleCopyLock>& lock;
        const ShellConfiguration& configuration;
        const std::string& identifier;
        AutostartLoginItem& loginItem;

        void after(double seconds, std::function<void()> work) override {
            QTimer::singleShot(int(seconds * 1000), &app, std::move(work));
        }
        bool processRunning(int32_t pid) override { return !SingleCopy::terminated(pid); }
        bool otherCopy() override { return lock && lock->otherCopy(); }
        std::optional<bool> handOver(const std::vector<std::string>& addresses) override {
            auto path = LinkHandOver::standardPath(configuration.environment, identifier);
            return path && LinkHandOver::send(*path, addresses, 500);
        }
        std::optional<int64_t> bootTime() override { return BootTime::read(); }
        bool loginItemEnabled() override { return loginItem.enabled(); }
        void terminate() override { QCoreApplication::quit(); }
        void print(const std::string& line) override { std::cout << line << std::endl; }
    };
    auto machine = std::make_shared<Machine>(app, lock, configuration, identifier, loginItem);

    ApplicationDelegate* running = nullptr;
    // The start-up steps of the model and the windows.
    struct Steps final : ApplicationDelegate::Steps {
        Steps(AppModel& model, MainWindow& mainWindow, StatusItem& statusItem, std::function<void(bool)> setTip,
              std::unique_ptr<LinkHandOver>& handOver, ApplicationDelegate*& running,
              std::unique_ptr<SingleCopyLock>& lock)
            : model(model), mainWindow(mainWindow), statusItem(statusItem), setTip(std::move(setTip)),
              handOver(handOver), running(running), lock(lock) {}
        AppModel& model;
        MainWindow& mainWindow;
        StatusItem& statusItem;
        std::function<void(bool)> setTip;
        std::unique_ptr<LinkHandOver>& handOver;
        ApplicationDelegate*& running;
        std::unique_ptr<SingleCopyLock>& lock;

        double setupFinishedAt() override { return AppSettings::setupFinishedAt(model.preferences()); }
        void setGuessTipInFirstWeek(bool on) override { setTip(on); }
        void registerFonts() override { BrandFonts::registerFonts(); }
        void applyAppearance() override { model.applyAppearance(); }
        void forceDark() override {
            KitAppearance::shared().forceDark();
            mainWindow.forceDark();
        }
        void startModel() override {
            statusItem.start();
            model.start();
        }
        void stopModel() override { model.stop(); }
        void openMainWindow() override { mainWindow.open(); }
        bool onboardingComplete() override { return model.onboardingComplete(); }
        void setLibraryLink(const LibraryLink& link) override {
            Log::info("SHELL", "library link " + LibraryLinkReading::url(link));
            model.libraryLink = link;
            model.libraryLinkFrom.reset();
        }
        void show(const Destination& destination) override { model.show(destination); }
        void listenForLinks() override {
            if (!handOver || !lock || !lock->held()) return;
            if (!handOver->listen([&delegate = running](std::vector<std::string> handed) {
                    if (delegate) delegate->anotherStart(handed);
                }))
                Log::warning("SHELL", "links opened while this copy runs cannot reach it");
        }
    };

    ApplicationDelegate delegate(arguments, identifier, settings, std::move(machine),
                                 std::make_shared<Steps>(model, mainWindow, statusItem, setTipInFirstWeek, handOver,
                                                         running, lock));
    running = &delegate;
    QObject::connect(&mainWindow, &MainWindow::closed, [&delegate] { delegate.mainWindowClosed(); });
    launch->delegate = &delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        delegate.applicationWillTerminate();
        if (lock) lock->release();
    });
    const auto urls = LinkHandOver::handed(arguments);
    QTimer::singleShot(0, &app, [&delegate, urls] {
        if (!urls.empty()) delegate.openURLs(urls);
        delegate.applicationDidFinishLaunching();
    });
    int status = app.exec();
    running = nullptr;
    handOver.reset();
    KitAppearance::shared().stop();
    launch->delegate = nullptr;  // the delegate goes first
    model.openMainWindow = nullptr;  // the window goes before the model
    if (lock) lock->release();
    return status;
}

}  // namespace moxel::AmberMoxelApplication
