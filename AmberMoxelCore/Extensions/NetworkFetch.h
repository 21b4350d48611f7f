#pragma once
// The guarded fetch behind `moxel.fetch`: one HTTPS GET of a public web resource. The address
// is screened, its host resolved once through `NetworkAddresses` and refused unless every
// address is public, and the connection pinned to exactly those addresses (no second lookup
// can point elsewhere). Redirects are followed by hand, each hop screened and pinned again;
// bodies are cut as soon as they pass the limit. `perform` blocks the calling thread (a
// script's worker) while the host is resolved and then for at most 4 seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Platform/SmallSeams.h"

namespace moxel {

class NetworkAddresses;

namespace NetworkFetch {

inline constexpr int64_t bodyLimit = 256'000;
inline constexpr double seconds = 4;
inline constexpr int redirectLimit = 4;

// The lower-case sentence a script sees as the message of the error `moxel.fetch` throws.
struct Failure {
    std::string message;
    bool operator==(const Failure&) const = default;

    static Failure notAllowed() { return {"that address is not allowed."}; }
    static Failure noAnswer() { return {"the request did not answer."}; }
    static Failure status(long code) { return {"the request failed (" + std::to_string(code) + ")."}; }
    static Failure tooLarge() { return {"that response is too large."}; }
    static Failure notText() { return {"that response is not text."}; }
};

// An address that passed the screen: the URL as the transport will use it, and its host.
struct Address {
    std::string url;   // normalised
    std::string host;  // lower case, without brackets
    bool operator==(const Address&) const = default;
};

// Throws Failure "that address is not allowed." unless the text is at most 2,000 characters, an
// "https" URL without user or password, with a host that is not local, no port or port 443, and a
// public address when the host is a literal IP address.
Address screen(std::string_view text);
// Every address the host stands for is public (a name is resolved; no answer is not public).
bool hostIsPublic(const std::string& host, const NetworkAddresses& addresses);
// The addresses of a public host, as vetted; nothing when it is local or any address is not.
std::optional<std::vector<NetworkAddresses::Bytes>> vetted(const std::string& host, const NetworkAddresses& addresses);
bool isPublicIPv4(const NetworkAddresses::Bytes& bytes);
bool isPublicIPv6(const NetworkAddresses::Bytes& bytes);

// One request of the transport, to one screened address, connecting only to `pinned`.
struct Request {
    Address address;
    std::vector<NetworkAddresses::Bytes> pinned;
    double seconds = 4;                      // for the whole exchange
    int64_t limit = bodyLimit;               // bytes kept; one more ends the transfer
    std::function<bool()> abandoned;         // answers true once the caller has gone
};

struct Response {
    enum class Outcome { answered, transportError, tooLarge };
    Outcome outcome = Outcome::transportError;
    long status = 0;
    std::optional<std::string> location;  // the Location header of a redirect
    std::string body;
};

// The HTTP(S) transport that connects to pinned addresses only and follows no redirect.
class PinnedTransport {
public:
    virtual ~PinnedTransport() = default;
    virtual Response get(const Request& request) = 0;
};

// The process's transport, set at start (libcurl on Linux); without one every fetch fails as
// unanswered.
std::shared_ptr<PinnedTransport> transport();
void setTransport(std::shared_ptr<PinnedTransport> transport);

// Resolves `target` against `base` (an absolute URL); nothing when it cannot be parsed.
std::optional<std::string> resolveReference(const std::string& base, const std::string& target);

// Which hosts a fetch may reach, at the start and after every redirect (empty: any public host).
using HostFilter = std::function<bool(const std::string& host)>;

// Fetches a screened address: the body as text, or throws Failure.
std::string perform(const Address& address, std::function<bool()> abandoned = {}, HostFilter hostAllowed = {});
// The same with the seams given.
std::string perform(const Address& address, PinnedTransport& transport, const NetworkAddresses& addresses,
                    std::function<bool()> abandoned = {}, HostFilter hostAllowed = {});

}  // namespace NetworkFetch

namespace NetworkGrant {
// The ids of packages that declare network use and hold no grant.
std::set<std::string> withheld(const std::vector<ExtensionPackage>& packages, const std::set<std::string>& grants);
}  // namespace NetworkGrant

}  // namespace moxel
