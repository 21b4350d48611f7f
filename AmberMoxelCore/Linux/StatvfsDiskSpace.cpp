/*
 * Multiplies the free blocks by their unit and returns the bytes, capped at the largest int64_t.
 */
#include "Linux/StatvfsDiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace moxel {

std::optional<int64_t> StatvfsDiskSpace::available(const std::filesystem::path& path) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        throw std::filesystem::filesystem_error("Cannot read the free space of the volume", path,
                                                std::error_code(errno, std::generic_category()));
    using Wide = unsigned __int128;
    // f_bavail counts units of f_frsize, not of f_bsize. The product is formed in 128 bits, so it
    // cannot wrap before the cap is applied.
    Wide bytes = static_cast<Wide>(info.f_bavail) * static_cast<Wide>(info.f_frsize);
    constexpr Wide most = static_cast<Wide>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(bytes > most ? most : bytes);
}

}  // namespace moxel
