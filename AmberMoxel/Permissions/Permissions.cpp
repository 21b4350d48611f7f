#include "Permissions/Permissions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <unistd.h>

#include <stdexcept>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Accessibility/FocusObserver.h"
#include "Permissions/AccessCopy.h"
#include "Platform/MainQueue.h"
#include "Settings/AppSettings.h"

namespace moxel {
namespace {

bool validBundleID(const std::string& id) {
    static const icu::RegexPattern* pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse;
        return icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^[A-Za-z0-9][A-Za-z0-9.-]*$"), parse, status);
    }();
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(icu::UnicodeString::fromUTF8(id), status));
    return U_SUCCESS(status) && m->matches(status) && U_SUCCESS(status);
}

}  // namespace

namespace {

class TapKeyboard final : public Permissions::Keyboard {
public:
    explicit TapKeyboard(KeyboardTap& tap) : tap_(tap) {}
    KeyboardTap::Start start() override { return tap_.start(); }
    void stop() override { tap_.stop(); }
    bool running() override { return tap_.running(); }
    void whenSettled(std::function<void()> settled) override { tap_.whenSettled(std::move(settled)); }

private:
    KeyboardTap& tap_;
};

class ObserverFocus final : public Permissions::Focus {
public:
    explicit ObserverFocus(FocusObserver& observer) : observer_(observer) {}
    void setGranted(bool granted) override { observer_.accessibilityGranted = granted; }
    void attach() override { observer_.attach(); }

private:
    FocusObserver& observer_;
};

class LoopEnd final : public ProcessEnd {
public:
    void end() override {
        if (QCoreApplication::instance()) QCoreApplication::quit();
        else std::exit(0);
    }
};

}  // namespace

std::shared_ptr<Permissions::Keyboard> Permissions::Keyboard::of(KeyboardTap& tap) {
    return std::make_shared<TapKeyboard>(tap);
}

std::shared_ptr<Permissions::Focus> Permissions::Focus::of(FocusObserver& observer) {
    return std::make_shared<ObserverFocus>(observer);
}

Permissions::Permissions(Services services, QObject* parent) : QObject(parent), s_(std::move(services)) {
    if (!s_.keyboard) throw std::invalid_argument("Permissions need the keyboard tap.");
    if (!s_.focus) throw std::invalid_argument("Permissions need the focus observer.");
    if (!s_.mainQueue) throw std::invalid_argument("Permissions need the main queue.");
    if (!s_.clock) s_.clock = Clock::continuous();
    if (!s_.ending) s_.ending = std::make_shared<LoopEnd>();
    if (!s_.launch) s_.launch = std::make_shared<Launch>();
    if (s_.bundleID && validBundleID(*s_.bundleID)) bundleID_ = s_.bundleID;
    if (s_.preferences) {
        accessibilityRequested_ = AppSettings::accessibilityRequested(*s_.preferences);
        accessibilityFirstAsk_ = AppSettings::accessibilityFirstAsk(*s_.preferences);
        screenRecordingRequested_ = AppSettings::screenRecordingRequested(*s_.preferences);
        screenRecordingFirstAsk_ = AppSettings::screenRecordingFirstAsk(*s_.preferences);
    }
    processID_ = s_.processID ? s_.processID : int(getpid());
}

PreferenceDate Permissions::wallNow() const {
    if (!s_.wallClock) return std::chrono::system_clock::now();
    return PreferenceDate(std::chrono::duration_cast<PreferenceDate::duration>(s_.wallClock->now()));
}

Permissions::~Permissions() { stop(); }

void Permissions::setStored(bool& field, bool value, bool (*write)(Preferences&, const bool&)) {
    if (s_.preferences) write(*s_.preferences, value);
    assign(field, value);
}

bool Permissions::windowOpen(const std::optional<Clock::Instant>& until) const { return until && *until > now(); }

// MARK: start and stop

void Permissions::start() {
    if (started_) return;
    started_ = true;
    auto w = weak();
    if (s_.notices)
        s_.notices->whenChanged([this, w](NoticeAccess access) {
            if (w.expired()) return;
            assign(notifications_, access);
        });
    auto settledQueue = s_.mainQueue;
    s_.keyboard->whenSettled([this, w, settledQueue] {
        settledQueue->post([this, w] {
            if (!w.expired()) refresh();
        });
    });
    refresh();
    refreshNotifications();
    poll_ = std::make_unique<ClockTimers>(s_.clock, s_.mainQueue);
    poll_->after(
        pollSeconds,
        [this, w] {
            if (!w.expired() && started_) refresh();
        },
        pollSeconds);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        activation_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive) return;
            refresh();
            refreshNotifications();
        });
    }
}

void Permissions::stop() {
    ++revision_;
    checking_ = false;
    poll_.reset();
    if (activation_) {
        disconnect(activation_);
        activation_ = {};
    }
    if (started_) s_.keyboard->whenSettled({});
    if (started_) s_.keyboard->stop();
    started_ = false;
    assign(keyboardStarting_, false);
    assign(keyboardReady_, false);
}

// MARK: checking

void Permissions::refresh() {
    bool granted = s_.sampler ? s_.sampler->captureAllowed() : (s_.system && s_.system->screenCaptureAllowed());
    bool needsReopen = granted && s_.sampler && s_.sampler->awaitingReopen();
    assign(screenRecording_, granted && !needsReopen);
    if (granted && !screenRecordingRequested_)
        setStored(screenRecordingRequested_, true, AppSettings::setScreenRecordingRequested);
    assign(screenRecordingNeedsReopen_, needsReopen);
    if (!granted) {
        if (screenRecordingRepairJudgedAt_ && now() >= *screenRecordingRepairJudgedAt_) {
            screenRecordingRepairJudgedAt_.reset();
            permissionsLog("Screen Recording: still not let in after Allow Again; the way by hand is shown");
            assign(screenRecordingByHand_, true);
        }
    } else {
        screenRecordingRepairJudgedAt_.reset();
        screenRecordingWaitUntil_.reset();
        if (screenRecordingFirstAsk_) setStored(screenRecordingFirstAsk_, false, AppSettings::setScreenRecordingFirstAsk);
        if (screenRecordingByHand_) assign(screenRecordingByHand_, false);
    }
    assign(screenRecordingWaiting_, windowOpen(screenRecordingWaitUntil_));

    if (checking_ || !s_.probe) return;
    checking_ = true;
    int revision = revision_;
    auto w = weak();
    s_.probe->check([this, w, revision](AccessibilityEvidence evidence) {
        if (w.expired() || revision != revision_) return;
        checking_ = false;
        apply(evidence);
    });
}

void Permissions::apply(const AccessibilityEvidence& evidence) {
    bool wasReady = accessibilityGranted_ && keyboardReady_;
    bool trusted = evidence.probe == AccessibilityEvidence::Probe::allowed    ? true
                   : evidence.probe == AccessibilityEvidence::Probe::denied ? false
                                                                            : evidence.reportedTrusted;
    bool grantChanged = accessibilityGranted_ != trusted;
    assign(accessibilityGranted_, trusted);
    s_.focus->setGranted(trusted);

    if (trusted && evidence.canPostEvents) {
        KeyboardTap::Start result = s_.keyboard->start();
        assign(keyboardStarting_, result == KeyboardTap::Start::asking);
        assign(keyboardReady_, result == KeyboardTap::Start::running);
        relaunchForKeyboard();
    } else {
        assign(keyboardStarting_, false);
        bool wasRunning = s_.keyboard->running();
        s_.keyboard->stop();
        assign(keyboardReady_, false);
        if (wasRunning) {
            relaunch();
            return;
        }
        relaunchForKeyboard();
    }

    if (grantChanged || (accessibilityGranted_ && keyboardReady_) != wasReady) {
        if (onChange) onChange();
        s_.focus->attach();
    }
    if (accessibilityGranted_ && keyboardReady_) {
        waitUntil_.reset();
        if (!accessibilityRequested_) setStored(accessibilityRequested_, true, AppSettings::setAccessibilityRequested);
    }
    if (trusted) {
        accessibilityRepairJudgedAt_.reset();
        if (accessibilityFirstAsk_) setStored(accessibilityFirstAsk_, false, AppSettings::setAccessibilityFirstAsk);
        if (accessibilityByHand_) assign(accessibilityByHand_, false);
    } else if (accessibilityRepairJudgedAt_ && now() >= *accessibilityRepairJudgedAt_) {
        accessibilityRepairJudgedAt_.reset();
        permissionsLog("Accessibility: still not let in after Allow Again; the way by hand is shown");
        assign(accessibilityByHand_, true);
    }

    AppAccessState next;
    if (trusted) {
        next = keyboardReady_ && evidence.canPostEvents ? AppAccessState::ready
               : keyboardStarting_                      ? AppAccessState::checking
                                                        : AppAccessState::keyboardUnavailable;
    } else if (windowOpen(waitUntil_)) {
        next = AppAccessState::waiting;
    } else if (!accessibilityRequested_) {
        next = AppAccessState::needsApproval;
    } else if (accessibilityFirstAsk_ && !accessibilityByHand_) {
        next = AppAccessState::switchedOff;
    } else {
        next = AppAccessState::unavailable;
    }
    assign(state_, next);
}

std::optional<AccessNeed> Permissions::need() const {
    bool ready = accessibilityGranted_ && keyboardReady_;
    if (ready && screenRecording_) return std::nullopt;
    if (ready && screenRecordingNeedsReopen_) return AccessNeed::reopenForScreenRecording;
    if (ready) return AccessNeed::allowScreenRecording;
    if (keyboardStarting_) return std::nullopt;
    if (accessibilityGranted_) return AccessNeed::reopenForKeyboard;
    return AccessNeed::allowAccessibility;
}

QString Permissions::needName() const {
    auto n = need();
    return n ? QString::fromUtf8(name(*n).data()) : QString();
}

AppAccessState Permissions::screenRecordingState() const {
    if (screenRecording_ || screenRecordingNeedsReopen_) return AppAccessState::ready;
    if (screenRecordingWaiting_) return AppAccessState::waiting;
    if (!screenRecordingRequested_) return AppAccessState::needsApproval;
    if (screenRecordingFirstAsk_ && !screenRecordingByHand_) return AppAccessState::switchedOff;
    return AppAccessState::unavailable;
}

void Permissions::refreshNotifications() {
    if (s_.notices && s_.notices->available()) s_.notices->refresh();
}

void Permissions::requestNotifications() {
    if (s_.notices && s_.notices->available()) s_.notices->request();
}

// MARK: relaunch

double Permissions::secondsSinceRelaunch() const {
    if (!s_.preferences) return 1e300;
    auto at = AppSettings::keyboardRelaunchAt(*s_.preferences);
    if (!at) return 1e300;
    return std::chrono::duration<double>(wallNow() - *at).count();
}

void Permissions::relaunchForKeyboard() {
    if (!onboardingComplete() || !accessibilityGranted_ || keyboardReady_ || keyboardStarting_) return;
    if (!(secondsSinceRelaunch() > 120.0)) return;
    if (s_.preferences) AppSettings::setKeyboardRelaunchAt(*s_.preferences, wallNow());
    relaunch();
}

void Permissions::relaunch() {
    if (s_.bundleURL.empty() || !s_.launcher) return;
    std::vector<std::string> arguments{"--relaunch-after", std::to_string(processID_)};
    if (s_.launch->startedInBackground()) arguments.push_back("--background");
    for (auto& a : s_.launch->handOver()) arguments.push_back(std::move(a));
    permissionsLog("relaunching " + s_.bundleURL);
    auto w = weak();
    auto queue = s_.mainQueue;
    s_.launcher->open(s_.bundleURL, arguments, [this, w, queue](std::optional<std::string> error) {
        queue->post([this, w, error] {
            if (w.expired()) return;
            if (error) {
                permissionsLogError("relaunch failed: " + *error);
                return;
            }
            s_.ending->end();
        });
    });
}

// MARK: requests and repair

void Permissions::requestAccessibility(std::function<void()> done) {
    if (accessibilityGranted_ || (s_.system && s_.system->accessibilityTrusted())) {
        refresh();
        if (done) done();
        return;
    }
    if (!windowOpen(waitUntil_))
        setStored(accessibilityFirstAsk_, !accessibilityRequested_, AppSettings::setAccessibilityFirstAsk);
    bool askedBefore = !accessibilityFirstAsk_;
    setStored(accessibilityRequested_, true, AppSettings::setAccessibilityRequested);
    waitUntil_ = now() + duration(windowSeconds);
    assign(state_, AppAccessState::waiting);
    askAccessibility(askedBefore, std::move(done));
}

void Permissions::askAccessibility(bool askedBefore, std::function<void()> done) {
    if (accessibilityRepairedAt_ && now() - *accessibilityRepairedAt_ < duration(windowSeconds)) {
        openPane(PrivacyList::accessibility);
        refresh();
        if (done) done();
        return;
    }
    accessibilityRepairedAt_ = now();
    auto w = weak();
    clear({PrivacyService::accessibility, PrivacyService::postEvent},
          [this, w, askedBefore, done](bool cleared) {
              if (w.expired()) return;
              assign(accessibilityByHand_, !cleared);
              accessibilityRepairJudgedAt_.reset();
              if (cleared && askedBefore) accessibilityRepairJudgedAt_ = now() + duration(windowSeconds);
              if (!cleared) {
                  openPane(PrivacyList::accessibility);
                  refresh();
                  if (done) done();
                  return;
              }
              if (s_.system) s_.system->askAccessibility();
              auto finish = [this, w, done](bool shown) {
                  if (w.expired()) return;
                  if (!shown) openPane(PrivacyList::accessibility);
                  refresh();
                  if (done) done();
              };
              if (s_.system) s_.system->alertShown(finish);
              else finish(false);
          });
}

void Permissions::requestScreenRecording(std::function<void()> done) {
    if (s_.system && s_.system->screenCaptureAllowed()) {
        refresh();
        if (done) done();
        return;
    }
    if (!windowOpen(screenRecordingWaitUntil_))
        setStored(screenRecordingFirstAsk_, !screenRecordingRequested_, AppSettings::setScreenRecordingFirstAsk);
    bool askedBefore = !screenRecordingFirstAsk_;
    setStored(screenRecordingRequested_, true, AppSettings::setScreenRecordingRequested);
    screenRecordingWaitUntil_ = now() + duration(windowSeconds);
    assign(screenRecordingWaiting_, true);
    askScreenRecording(askedBefore, std::move(done));
}

void Permissions::askScreenRecording(bool askedBefore, std::function<void()> done) {
    if (screenRecordingRepairedAt_ && now() - *screenRecordingRepairedAt_ < duration(windowSeconds)) {
        openPane(PrivacyList::screenRecording);
        if (done) done();
        return;
    }
    screenRecordingRepairedAt_ = now();
    auto w = weak();
    clear({PrivacyService::screenCapture}, [this, w, askedBefore, done](bool cleared) {
        if (w.expired()) return;
        assign(screenRecordingByHand_, !cleared);
        screenRecordingRepairJudgedAt_.reset();
        if (cleared && askedBefore) screenRecordingRepairJudgedAt_ = now() + duration(windowSeconds);
        if (s_.system) s_.system->askScreenCapture();
        auto finish = [this, w, done](bool shown) {
            if (w.expired()) return;
            if (shown || (s_.system && s_.system->screenCaptureAllowed())) refresh();
            else openPane(PrivacyList::screenRecording);
            if (done) done();
        };
        if (s_.system) s_.system->alertShown(finish);
        else finish(false);
    });
}

void Permissions::clear(std::vector<PrivacyService> services, std::function<void(bool)> done) {
    if (!bundleID_) {
        done(true);
        return;
    }
    struct Run {
        std::vector<PrivacyService> services;
        size_t index = 0;
        bool ok = true;
        std::function<void(bool)> done;
    };
    auto run = std::make_shared<Run>(Run{std::move(services), 0, true, std::move(done)});
    auto w = weak();
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, w, run, step] {
        while (run->index < run->services.size()) {
            PrivacyService service = run->services[run->index++];
            bool works = false;
            switch (service) {
            case PrivacyService::accessibility:
                works = (s_.system && s_.system->accessibilityTrusted());
                break;
            case PrivacyService::postEvent: works = (s_.system && s_.system->postEventsAllowed()); break;
            case PrivacyService::screenCapture:
                works = (s_.system && s_.system->screenCaptureAllowed());
                break;
            }
            if (works) {
                permissionsLog(std::string(rawValue(service)) + " works for this copy: left alone");
                continue;
            }
            if (!s_.reset) {
                run->ok = false;
                continue;
            }
            s_.reset->run(service, *bundleID_, [w, run, step](PrivacyResetResult result) {
                if (w.expired()) {
                    *step = nullptr;
                    return;
                }
                if (!result.cleared) run->ok = false;
                auto next = *step;
                next();
            });
            return;
        }
        auto finish = std::move(run->done);
        *step = nullptr;  // breaks the cycle
        finish(run->ok);
    };
    auto first = *step;
    first();
}

void Permissions::accessibilityButtonPressed() {
    if (accessibilityByHand_ && state_ == AppAccessState::unavailable) showByHand(PrivacyList::accessibility);
    else requestAccessibility();
}

void Permissions::screenRecordingButtonPressed() {
    if (screenRecordingByHand_ && screenRecordingState() == AppAccessState::unavailable)
        showByHand(PrivacyList::screenRecording);
    else requestScreenRecording();
}

void Permissions::showByHand(PrivacyList list) {
    if (!s_.bundleURL.empty() && s_.system) s_.system->reveal(s_.bundleURL);
    const char* pane = accessibilityPane;
    if (list == PrivacyList::accessibility) waitUntil_ = now() + duration(windowSeconds);
    else pane = screenCapturePane;
    bool opened = s_.system && s_.system->open(pane);
    if (!opened) {
        if (list == PrivacyList::accessibility) waitUntil_.reset();
        if (onError) onError(AccessCopy::openByHand(list));
    }
    refresh();
}

void Permissions::openPane(PrivacyList list) {
    bool accessibility = list == PrivacyList::accessibility;
    bool opened = s_.system && s_.system->open(accessibility ? accessibilityPane : screenCapturePane);
    if (opened) return;
    if (accessibility) {
        waitUntil_.reset();
    } else {
        screenRecordingWaitUntil_.reset();
        if (screenRecordingWaiting_) assign(screenRecordingWaiting_, false);
    }
    if (onError) onError(AccessCopy::openPaneFailed(list));
}

}  // namespace moxel
