#pragma once
// The address of the Ollama server on this machine: a loopback URL, checked and normalised once.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace moxel {

// An address split into its parts by RFC 3986 syntax. Every part is kept as written (no
// decoding, no case changes); a part that is absent is nothing, a part written empty is "".
struct AddressParts {
    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;  // an IP literal keeps its brackets: "[::1]"
    std::optional<int64_t> port;      // nothing when absent or written empty
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Nothing for text that is not an absolute URI (a scheme, then ":"), a broken
    // percent escape, a character outside the URI syntax or a port that is not digits.
    static std::optional<AddressParts> parse(std::string_view text);

    friend bool operator==(const AddressParts&, const AddressParts&) = default;
};

class OllamaEndpoint {
public:
    // The one refusal of the initialiser.
    class EndpointError : public std::runtime_error {
    public:
        enum class Kind { invalid };
        EndpointError();
        Kind kind() const { return Kind::invalid; }
        std::string errorDescription() const { return what(); }
        friend bool operator==(const EndpointError&, const EndpointError&) { return true; }
    };

    static constexpr int defaultPort = 11434;

    // Trims the text, accepts "http" or "https" to localhost, 127.0.0.1, ::1 or [::1] with at
    // most a "/" for a path, and no user, password, query or fragment. Throws EndpointError.
    explicit OllamaEndpoint(std::string_view address);

    // "http://127.0.0.1:11434".
    static const OllamaEndpoint& defaultEndpoint();

    // The normalised address: lower-case scheme, host 127.0.0.1 for localhost, an explicit port
    // and no path, e.g. "http://127.0.0.1:11434" or "https://[::1]:8080".
    const std::string& url() const { return url_; }
    // url() followed by "/" and `path` (given without a leading "/"), e.g. "api/tags".
    std::string url(std::string_view path) const;

    friend bool operator==(const OllamaEndpoint&, const OllamaEndpoint&) = default;

private:
    std::string url_;
};

}  // namespace moxel
