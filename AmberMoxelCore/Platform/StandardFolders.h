#pragma once
// The machine's standard folders for the application: the shipped resources, the per-user data
// folder and the desktop's data folders. Each is looked up afresh from the environment on every
// call; any thread. Defined beside the platform's folder code (Linux/XdgStandardFolders.cpp).
#include <filesystem>
#include <optional>
#include <vector>

namespace moxel::standard_folders {

// The shipped resources folder, when there is one.
std::optional<std::filesystem::path> resources();
// The application's per-user data folder (it may not exist yet).
std::filesystem::path applicationSupport();
// The desktop's data folders in precedence order (the user's first).
std::vector<std::filesystem::path> dataDirectories();

}  // namespace moxel::standard_folders
