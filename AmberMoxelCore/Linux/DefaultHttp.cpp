// Default of Platform::http(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<HTTPStreaming> http() { return nullptr; }

}  // namespace moxel::platform_defaults
