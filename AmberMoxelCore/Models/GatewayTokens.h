#pragma once
// Download tokens of the model gateway: fetched from the gateway's "t" address and kept for the
// process until they are about to expire, so that the requests of one download, and the
// downloads of a model's parts, share one token. Nothing is kept on disk.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {

class GatewayTokens {
public:
    GatewayTokens() = delete;

    // The gateway's reply.
    struct Answer {
        std::string token;
        double expires = 0;  // seconds since 1970-01-01 00:00:00 UTC

        bool operator==(const Answer&) const = default;
        // Nothing unless `body` is a JSON object with a string "token" and a number "expires";
        // other members are ignored.
        static std::optional<Answer> decode(const std::string& body);
    };

    // A kept token with this many seconds or fewer left is not used.
    static constexpr double margin = 300;
    static constexpr double requestTimeout = 30;

    // Whether a token may be sent: 1 to 512 characters, each an ASCII letter, digit, ".", "_" or "-".
    static bool accepts(const std::string& token);

    // The token for the gateway at `base` (keyed by that exact text, so "…/x" and "…/x/" are two
    // gateways): the kept one while it has more than 300 s left, else a new one fetched with GET
    // <base>/t through Platform::http() under `session`. Nothing on any failure; never throws.
    static std::optional<std::string> token(const std::string& base, const HTTPSession& session = {},
                                            std::stop_token stop = {});
    // Drops the kept token of `base`, so the next call fetches a fresh one.
    static void forget(const std::string& base);

    // The wall clock that expiry times are read on: an Instant is the time since 1970-01-01 UTC.
    // Nothing restores the system's real-time clock.
    static void setClock(std::shared_ptr<Clock> clock);
    // Tests: drops every kept token.
    static void forgetAll();
};

}  // namespace moxel
