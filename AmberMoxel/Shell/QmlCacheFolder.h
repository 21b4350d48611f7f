#pragma once
// Where Qt keeps the QML it compiles at run time: "qmlcache" in the program's cache folder
// ($XDG_CACHE_HOME/ambermoxel, else ~/.cache/ambermoxel), both folders kept private as the
// program's own are (made with mode 0700; a link at either name, or a folder another user owns,
// is refused). Qt's own choice would follow a link or another user's folder planted at those
// names. Where the folders can't be private, the disk cache is off and QML is compiled in memory
// at each start. Qt reads these variables once, at the first QML file it compiles, so `use`
// comes before any QML engine.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace moxel::QmlCacheFolder {

// The private folder for the cache, made if missing; nothing, with the reason in `problem`, when
// there is none.
std::optional<std::filesystem::path> choose(const std::map<std::string, std::string>& environment,
                                            std::string* problem = nullptr);

// Points Qt's disk cache at that folder (QML_DISK_CACHE_PATH), or turns it off
// (QML_DISABLE_DISK_CACHE) with the reason in the log. A cache folder or a switch-off set in
// `environment` (the user's) is kept.
void use(const std::map<std::string, std::string>& environment);

}  // namespace moxel::QmlCacheFolder
