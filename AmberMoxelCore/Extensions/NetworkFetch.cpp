/*
 * Turns a web address into the text behind it, or throws a Failure that says why not. screen
 * checks the written address without any lookup, vetted turns its host into the addresses a
 * connection may use, and perform hands both to the transport, repeating the two steps for each
 * redirect it follows. The address given to perform is expected to come from screen, since perform
 * itself checks only its host. The transport is the one piece of shared mutable state here and
 * sits behind a lock.
 */
#include "Extensions/NetworkFetch.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "Platform/Graphemes.h"
#include "Extensions/PackageRules.h"
#include "Platform/Platform.h"

namespace moxel {

namespace NetworkFetch {

namespace {

// One libcurl URL handle: the parser the transport itself uses, so both read an address alike.
class Url {
public:
    Url() : handle_(curl_url()) {}
    ~Url() { curl_url_cleanup(handle_); }
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    // On a handle that already holds a URL, libcurl resolves the new text against it;
    // resolveReference depends on this. A handle that could not be allocated makes every set fail.
    bool set(const std::string& text) { return handle_ && curl_url_set(handle_, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK; }

    // Nothing when the URL lacks the part. libcurl allocates the string, so it is copied and then
    // released with curl_free.
    std::optional<std::string> part(CURLUPart which) const {
        char* value = nullptr;
        if (curl_url_get(handle_, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    }

private:
    CURLU* handle_;
};

// Gives one spelling per host, so that name tests and the address parser see "::1" where the URL
// has "[::1]".
std::string hostKey(std::string host) {
    host = graphemes::lowercased(host);
    while (!host.empty() && host.front() == '[') host.erase(host.begin());
    while (!host.empty() && host.back() == ']') host.pop_back();
    return host;
}

// Expects a host already in lower case. The leading dots matter: "printer.local" is local,
// "mylocal" is not.
bool isLocalName(const std::string& host) {
    auto endsWith = [&](std::string_view end) {
        return host.size() >= end.size() && host.compare(host.size() - end.size(), end.size(), end) == 0;
    };
    return host == "localhost" || endsWith(".localhost") || endsWith(".local");
}

// Any length other than 4 goes to the IPv6 test, which refuses all but 16 bytes.
bool isPublic(const NetworkAddresses::Bytes& bytes) {
    return bytes.size() == 4 ? isPublicIPv4(bytes) : isPublicIPv6(bytes);
}

// Not local, and public when it is a literal address; names are not resolved here.
bool hostIsReachable(const std::string& host, const NetworkAddresses& addresses) {
    if (isLocalName(host)) return false;
    if (auto literal = addresses.parse(host)) return isPublic(*literal);
    return true;
}

std::mutex transportLock;
// Call only with transportLock held; the reference returned points at the shared slot itself.
std::shared_ptr<PinnedTransport>& transportSlot() {
    static std::shared_ptr<PinnedTransport> slot;
    return slot;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Refuses by leading bytes, a and c being the first two. With a = 172, c = 20 is refused and c =
// 32 passes.
bool isPublicIPv4(const NetworkAddresses::Bytes& b) {
    if (b.size() != 4) return false;
    uint8_t a = b[0], c = b[1];
    if (a == 0 || a == 10 || a == 127 || a >= 224) return false;
    if (a == 100 && c >= 64 && c <= 127) return false;
    if (a == 169 && c == 254) return false;
    if (a == 172 && c >= 16 && c <= 31) return false;
    if (a == 192 && c == 168) return false;
    // Special-purpose and documentation networks.
    if (a == 192 && c == 0 && (b[2] == 0 || b[2] == 2)) return false;
    if (a == 198 && (c == 18 || c == 19)) return false;
    if (a == 198 && c == 51 && b[2] == 100) return false;
    if (a == 203 && c == 0 && b[2] == 113) return false;
    return true;
}

bool isPublicIPv6(const NetworkAddresses::Bytes& b) {
    if (b.size() != 16) return false;
    auto zeros = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (b[i] != 0) return false;
        }
        return true;
    };
    auto embedded = [&](std::size_t at) { return isPublicIPv4(NetworkAddresses::Bytes(b.begin() + at, b.begin() + at + 4)); };
    if (zeros(0, 10) && b[10] == 0xff && b[11] == 0xff) return embedded(12);  // ::ffff:0:0/96
    if (zeros(0, 12)) return embedded(12);                                    // ::/96, :: and ::1 included
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b) {
        if (zeros(4, 12)) return embedded(12);  // 64:ff9b::/96
        if (b[4] == 0x00 && b[5] == 0x01) return false;  // 64:ff9b:1::/48, local use
    }
    if (b[0] == 0x20 && b[1] == 0x02) return embedded(2);                       // 2002::/16
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;  // 2001:db8::/32
    if (b[0] == 0xfc || b[0] == 0xfd || b[0] == 0xff) return false;
    if (b[0] == 0xfe && b[1] >= 0x80 && b[1] <= 0xbf) return false;
    return true;
}

Address screen(std::string_view text) {
    if (!package_rules::lengthWithin(text, 0, 2000) || !package_rules::validUTF8(text)) throw Failure::notAllowed();
    // Compares the text as written, so "HTTPS:" is refused although URL schemes ignore case.
    if (text.substr(0, 6) != "https:") throw Failure::notAllowed();
    Url url;
    if (!url.set(std::string(text))) throw Failure::notAllowed();
    if (url.part(CURLUPART_SCHEME) != "https") throw Failure::notAllowed();
    if (url.part(CURLUPART_USER) || url.part(CURLUPART_PASSWORD)) throw Failure::notAllowed();
    auto host = url.part(CURLUPART_HOST);
    if (!host || host->empty() || host->find('%') != std::string::npos) throw Failure::notAllowed();
    // No default port is asked for, so the part is absent unless the URL writes one; ":443" passes
    // and ":8443" does not.
    if (auto port = url.part(CURLUPART_PORT); port && *port != "443") throw Failure::notAllowed();
    auto normalised = url.part(CURLUPART_URL);
    if (!normalised) throw Failure::notAllowed();
    // Keeps the parser's own form of the URL, which perform compares against when it screens a
    // redirect target.
    Address address{*normalised, hostKey(*host)};
    auto addresses = Platform::addresses();
    if (!addresses || !hostIsReachable(address.host, *addresses)) throw Failure::notAllowed();
    return address;
}

// One address that is not public refuses the whole host, even if the others are public. A literal
// address is returned without a lookup, and a name that resolves to nothing is refused.
std::optional<std::vector<NetworkAddresses::Bytes>> vetted(const std::string& host, const NetworkAddresses& addresses) {
    std::string key = hostKey(host);
    if (key.empty() || isLocalName(key)) return std::nullopt;
    if (auto literal = addresses.parse(key)) {
        if (!isPublic(*literal)) return std::nullopt;
        return std::vector<NetworkAddresses::Bytes>{*literal};
    }
    auto resolved = addresses.resolve(key);
    if (!resolved || resolved->empty()) return std::nullopt;
    for (const auto& bytes : *resolved) {
        if (!isPublic(bytes)) return std::nullopt;
    }
    return resolved;
}

bool hostIsPublic(const std::string& host, const NetworkAddresses& addresses) {
    return vetted(host, addresses).has_value();
}

// The second set replaces the path relative to the first: base path /a/b with target "c" gives
// /a/c. An absolute target replaces the base entirely.
std::optional<std::string> resolveReference(const std::string& base, const std::string& target) {
    Url url;
    if (!url.set(base)) return std::nullopt;
    if (!url.set(target)) return std::nullopt;
    return url.part(CURLUPART_URL);
}

// Returns a shared owner, so a fetch under way keeps its transport alive while setTransport puts
// in another.
std::shared_ptr<PinnedTransport> transport() {
    std::lock_guard guard(transportLock);
    return transportSlot();
}

void setTransport(std::shared_ptr<PinnedTransport> replacement) {
    std::lock_guard guard(transportLock);
    transportSlot() = std::move(replacement);
}

std::string perform(const Address& address, std::function<bool()> abandoned, HostFilter hostAllowed) {
    // Without a transport the address is still screened; what passes goes unanswered.
    struct Unanswered final : PinnedTransport {
        // A default Response has the outcome transportError, which perform reports as no answer.
        Response get(const Request&) override { return {}; }
    };
    auto addresses = Platform::addresses();
    auto fetching = transport();
    if (!fetching) fetching = std::make_shared<Unanswered>();
    if (!addresses) throw Failure::noAnswer();
    return perform(address, *fetching, *addresses, std::move(abandoned), std::move(hostAllowed));
}

std::string perform(const Address& address, PinnedTransport& transport, const NetworkAddresses& addresses,
                    std::function<bool()> abandoned, HostFilter hostAllowed) {
    using Steady = std::chrono::steady_clock;
    if (address.host.empty() || (hostAllowed && !hostAllowed(address.host))) throw Failure::notAllowed();
    auto pinned = vetted(address.host, addresses);
    if (!pinned) throw Failure::notAllowed();
    // The clock starts after the first host is resolved. Lookups for redirects happen inside the
    // loop and do use up this time.
    Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    Address current = address;
    int hops = 0;
    while (true) {
        // Each hop gets only what is left: if the first took 3 of the 4 seconds, the next has
        // about 1.
        double remaining = std::chrono::duration<double>(deadline - Steady::now()).count();
        if (remaining <= 0) throw Failure::noAnswer();
        Response response = transport.get(Request{current, *pinned, remaining, bodyLimit, abandoned});
        // Checked before the outcome, so even a complete answer is dropped once the caller has
        // gone.
        if (abandoned && abandoned()) throw Failure::noAnswer();
        if (response.outcome == Response::Outcome::transportError) throw Failure::noAnswer();
        if (response.outcome == Response::Outcome::tooLarge) throw Failure::tooLarge();
        // A redirect status without a location falls through to the range check below and fails
        // with its code.
        if (isRedirect(response.status) && response.location) {
            // A redirect is followed only to an address that passes the screen and whose host is
            // public; otherwise the redirect response itself is the answer.
            if (++hops > redirectLimit) throw Failure::status(response.status);
            auto next = resolveReference(current.url, *response.location);
            if (!next) throw Failure::status(response.status);
            Address screened;
            try {
                screened = screen(*next);
            } catch (const Failure&) {
                throw Failure::status(response.status);
            }
            // The target must come out of the screen unchanged, so that the URL checked and the
            // URL requested are the same text.
            if (screened.url != *next) throw Failure::status(response.status);
            if (hostAllowed && !hostAllowed(screened.host)) throw Failure::status(response.status);
            // pinned and current have to change together; otherwise the next request would go to
            // the new URL at the previous host's addresses.
            pinned = vetted(screened.host, addresses);
            if (!pinned) throw Failure::status(response.status);
            current = screened;
            continue;
        }
        if (response.status < 200 || response.status > 299) throw Failure::status(response.status);
        // Applied to the body in hand, whatever limit the transport kept to.
        if (static_cast<int64_t>(response.body.size()) > bodyLimit) throw Failure::tooLarge();
        if (!package_rules::validUTF8(response.body)) throw Failure::notText();
        return response.body;
    }
}

}  // namespace NetworkFetch

std::set<std::string> NetworkGrant::withheld(const std::vector<ExtensionPackage>& packages,
                                             const std::set<std::string>& grants) {
    std::set<std::string> ids;
    for (const ExtensionPackage& package : packages) {
        // A package that does not say whether it uses the network counts as not using it and is
        // never withheld.
        if (package.network.value_or(false) && !grants.count(package.id)) ids.insert(package.id);
    }
    return ids;
}

}  // namespace moxel
