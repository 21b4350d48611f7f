/*
 * Creates folders private to the effective user and checks whether existing paths are. Checks use
 * lstat, so a link in the last place is judged as itself, not as its target. Only ensureFolder
 * changes anything; the other two functions just answer.
 */
#include "Platform/PrivateFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace moxel::PrivateFiles {

bool ensureFolder(const fs::path& folder, std::string* problem) {
    auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    if (folder.empty()) return fail("no folder");
    fs::path built;
    for (const fs::path& part : folder) {
        built /= part;
        // An existing part is accepted here whatever it is; only the complete path is examined,
        // after the loop.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(built.string() + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(folder.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return fail(folder.string() + " is not a folder");
    if (info.st_uid != ::geteuid()) return fail(folder.string() + " belongs to another user");
    // The mask covers group and other permissions: 0755 leaves 055 and is narrowed, 0700 leaves 0.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(folder.string() + ": " + std::strerror(errno));
    return true;
}

bool ownedByUser(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

bool isPrivateFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace moxel::PrivateFiles
