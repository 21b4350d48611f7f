// Default of Platform::cursors(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Cursors> cursors() { return nullptr; }

}  // namespace moxel::platform_defaults
