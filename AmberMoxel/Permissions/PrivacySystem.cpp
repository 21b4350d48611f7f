#include "Permissions/PrivacySystem.h"

#include <cstdlib>
#include <cstring>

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

}  // namespace moxel
