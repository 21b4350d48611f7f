// Default of Platform::addresses(): inet_pton and getaddrinfo.
#include "Linux/PosixNetworkAddresses.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<NetworkAddresses> addresses() { return std::make_shared<PosixNetworkAddresses>(); }

}  // namespace moxel::platform_defaults
