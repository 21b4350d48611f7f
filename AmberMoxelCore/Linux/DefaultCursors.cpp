// Default of Platform::cursors(): shape names and the installed icon themes.
#include "Linux/IconThemeCursors.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Cursors> cursors() { return std::make_shared<IconThemeCursors>(); }

}  // namespace moxel::platform_defaults
