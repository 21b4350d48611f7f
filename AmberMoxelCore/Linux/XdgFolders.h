#pragma once
// Folders of the application on Linux: the shipped resources, and the per-user data and cache
// folders of the XDG base directories.
#include <filesystem>
#include <optional>

#include "Platform/SmallSeams.h"

namespace moxel {

class XdgFolders final : public Folders {
public:
    explicit XdgFolders(std::optional<std::filesystem::path> resources) : resources(std::move(resources)) {}

    // Nothing without a resource folder, or when nothing exists at that name inside it. A name
    // that is absolute or climbs out with ".." gives nothing.
    std::optional<std::filesystem::path> resource(const std::string& name) const override;

    // A `resources` folder next to the running executable when there is one (the installed
    // layout), otherwise the build's resources folder when it exists.
    static std::optional<std::filesystem::path> standardResources();
    // $XDG_DATA_HOME/ambermoxel (default ~/.local/share/ambermoxel).
    static std::filesystem::path applicationSupport();
    // $XDG_CACHE_HOME/ambermoxel (default ~/.cache/ambermoxel).
    static std::filesystem::path caches();

    const std::optional<std::filesystem::path> resources;
};

}  // namespace moxel
