#pragma once
// Folders and files that only the user who runs the program may read or change, whatever the
// process's umask: folders are made with mode 0700, and a folder or file that another user owns
// is refused. Blocking file-system calls; any thread.
#include <filesystem>
#include <string>

namespace moxel::PrivateFiles {

// Makes `folder` and its missing parents with mode 0700. An existing `folder` must be a folder
// (not a link) owned by this user; one that others may read or change is narrowed to 0700.
// False, with the reason in `problem`, when that cannot be done.
bool ensureFolder(const std::filesystem::path& folder, std::string* problem = nullptr);

// Whether the file or folder at `path` (not following a last link) is owned by this user;
// false when it is missing.
bool ownedByUser(const std::filesystem::path& path);

// Whether `folder` is a folder (not a link) of this user's that no one else may enter: mode 0700.
bool isPrivateFolder(const std::filesystem::path& folder);

}  // namespace moxel::PrivateFiles
