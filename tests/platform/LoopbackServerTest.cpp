/*
 * Runs a local HTTP server with scripted replies against real httplib clients and checks both
 * ends: what a client receives and what the server recorded. Replies are registered by method and
 * path before the request goes out, and clients find the server through the port it reports. Where
 * timing matters, the client runs on its own thread and meets the test through a promise, a gate
 * or the reply stream, so the order of events is forced and not left to sleeps.
 */
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

using namespace moxel;
using namespace moxel::test;

TEST(LoopbackServer, ScriptedRepliesAndRecordedRequests) {
    LoopbackServer server;
    server.on("GET", "/models", Reply::json(200, R"({"data":[]})"));
    Reply teapot = Reply::text(418, "short and stout");
    teapot.headers.emplace_back("X-Kind", "teapot");
    server.once("POST", "/brew", teapot);

    httplib::Client client("127.0.0.1", server.port());
    auto models = client.Get("/models?limit=2", {{"Authorization", "Bearer k"}});
    ASSERT_TRUE(models);
    EXPECT_EQ(models->status, 200);
    EXPECT_EQ(models->body, R"({"data":[]})");
    EXPECT_EQ(models->get_header_value("Content-Type"), "application/json");

    auto brew = client.Post("/brew", "{\"a\":1}", "application/json");
    ASSERT_TRUE(brew);
    EXPECT_EQ(brew->status, 418);
    EXPECT_EQ(brew->get_header_value("X-Kind"), "teapot");
    auto again = client.Post("/brew", "", "text/plain");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 404);  // a queued reply is used once

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/models");
    // `target` keeps the query that `path` leaves out: "/models?limit=2" is recorded as path
    // "/models" with the parameter limit = "2".
    EXPECT_EQ(seen[0].target, "/models?limit=2");
    EXPECT_EQ(seen[0].param("limit"), "2");
    // Sent as "Authorization" and asked for in lower case, so the lookup must ignore case.
    EXPECT_EQ(seen[0].header("authorization"), "Bearer k");
    EXPECT_FALSE(seen[0].header("REMOTE_ADDR"));
    EXPECT_EQ(seen[1].body, "{\"a\":1}");
}

TEST(LoopbackServer, StreamWrittenByTheTest) {
    LoopbackServer server;
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/events", Reply::streamed(stream, "text/event-stream"));

    std::string received;
    std::promise<void> firstPiece;
    bool signalled = false;
    auto done = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", server.port());
        return client.Get("/events", [&](const char* data, size_t n) {
            received.append(data, n);
            // The receiver may run several times, and a second set_value on the same promise would
            // throw.
            if (!signalled) {
                signalled = true;
                firstPiece.set_value();
            }
            return true;
        });
    });
    ASSERT_TRUE(stream->waitUntilStarted());
    stream->write("data: one\n");
    // The second piece is written after the client has the first, which shows that pieces arrive
    // while the reply is still open. A server that held output back until finish() would block
    // here.
    firstPiece.get_future().wait();
    stream->write("data: two\n");
    stream->finish();
    // Waiting for the client thread also makes it safe to read `received`, which that thread fills
    // without a lock.
    auto result = done.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(received, "data: one\ndata: two\n");
    EXPECT_TRUE(stream->waitUntilEnded());
}

TEST(LoopbackServer, DroppedReplyEndsTheConnectionEarly) {
    LoopbackServer server;
    Reply reply;
    reply.chunks = {"abc", "def"};
    // The header promises 100 bytes but the chunks hold 6, so the client sees a body cut short and
    // reports no result.
    reply.contentLength = 100;
    reply.dropAtEnd = true;
    server.on("GET", "/file", reply);
    httplib::Client client("127.0.0.1", server.port());
    auto result = client.Get("/file");
    EXPECT_FALSE(result);
}

TEST(LoopbackServer, StopsWithHeldRepliesAndOpenStreams) {
    auto server = std::make_unique<LoopbackServer>();
    auto gate = std::make_shared<Gate>();
    Reply held = Reply::text(200, "late");
    held.before = gate;
    server->on("GET", "/held", held);
    auto stream = std::make_shared<ReplyStream>();
    server->on("GET", "/open", Reply::streamed(stream));
    int port = server->port();
    // The port is captured by value, because the server object is destroyed while these requests
    // are still running.
    auto a = std::async(std::launch::async, [port] { return httplib::Client("127.0.0.1", port).Get("/held"); });
    auto b = std::async(std::launch::async, [port] { return httplib::Client("127.0.0.1", port).Get("/open"); });
    // Both requests must be inside the server before it is destroyed; otherwise the shutdown would
    // have nothing to interrupt.
    ASSERT_TRUE(gate->waitUntilReached());
    ASSERT_TRUE(stream->waitUntilStarted());
    server.reset();  // must not hang
    // Only the return of the held request matters; its outcome is left open. The open stream was
    // never finished, so that request has to fail.
    a.get();
    EXPECT_FALSE(b.get());
}
