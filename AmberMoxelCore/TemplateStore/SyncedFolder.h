#pragma once
// Where the template files go when the user picks a folder to sync them in. A folder that holds
// files of the user's own (the home folder, a sync tool's top folder, the desktop's file
// templates folder) gets a subfolder `subfolder` for them; one that holds nothing but the
// store's own files, or already holds another computer's templates, is used as it is. Reads
// the folder's listing only; any thread.
#include <filesystem>

namespace moxel::syncedfolder {

inline constexpr const char* subfolder = "Amber Moxel";

// The folder the templates go to when `picked` (an absolute path) is chosen. `home` is the
// user's home folder (empty when unknown): it and every folder above it take the subfolder,
// whatever they list.
std::filesystem::path target(const std::filesystem::path& picked, const std::filesystem::path& home);

}  // namespace moxel::syncedfolder
