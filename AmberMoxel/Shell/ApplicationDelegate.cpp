#include "Shell/ApplicationDelegate.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "Platform/Log.h"
#include "Platform/Preferences.h"
#include "Settings/AppSettings.h"
#include "Shell/CommandLine.h"
#include "Shell/LibraryLinkReading.h"
#include "Shell/LinkHandOver.h"
#include "Platform/LaunchStart.h"

namespace moxel {

bool ApplicationDelegate::Machine::processRunning(int32_t) { return false; }
bool ApplicationDelegate::Machine::otherCopy() { return false; }
std::optional<bool> ApplicationDelegate::Machine::handOver(const std::vector<std::string>&) { return std::nullopt; }
std::optional<int64_t> ApplicationDelegate::Machine::bootTime() { return std::nullopt; }
bool ApplicationDelegate::Machine::loginItemEnabled() { return false; }
void ApplicationDelegate::Machine::terminate() {}
void ApplicationDelegate::Machine::print(const std::string&) {}
double ApplicationDelegate::Machine::nowSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {

std::shared_ptr<ApplicationDelegate::Machine> required(std::shared_ptr<ApplicationDelegate::Machine> machine) {
    if (!machine) throw std::invalid_argument("ApplicationDelegate: the machine is required.");
    return machine;
}

}  // namespace

ApplicationDelegate::ApplicationDelegate(std::vector<std::string> arguments, std::optional<std::string> bundleIdentifier,
                                         std::shared_ptr<Preferences> defaults, std::shared_ptr<Machine> machine,
                                         std::shared_ptr<Steps> steps)
    : arguments_(std::move(arguments)), bundleIdentifier_(std::move(bundleIdentifier)), defaults_(std::move(defaults)),
      machineKept_(required(std::move(machine))), machine_(*machineKept_),
      steps_(steps ? std::move(steps) : std::make_shared<Steps>()) {}

void ApplicationDelegate::applicationDidFinishLaunching() {
    loginItemEvent_ = CommandLine::has(arguments_, CommandLine::loginItem);
    if (auto pid = CommandLine::relaunchAfterProcess(arguments_)) {
        std::weak_ptr<bool> alive = alive_;
        int32_t waitFor = *pid;
        machine_.after(relaunchInterval, [this, alive, waitFor] {
            if (alive.lock()) finishRelaunch(waitFor, 0);
        });
        return;
    }
    finishLaunching();
}

void ApplicationDelegate::finishRelaunch(int32_t pid, int attempts) {
    if (terminating_) return;
    if (!machine_.processRunning(pid)) {
        finishLaunching();
        return;
    }
    if (attempts > relaunchAttempts) {
        terminate();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    machine_.after(relaunchInterval, [this, alive, pid, attempts] {
        if (alive.lock()) finishRelaunch(pid, attempts + 1);
    });
}

void ApplicationDelegate::finishLaunching() {
    if (terminating_) return;
    if (!bundleIdentifier_ || !machine_.otherCopy()) {
        startUp();
        return;
    }
    waitForOtherCopy(0);
}

void ApplicationDelegate::handOverLinks() {
    if (handedOver_) return;
    // Even a bare start is handed over: the copy that runs brings its window forward. A refused
    // hand-over is tried again while waiting.
    if (auto taken = machine_.handOver(handedOver(arguments_))) handedOver_ = *taken;
}

void ApplicationDelegate::waitForOtherCopy(double waited) {
    if (terminating_) return;
    if (waited > 0 && !machine_.otherCopy()) {
        startUp();
        return;
    }
    handOverLinks();
    // Twenty waits of 0.1 s; counted, so a wait cut short still counts as a whole one.
    if (waited >= copyPatience - copyInterval / 2) {
        terminate();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    machine_.after(copyInterval, [this, alive, waited] {
        if (alive.lock()) waitForOtherCopy(waited + copyInterval);
    });
}

bool ApplicationDelegate::decideBackgroundStart() {
    bool background = CommandLine::has(arguments_, CommandLine::background);
    auto bootSeconds = machine_.bootTime();
    if (!bootSeconds) return background;
    auto boot = LaunchStart::Time(std::chrono::seconds(*bootSeconds));
    std::optional<LaunchStart::Time> lastBoot;
    if (defaults_) {
        lastBoot = AppSettings::lastLaunchBoot(*defaults_);
        AppSettings::setLastLaunchBoot(*defaults_, boot);
    }
    bool loginEnabled = machine_.loginItemEnabled();
    return LaunchStart::inBackground(background, loginItemEvent_, loginEnabled, boot, lastBoot);
}

void ApplicationDelegate::startUp() {
    if (terminating_) return;
    startedInBackground_ = decideBackgroundStart();
    steps_->registerFonts();
    double finished = steps_->setupFinishedAt();
    bool inFirstWeek = finished > 0 && machine_.nowSince1970() - finished < firstWeek;
    steps_->setGuessTipInFirstWeek(inFirstWeek);
    steps_->applyAppearance();
    if (CommandLine::has(arguments_, CommandLine::previewDark)) steps_->forceDark();
    steps_->listenForLinks();
    startTask();
}

void ApplicationDelegate::startTask() {
    modelStarted_ = true;
    steps_->startModel();
    if (terminating_) return;
    started_ = true;
    if (!linkWaiting_) {
        if (auto link = LibraryLinkReading::fromArguments(arguments_)) {
            openLink(*link);
            linkWaiting_ = true;
        }
    }
    if (!startedInBackground_ || linkWaiting_)
        openMainWindow();
    else
        steps_->applyDockPolicy();
    if (CommandLine::has(arguments_, CommandLine::smokeTest)) {
        machine_.print(std::string(CommandLine::smokeTestLine));
        std::weak_ptr<bool> alive = alive_;
        machine_.after(smokeTestQuit, [this, alive] {
            if (alive.lock()) terminate();
        });
    }
}

void ApplicationDelegate::openLink(const LibraryLink& link) {
    steps_->setLibraryLink(link);
    if (steps_->onboardingComplete()) steps_->show(LibraryLinkReading::destination(link));
}

bool ApplicationDelegate::openURLs(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        auto link = LibraryLinkReading::fromURL(url);
        if (!link) continue;
        openLink(*link);
        if (started_)
            openMainWindow();
        else
            linkWaiting_ = true;
        return true;
    }
    return false;
}

std::vector<std::string> ApplicationDelegate::handedOver(const std::vector<std::string>& arguments) {
    std::vector<std::string> handed;
    for (const char* flag : {CommandLine::background, CommandLine::loginItem, CommandLine::previewDark})
        if (CommandLine::has(arguments, flag)) handed.emplace_back(flag);
    for (auto& address : LinkHandOver::addresses(arguments)) handed.push_back(std::move(address));
    return handed;
}

void ApplicationDelegate::anotherStart(const std::vector<std::string>& handed) {
    if (terminating_) return;
    std::vector<std::string> urls;
    std::string flags;
    for (const auto& item : handed) {
        if (item.rfind("--", 0) == 0) flags += " " + item;
        else urls.push_back(item);
    }
    Log::info("SHELL", "a later start handed over" + (flags.empty() ? std::string(" no flags") : flags));
    if (CommandLine::has(handed, CommandLine::previewDark)) steps_->forceDark();
    if (openURLs(urls)) return;
    const bool background = CommandLine::has(handed, CommandLine::background) ||
                            CommandLine::has(handed, CommandLine::loginItem);
    if (started_ && !background) openMainWindow();
}

void ApplicationDelegate::openMainWindow() {
    mainWindowOpen_ = true;
    steps_->openMainWindow();
}

void ApplicationDelegate::terminate() {
    if (terminating_) return;
    terminating_ = true;
    machine_.terminate();
}

void ApplicationDelegate::applicationWillTerminate() {
    terminating_ = true;
    if (stopped_) return;
    stopped_ = true;
    if (modelStarted_) steps_->stopModel();
}

}  // namespace moxel
