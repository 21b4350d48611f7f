#pragma once
// A stand-in HTTP server for tests: binds 127.0.0.1 on a free port, serves on its own threads,
// answers with replies the test scripts per method and path, and records every request.
//
//   LoopbackServer server;
//   server.on("GET", "/models", Reply::text(200, "[]"));
//   auto stream = std::make_shared<ReplyStream>();
//   server.on("POST", "/completion", Reply::streamed(stream, "text/event-stream"));
//   ... client sends ...; stream->write("data: {}\n\n"); stream->finish();
//   EXPECT_EQ(server.requests().at(0).body, "...");
//
// Replies are served from worker threads (16; more open replies than that wait their turn);
// ReplyStream and Gate let the test decide when each piece of a reply goes out. Destroying the
// server drops every open stream, opens every gate and joins all of its threads.
// Note: the server gzips text/* bodies other than text/event-stream when the client's
// Accept-Encoding allows it, which holds back streamed pieces until the body ends.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxel::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent on the request line, query included
    HeaderList headers;  // in name order, as the server keeps them
    HeaderList params;   // decoded query parameters
    std::string body;

    // Case-insensitive; the first match.
    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::string> param(std::string_view name) const;
};

// A point where a reply waits until the test opens it (for example, to hold back the response
// head). Opening is permanent; the server opens every gate when it stops.
class Gate {
public:
    void open();
    bool isOpen() const;
    // Blocks until at least `n` replies have reached this gate (or `limit` passes).
    bool waitUntilReached(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Used by the server.
    void pass();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool open_ = false;
    int reached_ = 0;
};

// A reply body the test writes while the reply is on the wire. One stream serves one request.
class ReplyStream {
public:
    // Sends `chunk` as the next piece of the body (an empty chunk is ignored).
    void write(std::string chunk);
    // Ends the body cleanly once everything written has gone out.
    void finish();
    // Closes the connection once everything written has gone out, without ending the body.
    void drop();

    // Blocks until the server has sent the response head (or `limit` passes).
    bool waitUntilStarted(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Blocks until every piece written so far has been handed to the socket.
    bool waitUntilSent(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // True once a write to the client failed (the client had gone away).
    bool clientGone() const;
    // Blocks until the reply has ended (finished, dropped or failed).
    bool waitUntilEnded(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Used by the server: the next piece, or nothing when the body ends (`dropped` tells how).
    struct Piece {
        std::optional<std::string> data;
        bool dropped = false;
    };
    Piece take(const std::function<bool()>& stillWanted);
    void markStarted();
    void markSent();
    void markEnded(bool writeFailed);
    void markReleased(bool sent);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::string> pending_;
    bool finished_ = false;
    bool dropped_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool clientGone_ = false;
    size_t written_ = 0;
    size_t sent_ = 0;
};

struct Reply {
    int status = 200;
    HeaderList headers;
    std::string contentType = "text/plain";
    // A whole body, sent at once (when neither `chunks` nor `stream` is set).
    std::string body;
    // A body sent in these pieces, each written to the socket on its own.
    std::vector<std::string> chunks;
    // A body the test writes while the reply is open.
    std::shared_ptr<ReplyStream> stream;
    // With `chunks` or `stream`: announce this Content-Length instead of chunked encoding.
    // Dropping before that many bytes went out gives the client a truncated body.
    std::optional<size_t> contentLength;
    // With `body` or `chunks`: close the connection after the last piece instead of ending the
    // body (chunked: the final empty chunk is never sent).
    bool dropAtEnd = false;
    // Held back (no response head) until this gate opens.
    std::shared_ptr<Gate> before;

    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply json(int status, std::string body);
    static Reply streamed(std::shared_ptr<ReplyStream> stream, std::string contentType = "text/plain",
                          int status = 200);
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    // Starts serving at once.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path = "/") const;

    // Every request with this method and path (query ignored) gets this reply. A later call for
    // the same method and path replaces the earlier one. Method "*" matches any method.
    void on(std::string method, std::string path, Reply reply);
    void on(std::string method, std::string path, Handler handler);
    // The next request with this method and path gets this reply, ahead of `on`; replies queued
    // for one route are used in order, each once.
    void once(std::string method, std::string path, Reply reply);
    // Answers every request that no route matches (default: 404 "no reply scripted").
    void otherwise(Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Blocks until at least `n` requests have been recorded (or `limit` passes).
    bool waitForRequests(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Forgets the recorded requests.
    void clearRequests();

    // Stops accepting, drops open streams, opens gates and joins the server's threads.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace moxel::test
