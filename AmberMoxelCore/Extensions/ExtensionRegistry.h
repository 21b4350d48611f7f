#pragma once
// The library's address, its two sources and the fetch of one library file with an entity tag.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Extensions/ExtensionError.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {

class ExtensionRegistry {
public:
    ExtensionRegistry() = delete;

    // Which library a signed feed comes from.
    enum class Source { library, community };
    static std::string rawValue(Source source);
    // Nothing for any text other than "library" and "community".
    static std::optional<Source> source(std::string_view raw);

    // The library's base address ("https://…/"). The application's configuration may replace
    // the shipped one before the first fetch.
    static std::string base();
    static void setBase(std::string address);
    // The base address with `path` appended as path components.
    static std::string address(std::string_view path);

    struct Fetched {
        std::optional<std::string> data;  // nothing: the server reports the file unchanged
        std::optional<std::string> etag;
        bool operator==(const Fetched&) const = default;
    };

    // Fetches one library file over HTTPS through Platform::http(), redirects refused, with
    // "If-None-Match" when `etag` is given. Throws ExtensionError for a refused address, status
    // or size; transport errors (HTTPError) pass unchanged.
    static Fetched fetch(const std::string& url, size_t limit, std::optional<HTTPSession> configuration,
                         const std::optional<std::string>& etag, double timeout, std::stop_token stop = {});

    // True when version `a` is newer than `b`: numbers between full stops compared in order,
    // a leading part being older (1.0 is older than 1.0.0).
    static bool isNewer(std::string_view a, std::string_view b);
};

}  // namespace moxel
