#pragma once
// Updates of the program: the appcast (an RSS feed whose items name a version and an enclosure
// with its length and Ed25519 signature), the newest item above the running version, its
// download checked against the length and the signature before anything is written, the new
// build unpacked beside the install folder and swapped in atomically when the program quits
// (the old build is kept whole when anything fails). An install owned by the system's package
// manager is never changed: the updater only tells of the new version.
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
// The newest item above `current`, if any.
std::optional<AppcastItem> newest(const std::vector<AppcastItem>& items, std::string_view current);
}  // namespace Appcast

namespace UpdateSignature {
// Whether `signature` (base64) is the Ed25519 signature of `data` by the raw 32-byte public key
// `publicKey` (base64).
bool verify(std::string_view data, std::string_view signature, std::string_view publicKey);
}  // namespace UpdateSignature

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
        // helper it runs as the administrator, given the staged folder and the install folder
        // (for example {"pkexec", "/opt/ambermoxel/bin/ambermoxel-update-install"}).
        std::vector<std::string> authorise;
    };
    enum class Install { replace, authorise, tellOnly };

    explicit Updater(Configuration configuration);

    // The newest update above the running version; nothing when up to date. Throws UpdateError.
    std::optional<AppcastItem> check();
    // Downloads the item, checks its length and signature, and unpacks it into a staging folder
    // beside the install folder; answers that folder. Throws UpdateError (nothing is left
    // staged when the download is refused).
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
    std::filesystem::path stagingFolder(const std::string& version) const;

private:
    std::string fetch(const std::string& url, int64_t limit);

    Configuration c_;
};

// The swap itself, also run as the administrator by the install helper program: a staged build
// on another file system is first copied beside the install folder; the two folders then
// exchange names in one step and the old build is removed. Throws UpdateError; the installed
// build stays whole when it cannot.
namespace UpdateInstall {
void swap(const std::filesystem::path& staged, const std::filesystem::path& install);
// The helper program: exactly two absolute folder paths, the staged build and the install.
// Answers the exit status (0 once swapped).
int main(int argc, char** argv);
}  // namespace UpdateInstall

}  // namespace moxel
