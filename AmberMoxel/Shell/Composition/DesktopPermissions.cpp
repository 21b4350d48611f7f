#include "Shell/Composition/DesktopPermissions.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

#include "Permissions/A11yBus.h"
#include "Permissions/PermissionChecks.h"
#include "Permissions/SerialQueue.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"

namespace moxel {

namespace {

constexpr int busTimeoutMs = 1000;
constexpr int resetTimeoutMs = 10000;

// Runs on the reset worker; never on the main thread.
PrivacyResetResult resetNow(PrivacyService service, const std::string& bundleID) {
    std::string raw(rawValue(service));
    permissionsLog("reset " + raw + " " + bundleID + ": starting");
    switch (service) {
    case PrivacyService::accessibility: {
        if (!A11yBus::address(resetTimeoutMs)) {
            permissionsLogError("reset " + raw + " could not start: the accessibility bus does not answer");
            return PrivacyResetResult::refused("The accessibility bus does not answer.");
        }
        A11yBus::setEnabled(false, resetTimeoutMs);
        bool on = A11yBus::setEnabled(true, resetTimeoutMs);
        permissionsLog("reset " + raw + ": switched off and on, " + (on ? "now on" : "still off"));
        return on ? PrivacyResetResult::clearedResult()
                  : PrivacyResetResult::refused("Accessibility did not switch on again.");
    }
    case PrivacyService::postEvent: {
        bool ok = PermissionChecks::xtestPresent();
        permissionsLog("reset " + raw + ": " + (ok ? "nothing to reset" : "the display has no XTEST extension"));
        return ok ? PrivacyResetResult::clearedResult()
                  : PrivacyResetResult::refused("The display cannot take posted keys (no XTEST extension).");
    }
    case PrivacyService::screenCapture: {
        bool ok = PermissionChecks::rootCaptureWorks();
        permissionsLog("reset " + raw + ": " + (ok ? "nothing to reset" : "the display refuses captures"));
        return ok ? PrivacyResetResult::clearedResult()
                  : PrivacyResetResult::refused("The display refuses screen captures.");
    }
    }
    return PrivacyResetResult::refused("Unknown service.");
}

}  // namespace

namespace {

class DesktopPrivacyReset final : public PrivacyReset {
public:
    explicit DesktopPrivacyReset(std::shared_ptr<MainQueue> mainQueue)
        : worker_(std::make_shared<PermissionQueue>("app.ambermoxel.privacy-reset")), mainQueue_(std::move(mainQueue)) {}
    void run(PrivacyService service, const std::string& bundleID, std::function<void(PrivacyResetResult)> done) override {
        if (permissionsUnderTests()) {
            done(PrivacyResetResult::refused("The real privacy reset is never run from a test."));
            return;
        }
        worker_->post([service, bundleID, done = std::move(done), mainQueue = mainQueue_] {
            PrivacyResetResult result = resetNow(service, bundleID);
            mainQueue->post([done, result] { done(result); });
        });
    }

private:
    std::shared_ptr<PermissionQueue> worker_;
    std::shared_ptr<MainQueue> mainQueue_;
};

class DesktopPrivacySystem final : public PrivacySystem {
public:
    explicit DesktopPrivacySystem(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}
    bool accessibilityTrusted() override {
        return A11yBus::address(busTimeoutMs) && A11yBus::switchedOn(busTimeoutMs);
    }
    bool postEventsAllowed() override { return PermissionChecks::xtestPresent(); }
    bool screenCaptureAllowed() override { return PermissionChecks::rootCaptureWorks(); }
    void askAccessibility() override {
        if (permissionsUnderTests()) return;
        bool on = A11yBus::setEnabled(true, busTimeoutMs);
        permissionsLog(std::string("Accessibility switched on for the session: ") + (on ? "taken" : "not taken"));
    }
    void askScreenCapture() override {}
    void alertShown(std::function<void(bool)> done) override { mainQueue_->post([done] { done(false); }); }
    bool open(const std::string& address) override {
        if (address == Permissions::accessibilityPane) {
            if (permissionsUnderTests()) return false;
            return A11yBus::setEnabled(true, busTimeoutMs);
        }
        if (address == Permissions::screenCapturePane) return false;
        if (permissionsUnderTests()) return false;
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    }
    void reveal(const std::string& path) override {
        if (permissionsUnderTests()) return;
        A11yBus::showInFileManager(path, busTimeoutMs);
    }

private:
    std::shared_ptr<MainQueue> mainQueue_;
};

}  // namespace

std::shared_ptr<PrivacyReset> desktopPrivacyReset(std::shared_ptr<MainQueue> mainQueue) {
    return std::make_shared<DesktopPrivacyReset>(std::move(mainQueue));
}

std::shared_ptr<PrivacySystem> desktopPrivacySystem(std::shared_ptr<MainQueue> mainQueue) {
    return std::make_shared<DesktopPrivacySystem>(std::move(mainQueue));
}

namespace {

class DesktopAccessibilityChecks final : public AccessibilityChecks {
public:
    explicit DesktopAccessibilityChecks(int timeoutMs) : timeoutMs_(timeoutMs) {}
    bool reportedTrusted() override {
        return A11yBus::address(std::max(timeoutMs_, 250)) && A11yBus::switchedOn(std::max(timeoutMs_, 250));
    }
    AccessibilityEvidence::Probe probe() override {
        switch (A11yBus::probeDesktop(timeoutMs_)) {
        case A11yBus::Probe::allowed: return AccessibilityEvidence::Probe::allowed;
        case A11yBus::Probe::denied: return AccessibilityEvidence::Probe::denied;
        case A11yBus::Probe::unavailable: break;
        }
        return AccessibilityEvidence::Probe::unavailable;
    }
    bool canPostEvents() override { return PermissionChecks::xtestPresent(); }

private:
    int timeoutMs_;
};

}  // namespace

std::shared_ptr<AccessibilityChecks> desktopAccessibilityChecks(double probeTimeoutSeconds) {
    return std::make_shared<DesktopAccessibilityChecks>(std::max(1, int(probeTimeoutSeconds * 1000)));
}

namespace {

// A notification server on the session bus counts as allowed, none as denied.
class DesktopNotices final : public Permissions::Notices {
public:
    explicit DesktopNotices(std::shared_ptr<MainQueue> mainQueue)
        : mainQueue_(std::move(mainQueue)), changed_(std::make_shared<std::function<void(NoticeAccess)>>()) {}
    bool available() override { return true; }
    void refresh() override {
        bool present = A11yBus::notificationServerPresent(500);
        mainQueue_->post([changed = changed_, present] {
            if (*changed) (*changed)(present ? NoticeAccess::allowed : NoticeAccess::denied);
        });
    }
    void request() override { refresh(); }
    void whenChanged(std::function<void(NoticeAccess)> changed) override { *changed_ = std::move(changed); }

private:
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<std::function<void(NoticeAccess)>> changed_;
};

// An X11 capture works as soon as it is allowed: no grant waits for a reopen.
class DesktopSampler final : public Permissions::Sampler {
public:
    explicit DesktopSampler(std::shared_ptr<PrivacySystem> system) : system_(std::move(system)) {}
    bool captureAllowed() override { return system_->screenCaptureAllowed(); }
    bool awaitingReopen() override { return false; }

private:
    std::shared_ptr<PrivacySystem> system_;
};

class SpawnLauncher final : public Permissions::Launcher {
public:
    void open(const std::string& path, const std::vector<std::string>& arguments,
              std::function<void(std::optional<std::string>)> done) override {
        done(PermissionChecks::spawnDetached(path, arguments));
    }
};

}  // namespace

std::shared_ptr<Permissions::Notices> desktopNoticeAccess(std::shared_ptr<MainQueue> mainQueue) {
    return std::make_shared<DesktopNotices>(std::move(mainQueue));
}

std::shared_ptr<Permissions::Launcher> desktopLauncher() { return std::make_shared<SpawnLauncher>(); }

Permissions::Services desktopPermissionServices(std::shared_ptr<Preferences> preferences, KeyboardTap& tap,
                                                FocusObserver& focus, std::shared_ptr<MainQueue> mainQueue,
                                                std::optional<std::string> bundleID) {
    Permissions::Services s;
    s.preferences = std::move(preferences);
    s.keyboard = Permissions::Keyboard::of(tap);
    s.focus = Permissions::Focus::of(focus);
    s.system = desktopPrivacySystem(mainQueue);
    s.sampler = std::make_shared<DesktopSampler>(s.system);
    s.probe = std::make_shared<AccessibilityPermission>(mainQueue, desktopAccessibilityChecks());
    s.reset = desktopPrivacyReset(mainQueue);
    s.bundleID = std::move(bundleID);
    s.notices = desktopNoticeAccess(mainQueue);
    s.clock = Clock::continuous();
    s.mainQueue = std::move(mainQueue);
    s.bundleURL = PermissionChecks::executablePath();
    s.launcher = desktopLauncher();
    return s;
}

}  // namespace moxel
