/*
 * Builds a `Permissions` whose surroundings are plain fields: a test sets them to choose the
 * answers and reads them to see what was asked. Each fake hands out small adapters that refer back
 * to it, so changing a field alters the next answer without any rewiring. `PermissionsRig` gathers
 * the adapters into one `Services` and owns the fakes behind them. Probe answers and queued work
 * wait for the test, while most other callbacks are answered within the call.
 */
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

// Keeps each completion until the test answers it, oldest first, so a test can look at the state
// between a check and its result or let several checks overlap.
class FakeProbe final : public AccessibilityProbing {
public:
    void check(std::function<void(AccessibilityEvidence)> completion) override { waiting.push_back(std::move(completion)); }
    // Answers the oldest probe; false when none waits.
    bool answer(AccessibilityEvidence evidence) {
        if (waiting.empty()) return false;
        // Taken off the queue before it runs, so a completion that starts another check or calls
        // `answer` again doesn't meet itself there.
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
    // Kept for a test to call when an `asking` tap should settle; the fake never calls it by
    // itself.
    std::function<void()> onSettled;

    // The tap as the permissions drive it, answered from this fake (which must outlive it).
    std::shared_ptr<Permissions::Keyboard> seam() {
        struct Tap final : Permissions::Keyboard {
            explicit Tap(FakeKeyTap& t) : t(t) {}
            FakeKeyTap& t;
            KeyboardTap::Start start() override {
                ++t.starts;
                // Only a `running` answer marks the tap as running. `refused` and `asking` leave
                // the flag as it was, though the start is still counted.
                if (t.startAnswer == KeyboardTap::Start::running) t.isRunning = true;
                return t.startAnswer;
            }
            void stop() override {
                ++t.stops;
                t.isRunning = false;
            }
            bool running() override { return t.isRunning; }
            void whenSettled(std::function<void()> f) override { t.onSettled = std::move(f); }
        };
        return std::make_shared<Tap>(*this);
    }
};

// The defaults describe a desktop where nothing is granted yet but event posting is allowed and
// settings panes open. The counters and lists record requests, and asking for a permission does
// not grant it: a test must set `trusted` or `capture` itself.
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
                // Recorded before the answer, so a pane that fails to open is listed too.
                d.opened.push_back(pane);
                return d.opens;
            }
            void reveal(const std::string& path) override { d.revealed.push_back(path); }
        };
        return std::make_shared<System>(*this);
    }
    std::shared_ptr<Permissions::Focus> focus() {
        struct Focus final : Permissions::Focus {
            explicit Focus(FakeDesktop& d) : d(d) {}
            FakeDesktop& d;
            void setGranted(bool granted) override { d.focusGranted = granted; }
            void attach() override { ++d.attaches; }
        };
        return std::make_shared<Focus>(*this);
    }
    std::shared_ptr<Permissions::Sampler> sampler() {
        struct Sampler final : Permissions::Sampler {
            explicit Sampler(FakeDesktop& d) : d(d) {}
            FakeDesktop& d;
            // Reads the same `capture` field as `screenCaptureAllowed`, so the sampler and the
            // system checks can't disagree in a test.
            bool captureAllowed() override { return d.capture; }
            bool awaitingReopen() override { return d.awaitingReopen; }
        };
        return std::make_shared<Sampler>(*this);
    }
    std::shared_ptr<PrivacyReset> reset() {
        struct Reset final : PrivacyReset {
            explicit Reset(FakeDesktop& d) : d(d) {}
            FakeDesktop& d;
            void run(PrivacyService service, const std::string&, std::function<void(PrivacyResetResult)> done) override {
                d.resets.push_back(service);
                auto it = d.resetAnswers.find(service);
                // A service without an entry in `resetAnswers` is reported as cleared, so tests
                // list only the resets that should end otherwise. `done` runs before `run`
                // returns.
                done(it == d.resetAnswers.end() ? PrivacyResetResult::clearedResult() : it->second);
            }
        };
        return std::make_shared<Reset>(*this);
    }
};

// A notice service that has nothing to report.
struct QuietNotices final : Permissions::Notices {
    bool available() override { return true; }
    void refresh() override {}
    void request() override {}
    // Drops the callback, so no change of notice access is ever reported through it.
    void whenChanged(std::function<void(NoticeAccess)>) override {}
};

// How the rig's copy was started and what a relaunch of it does, set by the tests.
struct FakeLaunch {
    bool onboarded = false, background = false;
    std::vector<std::string> handed;
    std::vector<std::vector<std::string>> launches;
    std::optional<std::string> launchError;
    int terminated = 0;
    // 50 years of 365 days, or 438,000 hours, after the clock's epoch. This wall clock stands
    // apart from the rig's `ManualClock`, so moving one leaves the other where it was.
    PreferenceDate wall = PreferenceDate(std::chrono::hours(24 * 365 * 50));

    // Each answered from this fake (which must outlive them).
    void give(Permissions::Services& s) {
        // One object plays all five parts, and the service pointers set below share its ownership,
        // so it lives as long as the last of them.
        struct Parts final : Permissions::Launcher, Permissions::Onboarding, Permissions::Launch, ProcessEnd, Clock {
            explicit Parts(FakeLaunch& f) : f(f) {}
            FakeLaunch& f;
            void open(const std::string&, const std::vector<std::string>& args,
                      std::function<void(std::optional<std::string>)> done) override {
                f.launches.push_back(args);
                done(f.launchError);
            }
            bool complete() override { return f.onboarded; }
            bool startedInBackground() override { return f.background; }
            std::vector<std::string> handOver() override { return f.handed; }
            // Only counted: the test process goes on, and code after the call still runs.
            void end() override { ++f.terminated; }
            Instant now() const override { return std::chrono::duration_cast<Instant>(f.wall.time_since_epoch()); }
            bool sleepUntil(Instant, std::stop_token) override { return false; }
        };
        auto parts = std::make_shared<Parts>(*this);
        s.launcher = parts;
        s.onboarding = parts;
        s.launch = parts;
        s.ending = parts;
        s.wallClock = parts;
    }
};

// The fakes are declared before `permissions` and so destroyed after it, which the adapters'
// references need. The rig must also stay where it was built, because those adapters and `onError`
// hold its address.
struct PermissionsRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant{std::chrono::hours(1)});
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    FakeKeyTap keyboard;
    FakeDesktop desktop;
    FakeLaunch launch;
    std::unique_ptr<Permissions> permissions;
    std::vector<std::string> errors;

    explicit PermissionsRig(PreferenceTable stored = {}, std::optional<std::string> bundleID = "app.ambermoxel.linux",
                            std::string bundleURL = "/opt/ambermoxel/bin/AmberMoxel") {
        qtApp();
        // Has to come before `services()`, which copies this pointer; otherwise the permissions
        // would get a null store.
        prefs = std::make_shared<MemoryPreferences>(std::move(stored));
        permissions = std::make_unique<Permissions>(services(std::move(bundleID), std::move(bundleURL)));
        // Set once the permissions exist, so `errors` holds what is reported from then on.
        permissions->onError = [this](const std::string& e) { errors.push_back(e); };
    }

    // Every service on this rig's fakes.
    Permissions::Services services(std::optional<std::string> bundleID = "app.ambermoxel.linux",
                                   std::string bundleURL = "/opt/ambermoxel/bin/AmberMoxel") {
        // A further call makes new adapters over the same fakes and preferences, so a second
        // `Permissions` can start from what the first one stored.
        Permissions::Services s;
        s.preferences = prefs;
        s.keyboard = keyboard.seam();
        s.focus = desktop.focus();
        s.sampler = desktop.sampler();
        s.probe = probe;
        s.system = desktop.system();
        s.reset = desktop.reset();
        s.bundleID = std::move(bundleID);
        s.mainQueue = queue;
        s.clock = clock;
        s.bundleURL = std::move(bundleURL);
        s.processID = 4242;
        launch.give(s);
        return s;
    }

    static AccessibilityEvidence evidence(AccessibilityEvidence::Probe probe, bool reported = true, bool post = true) {
        // The struct's order differs from the parameters': `reported` comes before the probe's
        // answer.
        return {reported, probe, post};
    }
    // One refresh answered with `evidence`, everything it posts run.
    void check(AccessibilityEvidence e) {
        permissions->refresh();
        // Answers the oldest waiting probe, so one left over from an earlier refresh would take
        // this evidence instead. If none waits, nothing is answered and only the queue is drained.
        probe->answer(e);
        queue->drain();
    }
    void granted() { check(evidence(AccessibilityEvidence::Probe::allowed)); }
    // Unlike `granted()`, the system's own report says no as well. Neither helper touches
    // `desktop.trusted`.
    void refused() { check(evidence(AccessibilityEvidence::Probe::denied, false)); }
    // Moves the clock only; work that this posts to the queue waits for a `drain()`.
    void advance(double seconds) { clock->advance(duration(seconds)); }
};

}  // namespace moxel::testing
