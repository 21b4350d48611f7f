#pragma once
// The guarded fetch's transport on libcurl: one HTTPS GET that connects only to the addresses
// it is given (pinned with CURLOPT_RESOLVE and checked again when the socket opens), follows no
// redirect, uses no proxy, cookie or cache, sends "User-Agent: AmberMoxel" and stops reading a
// body one byte past the limit. Blocks the calling thread; any thread.
#include <optional>
#include <string>

#include "Extensions/NetworkFetch.h"

namespace moxel {

class CurlPinnedTransport final : public NetworkFetch::PinnedTransport {
public:
    struct Options {
        // A bundle of certificate authorities to trust instead of the system's (tests).
        std::optional<std::string> certificateAuthorities;
        // Every pinned address is replaced by 127.0.0.1 and this port (tests reach stand-ins
        // on loopback with the real transport; the screening still sees the vetted addresses).
        std::optional<int> loopbackPort;
    };

    CurlPinnedTransport() = default;
    explicit CurlPinnedTransport(Options options) : options_(std::move(options)) {}

    NetworkFetch::Response get(const NetworkFetch::Request& request) override;

private:
    Options options_;
};

}  // namespace moxel
