// Default of Platform::secrets(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SecretStore> secrets() { return nullptr; }

}  // namespace moxel::platform_defaults
