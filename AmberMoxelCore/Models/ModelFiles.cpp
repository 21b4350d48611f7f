/*
 * Stores models in a hub folder shared with other tools and fetches the ones that are absent. A
 * model's bytes live in a blob named by its SHA-256, and a relative link under the snapshot folder
 * points at it. A download grows a partial file beside the blob over as many attempts as it takes,
 * while a second thread hashes what is already on disk. Only after size and digest match is the
 * partial renamed to the blob, then linked, given its notice and stamped as verified. Installed
 * checks go by size alone, and the stamps spare later full reads.
 */
#include "Models/ModelFiles.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Platform/ThreadName.h"

// POSIX leaves it to the program to declare this array; hub() walks it up to its null entry.
extern char** environ;

namespace moxel {

namespace fs = std::filesystem;

// ModelDownloadError ------------------------------------------------------------------------

std::string ModelDownloadError::description(Kind kind) {
    // There is no default case, so a compiler can warn when a new kind lacks its text; the empty
    // return below serves only a value outside the enumeration.
    switch (kind) {
    case Kind::integrity: return "The model did not pass its integrity check. Download it again.";
    case Kind::diskSpace: return "There is not enough free disk space for this model.";
    case Kind::unavailable: return "The model could not be downloaded. Please try again.";
    case Kind::interrupted:
        return "The connection was interrupted. What was downloaded is kept: resume to continue where it left off.";
    case Kind::hostNotFound:
        return "The download server could not be found. Check that this computer is online, then try again.";
    case Kind::cannotConnect:
        return "The download server could not be reached. Check that this computer is online, then try again.";
    }
    return {};
}

std::string ModelDownloadError::brief(Kind kind) {
    switch (kind) {
    case Kind::integrity: return "Failed its check, download again";
    case Kind::diskSpace: return "Not enough disk space";
    case Kind::unavailable: return "Couldn\u2019t download, try again";
    case Kind::interrupted: return "Connection lost";
    case Kind::hostNotFound: return "Can\u2019t find the download server";
    case Kind::cannotConnect: return "Can\u2019t reach the download server";
    }
    return {};
}

// The long description becomes what(), and the kind is kept so that brief() and the handlers in
// download can still tell the failures apart.
ModelDownloadError::ModelDownloadError(Kind kind) : std::runtime_error(description(kind)), kind_(kind) {}

std::string ModelDownloadError::brief() const { return brief(kind_); }

// With cause "The connection dropped", attempt 2 and attempts 5 this reads "The connection
// dropped; trying again (2 of 5)…".
std::string DownloadRetry::sentence() const {
    return cause + "; trying again (" + std::to_string(attempt) + " of " + std::to_string(attempts) + ")\u2026";
}

namespace {

HTTPError cancelled() { return HTTPError(HTTPError::Kind::cancelled, "The download was cancelled."); }

// Cancellation travels as an HTTPError like a transfer failure, so code that catches HTTPError
// must look at its kind before treating it as a lost connection.
void checkCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw cancelled();
}

fs::filesystem_error fileError(const std::string& what, const fs::path& path, int code) {
    return fs::filesystem_error(what, path, std::error_code(code, std::generic_category()));
}

// Every link in the path resolved, as far as the path exists.
fs::path resolved(const fs::path& path) {
    // weakly_canonical resolves the part that exists and appends the rest, so a file that is not
    // there yet still gets a usable path. On an error the path comes back unchanged.
    std::error_code ec;
    fs::path result = fs::weakly_canonical(path, ec);
    return ec ? path : result;
}

// Something (not a dangling link) exists at the path.
bool existsAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// An item, a dangling link included, is at the path.
bool itemAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Removes a link itself, not what it points at. A missing file counts as done, and a failure goes
// unreported, so callers must not rely on the file being gone.
void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Returns nothing when the file cannot be opened or read; an empty file gives an empty string
// instead, so the two cases stay distinct.
std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

// Writes the whole text to a temporary file beside `path`, then renames it into place.
bool writeAtomically(const fs::path& path, const std::string& text) {
    // The temporary file sits in the same folder because rename replaces a file in one step only
    // within one file system. A reader sees the old text or the new one, never half of it.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal can interrupt the write before any byte is taken; that is no failure, so the
        // same piece is tried again. A short write just moves done forward.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    // mkstemp creates the file readable by its owner alone, hence the change of mode before the
    // close. The close can still report a write error, so it is checked before the rename.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(name.data());
    return ok;
}

// With home /home/u, "~/models" becomes /home/u/models. The form "~name/models" is not expanded
// and comes back as it is.
std::string expandTilde(const std::string& text, const fs::path& home) {
    if (text == "~") return home.string();
    if (text.rfind("~/", 0) == 0) return (home / text.substr(2)).string();
    return text;
}

// Shortest decimal text that reads back to the same double; a whole number keeps ".0".
std::string shortestDouble(double value) {
    char buffer[64];
    // Below 1e16 the digits are written out, above it an exponent may be used: 3 gives "3" and
    // then "3.0", while 1e16 gives "1e+16", which needs no ".0". Stamps are compared as text, so a
    // change of format here makes the stored ones stop matching.
    auto format = std::fabs(value) < 1e16 ? std::chars_format::fixed : std::chars_format::general;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Two lower-case digits per byte, high half first: 0x3f becomes "3f". The digests compared with
// this text must be lower case too.
std::string hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

// An empty HOME counts as unset; the user database is asked next, and the root folder is the last
// resort.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}


// SHA-256 of the partial file, read back from disk on a thread of its own while the transfer
// writes it, so that the check at the end need not read the whole file again. The writer tells
// it how far the file is written; a cut or deleted file starts it over.
class RunningDigest {
public:
    // The worker starts inside the initialiser list, so it may run before the constructor's body
    // is reached. The file need not exist yet: it is opened when there is something to read.
    explicit RunningDigest(fs::path file)
        : file_(std::move(file)), worker_([this] {
              nameThisThread("model digest");
              run();
          }) {}

    ~RunningDigest() {
        {
            // The flag is set under the mutex so that the worker cannot miss it between testing
            // its condition and going to sleep. The join must come before the close and the free,
            // since the worker uses both without the lock. After a successful finish the thread is
            // already joined.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
        if (fd_ >= 0) ::close(fd_);
        EVP_MD_CTX_free(context_);
    }

    // Bytes [0, length) of the file are written; a shorter length than before means the file
    // was cut, and the digest starts over.
    void written(int64_t length) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            // This must run before the wake test, which then sees both counters at zero.
            if (length < available_) restartLocked();
            // The reader is woken a whole chunk at a time, not for every piece that arrives.
            wake = length - hashed_ >= chunk && available_ - hashed_ < chunk;
            // The first test catches the unread part crossing one chunk: with nothing hashed,
            // going from 1,000,000 to 1,100,000 bytes passes 1,048,576 and wakes the reader. This
            // one catches a jump of a chunk or more in a single call, as when resuming a large
            // partial file.
            wake = wake || length - available_ >= chunk;
            available_ = length;
        }
        if (wake) changed_.notify_all();
    }

    // The file was deleted or replaced.
    void restart() {
        {
            std::lock_guard lock(mutex_);
            restartLocked();
        }
        changed_.notify_all();
    }

    // The digest of the first `bytes` bytes once read, or nothing when they could not be read.
    // Throws HTTPError(cancelled) when `stop` is requested first.
    std::optional<std::string> finish(int64_t bytes, std::stop_token stop) {
        {
            std::unique_lock lock(mutex_);
            // Raising the length and setting ending_ lets the worker take the last piece, which is
            // usually shorter than a chunk. The flag is not cleared again, so this is called once,
            // after the last write.
            if (available_ < bytes) available_ = bytes;
            ending_ = true;
            changed_.notify_all();
            changed_.wait(lock, stop, [&] { return failed_ || hashed_ >= bytes; });
            // The wait also ends when stop is requested, so cancellation is tested before the
            // result. The thread is then still running, and the destructor ends it.
            if (stop.stop_requested()) throw cancelled();
            if (failed_ || hashed_ != bytes) return std::nullopt;
            // The worker has to be joined before the digest is finalised here, because the context
            // is otherwise its own and has no lock.
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // With zero bytes the wait ends at once and the worker may not have made a context; the
        // caller then gets nothing and reads the file itself.
        if (!context_ || EVP_DigestFinal_ex(context_, digest, &length) != 1) return std::nullopt;
        return hex(digest, length);
    }

private:
    // The caller holds mutex_. The new generation number tells a worker in the middle of a read
    // that its bytes belong to the old file. Clearing failed_ gives the new file a fresh chance.
    void restartLocked() {
        ++generation_;
        hashed_ = 0;
        available_ = 0;
        failed_ = false;
    }

    void run() {
        std::unique_ptr<char[]> buffer(new char[chunk]);
        // A number that generation_, counting up from zero, does not reach, so the first chunk
        // always opens the file and sets up the context.
        uint64_t contextGeneration = ~uint64_t{0};
        for (;;) {
            uint64_t generation;
            int64_t from;
            size_t length;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    // Sleeps until a whole chunk is unread, or until any rest is left once finish
                    // has been called. After a failure nothing is read until a restart clears it.
                    return stopping_ || (!failed_ && (available_ - hashed_ >= chunk || (ending_ && hashed_ < available_)));
                });
                if (stopping_) return;
                generation = generation_;
                from = hashed_;
                length = static_cast<size_t>(std::min<int64_t>(available_ - hashed_, chunk));
            }
            if (generation != contextGeneration) {
                // The old descriptor would go on showing a deleted file's contents, so each
                // generation opens the path again and starts the hash from nothing.
                if (fd_ >= 0) ::close(fd_);
                fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
                if (!context_) context_ = EVP_MD_CTX_new();
                bool ready = fd_ >= 0 && context_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1;
                contextGeneration = generation;
                if (!ready) {
                    fail(generation);
                    continue;
                }
            }
            size_t filled = 0;
            while (filled < length) {
                // Reading happens outside the lock, so the transfer is not held up by the disk.
                // pread takes its position from the hashed count, not from a file offset.
                ssize_t n = ::pread(fd_, buffer.get() + filled, length - filled, from + static_cast<int64_t>(filled));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                filled += static_cast<size_t>(n);
            }
            {
                std::lock_guard lock(mutex_);
                // Checked before the short read is judged: a file cut or deleted meanwhile also
                // reads short, and that is a restart, not a failure.
                if (generation != generation_) {
                    contextGeneration = ~uint64_t{0};
                    continue;
                }
            }
            if (filled < length) {
                fail(generation);
                continue;
            }
            EVP_DigestUpdate(context_, buffer.get(), filled);
            {
                std::lock_guard lock(mutex_);
                // A restart may also come during the hashing. Adding this chunk then would push
                // the reset count past bytes that the new context has not seen.
                if (generation != generation_) {
                    contextGeneration = ~uint64_t{0};
                    continue;
                }
                hashed_ += static_cast<int64_t>(filled);
            }
            changed_.notify_all();
        }
    }

    // A failure of an older generation is dropped, since the restart has already wiped the slate.
    // A current one wakes finish, which then returns nothing.
    void fail(uint64_t generation) {
        {
            std::lock_guard lock(mutex_);
            if (generation == generation_) failed_ = true;
        }
        changed_.notify_all();
    }

    // Serves as buffer size, read size and wake step alike, so the wake tests in written and the
    // worker's wait condition must keep using the same value.
    static constexpr int64_t chunk = 1'048'576;

    fs::path file_;
    std::mutex mutex_;
    bool ending_ = false;
    // The _any form is needed because finish waits with a stop token.
    std::condition_variable_any changed_;
    // Bytes the writer vouches for. Under the mutex, hashed_ lies between zero and this count, and
    // within one generation neither goes down.
    int64_t available_ = 0;
    int64_t hashed_ = 0;
    uint64_t generation_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    // Used by the worker without the lock, as is context_; other threads may touch them only after
    // the join.
    int fd_ = -1;
    EVP_MD_CTX* context_ = nullptr;
    // Declared last on purpose: members are initialised in this order, and the thread uses those
    // above from its first moment.
    std::thread worker_;
};

}  // namespace

// Hub folder --------------------------------------------------------------------------------

ModelFiles::Path ModelFiles::hubDirectory(const Environment& environment, const Path& home) {
    auto value = [&](const char* name) -> std::optional<std::string> {
        auto found = environment.find(name);
        // A variable set to nothing counts as unset, so the next choice applies.
        if (found == environment.end() || found->second.empty()) return std::nullopt;
        return found->second;
    };
    // HF_HUB_CACHE names the hub folder itself, while HF_HOME names its parent: HF_HOME=/data
    // gives /data/hub.
    if (auto cache = value("HF_HUB_CACHE")) return Path(expandTilde(*cache, home));
    if (auto root = value("HF_HOME")) return Path(expandTilde(*root, home)) / "hub";
    return home / ".cache" / "huggingface" / "hub";
}

bool ModelFiles::underTests() {
    static const bool answer = [] {
        const char* flag = std::getenv("MOXEL_UNDER_TESTS");
        return flag && std::string_view(flag) == "1";
    }();
    return answer;
}

const ModelFiles::Path& ModelFiles::hub() {
    // Worked out at the first call and kept for the life of the process; later changes to the
    // environment have no effect.
    static const Path folder = [] {
        if (underTests()) {
            std::error_code ec;
            Path temp = fs::temp_directory_path(ec);
            if (ec) temp = "/tmp";
            // Process ids come round again: what an ended test program left under this id is
            // not this one's.
            Path own = temp / ("AmberMoxelTests-hub-" + std::to_string(::getpid()));
            fs::remove_all(own, ec);
            return own;
        }
        Environment environment;
        for (char** entry = environ; entry && *entry; ++entry) {
            std::string text = *entry;
            // Splits at the first equals sign only, so "A=b=c" gives the name A and the value
            // "b=c".
            auto equals = text.find('=');
            if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
        return hubDirectory(environment, homeFolder());
    }();
    return folder;
}

// Layout ------------------------------------------------------------------------------------

std::string ModelFiles::folderName(const BuiltInModel& model) {
    std::string name = "models--";
    for (char c : model.repository) {
        if (c == '/') name += "--";
        else name += c;
    }
    return name;
}

ModelFiles::Path ModelFiles::repositoryFolder(const BuiltInModel& model, const Path& hub) {
    return hub / folderName(model);
}

ModelFiles::Path ModelFiles::blobPath(const BuiltInModel& model, const Path& hub) {
    return repositoryFolder(model, hub) / "blobs" / model.sha256;
}

ModelFiles::Path ModelFiles::snapshotPath(const BuiltInModel& model, const Path& hub) {
    return repositoryFolder(model, hub) / "snapshots" / model.revision / model.file;
}

ModelFiles::Path ModelFiles::partialPath(const BuiltInModel& model, const Path& hub) {
    Path path = blobPath(model, hub);
    // += extends the file name, whereas / would put the partial inside a folder. Staying beside
    // the blob also lets the final rename be a plain move.
    path += ".incomplete";
    return path;
}

// Sizes -------------------------------------------------------------------------------------

std::optional<int64_t> ModelFiles::fileSize(const Path& path) {
    struct stat info {};
    // lstat does not follow links, so for a link this gives the size of the link itself. Callers
    // that may hold a link resolve it first, as byteCount does.
    if (::lstat(path.c_str(), &info) != 0) throw fileError("cannot read the attributes of the file", path, errno);
    return static_cast<int64_t>(info.st_size);
}

// Follows links to the file behind them. A missing file, a dangling link and unreadable attributes
// all give nothing, not zero.
std::optional<int64_t> ModelFiles::byteCount(const Path& path) {
    Path target = resolved(path);
    if (!existsAt(target)) return std::nullopt;
    try {
        return fileSize(target);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

ModelFiles::Path ModelFiles::url(const BuiltInModel& model, const Path& hub) {
    if (model.isLocalFile()) return Path(model.id);
    // The snapshot is preferred and the blob stands in when the link is missing or leads to a file
    // of another size. If neither fits, the snapshot path is returned anyway, so a result does not
    // prove that the file exists.
    for (const Path& candidate : {snapshotPath(model, hub), blobPath(model, hub)}) {
        Path target = resolved(candidate);
        if (!existsAt(target)) continue;
        try {
            if (fileSize(target) == model.bytes) return target;
        } catch (const fs::filesystem_error&) {
        }
    }
    return snapshotPath(model, hub);
}

// Compares the size only; the contents are the business of verify and verifyOnce.
bool ModelFiles::isInstalled(const BuiltInModel& model, const Path& hub) {
    return byteCount(url(model, hub)) == model.bytes;
}

int64_t ModelFiles::partialBytes(const BuiltInModel& model, const Path& hub) {
    if (isInstalled(model, hub)) return 0;
    return byteCount(partialPath(model, hub)).value_or(0);
}

int64_t ModelFiles::keptBytes(const BuiltInModel& model, const Path& hub) {
    if (isInstalled(model, hub)) return model.bytes;
    // A partial file can be longer than the model, and the cap keeps totals within bounds: 120
    // bytes kept for a model of 100 count as 100.
    return std::min(model.bytes, partialBytes(model, hub));
}

int64_t ModelFiles::downloadedBytes(const BuiltInModel& model, const Path& hub) {
    int64_t sum = 0;
    for (const BuiltInModel& file : model.files()) sum += keptBytes(file, hub);
    return sum;
}

// Verification ------------------------------------------------------------------------------

void ModelFiles::verify(const Path& file, int64_t bytes, const std::string& sha256, std::stop_token stop) {
    std::optional<int64_t> size = fileSize(file);
    // A wrong size fails here without reading the whole file.
    if (!size || *size != bytes) throw ModelDownloadError(ModelDownloadError::Kind::integrity);

    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fileError("cannot open the file", file, errno);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Closes the file and frees the context on every way out, including the throws for a read
    // error, a cancellation or a mismatch.
    struct Closer {
        int fd;
        EVP_MD_CTX* context;
        ~Closer() {
            ::close(fd);
            EVP_MD_CTX_free(context);
        }
    } closer{fd, EVP_MD_CTX_new()};
    if (!closer.context || EVP_DigestInit_ex(closer.context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available.");

    constexpr size_t chunk = 1'048'576;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        size_t filled = 0;
        // read may return less than asked for, so the chunk is filled in a loop. One that stays
        // short therefore means the end of the file, which the break after the update relies on.
        while (filled < chunk) {
            ssize_t n = ::read(fd, buffer.get() + filled, chunk - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw fileError("cannot read the file", file, errno);
            if (n == 0) break;
            filled += static_cast<size_t>(n);
        }
        if (filled == 0) break;
        checkCancelled(stop);
        EVP_DigestUpdate(closer.context, buffer.get(), filled);
        if (filled < chunk) break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(closer.context, digest, &length);
    if (hex(digest, length) != sha256) throw ModelDownloadError(ModelDownloadError::Kind::integrity);
}

std::optional<std::string> ModelFiles::stamp(const Path& file) {
    // Resolving first gives a snapshot link and its blob the same stamp, so marking one covers the
    // other. Path, size, modification time and inode take one line each; a change in any of them
    // makes the file count as unverified.
    Path target = resolved(file);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return std::nullopt;
    double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return target.string() + "\n" + std::to_string(static_cast<int64_t>(info.st_size)) + "\n" +
           shortestDouble(modified) + "\n" + std::to_string(static_cast<unsigned long long>(info.st_ino));
}

// The stamp is named by the expected digest, so this must be called only once the contents have
// matched it. Failing to write it raises no error and merely costs another full check later.
void ModelFiles::markVerified(const Path& file, const std::string& sha256, const Path& stamps) {
    std::optional<std::string> text = stamp(file);
    if (!text) return;
    std::error_code ec;
    fs::create_directories(stamps, ec);
    writeAtomically(stamps / (sha256 + ".stamp"), *text);
}

void ModelFiles::verifyOnce(const Path& file, int64_t bytes, const std::string& sha256, const Path& stamps,
                            std::stop_token stop) {
    std::optional<std::string> current = stamp(file);
    // A missing stamp file reads as nothing, which differs from a present stamp, so the full check
    // runs. verify throws on a mismatch, and so a bad file is not marked.
    if (current && readText(stamps / (sha256 + ".stamp")) == current) return;
    verify(file, bytes, sha256, stop);
    markVerified(file, sha256, stamps);
}

// Links, notices, removal -------------------------------------------------------------------

void ModelFiles::link(const Path& snapshot, const std::string& sha256) {
    // A snapshot that leads to an existing file is left alone. Anything else at that name, such as
    // a dangling link, has to go first, because create_symlink fails on a taken name.
    if (byteCount(snapshot)) return;
    removeQuietly(snapshot);
    // The target is relative to the revision folder: from snapshots/<revision>, two steps up is
    // the repository folder that holds blobs. The whole hub can thus be moved without breaking
    // links.
    fs::create_symlink(Path("../../blobs") / sha256, snapshot);
}

ModelFiles::Path ModelFiles::noticeFile(const BuiltInModel& model, const Path& hub) {
    return snapshotPath(model, hub).parent_path() / "NOTICE";
}

void ModelFiles::writeNotice(const BuiltInModel& model, const Path& hub, const NoticeText& notice) {
    std::optional<std::string> text = notice ? notice(model) : std::nullopt;
    if (!text) return;
    // No notice is written for a model that is not there at its full size. When only the blob is
    // there, the snapshot folder and link are made first, since the notice goes beside the link.
    if (byteCount(url(model, hub)) != model.bytes) return;
    Path snapshot = snapshotPath(model, hub);
    if (byteCount(snapshot) != model.bytes) {
        std::error_code ec;
        fs::create_directories(snapshot.parent_path(), ec);
        try {
            link(snapshot, model.sha256);
        } catch (const fs::filesystem_error&) {
        }
    }
    Path file = noticeFile(model, hub);
    // Equal text is not written again, which leaves the existing file untouched.
    if (readText(file) == text) return;
    writeAtomically(file, *text);
}

void ModelFiles::remove(const BuiltInModel& model, const Path& hub) {
    Path snapshot = snapshotPath(model, hub);
    // The snapshot comes before the blob on purpose: existsAt follows links, so with the blob gone
    // first the link would dangle, look absent and stay behind.
    for (const Path& path : {snapshot, blobPath(model, hub), partialPath(model, hub), noticeFile(model, hub)}) {
        if (existsAt(path)) fs::remove(path);
    }
    Path folder = snapshot.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    bool empty = true;
    fs::directory_iterator entries(folder, ec);
    // Other files of the same revision keep the folder in place; it goes only with the last of
    // them.
    if (!ec && entries != fs::directory_iterator()) empty = false;
    if (empty) fs::remove(folder);
}

// Download ----------------------------------------------------------------------------------

void ModelFiles::download(const BuiltInModel& model, const Path& hub, const Path& stamps, const Progress& progress,
                          std::stop_token stop) {
    download(model, hub, stamps, DownloadOptions{}, progress, stop);
}

void ModelFiles::download(const BuiltInModel& model, const Path& hub, const Path& stamps,
                          const DownloadOptions& options, const Progress& progress, std::stop_token stop) {
    const Path blob = blobPath(model, hub);
    const Path snapshot = snapshotPath(model, hub);
    const Path partial = partialPath(model, hub);
    auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };

    // Comes before the space check, which needs an existing folder to ask about. A failure throws
    // and ends the download.
    fs::create_directories(blob.parent_path());
    fs::create_directories(snapshot.parent_path());

    // A complete blob (ours, or laid down by another hub tool) is taken on its size.
    if (byteCount(blob) == model.bytes) {
        link(snapshot, model.sha256);
        writeNotice(model, hub, options.notice);
        return;
    }

    Path stray = blob;
    stray += ".download";
    removeQuietly(stray);

    // Room for what is still missing plus the headroom.
    {
        int64_t kept = byteCount(partial).value_or(0);
        // A figure the disk does not report never blocks a download; a lookup that fails ends it
        // (the hub folder exists by now, so the failure is the disk's).
        std::optional<int64_t> free;
        if (auto disk = Platform::disk()) free = disk->available(hub);
        // Only the rest must fit: with 400 of 1000 bytes kept, 600 plus spareBytes has to be free.
        // The lower bound of zero covers a partial file longer than the model.
        int64_t missing = std::max<int64_t>(model.bytes - kept, 0);
        if (free && *free < missing + spareBytes) throw ModelDownloadError(ModelDownloadError::Kind::diskSpace);
    }
    checkCancelled(stop);

    std::shared_ptr<Clock> clock = options.clock ? options.clock : Clock::continuous();
    // Lives outside the attempt loop, so one running hash spans all attempts, and a resume after a
    // dropped connection does not hash the earlier bytes again.
    RunningDigest digest(partial);
    const ModelTransfer::Written written = [&digest](int64_t length) { digest.written(length); };
    int stalled = 0;
    int restarts = 0;
    // Throws the partial file away to start over, or gives up after too many times.
    auto startOver = [&] {
        removeQuietly(partial);
        digest.restart();
        // With maxRestarts at 3, three fresh starts are allowed and the fourth call throws. The
        // count covers the whole download and is not reset by progress.
        if (++restarts > maxRestarts) {
            Log::info("MODELS", "Gave up on " + model.file + " after starting over " + std::to_string(maxRestarts) +
                                    " times.");
            throw ModelDownloadError(ModelDownloadError::Kind::unavailable);
        }
        checkCancelled(stop);
    };
    for (;;) {
        int64_t offset = 0;
        for (;;) {
            // The resume point is measured on disk before each attempt, not carried over from the
            // last one, so it matches what was really kept.
            Path target = resolved(partial);
            std::optional<int64_t> size;
            if (existsAt(target)) {
                try {
                    size = fileSize(target);
                } catch (const fs::filesystem_error&) {
                }
            }
            if (size && *size > model.bytes) {
                startOver();
                continue;
            }
            offset = size.value_or(0);
            break;
        }
        // Bytes left by an earlier run are announced here too, so the worker begins on them while
        // the rest is still arriving. A length below the last one makes it start over.
        digest.written(offset);
        report(model.bytes > 0 ? static_cast<double>(offset) / static_cast<double>(model.bytes) : 0.0);
        if (offset == model.bytes) break;

        if (!itemAt(partial)) {
            int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) throw fileError("cannot create the partial download", partial, errno);
            ::close(fd);
        }

        bool refused = false;
        // Stands when the transfer ends without an error yet adds nothing.
        std::string cause = "No data arrived";
        try {
            ModelTransfer::fetch(model, offset, partial, options.configuration, progress, stop, written);
        } catch (const HTTPError& error) {
            // In each handler a requested stop outranks the error that came with it, so the caller
            // sees a cancellation and not a failure caused by stopping.
            if (error.kind() == HTTPError::Kind::cancelled || stop.stop_requested()) throw cancelled();
            // No server to talk to: waiting and asking again would only delay the same answer.
            if (error.kind() == HTTPError::Kind::hostNotFound || error.kind() == HTTPError::Kind::cannotConnect) {
                Log::info("MODELS", std::string("Transfer of ") + model.file + " found no server: " + error.what());
                throw ModelDownloadError(error.kind() == HTTPError::Kind::hostNotFound
                                             ? ModelDownloadError::Kind::hostNotFound
                                             : ModelDownloadError::Kind::cannotConnect);
            }
            Log::info("MODELS", std::string("Transfer of ") + model.file + " ended early: " + error.what());
            cause = error.kind() == HTTPError::Kind::timedOut ? "The server stopped answering" : "The connection dropped";
        } catch (const ModelDownloadError&) {
            if (stop.stop_requested()) throw cancelled();
            throw;
        } catch (const DownloadStep& step) {
            if (stop.stop_requested()) throw cancelled();
            if (step.kind() == DownloadStep::Kind::restart || step.kind() == DownloadStep::Kind::overlong) {
                // With nothing kept there is nothing to throw away, so a restart asked for at
                // offset zero would only repeat itself. An overlong transfer may start over even
                // from zero, within the restart limit.
                if (step.kind() == DownloadStep::Kind::restart && offset == 0)
                    throw ModelDownloadError(ModelDownloadError::Kind::unavailable);
                Log::info("MODELS", std::string("Transfer of ") + model.file + " starts over: " + step.what());
                startOver();
                continue;
            }
            refused = step.kind() == DownloadStep::Kind::refused;
            cause = refused ? "The server refused the download" : "The server is busy";
        } catch (const fs::filesystem_error& error) {
            if (stop.stop_requested()) throw cancelled();
            // A full disk: what was written goes, so the disk is not left full.
            if (error.code() == std::errc::no_space_on_device || error.code().value() == EDQUOT) {
                removeQuietly(partial);
                digest.restart();
                throw ModelDownloadError(ModelDownloadError::Kind::diskSpace);
            }
            throw;
        } catch (...) {
            if (stop.stop_requested()) throw cancelled();
            throw;
        }
        if (stop.stop_requested()) throw cancelled();
        // Done before the next attempt, and only for a refusal by a gateway source; a busy server
        // or a dropped line leaves the token in place.
        if (refused && model.source.kind == ModelSource::Kind::gateway && options.configuration.forgetToken)
            options.configuration.forgetToken(model.source.gatewayBase);

        int64_t now = byteCount(partial).value_or(0);
        // Growth of the file is what counts, not how the attempt ended: after even one new byte
        // the next attempt follows at once and the stall count returns to zero.
        if (now > offset) {
            stalled = 0;
            continue;
        }
        ++stalled;
        if (now < model.bytes) {
            // With maxStalls 5 and retryDelay 1, empty attempts one to four are followed by pauses
            // of 1, 2, 4 and 8, announced as tries 2 to 5 of 5. The fifth in a row throws, and the
            // partial file stays for a later resume.
            if (stalled >= maxStalls) throw ModelDownloadError(ModelDownloadError::Kind::interrupted);
            double pause = options.retryDelay * std::pow(2.0, stalled - 1);
            if (options.retrying) options.retrying(DownloadRetry{stalled + 1, maxStalls, pause, cause});
            if (!clock->sleepFor(duration(pause), stop)) throw cancelled();
        }
        checkCancelled(stop);
    }

    report(1.0);
    try {
        // The digest read alongside the transfer stands for a full read of the file; when it
        // could not be made, the file is read again here.
        std::optional<std::string> sum = digest.finish(model.bytes, stop);
        if (sum) {
            // finish hashes just the first model.bytes bytes, so the size is checked as well to
            // catch anything appended after them.
            std::optional<int64_t> size = fileSize(partial);
            if (!size || *size != model.bytes || *sum != model.sha256)
                throw ModelDownloadError(ModelDownloadError::Kind::integrity);
        } else {
            verify(partial, model.bytes, model.sha256, stop);
        }
    } catch (const ModelDownloadError& error) {
        // A full-length file with wrong contents must go: the next download would find nothing
        // left to fetch and fail the same check again. Other errors, cancellation included, keep
        // it.
        if (error.kind() == ModelDownloadError::Kind::integrity) removeQuietly(partial);
        throw;
    }
    checkCancelled(stop);

    // A blob of the right size has already ended the download near the top, so what is met here is
    // normally a file of another size or a dangling link.
    if (itemAt(blob)) fs::remove(blob);
    fs::rename(partial, blob);
    link(snapshot, model.sha256);
    writeNotice(model, hub, options.notice);
    // Must follow the rename, because the stamp contains the path; one taken of the partial file
    // would not match the blob.
    markVerified(blob, model.sha256, stamps);
}

}  // namespace moxel
