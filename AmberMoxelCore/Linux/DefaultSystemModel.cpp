// Default of Platform::systemModel(): Linux carries no on-device language model, so it is absent.
#include "Platform/Platform.h"
#include "Platform/SystemModel.h"

namespace moxel::platform_defaults {

std::shared_ptr<SystemModel> systemModel() { return nullptr; }

}  // namespace moxel::platform_defaults
