#include "Updater/Updater.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <utility>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Models/BuiltInModel.h"
#include "Models/ModelTransfer.h"
#include "Platform/Base64.h"
#include "Platform/FilePreferences.h"
#include "Platform/JSONText.h"
#include "Settings/CoreSettingsTable.h"

extern char** environ;

namespace moxel {

namespace fs = std::filesystem;

// ---- Signatures

bool UpdateSignature::verify(std::string_view data, std::string_view signature, std::string_view publicKey) {
    auto key = base64::decode(publicKey);
    auto sig = base64::decode(signature);
    if (!key || key->size() != 32 || !sig || sig->size() != 64) return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key->data()), key->size());
    if (!pkey) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool good = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return good;
}

bool UpdateSignature::verifyFile(int fd, std::string_view signature, std::string_view publicKey) {
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_size <= 0) return false;
    const std::size_t size = std::size_t(about.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return false;
    const bool good = verify(std::string_view(static_cast<const char*>(bytes), size), signature, publicKey);
    ::munmap(bytes, size);
    return good;
}

// ---- Build facts

std::optional<BuildFacts> BuildFacts::read(const fs::path& folder) {
    std::ifstream in(folder / file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(64 * 1024, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    const nlohmann::json info = JSONText::parseOrDiscarded(text);
    if (!info.is_object()) return std::nullopt;
    auto textOf = [&](const char* key) -> std::string {
        auto found = info.find(key);
        return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    BuildFacts facts{textOf("CFBundleShortVersionString"), textOf("CFBundleVersion")};
    if (facts.version.empty()) return std::nullopt;
    if (facts.build.empty()) facts.build = facts.version;
    return facts;
}

bool BuildFacts::newerThan(const BuildFacts& other) const {
    const int order = Appcast::compareVersions(version, other.version);
    return order > 0 || (order == 0 && Appcast::compareVersions(build, other.build) > 0);
}

// ---- The updater

namespace {

// Writes all the bytes; false when the file takes no more.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// Addresses updates come from: https, or plain http to this computer (as the tests serve).
bool allowedAddress(std::string_view url) {
    return url.rfind("https://", 0) == 0 || ModelGateway::isLoopbackHTTP(url);
}

// The body, kept in memory or written to a file as it comes.
class Gathering final : public FileTransferDelegate {
public:
    Gathering(int64_t limit, int fd) : limit_(limit), fd_(fd) {}
    std::optional<FileTransferRequest> redirect(const FileTransferRequest& proposed, int, const HTTPHeaders&) override {
        if (allowedAddress(proposed.url)) return proposed;
        return std::nullopt;
    }
    bool response(int status, const HTTPHeaders&) override {
        status_ = status;
        return status >= 200 && status < 300;
    }
    bool data(const char* bytes, size_t size) override {
        if (received_ + int64_t(size) > limit_) {
            tooLarge_ = true;
            return false;
        }
        received_ += int64_t(size);
        if (fd_ < 0) {
            body_.append(bytes, size);
            return true;
        }
        if (!writeAll(fd_, std::string_view(bytes, size))) {
            writeFailed_ = true;
            return false;
        }
        return true;
    }
    int status_ = 0;
    bool tooLarge_ = false;
    bool writeFailed_ = false;
    int64_t received_ = 0;
    std::string body_;
    int64_t limit_;
    int fd_;
};

// A file descriptor closed when it goes.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(int f) : fd(f) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// A folder removed with its content when it goes, unless kept.
struct TemporaryFolder {
    fs::path path;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // A new private (0700) folder named `prefix` and six random characters, made with mkdtemp.
    explicit TemporaryFolder(const fs::path& prefix) {
        std::string pattern = prefix.string() + "XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        if (!path.empty()) fs::remove_all(path, error);
    }
    bool made() const { return !path.empty(); }
    fs::path keep() { return std::exchange(path, fs::path()); }
};

// A new file of ours only: never one that is there already, never through a link.
int createPrivate(const fs::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Runs a program (no shell) and answers its exit status, or -1.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a child's output through a pipe, exactly as many bytes as asked.
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd) {}
    // False at the end of the output before `size` bytes (a short read leaves `into` partial).
    bool read(char* into, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(fd_, into, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got;
            size -= std::size_t(got);
        }
        return true;
    }
    bool skip(uint64_t size) {
        char buffer[65536];
        while (size > 0) {
            const std::size_t step = std::size_t(std::min<uint64_t>(size, sizeof buffer));
            if (!read(buffer, step)) return false;
            size -= step;
        }
        return true;
    }

private:
    int fd_;
};

// A number of a tar header field: octal digits (spaces and NULs around them), or base 256 when
// the first byte has its top bit set. Nothing when it is neither or does not fit.
std::optional<uint64_t> headerNumber(const unsigned char* field, std::size_t size) {
    uint64_t value = 0;
    if (field[0] & 0x80) {
        if (field[0] != 0x80) return std::nullopt;  // negative, or too large for any archive here
        for (std::size_t i = 1; i < size; ++i) {
            if (value >> 56) return std::nullopt;
            value = (value << 8) | field[i];
        }
        return value;
    }
    std::size_t i = 0;
    while (i < size && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 60) return std::nullopt;
        value = value * 8 + uint64_t(field[i] - '0');
        digits = true;
    }
    for (; i < size; ++i)
        if (field[i] != ' ' && field[i] != 0) return std::nullopt;
    if (!digits) return std::nullopt;
    return value;
}

// The "size" a pax extended header gives the next member, if it gives one; false when the
// records do not read or describe a sparse member (whose size on disk the header does not give).
bool paxSize(const std::string& records, std::optional<uint64_t>& size) {
    std::size_t at = 0;
    while (at < records.size()) {
        const std::size_t space = records.find(' ', at);
        if (space == std::string::npos) return false;
        uint64_t length = 0;
        for (std::size_t i = at; i < space; ++i) {
            if (records[i] < '0' || records[i] > '9' || length > records.size()) return false;
            length = length * 10 + uint64_t(records[i] - '0');
        }
        if (length <= space - at + 1 || length > records.size() - at || records[at + length - 1] != '\n') return false;
        const std::string record = records.substr(space + 1, at + length - space - 2);
        const std::size_t equals = record.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = record.substr(0, equals), value = record.substr(equals + 1);
        if (key.rfind("GNU.sparse.", 0) == 0) return false;
        if (key == "size") {
            uint64_t n = 0;
            if (value.empty() || value.size() > 18) return false;
            for (char c : value) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + uint64_t(c - '0');
            }
            size = n;
        }
        at += length;
    }
    return true;
}

// Reads the headers of the tar stream on `fd` up to its end mark: true when no member and not
// all of them together declare more than `limit` bytes. Every header is checked before the
// member after it is passed over, so a member declaring too much is refused at its header.
bool declaredSizesWithin(int fd, uint64_t limit) {
    PipeReader in(fd);
    uint64_t total = 0;
    std::optional<uint64_t> nextSize;  // from a pax header, for the member after it
    unsigned char header[512];
    while (true) {
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
        if (std::all_of(std::begin(header), std::end(header), [](unsigned char b) { return b == 0; })) return true;
        const auto checksum = headerNumber(header + 148, 8);
        uint64_t sum = 0;
        for (std::size_t i = 0; i < sizeof header; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
        if (!checksum || *checksum != sum) return false;
        const auto declared = headerNumber(header + 124, 12);
        if (!declared) return false;
        const char type = char(header[156]);
        uint64_t size = *declared;
        if (type == 'x' || type == 'g' || type == 'L' || type == 'K') {
            // Headers for what follows: small records, read or passed over, never written.
            if (size > 1024 * 1024) return false;
            std::string records(size, '\0');
            if (!in.read(records.data(), records.size()) || !in.skip((512 - size % 512) % 512)) return false;
            if (type == 'x' && !paxSize(records, nextSize)) return false;
            continue;
        }
        if (type == 'S' || type == 'M' || type == 'V') return false;  // sparse, multi-volume, volume
        if (nextSize) size = *std::exchange(nextSize, std::nullopt);
        if (size > limit || total > limit - size) return false;
        total += size;
        if (!in.skip(size) || !in.skip((512 - size % 512) % 512)) return false;
    }
}

// The members of the gzip-compressed tar `archive` declare at most `limit` bytes in all: the
// archive is decompressed into a pipe (as tar itself would, with gzip) and its headers read;
// nothing is written. Gzip is stopped as soon as the answer is known.
bool unpacksWithin(const fs::path& archive, int64_t limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    OpenFile reading(ends[0]);
    std::vector<std::string> arguments{"gzip", "-dc", archive.string()};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) return false;
    bool within = declaredSizesWithin(reading.fd, uint64_t(std::max<int64_t>(limit, 0)));
    // The rest is not needed: gzip is ended rather than read to the end.
    ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return within;
}

// Unpacks the archive into `folder` (made here, 0755) once its headers declare at most `limit`
// bytes. Members that would leave the folder are refused by tar (absolute names, "..").
bool unpack(const fs::path& archive, const fs::path& folder, int64_t limit) {
    if (!unpacksWithin(archive, limit)) return false;
    if (::mkdir(folder.c_str(), 0755) != 0) return false;
    return run({"tar", "-xzf", archive.string(), "-C", folder.string(), "--no-same-owner", "--no-same-permissions",
                "--no-overwrite-dir"}) == 0;
}

// The name of the staging folders of an install ("." + its name + "-update-").
std::string stagingPrefix(const fs::path& install) { return "." + install.filename().string() + "-update-"; }

}  // namespace

Updater::Updater(Configuration configuration) : c_(std::move(configuration)) {
    if (!c_.transport) c_.transport = defaultFileTransport();
}

std::string Updater::fetch(const std::string& url, int64_t limit, int fd) {
    if (!allowedAddress(url)) throw UpdateError("Updates come only over https.");
    FileTransferRequest request;
    request.url = url;
    request.timeout = 60;
    Gathering gathering(limit, fd);
    try {
        c_.transport->run(request, gathering, std::stop_token());
    } catch (const std::exception&) {
        throw UpdateError("The update could not be downloaded.");
    }
    if (gathering.tooLarge_) throw UpdateError("The update is larger than it said.");
    if (gathering.writeFailed_) throw UpdateError("The update could not be unpacked.");
    if (gathering.status_ < 200 || gathering.status_ >= 300) throw UpdateError("The update could not be downloaded.");
    return std::move(gathering.body_);
}

std::optional<AppcastItem> Updater::check() {
    const std::string feed = fetch(c_.feedURL, 4 * 1024 * 1024);
    return Appcast::newest(Appcast::parse(feed), c_.currentVersion);
}

fs::path Updater::stagingRoot() const {
    return c_.stagingRoot.empty() ? c_.installFolder.parent_path() : c_.stagingRoot;
}

fs::path Updater::download(const AppcastItem& item) {
    if (item.length <= 0 || item.length > c_.largest) throw UpdateError("The update feed names no size for the update.");
    std::error_code error;
    if (!c_.stagingRoot.empty()) fs::create_directories(c_.stagingRoot, error);
    // A folder of our own with an unguessable name: nothing planted in a shared parent is followed.
    TemporaryFolder staging(stagingRoot() / stagingPrefix(c_.installFolder));
    if (!staging.made()) throw UpdateError("The update could not be unpacked.");
    const fs::path archive = staging.path / "update.tar.gz";
    {
        OpenFile file(createPrivate(archive));
        if (file.fd < 0) throw UpdateError("The update could not be unpacked.");
        fetch(item.url, item.length, file.fd);
        struct stat about {};
        if (::fstat(file.fd, &about) != 0 || about.st_size != item.length)
            throw UpdateError("The update is not the size the feed names.");
        // Nothing is unpacked or run before the signature is checked.
        if (!UpdateSignature::verifyFile(file.fd, item.signature, c_.publicKey))
            throw UpdateError("The update is not signed by Amber Moxel’s key.");
    }
    {
        OpenFile file(createPrivate(staging.path / "signature"));
        if (file.fd < 0 || !writeAll(file.fd, item.signature)) throw UpdateError("The update could not be unpacked.");
    }
    const fs::path build = staging.path / "build";
    if (!unpack(archive, build, c_.largest)) throw UpdateError("The update could not be unpacked.");
    // The feed is not signed: what the signed build says of itself must be what the feed claims,
    // and newer than this one (an old signed build listed as new is refused).
    const auto facts = BuildFacts::read(build);
    if (!facts) throw UpdateError("The update does not say which version it is.");
    if (Appcast::compareVersions(facts->version, item.shortVersion) != 0 ||
        Appcast::compareVersions(facts->build, item.version) != 0)
        throw UpdateError("The update is not the version the feed names.");
    if (Appcast::compareVersions(facts->version, c_.currentVersion) <= 0)
        throw UpdateError("The update is not newer than the version in use.");
    staging.keep();
    return build;
}

void Updater::installStaged(const fs::path& staged, Install mode) {
    if (mode == Install::tellOnly) throw UpdateError("The package manager keeps Amber Moxel up to date.");
    std::error_code error;
    if (!fs::is_directory(staged, error) || fs::is_empty(staged, error))
        throw UpdateError("The update was not unpacked.");
    // The staging folder that download() made around the build.
    const fs::path staging = staged.parent_path();
    const bool ours = staging.filename().string().rfind(stagingPrefix(c_.installFolder), 0) == 0;
    auto cleanUp = [&] {
        if (ours) fs::remove_all(staging, error);
    };
    if (mode == Install::replace) {
        try {
            UpdateInstall::swap(staged, c_.installFolder);
        } catch (const UpdateError&) {
            cleanUp();
            throw;
        }
        return cleanUp();
    }
    if (c_.authorise.empty() || !ours) throw UpdateError("The update could not be installed.");
    // The helper checks the archive itself; no shell reads the fixed argument list.
    std::string signature;
    {
        std::ifstream in(staging / "signature", std::ios::binary);
        std::getline(in, signature);
    }
    std::vector<std::string> words = c_.authorise;
    words.push_back(fs::absolute(staging / "update.tar.gz").lexically_normal().string());
    words.push_back(signature);
    words.push_back(fs::absolute(c_.installFolder).lexically_normal().string());
    const int status = run(words);
    cleanUp();
    if (status != 0) throw UpdateError("The update could not be installed.");
}

void UpdateInstall::swap(const fs::path& staged, const fs::path& install) {
    std::error_code error;
    struct stat from {}, to {};
    const bool together = ::stat(staged.c_str(), &from) == 0 && ::stat(install.parent_path().c_str(), &to) == 0 &&
                          from.st_dev == to.st_dev;
    fs::path incoming = staged;
    std::optional<TemporaryFolder> copy;
    if (!together) {
        copy.emplace(install.parent_path() / ("." + install.filename().string() + "-incoming-"));
        if (!copy->made()) throw UpdateError("The update could not be installed.");
        incoming = copy->path / "build";
        fs::copy(staged, incoming, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error) throw UpdateError("The update could not be installed.");
        fs::permissions(incoming, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, error);
    }
    // One step: the two folders exchange names, so the install is always whole.
    if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, install.c_str(), RENAME_EXCHANGE) != 0)
        throw UpdateError("The update could not be installed.");
    fs::remove_all(incoming, error);  // now the old build
}

namespace {

// The release key the administrator forces, from a settings file only root may change.
std::optional<std::string> administratorKey(const fs::path& managedFile) {
    const int fd = ::open(managedFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    OpenFile file(fd);
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_uid != 0 || (about.st_mode & 022) != 0 ||
        about.st_size > 1024 * 1024)
        return std::nullopt;
    std::string bytes(std::size_t(about.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += std::size_t(got);
    }
    bytes.resize(have);
    const auto contents = FilePreferences::decode(bytes);
    auto found = contents.values.find(CoreSettingKeys::updatePublicKeyKey);
    if (found == contents.values.end() || !found->second.text() || found->second.text()->empty()) return std::nullopt;
    return *found->second.text();
}

// Copies the whole regular file `from` (never through a link) into the new file `to`, at most
// `limit` bytes; answers the open copy, or -1.
int copyIn(const fs::path& from, const fs::path& to, int64_t limit) {
    OpenFile source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat about {};
    if (source.fd < 0 || ::fstat(source.fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_size > limit) return -1;
    OpenFile copy(createPrivate(to));
    if (copy.fd < 0) return -1;
    std::vector<char> buffer(1 << 16);
    int64_t total = 0;
    while (true) {
        const ssize_t got = ::read(source.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
        if (total > limit || !writeAll(copy.fd, std::string_view(buffer.data(), std::size_t(got)))) return -1;
    }
    return std::exchange(copy.fd, -1);
}

}  // namespace

int UpdateInstall::main(int argc, char** argv, const Trust& trust) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE SIGNATURE INSTALL-FOLDER\n", argc > 0 ? argv[0] : "ambermoxel-update-install");
        return 2;
    }
    auto refuse = [](const char* why, int status) {
        std::fprintf(stderr, "%s\n", why);
        return status;
    };
    // Only what this helper itself runs: no inherited search path or tar and gzip options.
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::umask(022);
    const fs::path archive(argv[1]), named(argv[3]);
    const std::string signature(argv[2]);
    std::error_code error;
    // The install this helper belongs to: the folder above its libexec/ambermoxel/.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path install = self.parent_path().parent_path().parent_path();
    if (error || self.parent_path().filename() != "ambermoxel" || self.parent_path().parent_path().filename() != "libexec" ||
        install == install.root_path() || !Updater::ownFolder(install) ||
        Updater::managedByPackageManager(install, trust.packageDatabase))
        return refuse("This helper replaces only the Amber Moxel install it belongs to.", 2);
    if (!archive.is_absolute() || !named.is_absolute() || !fs::equivalent(named, install, error) || error)
        return refuse("This helper replaces only the Amber Moxel install it belongs to.", 2);
    const auto key = administratorKey(trust.managedFile);
    if (!key) return refuse("The administrator has set no release key.", 1);
    const auto installed = BuildFacts::read(install);
    if (!installed) return refuse("The installed build does not say which version it is.", 1);

    // Everything from here on happens in a folder only root may enter, beside the install.
    TemporaryFolder work(install.parent_path() / ("." + install.filename().string() + "-install-"));
    if (!work.made()) return refuse("The update could not be installed.", 1);
    const fs::path copy = work.path / "update.tar.gz";
    {
        OpenFile file(copyIn(archive, copy, Updater::Configuration().largest));
        if (file.fd < 0) return refuse("The update could not be read.", 1);
        if (!UpdateSignature::verifyFile(file.fd, signature, *key))
            return refuse("The update is not signed by Amber Moxel’s key.", 1);
    }
    const fs::path build = work.path / "build";
    if (!unpack(copy, build, Updater::Configuration().largest)) return refuse("The update could not be unpacked.", 1);
    const auto facts = BuildFacts::read(build);
    if (!facts || !facts->newerThan(*installed)) return refuse("The update is not newer than the installed build.", 1);
    try {
        swap(build, install);
    } catch (const UpdateError& failure) {
        return refuse(failure.what(), 1);
    }
    return 0;
}

bool Updater::relaunch(const fs::path& program, int pid, const std::vector<std::string>& arguments) const {
    const fs::path file = c_.installFolder / program;
    std::vector<std::string> words{file.string(), "--relaunch-after", std::to_string(pid)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // In a session of its own, so that it outlives this process as a user's start would.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0;
}

bool Updater::managedByPackageManager(const fs::path& folder, const fs::path& database) {
    std::error_code error;
    const std::string wanted = fs::weakly_canonical(folder, error).string();
    for (auto& entry : fs::directory_iterator(database, error)) {
        if (entry.path().extension() != ".list") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (line == wanted || line.rfind(wanted + "/", 0) == 0) return true;
    }
    return false;
}

bool Updater::ownFolder(const fs::path& folder) {
    std::string name = folder.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name.rfind("ambermoxel", 0) == 0 || name.rfind("amber-moxel", 0) == 0 || name.rfind("amber moxel", 0) == 0;
}

Updater::Install Updater::installMode() const {
    if (managedByPackageManager(c_.installFolder, c_.packageDatabase)) return Install::tellOnly;
    const fs::path parent = c_.installFolder.parent_path();
    if (::access(parent.c_str(), W_OK) == 0 && ::access(c_.installFolder.c_str(), W_OK) == 0) return Install::replace;
    return Install::authorise;
}

}  // namespace moxel
