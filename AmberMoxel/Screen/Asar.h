#pragma once
// The font files inside an Electron application's asar archive ("app.asar"; files marked
// unpacked lie beside it in "app.asar.unpacked"), listed from the archive's JSON header and
// written out one by one as ordinary files. Read only; any thread. Member names that climb out
// of their folder ("..", ".", names with a slash) or are absolute are refused.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel::Asar {

struct Entry {
    std::string path;      // inside the archive: "/" and the member name for each level
    uint64_t offset = 0;   // absolute position of the file's bytes in the archive
    int64_t size = 0;      // bytes; 0 when the header gives none
    bool unpacked = false; // the file lies in the unpacked folder beside the archive
    bool operator==(const Entry&) const = default;
};

// The font files (ttf, otf, ttc, woff, woff2) of the archive; empty when it cannot be read.
std::vector<Entry> fonts(const std::filesystem::path& archive);
// Writes the entry's bytes into `folder` (made when missing), under its file name prefixed by
// a digest of the archive and entry paths, so that two fonts of one name never share a file.
// A file already there with the entry's size is reused. Nothing when the bytes cannot be read
// in full or written.
std::optional<std::filesystem::path> extract(const Entry& entry, const std::filesystem::path& archive,
                                             const std::filesystem::path& folder);

// Writes the bytes to a temporary file beside `target`, then renames it into place.
bool writeWhole(const std::filesystem::path& target, const std::string& bytes);

}  // namespace moxel::Asar
