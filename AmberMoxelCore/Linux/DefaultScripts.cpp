// Default of Platform::scripts(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<ScriptEngine> scripts() { return nullptr; }

}  // namespace moxel::platform_defaults
