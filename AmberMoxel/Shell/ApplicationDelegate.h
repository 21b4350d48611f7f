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

#include "App/AppModel.h"

namespace moxel {

class Preferences;

class ApplicationDelegate {
public:
    // What the launch reads of the machine and how it schedules and ends.
    struct Seams {
        std::vector<std::string> arguments;
        std::optional<std::string> bundleIdentifier;
        // The process is still running (exists and has not terminated).
        std::function<bool(int32_t pid)> processRunning;
        // The other-copy test: another live copy runs.
        std::function<bool()> otherCopy;
        // Hands a start's flags and addresses to the copy that runs; true once it has taken them.
        std::function<bool(const std::vector<std::string>&)> handOver;
        // The machine's boot time, whole seconds since 1970.
        std::function<std::optional<int64_t>()> bootTime;
        std::function<bool()> loginItemEnabled;
        // Where "lastLaunchBoot" lives.
        std::shared_ptr<Preferences> defaults;
        // Runs `work` on the main thread `seconds` from now.
        std::function<void(double seconds, std::function<void()> work)> after;
        // Ends the application (orderly: the event loop quits).
        std::function<void()> terminate;
        // A line on standard output.
        std::function<void(const std::string&)> print;
        std::function<double()> nowSince1970;
    };

    // The steps of start-up that the model and the windows carry out.
    struct Steps {
        std::function<double()> setupFinishedAt;             // "setupFinishedAt", 0 when absent
        std::function<void(bool)> setGuessTipInFirstWeek;
        std::function<void()> registerFonts;                 // the brand serif, before any window
        std::function<void()> applyAppearance;
        std::function<void()> forceDark;
        std::function<void()> startModel;
        std::function<void()> stopModel;
        std::function<void()> openMainWindow;
        std::function<void()> applyDockPolicy;               // background start without a link
        std::function<bool()> onboardingComplete;
        std::function<void(const LibraryLink&)> setLibraryLink;  // link set, its origin cleared
        std::function<void(const Destination&)> show;
        // This copy runs: what later starts hand over comes in from now on.
        std::function<void()> listenForLinks;
    };

    static constexpr double relaunchInterval = 0.2;
    static constexpr int relaunchAttempts = 24;
    static constexpr double copyInterval = 0.1;
    static constexpr double copyPatience = 2.0;
    static constexpr double smokeTestQuit = 2.0;
    static constexpr double firstWeek = 604800;
    static constexpr const char* lastLaunchBootKey = "lastLaunchBoot";

    ApplicationDelegate(Seams seams, Steps steps);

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
    template <class F, class... A> void call(const std::function<F>& f, A&&... a) const {
        if (f) f(std::forward<A>(a)...);
    }

    Seams seams_;
    Steps steps_;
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
