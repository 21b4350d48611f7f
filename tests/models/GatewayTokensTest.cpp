/*
 * Checks when GatewayTokens fetches a gateway's token, reuses it, refuses a reply or drops what it
 * kept, using a loopback HTTP server and a clock moved by hand. Tests script the reply for a path,
 * ask for the token of an address, and read the server's request count to tell a kept token from a
 * fetched one. Scripting the same path again replaces the earlier reply. Tokens and clock sit
 * behind static functions, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include "Models/GatewayTokens.h"
#include "Platform/Clock.h"
#include "support/LoopbackServer.h"

namespace moxel {
namespace {

using test::LoopbackServer;
using test::Reply;

constexpr double start = 1'800'000'000;  // seconds since 1970

// Writes `expires` as a JSON number with a fraction: start + 1000 becomes 1800001000.0. Cases that
// need another type or a missing member spell out their JSON by hand.
std::string answer(const std::string& token, double expires) {
    nlohmann::json json{{"token", token}, {"expires", expires}};
    return json.dump();
}

class GatewayTokensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept tokens belong to the process, not to the fixture, so an entry left behind could
        // answer in place of the server and upset the request counts.
        GatewayTokens::forgetAll();
        GatewayTokens::setClock(clock);
    }
    void TearDown() override {
        GatewayTokens::forgetAll();
        GatewayTokens::setClock(nullptr);
    }

    std::string base() const { return server.url("/gw"); }

    // Begins at `start`, so a reply expiring at `start + n` has n seconds left until the test
    // moves the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(duration(start));
    LoopbackServer server;
};

TEST_F(GatewayTokensTest, FetchesOnceAndKeepsTheTokenUntilThreeHundredSecondsAreLeft) {
    server.on("GET", "/gw/t", Reply::json(200, answer("tok-1", start + 1000)));
    EXPECT_EQ(GatewayTokens::token(base()), "tok-1");
    ASSERT_EQ(server.requestCount(), 1u);
    test::RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/gw/t");
    EXPECT_FALSE(request.header("Authorization").has_value());
    EXPECT_TRUE(request.body.empty());

    clock->advance(duration(699));  // 301 s left
    // Scripted before it is needed: a fetch made too early would show up as "tok-2" and not only
    // in the count.
    server.on("GET", "/gw/t", Reply::json(200, answer("tok-2", start + 5000)));
    EXPECT_EQ(GatewayTokens::token(base()), "tok-1");
    EXPECT_EQ(server.requestCount(), 1u);

    // The limit itself is already too late: a token is reused only while more than 300 seconds
    // remain.
    clock->advance(duration(1));  // 300 s left
    EXPECT_EQ(GatewayTokens::token(base()), "tok-2");
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(GatewayTokens::token(base()), "tok-2");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(GatewayTokensTest, EachBaseAddressTextKeepsItsOwnToken) {
    server.on("GET", "/gw/t", Reply::json(200, answer("plain", start + 3600)));
    EXPECT_EQ(GatewayTokens::token(base()), "plain");
    // Same path as before, so the trailing slash is not doubled in the request, yet the kept
    // "plain" is not used: entries are told apart by the address text as given.
    server.on("GET", "/gw/t", Reply::json(200, answer("slashed", start + 3600)));
    EXPECT_EQ(GatewayTokens::token(base() + "/"), "slashed");
    server.on("GET", "/other/t", Reply::json(200, answer("other", start + 3600)));
    EXPECT_EQ(GatewayTokens::token(server.url("/other")), "other");
    EXPECT_EQ(server.requestCount(), 3u);
    for (const auto& request : server.requests()) EXPECT_EQ(request.target.substr(request.target.size() - 2), "/t");

    EXPECT_EQ(GatewayTokens::token(base()), "plain");
    EXPECT_EQ(GatewayTokens::token(base() + "/"), "slashed");
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(GatewayTokensTest, RefusedRepliesAnswerNothingAndKeepNothing) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // A good body does not make up for a status other than 200, and neither member is converted
    // from another type. The expiries written by hand lie well after `start`, so they are not the
    // reason for a refusal. 513 characters is one over the longest token accepted further down.
    const std::vector<Case> cases{
        {"status 201", 201, answer("good", start + 3600)},
        {"status 401", 401, answer("good", start + 3600)},
        {"expires as text", 200, R"({"token":"good","expires":"1900000000"})"},
        {"token as number", 200, R"({"token":12,"expires":1900000000})"},
        {"no token", 200, R"({"expires":1900000000})"},
        {"no expiry", 200, R"({"token":"good"})"},
        {"token with a space", 200, answer("go od", start + 3600)},
        {"token with a plus", 200, answer("go+od", start + 3600)},
        {"token with a non-ASCII letter", 200, answer("g\u00f6od", start + 3600)},
        {"empty token", 200, answer("", start + 3600)},
        {"token of 513 characters", 200, answer(std::string(513, 'a'), start + 3600)},
        {"not JSON", 200, "token=good"},
        {"an array", 200, "[" + answer("good", start + 3600) + "]"},
        {"a bare string", 200, R"("good")"},
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/gw/t", Reply::json(c.status, c.body));
        EXPECT_EQ(GatewayTokens::token(base()), std::nullopt);
        // Nothing was kept: the next call asks again.
        EXPECT_EQ(GatewayTokens::token(base()), std::nullopt);
        // The server is shared by all rows, so the count runs on: two fetches for each of 14 rows,
        // 28 at the end.
        requests += 2;
        EXPECT_EQ(server.requestCount(), requests);
    }
}

TEST_F(GatewayTokensTest, ARefusedReplyLeavesTheKeptTokenAsItWas) {
    server.on("GET", "/gw/t", Reply::json(200, answer("kept", start + 3600)));
    ASSERT_EQ(GatewayTokens::token(base()), "kept");
    clock->advance(duration(3400));  // 200 s left: no longer used
    // The space makes this token unacceptable, so the fetch happens but must not overwrite or
    // erase the entry for "kept".
    server.on("GET", "/gw/t", Reply::json(200, answer("bad token", start + 7200)));
    EXPECT_EQ(GatewayTokens::token(base()), std::nullopt);
    // Move the clock back: the old entry is still there and used again.
    clock->set(duration(start));
    EXPECT_EQ(GatewayTokens::token(base()), "kept");
    // One fetch for "kept" and one for the refused reply; the last call was answered from the
    // entry.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(GatewayTokensTest, TheLongestAndExoticTokensAccepted) {
    // 510 letters and two punctuation marks make 512 characters, the upper bound.
    std::string longest = std::string(510, 'A') + "._";
    server.on("GET", "/gw/t", Reply::json(200, answer(longest, start + 3600)));
    EXPECT_EQ(GatewayTokens::token(base()), longest);
    // Without this the longest token, still 3600 seconds from expiry, would answer the next call.
    GatewayTokens::forget(base());
    // Member order does not matter, unknown members are ignored, and a whole number serves as
    // expiry too.
    server.on("GET", "/gw/t",
              Reply::json(200, R"({"expires": 1800003600, "token": "a-b_c.9", "kind": "bearer", "extra": [1]})"));
    EXPECT_EQ(GatewayTokens::token(base()), "a-b_c.9");
}

TEST_F(GatewayTokensTest, AnExpiryInThePastIsAnsweredOnce) {
    server.on("GET", "/gw/t", Reply::json(200, answer("stale", start - 10)));
    // The caller still gets a token that expired 10 seconds ago, but it fails the 300 second rule,
    // so the next call fetches again.
    EXPECT_EQ(GatewayTokens::token(base()), "stale");
    server.on("GET", "/gw/t", Reply::json(200, answer("fresh", start + 3600)));
    EXPECT_EQ(GatewayTokens::token(base()), "fresh");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(GatewayTokensTest, ForgettingMakesTheNextCallAskAgain) {
    // Ten hours of validity, so only forgetting can explain a second fetch.
    server.on("GET", "/gw/t", Reply::json(200, answer("first", start + 36000)));
    EXPECT_EQ(GatewayTokens::token(base()), "first");
    server.on("GET", "/gw/t", Reply::json(200, answer("second", start + 36000)));
    GatewayTokens::forget(base() + "/");  // another address: changes nothing
    EXPECT_EQ(GatewayTokens::token(base()), "first");
    GatewayTokens::forget(base());
    EXPECT_EQ(GatewayTokens::token(base()), "second");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(GatewayTokensTest, AnUnreachableGatewayAnswersNothing) {
    std::string closed;
    {
        // Destroyed at the end of the block, which leaves an address where this server no longer
        // listens.
        LoopbackServer gone;
        closed = gone.url("/gw");
    }
    EXPECT_EQ(GatewayTokens::token(closed), std::nullopt);

    std::stop_source stop;
    stop.request_stop();
    server.on("GET", "/gw/t", Reply::json(200, answer("never", start + 3600)));
    // The stop was requested before the call, so nothing is answered although a good reply is
    // waiting. The same address works again on the next call without the stop.
    EXPECT_EQ(GatewayTokens::token(base(), {}, stop.get_token()), std::nullopt);
    EXPECT_EQ(GatewayTokens::token(base()), "never");
}

}  // namespace
}  // namespace moxel
