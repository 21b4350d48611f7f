/*
 * Reads, replaces, removes and lists files in a folder that several processes may use at once.
 * Readers share an advisory lock on the folder's lock file and changes take it exclusively, which
 * holds back only those who also ask for it. A write goes to a temporary file that is then renamed
 * over the target, so even an unlocked reader finds the old contents or the new, not a mixture.
 * Damaged files are kept under numbered names instead of being overwritten.
 */
#include "TemplateStore/TemplateFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>

namespace moxel::TemplateFiles {

namespace fs = std::filesystem;

namespace {

// An advisory lock on the folder's lock file, released when it goes.
class FolderLock {
public:
    FolderLock(const fs::path& folder, bool exclusive) {
        // A link planted at the lock's name is not followed: the write then goes on unlocked.
        fd_ = ::open((folder / lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        // Where the lock file cannot be opened for writing, a read-only descriptor will do, as
        // flock accepts either.
        if (fd_ < 0) fd_ = ::open((folder / lockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd_ < 0) return;
        // Waits until the lock is free, starting again after a signal. Two FolderLocks on one
        // folder conflict even within a process, so nothing holding one may call a function that
        // takes the exclusive lock.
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

Bytes readUnlocked(const fs::path& file, std::size_t limit) {
    Bytes out;
    // O_NONBLOCK keeps the open from hanging on a named pipe, which the check for a regular file
    // then turns away.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.unreadable = errno != ENOENT;  // gone meanwhile is missing, not unreadable
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return out;
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
        ::close(fd);
        out.tooLarge = true;
        return out;
    }
    // One byte more than the size, so the end shows without growing the buffer: a 10-byte file
    // fills 10 of 11, and the next read returns 0. If the file grows meanwhile the buffer does
    // too, up to limit + 1 bytes, where the extra byte proves it too large.
    std::string data(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t done = 0;
    bool fine = true;
    while (done <= limit) {
        if (done == data.size()) data.resize(std::min(limit + 1, data.size() * 2 + 4096));
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fine = false;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!fine) {
        out.unreadable = true;
        return out;
    }
    if (done > limit) {
        out.tooLarge = true;
        return out;
    }
    data.resize(done);
    out.data = std::move(data);
    return out;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // A write may take just part of the data, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside `file` for its next contents: created here and now, never through a link
// or over anything already there. -1 when none could be made.
int createTemporary(const fs::path& file, fs::path& temporary) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Kept in the target's own folder because a rename is atomic only within one file system.
    std::string prefix = "." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i) name += digits[random() % 36];
        temporary = file.parent_path() / name;
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

Bytes readAtMost(const fs::path& file, std::size_t limit) {
    std::error_code error;
    // Checked before locking, since taking the lock would create a lock file beside a file that
    // isn't there.
    if (!fs::is_regular_file(file, error)) return {};
    FolderLock lock(file.parent_path(), false);
    return readUnlocked(file, limit);
}

std::optional<std::string> read(const fs::path& file, std::size_t limit) { return readAtMost(file, limit).data; }

bool write(const std::string& data, const fs::path& file, bool lockFolder) {
    std::error_code error;
    fs::path folder = file.parent_path();
    fs::create_directories(folder, error);
    std::optional<FolderLock> lock;
    if (lockFolder) lock.emplace(folder, true);
    fs::path temporary;
    int fd = createTemporary(file, temporary);
    if (fd < 0) return false;
    // The data must reach the disk before the rename; otherwise a crash could leave the file's
    // name on empty or partial contents.
    bool fine = writeAll(fd, data) && ::fsync(fd) == 0;
    fine = ::close(fd) == 0 && fine;
    if (fine) fine = ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!fine) {
        int reason = errno;  // the caller may word the failure
        ::unlink(temporary.c_str());
        errno = reason;
        return false;
    }
    // Syncing the folder makes the rename itself last through a crash. The new contents are
    // already in place, so a failure here does not fail the write.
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
    // A missing or unreadable folder gives an empty list, and an error on the way ends it with
    // what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return out;
}

namespace {

// For "a.json", 1 gives "a.json.corrupt" and 2 gives "a.json.corrupt.2".
fs::path asideName(const fs::path& file, int n) {
    fs::path candidate = file;
    candidate += n == 1 ? ".corrupt" : ".corrupt." + std::to_string(n);
    return candidate;
}

}  // namespace

std::optional<fs::path> keepAside(const fs::path& file, std::size_t limit) {
    // A link planted at the file's name is moved aside itself: what it points at is never
    // copied into the folder.
    std::error_code linkError;
    if (fs::is_symlink(file, linkError)) return setAside(file);
    // Read without the lock because setAside takes it exclusively and would wait forever on a
    // shared one held here. A file too large or unreadable cannot be copied, so it is moved;
    // otherwise the original stays and a copy is made.
    Bytes got = readUnlocked(file, limit);
    if (got.tooLarge || got.unreadable) return setAside(file);
    if (!got.data) return std::nullopt;
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = asideName(file, n);
        std::error_code error;
        if (fs::exists(fs::symlink_status(candidate, error))) {
            // The same contents are already kept, so repeated calls on one damaged file do not
            // pile up copies.
            if (readUnlocked(candidate, limit).data == got.data) return candidate;
            continue;
        }
        if (write(*got.data, candidate)) return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> setAside(const fs::path& file) {
    FolderLock lock(file.parent_path(), true);
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = asideName(file, n);
        // The kernel checks the name and moves the file in one step, so an earlier kept file is
        // not overwritten; a taken name leads to the next number.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system without the no-replace rename: look first.
        std::error_code error;
        // symlink_status looks at the name itself, so a link pointing nowhere also counts as
        // taken.
        if (fs::exists(fs::symlink_status(candidate, error))) continue;
        if (::rename(file.c_str(), candidate.c_str()) == 0) return candidate;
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
