#pragma once
// Numeric addresses with inet_pton, host names with getaddrinfo.
#include "Platform/SmallSeams.h"

namespace moxel {

class PosixNetworkAddresses final : public NetworkAddresses {
public:
    // Four decimal parts for IPv4, or an IPv6 address without brackets, zone or port.
    std::optional<Bytes> parse(const std::string& text) const override;
    // Any family, stream sockets over TCP, only families configured on this machine; entries in
    // the resolver's order, duplicates kept. A failed lookup or one with no entries: nothing.
    std::optional<std::vector<Bytes>> resolve(const std::string& host) const override;
};

}  // namespace moxel
