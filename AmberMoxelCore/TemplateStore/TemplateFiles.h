#pragma once
// Reading and writing the template files. Every write is whole and atomic (a temporary file in
// the same folder, then a rename) under an exclusive advisory lock on the folder's lock file
// ".ambermoxel.lock"; reads take the same lock shared, so that another process of this program
// never sees a half-written file. A synced folder's own tool may still replace files at any
// time; readers treat what they find as whole.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel::TemplateFiles {

inline constexpr const char* lockName = ".ambermoxel.lock";

std::optional<std::string> read(const std::filesystem::path& file);
// Creates the parent folder when needed. False when anything failed (the old file then stays).
// `lockFolder` false writes a file outside the template folders (an export) without a lock file.
bool write(const std::string& data, const std::filesystem::path& file, bool lockFolder = true);
bool remove(const std::filesystem::path& file);
// Regular files of the folder (hidden ones too), sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder);
// Copies a damaged file beside itself as "<name>.corrupt" (".corrupt.2", … when taken), unless
// an identical copy is already kept. Answers where it was kept.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file);
std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& file);

}  // namespace moxel::TemplateFiles
