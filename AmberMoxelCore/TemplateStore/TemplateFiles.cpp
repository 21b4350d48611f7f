#include "TemplateStore/TemplateFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

namespace moxel::TemplateFiles {

namespace fs = std::filesystem;

namespace {

// An advisory lock on the folder's lock file, released when it goes.
class FolderLock {
public:
    FolderLock(const fs::path& folder, bool exclusive) {
        fd_ = ::open((folder / lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) fd_ = ::open((folder / lockName).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

std::optional<std::string> readUnlocked(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> read(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    FolderLock lock(file.parent_path(), false);
    return readUnlocked(file);
}

bool write(const std::string& data, const fs::path& file, bool lockFolder) {
    std::error_code error;
    fs::path folder = file.parent_path();
    fs::create_directories(folder, error);
    std::optional<FolderLock> lock;
    if (lockFolder) lock.emplace(folder, true);
    static std::atomic<uint64_t> serial{0};
    fs::path temporary = folder / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(serial++));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool fine = writeAll(fd, data) && ::fsync(fd) == 0;
    fine = ::close(fd) == 0 && fine;
    if (fine) fine = ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!fine) {
        int reason = errno;  // the caller may word the failure
        ::unlink(temporary.c_str());
        errno = reason;
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool remove(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return false;
    FolderLock lock(file.parent_path(), true);
    return fs::remove(file, error);
}

std::vector<fs::path> list(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return out;
}

std::optional<fs::path> keepAside(const fs::path& file) {
    auto data = readUnlocked(file);
    if (!data) return std::nullopt;
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = file;
        candidate += n == 1 ? ".corrupt" : ".corrupt." + std::to_string(n);
        std::error_code error;
        if (fs::exists(candidate, error)) {
            if (readUnlocked(candidate) == data) return candidate;
            continue;
        }
        if (write(*data, candidate)) return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::file_time_type> modified(const fs::path& file) {
    std::error_code error;
    auto time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

}  // namespace moxel::TemplateFiles
