/*
 * Turns text into raw address bytes in network byte order, 4 for IPv4 and 16 for IPv6. parse
 * accepts numeric text only and needs no lookup, while resolve asks the system's resolver and can
 * block until it answers. Ports and IPv6 zones are not part of the result.
 */
#include "Linux/PosixNetworkAddresses.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace moxel {

std::optional<NetworkAddresses::Bytes> PosixNetworkAddresses::parse(const std::string& text) const {
    // c_str() ends at the first NUL for inet_pton, so without this test the text "::1", a NUL and
    // more would be read as ::1.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v4);
        return Bytes(bytes, bytes + 4);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v6);
        return Bytes(bytes, bytes + 16);
    }
    return std::nullopt;
}

std::optional<std::vector<NetworkAddresses::Bytes>> PosixNetworkAddresses::resolve(const std::string& host) const {
    if (host.find('\0') != std::string::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    // Frees the list on every way out, also when growing the vector throws.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    std::vector<Bytes> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (!entry->ai_addr) continue;
        // The length is checked before the cast so that the address field lies within what the
        // resolver returned. Entries of other families are skipped.
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&address->sin_addr);
            addresses.emplace_back(bytes, bytes + 4);
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&address->sin6_addr);
            addresses.emplace_back(bytes, bytes + 16);
        }
    }
    return addresses;
}

}  // namespace moxel
