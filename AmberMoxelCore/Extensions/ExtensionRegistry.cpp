/*
 * Keeps one process-wide base address behind a lock, joins paths to it, and gets a library file
 * through the platform's HTTP object. A fetch passes through the scheme check, the request, then
 * the status and size checks, and a failed check ends it by throwing. Version texts are compared
 * as lists of numbers.
 */
#include "Extensions/ExtensionRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Platform.h"

namespace moxel {

namespace {

std::mutex baseLock;
// Hands out a reference to the shared string, so a caller must hold baseLock for as long as it
// uses the result.
std::string& baseAddress() {
    static std::string address = "https://library.ambermoxel.app/";
    return address;
}

std::vector<int64_t> numbers(std::string_view version) {
    std::vector<int64_t> result;
    size_t start = 0;
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        std::string_view piece = version.substr(start, end - start);
        // Empty pieces add nothing, so "1..2" reads as 1, 2, the same as "1.2".
        if (!piece.empty()) {
            int64_t value = 0;
            // Eighteen digits always fit in int64_t, so the sum below cannot overflow; a longer
            // piece, or one with another character, counts as 0: "1.2b" gives 1, 0.
            bool digits = piece.size() <= 18;
            for (char c : piece) {
                if (c < '0' || c > '9') digits = false;
            }
            if (digits) {
                for (char c : piece) value = value * 10 + (c - '0');
            }
            result.push_back(digits ? value : 0);
        }
        start = end + 1;
    }
    return result;
}

}  // namespace

std::string ExtensionRegistry::rawValue(Source source) {
    return source == Source::library ? "library" : "community";
}

std::optional<ExtensionRegistry::Source> ExtensionRegistry::source(std::string_view raw) {
    if (raw == "library") return Source::library;
    if (raw == "community") return Source::community;
    return std::nullopt;
}

std::string ExtensionRegistry::base() {
    std::lock_guard lock(baseLock);
    return baseAddress();
}

void ExtensionRegistry::setBase(std::string address) {
    std::lock_guard lock(baseLock);
    baseAddress() = std::move(address);
}

std::string ExtensionRegistry::address(std::string_view path) {
    // base() takes and releases the lock itself; the mutex is not recursive, so never call this
    // while holding it.
    std::string url = base();
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (url.empty() || url.back() != '/') url.push_back('/');
    return url + std::string(path);
}

ExtensionRegistry::Fetched ExtensionRegistry::fetch(const std::string& url, size_t limit,
                                                    std::optional<HTTPSession> configuration,
                                                    const std::optional<std::string>& etag, double timeout,
                                                    std::stop_token stop) {
    std::string scheme = url.substr(0, std::min(url.find(':'), url.size()));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https" || url.find("://") != scheme.size()) {
        throw ExtensionError::invalid("The extension library must use HTTPS.");
    }
    HTTPSession session = configuration.value_or(HTTPSession{});
    session.followRedirects = false;
    HTTPRequest request;
    request.url = url;
    request.timeout = timeout;
    if (etag) request.setHeader("If-None-Match", *etag);
    std::shared_ptr<HTTPStreaming> http = Platform::http();
    if (!http) throw ExtensionError::invalid("Couldn't reach the extension library.");
    HTTPDataReply reply = http->data(request, session, stop);
    std::optional<std::string> replyTag = reply.response.header("ETag");
    // A 304 means unchanged only if a tag was sent; otherwise it falls through and throws.
    if (etag && reply.response.status == 304) return Fetched{std::nullopt, replyTag};
    if (reply.response.status != 200) throw ExtensionError::invalid("Couldn't reach the extension library.");
    if (reply.body.size() > limit) throw ExtensionError::invalid("The library file is larger than allowed.");
    return Fetched{std::move(reply.body), replyTag};
}

bool ExtensionRegistry::isNewer(std::string_view a, std::string_view b) {
    std::vector<int64_t> first = numbers(a);
    std::vector<int64_t> second = numbers(b);
    // The lists are passed in reverse: a is newer when b sorts before it. "1.10" beats "1.9"
    // because 10 > 9, and equal versions give false.
    return std::lexicographical_compare(second.begin(), second.end(), first.begin(), first.end());
}

}  // namespace moxel
