#pragma once
// One running copy of the application. Each copy holds an advisory lock (flock) on one file
// that records its process identifier; dev and release builds share the file. A copy that the
// file still names but that no longer exists does not count, and its file is taken over.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace moxel {

namespace SingleCopy {

struct Copy {
    int32_t pid = 0;
    bool terminated = false;
    bool operator==(const Copy&) const = default;
};

// The process exists: a null signal succeeds or fails only for lack of permission.
bool exists(int32_t pid);
// The process has ended, or is a zombie waiting to be reaped.
bool terminated(int32_t pid);
// A live copy other than `ownPID`.
bool counts(const Copy& copy, int32_t ownPID);

// The identifier without a trailing ".dev".
std::string baseIdentifier(const std::string& bundleIdentifier);

}  // namespace SingleCopy

class SingleCopyLock {
public:
    // $XDG_RUNTIME_DIR/<base identifier>.lock, else the same name in $XDG_CACHE_HOME/ambermoxel
    // (~/.cache/ambermoxel); nothing when neither folder is known.
    static std::optional<std::filesystem::path> standardPath(const std::map<std::string, std::string>& environment,
                                                             const std::string& bundleIdentifier);

    explicit SingleCopyLock(std::filesystem::path path, int32_t ownPID = 0);  // 0: this process
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;

    // The other-copy test: true while another live copy holds the lock. When none does, this
    // copy takes the lock (or keeps it) and answers false. A lock that cannot be made at all
    // (unwritable folder) answers false, as there is nothing to test.
    bool otherCopy();
    bool held() const { return fd_ >= 0; }
    // The copy that the lock file names, if it names one.
    std::optional<SingleCopy::Copy> recorded() const;
    // Lets go of the lock and removes its file.
    void release();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int32_t ownPID_;
    int fd_ = -1;
};

}  // namespace moxel
