// Default of Platform::systemModel(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SystemModel> systemModel() { return nullptr; }

}  // namespace moxel::platform_defaults
