#pragma once
// The launch of the application, from a bare process to a running one: a login-item start is
// noted, a copy that asked to be replaced is waited for, only one copy runs, a background start
// is decided, the app model is started, a library link handed over is opened and the main
// window opens unless the start is a background one. Main thread only: the waits are timers on
// the event loop, so it keeps running while they wait.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/LibraryLink.h"
#include "AppState/Destination.h"

namespace moxel {

class Preferences;

class ApplicationDelegate {
public:
    // What the launch reads of the machine and how it schedules and ends. Only `after` must be
    // given; the others answer as noted when not overridden.
    class Machine {
    public:
        virtual ~Machine() = default;
        // Runs `work` on the main thread `seconds` from now.
        virtual void after(double seconds, std::function<void()> work) = 0;
        // The process is still running (exists and has not terminated). Default: false.
        virtual bool processRunning(int32_t pid);
        // The other-copy test: another live copy runs. Default: false.
        virtual bool otherCopy();
        // Hands a start's flags and addresses to the copy that runs; true once it has taken them.
        // Nothing (the default): this machine hands nothing over.
        virtual std::optional<bool> handOver(const std::vector<std::string>& handed);
        // The machine's boot time, whole seconds since 1970. Default: unknown.
        virtual std::optional<int64_t> bootTime();
        virtual bool loginItemEnabled();  // default: false
        // Ends the application (orderly: the event loop quits). Default: nothing.
        virtual void terminate();
        // A line on standard output. Default: nothing.
        virtual void print(const std::string& line);
        // Seconds since 1970. Default: the system's clock.
        virtual double nowSince1970();
    };

    // The steps of start-up that the model and the windows carry out. Each does nothing (or
    // answers 0 or false) when not overridden.
    class Steps {
    public:
        virtual ~Steps() = default;
        virtual double setupFinishedAt() { return 0; }  // "setupFinishedAt", 0 when absent
        virtual void setGuessTipInFirstWeek(bool) {}
        virtual void registerFonts() {}  // the brand serif, before any window
        virtual void applyAppearance() {}
        virtual void forceDark() {}
        virtual void startModel() {}
        virtual void stopModel() {}
        virtual void openMainWindow() {}
        virtual void applyDockPolicy() {}  // background start without a link
        virtual bool onboardingComplete() { return false; }
        virtual void setLibraryLink(const LibraryLink&) {}  // link set, its origin cleared
        virtual void show(const Destination&) {}
        // This copy runs: what later starts hand over comes in from now on.
        virtual void listenForLinks() {}
    };

    static constexpr double relaunchInterval = 0.2;
    static constexpr int relaunchAttempts = 24;
    static constexpr double copyInterval = 0.1;
    static constexpr double copyPatience = 2.0;
    static constexpr double smokeTestQuit = 2.0;
    static constexpr double firstWeek = 604800;

    // The machine is required; `defaults` is where "lastLaunchBoot" lives (none: not kept).
    ApplicationDelegate(std::vector<std::string> arguments, std::optional<std::string> bundleIdentifier,
                        std::shared_ptr<Preferences> defaults, std::shared_ptr<Machine> machine,
                        std::shared_ptr<Steps> steps);

    // The event loop runs: entry of the launch.
    void applicationDidFinishLaunching();
    void finishRelaunch(int32_t pid, int attempts);
    void finishLaunching();
    bool decideBackgroundStart();
    void startUp();
    // Addresses handed to the application; the first library link among them is opened. True
    // when one was.
    bool openURLs(const std::vector<std::string>& urls);
    // What a later start hands to the copy that runs: the flags that copy acts on, then the
    // start's addresses.
    static std::vector<std::string> handedOver(const std::vector<std::string>& arguments);
    // A later start handed its flags and addresses over: a link opens, "--preview-dark" turns
    // the windows dark, and a start that is not a background one brings the main window forward.
    void anotherStart(const std::vector<std::string>& handed);
    // The main window closed (it is kept for the next open).
    void mainWindowClosed() { mainWindowOpen_ = false; }
    // The application is about to quit.
    void applicationWillTerminate();

    bool loginItemEvent() const { return loginItemEvent_; }
    bool started() const { return started_; }
    bool linkWaiting() const { return linkWaiting_; }
    bool startedInBackground() const { return startedInBackground_; }
    bool mainWindowOpen() const { return mainWindowOpen_; }
    bool terminating() const { return terminating_; }
    bool modelStarted() const { return modelStarted_; }

private:
    void waitForOtherCopy(double waited);
    void handOverLinks();
    void startTask();
    void openLink(const LibraryLink& link);
    void openMainWindow();
    void terminate();
    std::vector<std::string> arguments_;
    std::optional<std::string> bundleIdentifier_;
    std::shared_ptr<Preferences> defaults_;
    std::shared_ptr<Machine> machineKept_;
    Machine& machine_;
    std::shared_ptr<Steps> steps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loginItemEvent_ = false;
    bool started_ = false;
    bool linkWaiting_ = false;
    bool startedInBackground_ = false;
    bool mainWindowOpen_ = false;
    bool terminating_ = false;
    bool modelStarted_ = false;
    bool stopped_ = false;
    bool handedOver_ = false;
};

}  // namespace moxel
