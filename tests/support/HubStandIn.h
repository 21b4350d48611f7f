#pragma once
// A stand-in for the model hub and its file store on loopback: serves files by path with byte
// ranges, entity tags and the hub's linked-size and linked-etag headers, and can misbehave on
// request (drop the connection part-way, ignore ranges, send a wrong Content-Range, corrupt a
// byte, answer a status, redirect elsewhere, hold the body at a gate, send more than the file
// or a body without end). Plain HTTP or TLS with a
// certificate made for the test process (trusted through HubStandIn::certificates()).
//
//   HubStandIn hub(HubStandIn::Security::tls);
//   HubStandIn store(HubStandIn::Security::tls, "localhost");
//   auto file = HubFile::generated(4 << 20, 7);
//   store.serve("/blob", file);
//   hub.serve("/m/<sha>/f.gguf", file, {.redirect = store.url("/blob")});
//   hub.once("/m/<sha>/f.gguf", {.dropAfter = 1000});
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace moxel::test {

// The content of a served file: literal bytes, or deterministic bytes made from a seed (so a
// large file needs no memory).
class HubFile {
public:
    static HubFile literal(std::string bytes);
    static HubFile generated(int64_t size, uint64_t seed);

    int64_t size() const;
    // Copies `count` bytes starting at `offset` into `out`.
    void read(int64_t offset, char* out, size_t count) const;
    std::string bytes(int64_t offset = 0, std::optional<int64_t> count = std::nullopt) const;
    // Lower-case hexadecimal SHA-256 of the whole content (computed once).
    const std::string& sha256() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// SHA-256 of bytes, lower-case hexadecimal.
std::string sha256Hex(const std::string& bytes);

class HubStandIn {
public:
    enum class Security { plain, tls };

    // What a request for a path gets.
    struct Behaviour {
        // Answer this status with a short text body instead of the file (0: serve the file).
        int status = 0;
        // Answer 302 with this Location (and the headers below) instead of the file.
        std::optional<std::string> redirect;
        // Answer 200 with the whole file even when a range was asked for.
        bool ignoreRange = false;
        // Content-Range of a 206 answer in place of the right one ("" leaves the header out).
        std::optional<std::string> contentRange;
        // Close the connection after this many bytes of the body.
        std::optional<int64_t> dropAfter;
        // Send the byte at this offset of the file altered.
        std::optional<int64_t> corruptAt;
        // After this many bytes of the body, wait for `gate` to open.
        std::optional<int64_t> holdAfter;
        std::shared_ptr<Gate> gate;
        // Send this many bytes more than the file (its declared length grows alike).
        std::optional<int64_t> extraBytes;
        // Send the file, then bytes without end (chunked, no length) until the client goes or
        // `dropAfter` bytes are sent.
        bool endless = false;
        // Extra headers of the answer (for example X-Linked-Size, X-Linked-Etag).
        HeaderList headers;
    };

    explicit HubStandIn(Security security = Security::plain, std::string host = "127.0.0.1");
    ~HubStandIn();
    HubStandIn(const HubStandIn&) = delete;
    HubStandIn& operator=(const HubStandIn&) = delete;

    int port() const;
    // "<scheme>://<host>:<port>" followed by `path`.
    std::string url(const std::string& path = "/") const;
    // PEM of the certificate every TLS stand-in of this process presents (127.0.0.1 and localhost).
    static const std::string& certificates();

    // Serves `file` at `path` (GET and HEAD), with `usual` for every request that has no
    // one-off behaviour queued. Entity tag: the quoted digest.
    void serve(const std::string& path, HubFile file, Behaviour usual);
    void serve(const std::string& path, HubFile file);
    // The next request for `path` gets `behaviour` (queued ones are used in order, each once).
    void once(const std::string& path, Behaviour behaviour);
    // Requests for served paths must carry "Authorization: Bearer <token>", else 401.
    void requireToken(std::optional<std::string> token);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace moxel::test
