#pragma once
// Updates of the program: the appcast (an RSS feed whose items name a version and an enclosure
// with its length and Ed25519 signature), the newest item above the running version, its
// download streamed into a private temporary file and checked against the length and the
// signature before it is unpacked, the build facts inside it (its info.json) checked against
// the feed's claims and the running version, the new build unpacked in a private folder (made
// with mkdtemp) beside the install folder and swapped in atomically when the program quits (the
// old build is kept whole when anything fails). An install owned by the system's package manager
// is never changed: the updater only tells of the new version.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

class FileTransport;

struct AppcastItem {
    std::string title;
    std::string version;       // the build number ("sparkle:version", else the enclosure's)
    std::string shortVersion;  // the version shown to the user; the build number when absent
    std::string url;
    int64_t length = 0;
    std::string signature;     // base64 Ed25519 signature of the enclosure
    bool operator==(const AppcastItem&) const = default;
};

struct UpdateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace Appcast {
// The items of a feed, in feed order; items without an enclosure URL are left out.
std::vector<AppcastItem> parse(std::string_view xml);
// Dotted numbers compared part by part (missing parts count as 0; non-digits end a part).
int compareVersions(std::string_view a, std::string_view b);
// The newest item whose shown version is above `current` (the running version, not its build
// number), if any.
std::optional<AppcastItem> newest(const std::vector<AppcastItem>& items, std::string_view current);
}  // namespace Appcast

namespace UpdateSignature {
// Whether `signature` (base64) is the Ed25519 signature of `data` by the raw 32-byte public key
// `publicKey` (base64).
bool verify(std::string_view data, std::string_view signature, std::string_view publicKey);
// The same for the whole content of an open regular file (mapped, not read into memory).
bool verifyFile(int fd, std::string_view signature, std::string_view publicKey);
}  // namespace UpdateSignature

// What a build says of itself in its information dictionary (bin/resources/info.json):
// "CFBundleShortVersionString" and "CFBundleVersion" (the build number; the version when absent).
struct BuildFacts {
    static constexpr const char* file = "bin/resources/info.json";
    std::string version;
    std::string build;
    // The facts of the build installed in `folder`; nothing when it names no version.
    static std::optional<BuildFacts> read(const std::filesystem::path& folder);
    // A higher version, or the same version with a higher build number.
    bool newerThan(const BuildFacts& other) const;
    bool operator==(const BuildFacts&) const = default;
};

class Updater {
public:
    struct Configuration {
        std::string feedURL;
        std::string publicKey;      // base64 raw Ed25519 key
        std::string currentVersion;
        std::filesystem::path installFolder;
        std::shared_ptr<FileTransport> transport;  // libcurl's when empty
        std::filesystem::path packageDatabase = "/var/lib/dpkg/info";
        int64_t largest = 512ll * 1024 * 1024;     // bytes a feed or an update may have at most
        // Where new builds are unpacked: beside the install folder when empty (an install the
        // user may not write stages in a folder of the user's).
        std::filesystem::path stagingRoot;
        // For an install the user may not replace: the authorising program and the install
        // helper it runs as the administrator, given the downloaded archive, its signature and
        // the install folder (for example
        // {"pkexec", "/opt/ambermoxel/libexec/ambermoxel/ambermoxel-update-install"}).
        std::vector<std::string> authorise;
    };
    enum class Install { replace, authorise, tellOnly };

    explicit Updater(Configuration configuration);

    // The newest update above the running version; nothing when up to date. Throws UpdateError.
    std::optional<AppcastItem> check();
    // Downloads the item into a private staging folder beside the install folder (mkdtemp),
    // checks its length and signature, unpacks it there and checks its build facts against the
    // item and the running version; answers the unpacked build's folder (the folder above it
    // also holds the archive and its signature). Throws UpdateError (nothing is left staged
    // when the download is refused).
    std::filesystem::path download(const AppcastItem& item);
    // Swaps the staged build in for the installed one in one step and removes the old one
    // (through the authorising program when the install asks for it); throws UpdateError and
    // leaves the installed build whole when it cannot.
    void installStaged(const std::filesystem::path& staged, Install mode);
    void installStaged(const std::filesystem::path& staged) { installStaged(staged, installMode()); }

    // Starts the installed program again, told to wait for this process (`pid`) to end first
    // ("--relaunch-after"); `program` is relative to the install folder. The new copy is left
    // running on its own. True once it started.
    bool relaunch(const std::filesystem::path& program, int pid, const std::vector<std::string>& arguments = {}) const;

    // How an install may be replaced: by us, by us through the desktop's authorisation
    // (pkexec), or not at all (the package manager's).
    Install installMode() const;
    static bool managedByPackageManager(const std::filesystem::path& folder, const std::filesystem::path& database);
    // Only a folder of the program's own is ever replaced as a whole (/opt/ambermoxel, not /usr).
    static bool ownFolder(const std::filesystem::path& folder);
    // Where staging folders are made.
    std::filesystem::path stagingRoot() const;

private:
    // The answer's body, to at most `limit` bytes: in memory, or written to `fd` when given.
    std::string fetch(const std::string& url, int64_t limit, int fd = -1);

    Configuration c_;
};

// The swap itself: a staged build on another file system is first copied into a private folder
// beside the install folder; the two folders then exchange names in one step and the old build
// is removed. Throws UpdateError; the installed build stays whole when it cannot.
namespace UpdateInstall {
void swap(const std::filesystem::path& staged, const std::filesystem::path& install);

// What the install helper trusts: the administrator's settings file (its forced "SUPublicEDKey"
// is the release key) and the package manager's lists. Both belong to root.
struct Trust {
    std::filesystem::path managedFile = "/etc/xdg/ambermoxel/managed.json";
    std::filesystem::path packageDatabase = "/var/lib/dpkg/info";
};
// The helper program, run as the administrator: the downloaded archive, its base64 signature and
// the install folder. It replaces only the install it belongs to (the folder above its
// libexec/ambermoxel/), a folder of the program's own that no package holds; copies the archive
// into a private root-owned folder beside the install, checks it against the administrator's
// key, unpacks it there, checks that its build facts are newer than the installed build's, and
// swaps it in. Answers the exit status (0 once swapped).
int main(int argc, char** argv, const Trust& trust = {});
}  // namespace UpdateInstall

}  // namespace moxel
