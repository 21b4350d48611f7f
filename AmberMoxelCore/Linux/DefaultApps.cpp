// Default of Platform::apps(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<AppDirectory> apps() { return nullptr; }

}  // namespace moxel::platform_defaults
