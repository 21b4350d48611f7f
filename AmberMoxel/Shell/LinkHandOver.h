#pragma once
// The hand-over of library links from a second start to the running copy, so that a link the
// desktop opens (the browser runs "ambermoxel <address>") reaches the copy that already runs.
// The copy that holds the single-copy lock listens on a local socket beside the lock file,
// readable by its user only; a second start connects, writes its addresses one per line, ends
// with an empty line and waits for "ok"; the start's flags go the same way, ahead of its
// addresses (ApplicationDelegate::handedOver). Only addresses that read as library links are
// acted on. Main thread (the listening side runs on the Qt event loop).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;

namespace moxel {

class LinkHandOver {
public:
    // Beside the single-copy lock: "<base identifier>.links" in the same folder.
    static std::optional<std::filesystem::path> standardPath(const std::map<std::string, std::string>& environment,
                                                             const std::string& bundleIdentifier);

    // Addresses of the application's own scheme handed over by the desktop ("ambermoxel %u").
    static std::vector<std::string> handed(const std::vector<std::string>& arguments);
    // The addresses a start carries: those handed by the desktop, then the "--library-link" one.
    static std::vector<std::string> addresses(const std::vector<std::string>& arguments);

    explicit LinkHandOver(std::filesystem::path path);
    ~LinkHandOver();
    LinkHandOver(const LinkHandOver&) = delete;
    LinkHandOver& operator=(const LinkHandOver&) = delete;

    // The running copy: listens (replacing a socket a copy that is gone left behind; call it
    // only while holding the single-copy lock) and hands every batch received, an empty one
    // too, to `received` on the main thread. False when the socket cannot be made.
    bool listen(std::function<void(std::vector<std::string>)> received);
    bool listening() const;

    // A second start: hands `addresses` to the running copy; true once it has taken them.
    // Blocks for at most `limitMilliseconds`.
    static bool send(const std::filesystem::path& path, const std::vector<std::string>& addresses,
                     int limitMilliseconds = 1000);

    // Lines and sizes a batch may hold; a longer one is dropped.
    static constexpr int maximumAddresses = 16;
    static constexpr int maximumLine = 4096;

private:
    std::filesystem::path path_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace moxel
