#pragma once
// Web font families a host names but this computer lacks: downloaded from the web font service
// into the user's caches folder ("ambermoxel/Fonts"), once per family and run, and registered
// for this process only. Only families of the known list are fetched, only over https, font
// files only from the service or public hosts (connected to at the addresses found public), each
// style sheet and font file within a size limit; a family's folder is named by a digest of its name and a file keeps its own name only
// when that is a plain font file name. Families the
// service lacks are remembered for 7 days under "WebFonts.missing". Any thread; a download runs
// on a thread of its own and `ensure` waits for it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace moxel {

class HTTPStreaming;

namespace WebFonts {

constexpr double missingFor = 604'800;                // seconds a missing family is not asked again
constexpr std::size_t sheetLimit = 256'000;           // bytes of one style sheet
constexpr std::size_t fileLimit = 8'000'000;          // bytes of one font file
constexpr std::size_t linksLimit = 16;                // font files of one family

// Where the service is and how it is reached; tests point it at a stand-in of their own.
struct Service {
    std::string address = "https://fonts.googleapis.com";  // the style sheets' scheme and host
    std::optional<std::string> certificates;               // PEM authorities trusted instead
    std::shared_ptr<HTTPStreaming> http;                   // none: the platform's
    std::optional<std::filesystem::path> directory;        // none: the caches folder's
    bool operator==(const Service&) const = default;
};
void setService(Service service);
Service service();

// The folder of downloaded families.
std::filesystem::path directory();
// The folder of one family (a digest of its name, never the name as written).
std::filesystem::path folder(const std::string& family);
// Whether a style sheet or font link may be asked for: an https address.
bool fetchable(const std::string& address);
// Whether a font link of a style sheet may be followed: on the service's own scheme, host and
// port, or an address the guarded fetch's screen passes whose host is public (every address a
// name resolves to included); never this computer or the local network. A download fetches
// such a link through the guarded fetch's transport, connecting only to those addresses.
bool linkAllowed(const std::string& link);
// The font links of a style sheet: the addresses after "url(" up to ")", keeping those whose
// path ends in ".ttf", in order (at most `linksLimit`).
std::vector<std::string> links(const std::string& sheet);
// The name a downloaded file is kept under: the link's last path part when it is a plain font
// file name, else a digest of the link with ".ttf".
std::string fileName(const std::string& link);

// Whether the family can be used: its folder already holds files, or the style sheet listed at
// least one font link (its files are then downloaded and registered). One download per family
// and run; every caller gets the same answer. False at once for a family not on the known list.
// A stop request ends the wait (not the download) with false.
bool ensure(const std::string& family, std::stop_token stop = {});
// Starts the family's download in the background unless one was started in this run;
// `available` is called on the download's thread when the answer is true.
void fetch(const std::string& family, std::function<void()> available);
// Registers the families downloaded in earlier runs (at start).
void registerCached();
// Forgets this run's downloads (tests).
void reset();

}  // namespace WebFonts
}  // namespace moxel
