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

PrivacyReset desktopPrivacyReset(std::shared_ptr<MainQueue> mainQueue) {
    auto worker = std::make_shared<PermissionQueue>("app.ambermoxel.privacy-reset");
    PrivacyReset reset;
    reset.run = [worker, mainQueue](PrivacyService service, const std::string& bundleID,
                                    std::function<void(PrivacyResetResult)> done) {
        if (permissionsUnderTests()) {
            done(PrivacyResetResult::refused("The real privacy reset is never run from a test."));
            return;
        }
        worker->post([service, bundleID, done = std::move(done), mainQueue] {
            PrivacyResetResult result = resetNow(service, bundleID);
            mainQueue->post([done, result] { done(result); });
        });
    };
    return reset;
}

PrivacySystem desktopPrivacySystem(std::shared_ptr<MainQueue> mainQueue) {
    PrivacySystem s;
    s.accessibilityTrusted = [] { return A11yBus::address(busTimeoutMs) && A11yBus::switchedOn(busTimeoutMs); };
    s.postEventsAllowed = [] { return PermissionChecks::xtestPresent(); };
    s.screenCaptureAllowed = [] { return PermissionChecks::rootCaptureWorks(); };
    s.askAccessibility = [] {
        if (permissionsUnderTests()) return;
        bool on = A11yBus::setEnabled(true, busTimeoutMs);
        permissionsLog(std::string("Accessibility switched on for the session: ") + (on ? "taken" : "not taken"));
    };
    s.askScreenCapture = [] {};
    s.alertShown = [mainQueue](std::function<void(bool)> done) { mainQueue->post([done] { done(false); }); };
    s.open = [](const std::string& address) {
        if (address == Permissions::accessibilityPane) {
            if (permissionsUnderTests()) return false;
            return A11yBus::setEnabled(true, busTimeoutMs);
        }
        if (address == Permissions::screenCapturePane) return false;
        if (permissionsUnderTests()) return false;
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    };
    s.reveal = [](const std::string& path) {
        if (permissionsUnderTests()) return;
        A11yBus::showInFileManager(path, busTimeoutMs);
    };
    return s;
}

AccessibilityPermission::Seams desktopAccessibilitySeams(double probeTimeoutSeconds) {
    int timeoutMs = std::max(1, int(probeTimeoutSeconds * 1000));
    AccessibilityPermission::Seams seams;
    seams.reportedTrusted = [timeoutMs] {
        return A11yBus::address(std::max(timeoutMs, 250)) && A11yBus::switchedOn(std::max(timeoutMs, 250));
    };
    seams.probe = [timeoutMs] {
        switch (A11yBus::probeDesktop(timeoutMs)) {
        case A11yBus::Probe::allowed: return AccessibilityEvidence::Probe::allowed;
        case A11yBus::Probe::denied: return AccessibilityEvidence::Probe::denied;
        case A11yBus::Probe::unavailable: break;
        }
        return AccessibilityEvidence::Probe::unavailable;
    };
    seams.canPostEvents = [] { return PermissionChecks::xtestPresent(); };
    return seams;
}

Permissions::Notices desktopNoticeAccess(std::shared_ptr<MainQueue> mainQueue) {
    auto callback = std::make_shared<std::function<void(NoticeAccess)>>();
    Permissions::Notices n;
    n.available = [] { return true; };
    n.refresh = [callback, mainQueue] {
        bool present = A11yBus::notificationServerPresent(500);
        mainQueue->post([callback, present] {
            if (*callback) (*callback)(present ? NoticeAccess::allowed : NoticeAccess::denied);
        });
    };
    n.request = n.refresh;
    n.setOnChange = [callback](std::function<void(NoticeAccess)> f) { *callback = std::move(f); };
    return n;
}

Permissions::Services desktopPermissionServices(std::shared_ptr<Preferences> preferences, KeyboardTap& tap,
                                                FocusObserver& focus, std::shared_ptr<MainQueue> mainQueue,
                                                std::optional<std::string> bundleID) {
    Permissions::Services s;
    s.preferences = std::move(preferences);
    s.keyboard = Permissions::Keyboard::of(tap);
    s.focus = Permissions::Focus::of(focus);
    s.system = desktopPrivacySystem(mainQueue);
    // An X11 capture works as soon as it is allowed: no grant waits for a reopen.
    s.sampler.captureAllowed = s.system.screenCaptureAllowed;
    s.sampler.awaitingReopen = [] { return false; };
    s.probe = std::make_shared<AccessibilityPermission>(mainQueue, desktopAccessibilitySeams());
    s.reset = desktopPrivacyReset(mainQueue);
    s.bundleID = std::move(bundleID);
    s.notices = desktopNoticeAccess(mainQueue);
    s.clock = Clock::continuous();
    s.mainQueue = std::move(mainQueue);
    s.bundleURL = PermissionChecks::executablePath();
    s.openApplication = [](const std::string& path, const std::vector<std::string>& arguments,
                           std::function<void(std::optional<std::string>)> done) {
        done(PermissionChecks::spawnDetached(path, arguments));
    };
    return s;
}

}  // namespace moxel
