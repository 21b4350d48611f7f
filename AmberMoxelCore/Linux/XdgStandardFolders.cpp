// The standard folders on Linux: the XDG base directories.
#include "Platform/StandardFolders.h"

#include "Linux/DesktopAppDirectory.h"
#include "Linux/XdgFolders.h"

namespace moxel::standard_folders {

std::optional<std::filesystem::path> resources() { return XdgFolders::standardResources(); }

std::filesystem::path applicationSupport() { return XdgFolders::applicationSupport(); }

std::vector<std::filesystem::path> dataDirectories() { return DesktopAppDirectory::standardDataDirectories(); }

}  // namespace moxel::standard_folders
