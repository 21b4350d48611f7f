#pragma once
// The one observable object that knows whether the application may work inside other
// applications: Accessibility (proven by a real probe), posting keys, screen captures and
// notifications. It checks them every 2 s and on activation, starts the keyboard tap only
// while Accessibility is proven and keys can be posted, stops it when either goes, asks for
// and repairs the permissions, and relaunches the application when the keyboard needs it.
// Main thread only.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Keyboard/KeyboardTap.h"
#include "Permissions/AccessState.h"
#include "Permissions/AccessibilityPermission.h"
#include "Permissions/PrivacySystem.h"
#include "Platform/Clock.h"
#include "Platform/Preferences.h"
#include "TemplateStore/ClockTimers.h"

namespace moxel {

class FocusObserver;
class MainQueue;

class Permissions final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY changed)
    Q_PROPERTY(bool keyboardReady READ keyboardReady NOTIFY changed)
    Q_PROPERTY(bool keyboardStarting READ keyboardStarting NOTIFY changed)
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool accessibilityRequested READ accessibilityRequested NOTIFY changed)
    Q_PROPERTY(bool accessibilityFirstAsk READ accessibilityFirstAsk NOTIFY changed)
    Q_PROPERTY(bool accessibilityByHand READ accessibilityByHand NOTIFY changed)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY changed)
    Q_PROPERTY(bool screenRecordingRequested READ screenRecordingRequested NOTIFY changed)
    Q_PROPERTY(bool screenRecordingFirstAsk READ screenRecordingFirstAsk NOTIFY changed)
    Q_PROPERTY(bool screenRecordingWaiting READ screenRecordingWaiting NOTIFY changed)
    Q_PROPERTY(bool screenRecordingByHand READ screenRecordingByHand NOTIFY changed)
    Q_PROPERTY(bool screenRecordingNeedsReopen READ screenRecordingNeedsReopen NOTIFY changed)
    Q_PROPERTY(QString screenRecordingState READ screenRecordingStateName NOTIFY changed)
    Q_PROPERTY(QString need READ needName NOTIFY changed)
    Q_PROPERTY(QString notifications READ notificationsName NOTIFY changed)

public:
    // The keyboard tap as these checks use it.
    class Keyboard {
    public:
        virtual ~Keyboard() = default;
        virtual KeyboardTap::Start start() = 0;
        virtual void stop() = 0;
        virtual bool running() = 0;
        // `settled` runs (on any thread) once an asking tap has its answer; empty: no longer.
        virtual void whenSettled(std::function<void()> settled) = 0;
        static std::shared_ptr<Keyboard> of(KeyboardTap& tap);
    };
    // The focus observer's grant and re-attachment.
    class Focus {
    public:
        virtual ~Focus() = default;
        virtual void setGranted(bool granted) = 0;
        virtual void attach() = 0;
        static std::shared_ptr<Focus> of(FocusObserver& observer);
    };
    // The screen sampler's fresh answer and whether a grant waits for a reopen.
    class Sampler {
    public:
        virtual ~Sampler() = default;
        virtual bool captureAllowed() = 0;
        virtual bool awaitingReopen() = 0;
    };
    // The notification grant as the notice service reports it.
    class Notices {
    public:
        virtual ~Notices() = default;
        virtual bool available() = 0;
        virtual void refresh() = 0;
        virtual void request() = 0;
        // `changed` gets each answer on the main thread; empty: no longer.
        virtual void whenChanged(std::function<void(NoticeAccess)> changed) = 0;
    };
    // Starts a new copy of a program with arguments; `done` gets an error text, or nothing on
    // success.
    class Launcher {
    public:
        virtual ~Launcher() = default;
        virtual void open(const std::string& path, const std::vector<std::string>& arguments,
                          std::function<void(std::optional<std::string>)> done) = 0;
    };
    // Whether the first run is over (the keyboard relaunch waits for it).
    class Onboarding {
    public:
        virtual ~Onboarding() = default;
        virtual bool complete() = 0;
    };
    // How this copy was started, for the copy a relaunch starts.
    class Launch {
    public:
        virtual ~Launch() = default;
        // This copy started in the background.
        virtual bool startedInBackground() { return false; }
        // Arguments handed on to the new copy.
        virtual std::vector<std::string> handOver() { return {}; }
    };
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<Keyboard> keyboard;     // required
        std::shared_ptr<Focus> focus;           // required
        std::shared_ptr<Sampler> sampler;       // none: the system's capture answer, no reopen
        std::shared_ptr<AccessibilityProbing> probe;
        std::shared_ptr<PrivacySystem> system;  // none: nothing granted, asked, opened or revealed
        std::shared_ptr<PrivacyReset> reset;    // none: every reset fails
        std::optional<std::string> bundleID;
        std::shared_ptr<MainQueue> mainQueue;   // required
        std::shared_ptr<Clock> clock;           // the poll and `now`; default: continuous
        std::shared_ptr<Clock> wallClock;       // the relaunch limit's dates; default: the real-time clock
        std::shared_ptr<Notices> notices;       // none: the grant stays unknown
        // What a relaunch starts (this program; empty: not relaunchable), and how (none: not
        // relaunchable).
        std::string bundleURL;
        std::shared_ptr<Launcher> launcher;
        // Ends this copy once its successor started. Default: the event loop quits.
        std::shared_ptr<ProcessEnd> ending;
        std::shared_ptr<Onboarding> onboarding;  // none: the first run is not over
        std::shared_ptr<Launch> launch;          // none: a foreground start, nothing handed over
        int processID = 0;                       // 0: this process
    };

    static constexpr const char* accessibilityPane = "settings:accessibility";
    static constexpr const char* screenCapturePane = "settings:screen-capture";
    static constexpr double pollSeconds = 2.0;
    static constexpr double windowSeconds = 20.0;

    // Refuses (std::invalid_argument) a keyboard, focus or main queue given as none.
    explicit Permissions(Services services, QObject* parent = nullptr);
    ~Permissions() override;

    // Told after a check changed what the application may do, and of a failed request.
    std::function<void()> onChange;
    std::function<void(const std::string&)> onError;

    void start();
    void stop();
    void refresh();
    void refreshNotifications();
    void relaunch();
    void relaunchForKeyboard();

    // Requests and repair; `done` runs when the request's steps are over.
    void requestAccessibility(std::function<void()> done = {});
    void requestScreenRecording(std::function<void()> done = {});
    Q_INVOKABLE void accessibilityButtonPressed();
    void showByHand(PrivacyList list);
    Q_INVOKABLE void screenRecordingButtonPressed();
    Q_INVOKABLE void reopen() { relaunch(); }
    Q_INVOKABLE void requestNotifications();

    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool keyboardReady() const { return keyboardReady_; }
    bool keyboardStarting() const { return keyboardStarting_; }
    AppAccessState state() const { return state_; }
    bool accessibilityRequested() const { return accessibilityRequested_; }
    bool accessibilityFirstAsk() const { return accessibilityFirstAsk_; }
    bool accessibilityByHand() const { return accessibilityByHand_; }
    bool screenRecording() const { return screenRecording_; }
    bool screenRecordingRequested() const { return screenRecordingRequested_; }
    bool screenRecordingFirstAsk() const { return screenRecordingFirstAsk_; }
    bool screenRecordingWaiting() const { return screenRecordingWaiting_; }
    bool screenRecordingByHand() const { return screenRecordingByHand_; }
    bool screenRecordingNeedsReopen() const { return screenRecordingNeedsReopen_; }
    NoticeAccess notifications() const { return notifications_; }
    std::optional<AccessNeed> need() const;
    AppAccessState screenRecordingState() const;
    const std::optional<std::string>& bundleID() const { return bundleID_; }
    bool onboardingComplete() const { return s_.onboarding && s_.onboarding->complete(); }

    QString stateName() const { return QString::fromUtf8(name(state_).data()); }
    QString screenRecordingStateName() const { return QString::fromUtf8(name(screenRecordingState()).data()); }
    QString needName() const;
    QString notificationsName() const { return QString::fromUtf8(name(notifications_).data()); }

signals:
    void changed();

private:
    void apply(const AccessibilityEvidence& evidence);
    void askAccessibility(bool askedBefore, std::function<void()> done);
    void askScreenRecording(bool askedBefore, std::function<void()> done);
    void clear(std::vector<PrivacyService> services, std::function<void(bool)> done);
    void openPane(PrivacyList list);
    // Seconds since the last relaunch for the keyboard (a great many when none is stored).
    double secondsSinceRelaunch() const;
    bool windowOpen(const std::optional<Clock::Instant>& until) const;
    Clock::Instant now() const { return s_.clock->now(); }
    PreferenceDate wallNow() const;

    template <typename T> void assign(T& field, T value) {
        if (field == value) return;
        field = value;
        emit changed();
    }
    // The field and its stored entry, written by the setting's setter.
    void setStored(bool& field, bool value, bool (*write)(Preferences&, const bool&));
    std::weak_ptr<bool> weak() const { return alive_; }

    Services s_;
    int processID_ = 0;
    std::optional<std::string> bundleID_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool accessibilityGranted_ = false;
    bool keyboardReady_ = false;
    bool keyboardStarting_ = false;
    AppAccessState state_ = AppAccessState::checking;
    bool accessibilityRequested_ = false;
    bool accessibilityFirstAsk_ = false;
    bool accessibilityByHand_ = false;
    bool screenRecording_ = false;
    bool screenRecordingRequested_ = false;
    bool screenRecordingFirstAsk_ = false;
    bool screenRecordingWaiting_ = false;
    bool screenRecordingByHand_ = false;
    bool screenRecordingNeedsReopen_ = false;
    NoticeAccess notifications_ = NoticeAccess::unknown;

    std::optional<Clock::Instant> accessibilityRepairedAt_, screenRecordingRepairedAt_;
    std::optional<Clock::Instant> accessibilityRepairJudgedAt_, screenRecordingRepairJudgedAt_;
    std::optional<Clock::Instant> waitUntil_, screenRecordingWaitUntil_;
    bool checking_ = false;
    int revision_ = 0;
    std::unique_ptr<ClockTimers> poll_;  // on the shared worker of its clock and queue
    QMetaObject::Connection activation_;
    bool started_ = false;
};

}  // namespace moxel
