// Default of Platform::text(). Replaced by the Linux implementation's owner.
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<TextAnalysis> text() { return nullptr; }

}  // namespace moxel::platform_defaults
