#include "Shell/AmberMoxelApplication.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <memory>

#include "App/AppMainQueue.h"
#include "App/AppModel.h"
#include "App/Ports/StandardDesktop.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Latency/LatencyLog.h"
#include "Latency/LatencyRecorder.h"
#include "Linux/DBusNotifications.h"
#include "Linux/PermissionChecks.h"
#include "Platform/Clock.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Shell/ApplicationDelegate.h"
#include "Shell/AxProbe.h"
#include "Shell/CommandLine.h"
#include "Shell/LaunchFacts.h"
#include "Shell/MainWindow.h"
#include "Shell/QuitSignals.h"
#include "Shell/ShellConfiguration.h"
#include "Shell/SingleCopy.h"
#include "Suggestion/GuessTip.h"

namespace moxel::AmberMoxelApplication {

namespace {

// Addresses of the application's own scheme handed over by the desktop ("ambermoxel %u").
std::vector<std::string> handedURLs(const std::vector<std::string>& arguments) {
    std::vector<std::string> urls;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == CommandLine::libraryLink || arguments[i] == CommandLine::relaunchAfter ||
            arguments[i] == CommandLine::eject) {
            ++i;  // the flag's value is not a handed address
            continue;
        }
        if (arguments[i].rfind("ambermoxel:", 0) == 0) urls.push_back(arguments[i]);
    }
    return urls;
}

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
    explicit ShellDesktop(AutostartLoginItem& loginItem) : loginItem_(loginItem) {}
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

    QGuiApplication app(argc, argv);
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
    const std::string identifier = ShellConfiguration::bundleIdentifier;

    std::unique_ptr<SingleCopyLock> lock;
    if (auto path = SingleCopyLock::standardPath(configuration.environment, identifier))
        lock = std::make_unique<SingleCopyLock>(*path);
    AutostartLoginItem loginItem(AutostartLoginItem::standardEntry(configuration.environment, identifier),
                                 PermissionChecks::executablePath());

    // The guess tip's first-week switch lives in the settings store the tip reads.
    auto settings = Platform::preferences();
    auto setTipInFirstWeek = [settings](bool on) {
        if (settings->boolValue(GuessTip::inFirstWeekKey) != on) settings->set(PreferenceValue(on), GuessTip::inFirstWeekKey);
    };

    // The kits: their QML types, and the appearance they draw in (the desktop's, the reduced
    // transparency setting of the application's own).
    Kit::registerTypes();
    KitAppearance::shared().usePreferences(settings);
    KitAppearance::shared().follow(makeDesktopAppearanceSource());

    MainWindow* window = nullptr;
    AppModelOptions options;
    options.preferences = settings;
    options.runningUnderTests = configuration.runningUnderTests;
    options.clock = Clock::uptime();
    options.continuousClock = Clock::continuous();
    options.mainQueue = std::make_shared<AppMainQueue>();
    options.seams.environment = configuration.environment;
    options.seams.systemModel = configuration.runningUnderTests ? nullptr : Platform::systemModel();
    options.seams.notifications = makeSystemNotifications();
    options.desktop = std::make_shared<ShellDesktop>(loginItem);
    AppModel model(std::move(options));
    QObject::connect(&model, &AppModel::appearanceApplied, [&window](int appearance) {
        KitAppearance::shared().setChoice(appearance);
        if (window) window->setAppearance(appearance);
    });
    if (auto recorder = latencyRecorder(configuration)) model.setLatency(recorder);

    MainWindow mainWindow(model);
    window = &mainWindow;

    ApplicationDelegate::Seams seams;
    seams.arguments = arguments;
    seams.bundleIdentifier = identifier;
    seams.processRunning = [](int32_t pid) { return !SingleCopy::terminated(pid); };
    seams.otherCopy = [&lock] { return lock && lock->otherCopy(); };
    seams.bootTime = BootTime::read;
    seams.loginItemEnabled = [&loginItem] { return loginItem.enabled(); };
    seams.defaults = settings;
    seams.after = [&app](double seconds, std::function<void()> work) {
        QTimer::singleShot(int(seconds * 1000), &app, std::move(work));
    };
    seams.terminate = [] { QCoreApplication::quit(); };
    seams.print = [](const std::string& line) {
        std::cout << line << std::endl;
    };

    ApplicationDelegate::Steps steps;
    steps.setupFinishedAt = [&model] { return model.preferences().doubleValue("setupFinishedAt"); };
    steps.setGuessTipInFirstWeek = setTipInFirstWeek;
    steps.applyAppearance = [&model] { model.applyAppearance(); };
    steps.forceDark = [&mainWindow] {
        KitAppearance::shared().forceDark();
        mainWindow.forceDark();
    };
    steps.registerFonts = [] { BrandFonts::registerFonts(); };
    steps.startModel = [&model] { model.start(); };
    steps.stopModel = [&model] { model.stop(); };
    steps.openMainWindow = [&mainWindow] { mainWindow.open(); };
    steps.onboardingComplete = [&model] { return model.onboardingComplete(); };
    steps.setLibraryLink = [&model](const LibraryLink& link) {
        model.libraryLink = link;
        model.libraryLinkFrom.reset();
    };
    steps.show = [&model](const Destination& destination) { model.show(destination); };

    ApplicationDelegate delegate(std::move(seams), std::move(steps));
    QObject::connect(&mainWindow, &MainWindow::closed, [&delegate] { delegate.mainWindowClosed(); });
    // A relaunch for the permissions keeps a background start in the background.
    model.permissions().startedInBackground = [&delegate] { return delegate.startedInBackground(); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        delegate.applicationWillTerminate();
        if (lock) lock->release();
    });
    const auto urls = handedURLs(arguments);
    QTimer::singleShot(0, &app, [&delegate, urls] {
        if (!urls.empty()) delegate.openURLs(urls);
        delegate.applicationDidFinishLaunching();
    });
    int status = app.exec();
    KitAppearance::shared().stop();
    model.permissions().startedInBackground = [] { return false; };  // the delegate goes first
    if (lock) lock->release();
    return status;
}

}  // namespace moxel::AmberMoxelApplication
