/*
 * Works out where the shipped resources lie and where the user's data and cache belong, from the
 * environment, the account entry and the place of the running executable. No folder is created
 * here, so the data and cache paths may not exist yet. A lookup by name stays within the root
 * given at construction; finding that root is a separate static step.
 */
#include "Linux/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace moxel {
namespace fs = std::filesystem;

namespace {

fs::path home() {
    // An empty HOME counts as unset.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

// An XDG base directory: the variable when it holds an absolute path, else the fallback.
fs::path baseDirectory(const char* variable, const fs::path& fallback) {
    if (const char* value = std::getenv(variable); value && *value) {
        fs::path path(value);
        // A relative value is ignored, as the XDG specification asks; otherwise the folder would
        // depend on the working directory.
        if (path.is_absolute()) return path;
    }
    return fallback;
}

}  // namespace

std::optional<fs::path> XdgFolders::resource(const std::string& name) const {
    if (!resources) return std::nullopt;
    fs::path relative(name);
    // Appending a path with a root would replace the resource folder instead of extending it.
    if (relative.has_root_path()) return std::nullopt;
    // Whole components are compared, so a name like "a..b" still passes.
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    fs::path path = *resources / relative;
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    return path;
}

std::optional<fs::path> XdgFolders::standardResources() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path beside = executable.parent_path() / "resources";
        if (fs::is_directory(beside, error)) return beside;
        // Installed: <prefix>/bin/ambermoxel with <prefix>/share/ambermoxel/resources.
        fs::path installed = executable.parent_path().parent_path() / "share" / "ambermoxel" / "resources";
        if (fs::is_directory(installed, error)) return installed;
    }
#ifdef MOXEL_RESOURCES_DIR
    fs::path built(MOXEL_RESOURCES_DIR);
    if (fs::is_directory(built, error)) return built;
#endif
    return std::nullopt;
}

fs::path XdgFolders::applicationSupport() {
    return baseDirectory("XDG_DATA_HOME", home() / ".local" / "share") / "ambermoxel";
}

fs::path XdgFolders::caches() { return baseDirectory("XDG_CACHE_HOME", home() / ".cache") / "ambermoxel"; }

}  // namespace moxel
