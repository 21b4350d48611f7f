#pragma once
// The one sentence that says what the user must do next about access (Accessibility, the
// keyboard connection, screen reading), or nothing when nothing is missing. The status card shows
// it under its headline. Pure; main thread (it reads `Permissions`).
#include <optional>
#include <string>

#include "Permissions/AccessState.h"

namespace moxel {

class Permissions;

namespace AccessAction {

struct Facts {
    std::optional<AccessNeed> need;
    AppAccessState state = AppAccessState::checking;
    AppAccessState screenRecordingState = AppAccessState::checking;
    bool accessibilityByHand = false;
    bool screenRecordingByHand = false;
};

std::optional<std::string> detail(const Facts& facts);
std::optional<std::string> detail(const Permissions& permissions);

}  // namespace AccessAction
}  // namespace moxel
