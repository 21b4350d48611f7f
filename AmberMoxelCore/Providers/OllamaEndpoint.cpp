#include "Providers/OllamaEndpoint.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// These tests compare ASCII ranges directly, so the locale has no influence and bytes of non-ASCII
// characters match none of them.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    static constexpr std::string_view delims = "!$&'()*+,;=";
    return delims.find(c) != std::string_view::npos;
}

// Whether every character is unreserved, a sub-delimiter, one of `extra`, or part of a
// well-formed percent escape.
bool allowed(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two more characters: "%4" fails because i + 2 equals the size, while
            // "%41" passes and the loop skips its two digits.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// Changes ASCII letters only and keeps other bytes as they are; the caller compares the result
// with fixed ASCII names.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<AddressParts> AddressParts::parse(std::string_view text) {
    AddressParts parts;

    // scheme ":"
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    for (char c : text.substr(0, colon))
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    parts.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // ["#" fragment], then ["?" query]
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        // The fragment is cut off before the query is looked for, because a "?" after "#" belongs
        // to the fragment: "a:b#c?d" has the fragment "c?d" and no query.
        std::string_view fragment = rest.substr(hash + 1);
        if (!allowed(fragment, ":@/?")) return std::nullopt;
        parts.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!allowed(query, ":@/?")) return std::nullopt;
        parts.query = std::string(query);
        rest = rest.substr(0, question);
    }

    // "//" authority path-abempty, or a path without authority
    std::string_view path = rest;
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        // Without a slash the count is npos, so the authority is all that remains and the path is
        // empty.
        std::string_view authority = rest.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

        // The first "@" ends the user info; another one lands in the host, where it is not an
        // allowed character.
        if (std::size_t at = authority.find('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            if (!allowed(userInfo, ":")) return std::nullopt;
            // Only the first colon splits, so "a:b:c" gives user "a" and password "b:c". With
            // "@host" the user is present but empty, which still counts as a credential for the
            // constructor.
            std::size_t split = userInfo.find(':');
            parts.user = std::string(userInfo.substr(0, split));
            if (split != std::string_view::npos) parts.password = std::string(userInfo.substr(split + 1));
        }

        std::string_view host;
        std::string_view portText;
        bool hasPort = false;
        // A bracketed host contains colons itself, so the port is looked for only after the "]".
        if (!authority.empty() && authority.front() == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            for (char c : host.substr(1, host.size() - 2))
                if (!isHex(c) && c != ':' && c != '.') return std::nullopt;
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            std::size_t portColon = authority.find(':');
            host = authority.substr(0, portColon);
            if (portColon != std::string_view::npos) {
                hasPort = true;
                portText = authority.substr(portColon + 1);
            }
            if (!allowed(host, "")) return std::nullopt;
        }
        parts.host = std::string(host);
        if (hasPort && !portText.empty()) {
            int64_t port = 0;
            // Leading zeros do no harm: "011434" gives 11434. The value stops growing at ten
            // digits, so it cannot overflow.
            for (char c : portText) {
                if (!isDigit(c)) return std::nullopt;
                // Saturates: every port this long is out of range anyway.
                if (port < 1'000'000'000) port = port * 10 + (c - '0');
            }
            parts.port = port;
        }
    }
    if (!allowed(path, ":@/")) return std::nullopt;
    parts.path = std::string(path);
    return parts;
}

OllamaEndpoint::EndpointError::EndpointError()
    : std::runtime_error(
          "Enter an Ollama address on this computer, such as http://localhost:11434. Use localhost, 127.0.0.1, or [::1], "
          "with a port and no path or credentials.") {}

OllamaEndpoint::OllamaEndpoint(std::string_view address) {
    // Trimming comes first because the parser allows no white space, not even at the ends.
    std::string_view trimmed = graphemes::trim(address, &graphemes::isWhiteSpaceScalar);
    std::optional<AddressParts> parts = AddressParts::parse(trimmed);
    if (!parts) throw EndpointError();

    const std::string scheme = lowercased(parts->scheme);
    if (scheme != "http" && scheme != "https") throw EndpointError();

    if (!parts->host) throw EndpointError();
    std::string host = lowercased(*parts->host);
    static constexpr std::array<std::string_view, 4> loopback = {"localhost", "127.0.0.1", "::1", "[::1]"};
    if (std::find(loopback.begin(), loopback.end(), host) == loopback.end()) throw EndpointError();

    if (parts->user || parts->password || parts->query || parts->fragment) throw EndpointError();
    if (!parts->path.empty() && parts->path != "/") throw EndpointError();
    // Catches port 0 as well as the capped values that parse() returns for very long numbers.
    if (parts->port && (*parts->port < 1 || *parts->port > 65535)) throw EndpointError();

    // Writing the number instead of the name leaves no name lookup to decide where requests go,
    // and makes both spellings compare equal.
    if (host == "localhost") host = "127.0.0.1";
    if (host == "::1") host = "[::1]";  // a URL needs the brackets
    url_ = scheme + "://" + host + ":" + std::to_string(parts->port.value_or(defaultPort));
}

// Created once, on first use, and never deleted, so the reference stays valid even while other
// static objects are being destroyed at exit.
const OllamaEndpoint& OllamaEndpoint::defaultEndpoint() {
    static const OllamaEndpoint* shared = [] {
        try {
            return new OllamaEndpoint("http://127.0.0.1:11434");
        } catch (...) {
            std::abort();  // a constant address that does not pass is a programming error
        }
    }();
    return *shared;
}

std::string OllamaEndpoint::url(std::string_view path) const { return url_ + "/" + std::string(path); }

}  // namespace moxel
