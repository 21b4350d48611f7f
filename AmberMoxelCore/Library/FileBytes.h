#pragma once
// Whole files as bytes for the store, the catalogue and the pack tool: read whole (nothing when
// the file cannot be read, a folder included), and written whole and atomically (a temporary
// file beside it, renamed into place). Any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace moxel::FileBytes {

std::optional<std::string> read(const std::filesystem::path& file);
// Throws std::system_error with the platform's error; the file is then as it was.
void write(const std::filesystem::path& file, const std::string& bytes);

}  // namespace moxel::FileBytes
