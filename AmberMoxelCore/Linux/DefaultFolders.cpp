// Default of Platform::folders(): the shipped resources folder.
#include "Linux/XdgFolders.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<Folders> folders() { return std::make_shared<XdgFolders>(XdgFolders::standardResources()); }

}  // namespace moxel::platform_defaults
