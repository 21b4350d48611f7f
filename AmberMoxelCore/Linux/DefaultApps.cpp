// Default of Platform::apps(): the desktop entries of the installed applications.
#include "Linux/DesktopAppDirectory.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<AppDirectory> apps() { return std::make_shared<DesktopAppDirectory>(); }

}  // namespace moxel::platform_defaults
