// Default of Platform::addresses(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<NetworkAddresses> addresses() { return nullptr; }

}  // namespace moxel::platform_defaults
