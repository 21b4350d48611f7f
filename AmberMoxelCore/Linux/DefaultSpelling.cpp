// Default of Platform::spelling(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SpellChecking> spelling() { return nullptr; }

}  // namespace moxel::platform_defaults
