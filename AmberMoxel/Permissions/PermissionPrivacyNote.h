#pragma once
// The sentence under the permission rows and in onboarding: what the application looks at
// and where text goes.
#include <optional>
#include <string>

namespace moxel::PermissionPrivacyNote {

std::string text(const std::optional<std::string>& recipient);

}  // namespace moxel::PermissionPrivacyNote
