#pragma once
// An add-on file the user chose, read whole for installing: larger than `limit` bytes it is
// refused ("Package exceeds 256 KB."), judged by its size attribute before reading (a size that
// cannot be learned counts as too large) and by the read itself, which takes at most
// limit + 1 bytes, so a file whose size attribute says less than it holds is refused too.
// Any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

struct PackageFile {
    std::optional<std::string> bytes;
    std::string error;  // the sentence when there are no bytes

    static PackageFile read(const std::filesystem::path& file, std::size_t limit);
};

}  // namespace moxel
