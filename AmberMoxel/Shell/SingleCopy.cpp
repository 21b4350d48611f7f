#include "Shell/SingleCopy.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Log.h"
#include "Platform/PrivateFiles.h"
#include "Shell/CommandLine.h"

namespace moxel {

namespace SingleCopy {

bool exists(int32_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool terminated(int32_t pid) {
    if (!exists(pid)) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return false;
    // The state follows the command name, which is in parentheses and may hold spaces.
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

bool counts(const Copy& copy, int32_t ownPID) {
    return copy.pid != ownPID && !copy.terminated && exists(copy.pid);
}

std::string baseIdentifier(const std::string& bundleIdentifier) {
    const std::string dev = ".dev";
    if (bundleIdentifier.size() >= dev.size() &&
        bundleIdentifier.compare(bundleIdentifier.size() - dev.size(), dev.size(), dev) == 0)
        return bundleIdentifier.substr(0, bundleIdentifier.size() - dev.size());
    return bundleIdentifier;
}

}  // namespace SingleCopy

namespace {

std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& environment, const char* name) {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

bool sameFile(int fd, const std::filesystem::path& path) {
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::optional<int32_t> readPID(int fd) {
    char buffer[32] = {};
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return std::nullopt;
    std::string text(buffer, size_t(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return CommandLine::processID(text);
}

}  // namespace

std::optional<std::filesystem::path> SingleCopyLock::standardPath(const std::map<std::string, std::string>& environment,
                                                                  const std::string& bundleIdentifier) {
    std::string name = SingleCopy::baseIdentifier(bundleIdentifier) + ".lock";
    // Only a runtime folder of this user's that no one else may enter: in another, any user could
    // plant a link or a locked file at the lock's name.
    if (auto runtime = nonEmpty(environment, "XDG_RUNTIME_DIR")) {
        if (PrivateFiles::isPrivateFolder(*runtime)) return std::filesystem::path(*runtime) / name;
        Log::warning("SHELL", "The runtime folder " + *runtime +
                                  " is not a private folder of this user's; the lock goes in the cache folder.");
    }
    if (auto cache = nonEmpty(environment, "XDG_CACHE_HOME")) return std::filesystem::path(*cache) / "ambermoxel" / name;
    if (auto home = nonEmpty(environment, "HOME")) return std::filesystem::path(*home) / ".cache" / "ambermoxel" / name;
    return std::nullopt;
}

SingleCopyLock::SingleCopyLock(std::filesystem::path path, int32_t ownPID)
    : path_(std::move(path)), ownPID_(ownPID ? ownPID : int32_t(::getpid())) {}

SingleCopyLock::~SingleCopyLock() { release(); }

bool SingleCopyLock::otherCopy() {
    if (held()) return false;
    if (path_.has_parent_path() && !PrivateFiles::ensureFolder(path_.parent_path())) return false;
    // A few rounds: a file taken over or removed between our open and our lock is tried again.
    for (int round = 0; round < 5; ++round) {
        // Never through a link, and only a plain file of our own: anything else at the lock's
        // name was put there by someone else and is removed.
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0 && errno == ELOOP) {
            ::unlink(path_.c_str());
            continue;
        }
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(fd);
            ::unlink(path_.c_str());
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!sameFile(fd, path_)) {  // the holder removed it as we locked it
                ::close(fd);
                continue;
            }
            std::string pid = std::to_string(ownPID_) + "\n";
            // A number that can't be written leaves the lock held; other copies then count it as live.
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
            }
            fd_ = fd;
            return false;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return false;
        }
        auto pid = readPID(fd);
        if (!pid) {  // the holder has not written its number yet
            ::close(fd);
            return true;
        }
        SingleCopy::Copy copy{*pid, SingleCopy::terminated(*pid)};
        if (SingleCopy::counts(copy, ownPID_)) {
            ::close(fd);
            return true;
        }
        // Held on behalf of a copy that is gone (a process that inherited the lock): the file is
        // stale; a fresh one at the same path carries a lock of its own.
        if (sameFile(fd, path_)) ::unlink(path_.c_str());
        ::close(fd);
    }
    return true;
}

std::optional<SingleCopy::Copy> SingleCopyLock::recorded() const {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    auto pid = readPID(fd);
    ::close(fd);
    if (!pid) return std::nullopt;
    return SingleCopy::Copy{*pid, SingleCopy::terminated(*pid)};
}

void SingleCopyLock::release() {
    if (fd_ < 0) return;
    if (sameFile(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace moxel
