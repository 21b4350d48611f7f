/*
 * Picks a private folder for Qt's compiled QML from the given environment and passes the result to
 * Qt through the process's own environment variables, falling back to no disk cache.
 */
#include "Shell/QmlCacheFolder.h"

#include <cstdlib>

#include "Platform/Log.h"
#include "Platform/PrivateFiles.h"

namespace moxel::QmlCacheFolder {

namespace {

std::optional<std::string> qmlCacheVariable(const std::map<std::string, std::string>& environment, const char* name) {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<std::filesystem::path> choose(const std::map<std::string, std::string>& environment,
                                            std::string* problem) {
    std::filesystem::path caches;
    // A relative XDG_CACHE_HOME is passed over, not resolved: with "cache" there and HOME=/home/a,
    // the base is /home/a/.cache.
    if (auto cache = qmlCacheVariable(environment, "XDG_CACHE_HOME"); cache && std::filesystem::path(*cache).is_absolute())
        caches = *cache;
    else if (auto home = qmlCacheVariable(environment, "HOME"))
        caches = std::filesystem::path(*home) / ".cache";
    if (caches.empty()) {
        if (problem) *problem = "no cache folder";
        return std::nullopt;
    }
    // The program's folder first: made private, so that no one else can plant anything in it.
    const std::filesystem::path own = caches / "ambermoxel";
    const std::filesystem::path folder = own / "qmlcache";
    if (!PrivateFiles::ensureFolder(own, problem) || !PrivateFiles::ensureFolder(folder, problem)) return std::nullopt;
    return folder;
}

void use(const std::map<std::string, std::string>& environment) {
    // The two tests differ on purpose of meaning: a switch-off counts even when set to an empty
    // value, while an empty cache path counts as unset and is replaced.
    if (environment.count("QML_DISABLE_DISK_CACHE") || qmlCacheVariable(environment, "QML_DISK_CACHE_PATH")) return;
    std::string problem;
    if (auto folder = choose(environment, &problem)) {
        ::setenv("QML_DISK_CACHE_PATH", folder->c_str(), 1);
        return;
    }
    Log::warning("SHELL", "Compiled views are kept in memory only: " + problem + ".");
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 1);
}

}  // namespace moxel::QmlCacheFolder
