/*
 * Turns Unix socket paths into URLs and back, and decides whether a URL may be requested when a
 * local port has a registered check. guardPort stores one check per port in a mutex-protected map;
 * allowed reduces a URL to host and port and, for a host on this computer, runs that port's check.
 * Other schemes, other hosts and ports without a check are let through.
 */
#include "Platform/LocalServerRoutes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace moxel::LocalServerRoutes {
namespace {

constexpr std::string_view unixScheme = "http+unix://";

// Checks are held by shared_ptr so that allowed can keep one alive after the lock is released,
// even if guardPort replaces it meanwhile.
struct Guards {
    std::mutex mutex;
    std::map<int, std::shared_ptr<const std::function<bool()>>> checks;
};

Guards& guards() {
    static Guards shared;
    return shared;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string unixSocketBase(const std::filesystem::path& socket) {
    std::string base(unixScheme);
    char escaped[4];
    for (const char c : socket.string()) {
        if (c == '%' || c == '/' || c == ':' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20) {
            // Without the cast, a negative char would print as eight hex digits and be cut off.
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            base += escaped;
        } else {
            base += c;
        }
    }
    return base;
}

std::optional<UnixSocketURL> unixSocketURL(std::string_view url) {
    if (url.substr(0, unixScheme.size()) != unixScheme) return std::nullopt;
    url.remove_prefix(unixScheme.size());
    const std::size_t slash = url.find('/');
    const std::string_view encoded = url.substr(0, slash);
    UnixSocketURL out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out.socket += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.socket += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The path must be absolute, and a NUL byte would cut it short as a C string.
    if (out.socket.empty() || out.socket.front() != '/' || out.socket.find('\0') != std::string::npos)
        return std::nullopt;
    out.url = "http://localhost";
    out.url += slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
    return out;
}

// A second call for the same port replaces its check. An empty function throws when called, which
// allowed answers with false.
void guardPort(int port, std::function<bool()> check) {
    auto& shared = guards();
    std::lock_guard lock(shared.mutex);
    shared.checks[port] = std::make_shared<const std::function<bool()>>(std::move(check));
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only text is lower-cased, so prefix must already be lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i]) return false;
    return true;
}

// The host as a resolver reads it: percent escapes decoded, lower case, one trailing dot
// dropped. Nothing when an escape is broken or decodes to a byte no host name holds.
std::optional<std::string> decodedHost(std::string_view host) {
    std::string out;
    for (std::size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (c == '%') {
            if (i + 2 >= host.size()) return std::nullopt;
            const int high = hexValue(host[i + 1]), low = hexValue(host[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) <= 0x20) return std::nullopt;
        out += lower(c);
    }
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// Whether a connection to `host` stays on this computer: "localhost" and its subdomains, any
// address of 127.0.0.0/8 in every form the C library reads ("127.1", "0x7f000001",
// "2130706433"), the unspecified addresses, and the IPv6 loopback, plain or mapped.
bool loopbackHost(const std::string& host) {
    // ".localhost" is 10 bytes long, and the strict > asks for a name in front of it.
    if (host == "localhost" || (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0)) return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr six{};
        const std::string inner = host.substr(1, host.size() - 2);
        if (::inet_pton(AF_INET6, inner.c_str(), &six) != 1) return false;
        if (IN6_IS_ADDR_LOOPBACK(&six) || IN6_IS_ADDR_UNSPECIFIED(&six)) return true;
        return IN6_IS_ADDR_V4MAPPED(&six) && (six.s6_addr[12] == 127 || (six.s6_addr[12] == 0 && six.s6_addr[13] == 0 &&
                                                                        six.s6_addr[14] == 0 && six.s6_addr[15] == 0));
    }
    in_addr four{};
    if (::inet_aton(host.c_str(), &four) == 0) return false;
    // Host byte order puts the first octet on top: "127.1" reads as 0x7F000001, and the shift by
    // 24 leaves 127.
    const uint32_t address = ntohl(four.s_addr);
    return (address >> 24) == 127 || address == 0;
}

}  // namespace

bool allowed(std::string_view url) {
    // Only addresses that reach this computer over HTTP can reach a guarded port.
    std::size_t defaultPort = 0;
    if (startsWithNoCase(url, "http://")) {
        url.remove_prefix(7);
        defaultPort = 80;
    } else if (startsWithNoCase(url, "https://")) {
        url.remove_prefix(8);
        defaultPort = 443;
    } else {
        return true;
    }
    std::string_view authority = url.substr(0, url.find_first_of("/?#\\"));
    // The last @ ends the user information, so in "a@b@localhost" the host is "localhost".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority, portText;
    // Brackets are handled first, because the colons inside an IPv6 address do not start a port.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
    }
    const auto name = decodedHost(host);
    // A host that does not read as one is not a guarded server's; the transport refuses it.
    if (!name || name->empty()) return true;
    if (!loopbackHost(*name)) return true;
    // On this computer: the port as a number; one that does not read is refused outright.
    std::size_t port = defaultPort;
    // An empty port, as in "localhost:", keeps the scheme's default.
    if (!portText.empty()) {
        port = 0;
        for (const char c : portText) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + std::size_t(c - '0');
            // Testing after each digit keeps the number from overflowing, however long the text
            // is.
            if (port > 65535) return false;
        }
    }
    std::shared_ptr<const std::function<bool()>> check;
    {
        // The lock covers just the lookup. The check runs after it is released, so it may itself
        // call guardPort or allowed without a deadlock.
        auto& shared = guards();
        std::lock_guard lock(shared.mutex);
        const auto found = shared.checks.find(int(port));
        if (found == shared.checks.end()) return true;
        check = found->second;
    }
    try {
        return (*check)();
    } catch (...) {
        // A check that throws counts as a refusal.
        return false;
    }
}

void wipe(std::string& text) {
    // Unlike a plain memset, explicit_bzero is not optimised away. It must come before clear(),
    // after which size() is 0.
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace moxel::LocalServerRoutes
