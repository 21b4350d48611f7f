// Default of Platform::disk(): statvfs.
#include "Linux/StatvfsDiskSpace.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<DiskSpace> disk() { return std::make_shared<StatvfsDiskSpace>(); }

}  // namespace moxel::platform_defaults
