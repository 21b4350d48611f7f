// Default of Platform::folders(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Folders> folders() { return nullptr; }

}  // namespace moxel::platform_defaults
