#pragma once
// A stand-in for the product's download server: HTTPS on 127.0.0.1 with a certificate issued by
// a test certificate authority that the openssl command line makes once per test process. It
// serves the library's feeds and packages from files the test sets, answers "If-None-Match"
// with 304 when the tag matches, can answer a path with a redirection or another status, and
// records every request and how much of each body went out before the client hung up.
//
//   LibraryStandIn library;
//   library.serve("/feeds/library/extensions/index.json", {.body = envelope, .etag = "\"v1\""});
//   HTTPSession session = library.session();  // trusts the test authority
//   ExtensionRegistry::setBase(library.base());
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "support/LoopbackServer.h"

namespace moxel::test {

class LibraryStandIn {
public:
    struct File {
        std::string body;
        std::optional<std::string> etag;
        int status = 200;
        std::optional<std::string> location;  // sent with the status (for a redirection)
        // Sent in pieces of this many bytes (chunked), so that a client that stops early is seen.
        std::optional<size_t> piece;
        std::string contentType = "application/json";
    };

    LibraryStandIn();
    ~LibraryStandIn();
    LibraryStandIn(const LibraryStandIn&) = delete;
    LibraryStandIn& operator=(const LibraryStandIn&) = delete;

    // PEM of the test certificate authority.
    static const std::string& authority();

    int port() const;
    // "https://127.0.0.1:<port>/".
    std::string base() const;
    // A session that trusts the test authority.
    HTTPSession session() const;

    // Serves `file` at `path` (query ignored) from now on; unknown paths answer 404.
    void serve(const std::string& path, File file);
    void remove(const std::string& path);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount(const std::string& path) const;
    void clearRequests();
    // Bytes of the body of the last answer at `path` that reached the socket.
    size_t bytesSent(const std::string& path) const;

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace moxel::test
