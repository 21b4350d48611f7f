#pragma once
// The states of a permission, the one step asked of the user, and the notification grant.
#include <string_view>

namespace moxel {

enum class AppAccessState { checking, needsApproval, waiting, switchedOff, unavailable, keyboardUnavailable, ready };
enum class AccessNeed { allowAccessibility, reopenForKeyboard, allowScreenRecording, reopenForScreenRecording };
enum class NoticeAccess { unknown, notAsked, allowed, denied };
// One list of the desktop's permissions, for texts and repair steps.
enum class PrivacyList { accessibility, screenRecording };

std::string_view name(AppAccessState state);
std::string_view name(AccessNeed need);
std::string_view name(NoticeAccess access);

}  // namespace moxel
