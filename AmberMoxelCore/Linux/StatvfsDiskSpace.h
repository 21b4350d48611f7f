#pragma once
// Free space of a volume: the blocks an unprivileged process may still use.
#include "Platform/SmallSeams.h"

namespace moxel {

class StatvfsDiskSpace final : public DiskSpace {
public:
    // Throws std::filesystem::filesystem_error when the path cannot be examined (for example,
    // when it does not exist).
    std::optional<int64_t> available(const std::filesystem::path& path) const override;
};

}  // namespace moxel
