#pragma once
// Fakes around `Permissions`: a probe answered by hand, a keyboard tap, the desktop's checks
// and requests, the reset, and a fixture that wires them with a manual clock and main queue.
#include <QGuiApplication>
#include <deque>
#include <map>

#include "Permissions/Permissions.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "support/QtTestApp.h"

namespace moxel::testing {

class FakeProbe final : public AccessibilityProbing {
public:
    void check(std::function<void(AccessibilityEvidence)> completion) override { waiting.push_back(std::move(completion)); }
    // Answers the oldest probe; false when none waits.
    bool answer(AccessibilityEvidence evidence) {
        if (waiting.empty()) return false;
        auto c = std::move(waiting.front());
        waiting.pop_front();
        c(evidence);
        return true;
    }
    std::deque<std::function<void(AccessibilityEvidence)>> waiting;
};

struct FakeKeyTap {
    KeyboardTap::Start startAnswer = KeyboardTap::Start::running;
    bool isRunning = false;
    int starts = 0, stops = 0;
    std::function<void()> onSettled;

    Permissions::Keyboard seam() {
        Permissions::Keyboard k;
        k.start = [this] {
            ++starts;
            if (startAnswer == KeyboardTap::Start::running) isRunning = true;
            return startAnswer;
        };
        k.stop = [this] {
            ++stops;
            isRunning = false;
        };
        k.running = [this] { return isRunning; };
        k.setOnSettled = [this](std::function<void()> f) { onSettled = std::move(f); };
        return k;
    }
};

struct FakeDesktop {
    bool trusted = false, postEvents = true, capture = false, awaitingReopen = false;
    bool alert = false, opens = true;
    int askedAccessibility = 0, askedCapture = 0;
    std::vector<std::string> opened, revealed;
    std::map<PrivacyService, PrivacyResetResult> resetAnswers;
    std::vector<PrivacyService> resets;
    bool focusGranted = false;
    int attaches = 0;

    // The desktop's checks and requests, answered from this fake (which must outlive them).
    std::shared_ptr<PrivacySystem> system() {
        struct System final : PrivacySystem {
            explicit System(FakeDesktop& d) : d(d) {}
            FakeDesktop& d;
            bool accessibilityTrusted() override { return d.trusted; }
            bool postEventsAllowed() override { return d.postEvents; }
            bool screenCaptureAllowed() override { return d.capture; }
            void askAccessibility() override { ++d.askedAccessibility; }
            void askScreenCapture() override { ++d.askedCapture; }
            void alertShown(std::function<void(bool)> done) override { done(d.alert); }
            bool open(const std::string& pane) override {
                d.opened.push_back(pane);
                return d.opens;
            }
            void reveal(const std::string& path) override { d.revealed.push_back(path); }
        };
        return std::make_shared<System>(*this);
    }
    std::shared_ptr<PrivacyReset> reset() {
        struct Reset final : PrivacyReset {
            explicit Reset(FakeDesktop& d) : d(d) {}
            FakeDesktop& d;
            void run(PrivacyService service, const std::string&, std::function<void(PrivacyResetResult)> done) override {
                d.resets.push_back(service);
                auto it = d.resetAnswers.find(service);
                done(it == d.resetAnswers.end() ? PrivacyResetResult::clearedResult() : it->second);
            }
        };
        return std::make_shared<Reset>(*this);
    }
};

struct PermissionsRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant{std::chrono::hours(1)});
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    FakeKeyTap keyboard;
    FakeDesktop desktop;
    std::unique_ptr<Permissions> permissions;
    std::vector<std::vector<std::string>> launches;
    std::optional<std::string> launchError;
    int terminated = 0;
    std::vector<std::string> errors;
    PreferenceDate wall = PreferenceDate(std::chrono::hours(24 * 365 * 50));

    explicit PermissionsRig(PreferenceTable stored = {}, std::optional<std::string> bundleID = "app.ambermoxel.linux") {
        qtApp();
        prefs = std::make_shared<MemoryPreferences>(std::move(stored));
        Permissions::Services s;
        s.preferences = prefs;
        s.keyboard = keyboard.seam();
        s.focus.setGranted = [this](bool g) { desktop.focusGranted = g; };
        s.focus.attach = [this] { ++desktop.attaches; };
        s.sampler.captureAllowed = [this] { return desktop.capture; };
        s.sampler.awaitingReopen = [this] { return desktop.awaitingReopen; };
        s.probe = probe;
        s.system = desktop.system();
        s.reset = desktop.reset();
        s.bundleID = std::move(bundleID);
        s.mainQueue = queue;
        s.clock = clock;
        permissions = std::make_unique<Permissions>(std::move(s));
        permissions->bundleURL = "/opt/ambermoxel/bin/AmberMoxel";
        permissions->processID = 4242;
        permissions->wallNow = [this] { return wall; };
        permissions->openApplication = [this](const std::string&, const std::vector<std::string>& args,
                                              std::function<void(std::optional<std::string>)> done) {
            launches.push_back(args);
            done(launchError);
        };
        permissions->terminate = [this] { ++terminated; };
        permissions->onError = [this](const std::string& e) { errors.push_back(e); };
    }

    static AccessibilityEvidence evidence(AccessibilityEvidence::Probe probe, bool reported = true, bool post = true) {
        return {reported, probe, post};
    }
    // One refresh answered with `evidence`, everything it posts run.
    void check(AccessibilityEvidence e) {
        permissions->refresh();
        probe->answer(e);
        queue->drain();
    }
    void granted() { check(evidence(AccessibilityEvidence::Probe::allowed)); }
    void refused() { check(evidence(AccessibilityEvidence::Probe::denied, false)); }
    void advance(double seconds) { clock->advance(duration(seconds)); }
};

}  // namespace moxel::testing
