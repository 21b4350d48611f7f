// Default of Platform::preferences(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Preferences> preferences() { return nullptr; }

}  // namespace moxel::platform_defaults
