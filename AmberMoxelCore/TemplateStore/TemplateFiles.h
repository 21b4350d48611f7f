#pragma once
// Reading and writing the template files. Every write is whole and atomic (a temporary file in
// the same folder, then a rename) under an exclusive advisory lock on the folder's lock file
// ".ambermoxel.lock"; reads take the same lock shared, so that another process of this program
// never sees a half-written file. A synced folder's own tool may still replace files at any
// time; readers treat what they find as whole. Anyone who can write to a synced folder may have
// planted links or giant files there: temporary files are created new (never through a link),
// the lock file is not opened through a link, and every read is bounded. Blocking; any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Templates/TemplatePack.h"

namespace moxel::TemplateFiles {

inline constexpr const char* lockName = ".ambermoxel.lock";

// Pack files (the own pack, learned and shipped packs, conflict copies): no larger pack decodes.
inline constexpr std::size_t packLimit = TemplatePack::maximumBytes;
// The store's other files (synced state, details, version history, team tokens): far past what
// the store itself writes, yet a planted giant is not read.
inline constexpr std::size_t recordLimit = 64'000'000;

struct Bytes {
    std::optional<std::string> data;  // nothing when missing, not a regular file, unreadable or too large
    bool tooLarge = false;            // there, but past the limit: refused unread
    bool unreadable = false;          // there, a regular file, yet opening or reading it failed
};

// At most `limit` bytes: a larger file is refused before reading, and the read itself stops
// after `limit` + 1 bytes, so a file that grew meanwhile is refused too.
Bytes readAtMost(const std::filesystem::path& file, std::size_t limit);
std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit);
// Creates the parent folder when needed. False when anything failed (the old file then stays).
// `lockFolder` false writes a file outside the template folders (an export) without a lock file.
bool write(const std::string& data, const std::filesystem::path& file, bool lockFolder = true);
bool remove(const std::filesystem::path& file);
// Regular files of the folder (hidden ones too), sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder);
// Copies a damaged file beside itself as "<name>.corrupt" (".corrupt.2", … when taken), unless
// an identical copy is already kept; a file past `limit`, one that cannot be read, or a link,
// is moved there instead of copied.
// Answers where it was kept.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::size_t limit);
// Moves a file that cannot be used to "<name>.corrupt" (".corrupt.2", … when taken), never over
// another file, so that nothing reads it again and nothing of it is lost. Answers where it went.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file);
std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& file);

}  // namespace moxel::TemplateFiles
