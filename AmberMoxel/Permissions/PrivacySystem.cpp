#include "Permissions/PrivacySystem.h"

#include <cstdlib>
#include <cstring>
#include <QDesktopServices>
#include <QUrl>

#include "Permissions/A11yBus.h"
#include "Permissions/PermissionChecks.h"
#include "Permissions/AccessState.h"
#include "Permissions/Permissions.h"
#include "Permissions/SerialQueue.h"
#include "Platform/Log.h"
#include "Platform/MainQueue.h"

namespace moxel {

std::string_view rawValue(PrivacyService service) {
    switch (service) {
    case PrivacyService::accessibility: return "Accessibility";
    case PrivacyService::postEvent: return "PostEvent";
    case PrivacyService::screenCapture: return "ScreenCapture";
    }
    return "";
}

std::string_view name(AppAccessState state) {
    switch (state) {
    case AppAccessState::checking: return "checking";
    case AppAccessState::needsApproval: return "needsApproval";
    case AppAccessState::waiting: return "waiting";
    case AppAccessState::switchedOff: return "switchedOff";
    case AppAccessState::unavailable: return "unavailable";
    case AppAccessState::keyboardUnavailable: return "keyboardUnavailable";
    case AppAccessState::ready: return "ready";
    }
    return "";
}

std::string_view name(AccessNeed need) {
    switch (need) {
    case AccessNeed::allowAccessibility: return "allowAccessibility";
    case AccessNeed::reopenForKeyboard: return "reopenForKeyboard";
    case AccessNeed::allowScreenRecording: return "allowScreenRecording";
    case AccessNeed::reopenForScreenRecording: return "reopenForScreenRecording";
    }
    return "";
}

std::string_view name(NoticeAccess access) {
    switch (access) {
    case NoticeAccess::unknown: return "unknown";
    case NoticeAccess::notAsked: return "notAsked";
    case NoticeAccess::allowed: return "allowed";
    case NoticeAccess::denied: return "denied";
    }
    return "";
}

bool permissionsUnderTests() {
    const char* flag = std::getenv("MOXEL_UNDER_TESTS");
    return flag && std::strcmp(flag, "1") == 0;
}

void permissionsLog(std::string_view message) { Log::info("PERMISSIONS", message); }
void permissionsLogError(std::string_view message) { Log::error("PERMISSIONS", message); }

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

PrivacyReset PrivacyReset::live(std::shared_ptr<MainQueue> mainQueue) {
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

PrivacySystem PrivacySystem::live(std::shared_ptr<MainQueue> mainQueue) {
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

}  // namespace moxel
