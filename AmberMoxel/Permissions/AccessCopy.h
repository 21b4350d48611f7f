#pragma once
// The one place that words the permission states and the way to switch them on, so that
// onboarding, the settings rows and the request errors say the same thing.
#include <optional>
#include <string>
#include <vector>

#include "Permissions/AccessState.h"

namespace moxel::AccessCopy {

// The name of the Screen Recording permission.
const std::string& screenRecordingList();
// The sentence that says how to switch the application's access on.
std::string turnOn(PrivacyList list);
// The detail line under the Accessibility row, or nothing.
std::optional<std::string> statusDetail(AppAccessState state, bool byHand);
// One settings path: spaces inside a name become U+00A0 and the names are joined by
// U+00A0 "→" and a space, so a path breaks only after an arrow.
std::string place(const std::vector<std::string>& components);

// Errors of the requests: the pane could not be opened, or the way by hand could not start.
std::string openPaneFailed(PrivacyList list);
std::string openByHand(PrivacyList list);

}  // namespace moxel::AccessCopy
