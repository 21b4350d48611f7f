// Default of Platform::disk(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<DiskSpace> disk() { return nullptr; }

}  // namespace moxel::platform_defaults
