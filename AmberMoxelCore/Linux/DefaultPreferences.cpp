// Default of Platform::preferences(): the user's settings file with the administrator's forced values.
#include "Linux/ManagedPreferences.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Preferences> preferences() { return std::make_shared<ManagedPreferences>(); }

}  // namespace moxel::platform_defaults
