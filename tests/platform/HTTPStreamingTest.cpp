/*
 * Runs the libcurl transport against a loopback server and checks what callers get back from it. A
 * call to lines() returns the response head together with a handle whose next() pulls the body
 * line by line, while data() collects the whole body; failures arrive as an HTTPError and are
 * compared by kind. Where timing matters, the test steers the server with a ReplyStream, which
 * sends the body piece by piece, or a Gate, which holds the reply back. Timeouts are driven by a
 * ManualClock given to the transport, so they need no real waiting for the limit to pass.
 */
#include "Linux/CurlHTTPStreaming.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "Platform/Clock.h"
#include "support/LoopbackServer.h"
#include "support/MappedLibraries.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// Reads until next() reports the end. A failed transfer throws out of the loop, and the lines
// gathered so far are lost with it, so tests that expect a failure call next() themselves.
std::vector<std::string> readAll(const HTTPLines& lines) {
    std::vector<std::string> out;
    while (auto line = lines.next()) out.push_back(*line);
    return out;
}

// Sets no method: the default is GET, and tests that need another one change it afterwards.
HTTPRequest get(const std::string& url) {
    HTTPRequest request;
    request.url = url;
    return request;
}

// A line big enough that a few of them fill the socket buffers.
std::string filler() {
    // The last of the 4097 characters becomes the line end, which leaves 4096 x in each line.
    std::string line(4097, 'x');
    line.back() = '\n';
    return line;
}

// Writes until a write fails because the client closed the connection. The client closes it on
// its transfer thread, after the call that stopped it has returned, and the socket buffers
// take a lot before a write blocks, so a fixed amount of writing can end too soon.
bool writeUntilTheClientIsGone(ReplyStream& stream) {
    // This limit is real time, unlike the clock the transport may be using. If the client does not
    // close, the loop gives up after a minute and the caller's expectation fails.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stream.clientGone() && std::chrono::steady_clock::now() < limit) {
        stream.write(filler());
        stream.waitUntilSent();
    }
    return stream.clientGone();
}

// Runs the callable and returns the kind of the HTTPError it throws. Exceptions of other types
// pass through to the test.
template <typename F>
HTTPError::Kind failureKind(F&& f) {
    try {
        f();
    } catch (const HTTPError& error) {
        return error.kind();
    }
    // Without this a call that did not fail would look the same as one that failed with the kind
    // `other`, which some tests expect.
    ADD_FAILURE() << "no HTTPError thrown";
    return HTTPError::Kind::other;
}

// Moves the clock on by `step` until the call has finished, then tells how it failed. The
// transfer may note progress just after a step, so one step alone could come too early.
template <typename T>
HTTPError::Kind kindAsClockMoves(std::future<T>& call, ManualClock& clock, Clock::Duration step) {
    while (call.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) clock.advance(step);
    // get() throws again, on this thread, the exception that ended the call on its own thread. It
    // uses up the future, so the helper can be called once for each call.
    return failureKind([&] { call.get(); });
}

class HTTPStreamingTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the transport goes away before the server it
    // talks to.
    LoopbackServer server;
    CurlHTTPStreaming http;
    HTTPSession session;
};

}  // namespace

TEST_F(HTTPStreamingTest, CutsLinesLikeTheStreamFormatsNeed) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // The splits between chunks matter more than the text. In the third case a CR ends one chunk
    // and its LF starts the next, which must give one line end, not an extra empty line. In the
    // sixth, two CRs on either side of a split are two line ends and do give an empty line.
    const std::vector<Case> cases = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a\r\nb\r\n"}, {"a", "b"}},
        {{"data: a", "bc\r", "\nnext"}, {"data: abc", "next"}},  // split inside a line and inside CRLF
        {{"a\n\n\r\nb"}, {"a", "", "", "b"}},                    // empty lines are delivered
        {{"last line without end"}, {"last line without end"}},
        {{"a\rb\r", "\rc"}, {"a", "b", "", "c"}},               // a lone CR ends a line too (event streams)
        {{"h\xC3", "\xA9llo\n"}, {"h\xC3\xA9llo"}},              // UTF-8 split between writes
        {{}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Reply reply;
        reply.chunks = cases[i].chunks;
        std::string path = "/case" + std::to_string(i);
        server.on("GET", path, reply);
        auto [lines, response] = http.lines(get(server.url(path)), session);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(readAll(lines), cases[i].lines) << "case " << i;
        EXPECT_EQ(lines.next(), std::nullopt) << "end stays the end, case " << i;
    }
}

TEST_F(HTTPStreamingTest, ReturnsWithTheHeadBeforeTheBodyAndPullsLinesAsWritten) {
    // The test and the server's reply share this stream, so the test decides when each part of the
    // body goes out.
    auto stream = std::make_shared<ReplyStream>();
    Reply reply = Reply::streamed(stream, "text/event-stream");
    reply.headers = {{"X-Request-Id", "r1"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    server.on("POST", "/completion", reply);

    HTTPRequest request = get(server.url("/completion?x=1"));
    request.method = "POST";
    request.body = R"({"prompt":"hi"})";
    request.setHeader("Authorization", "Bearer key");
    request.setHeader("Content-Type", "application/json");
    // Waiting for body data inside this call would block the test for good, because the first
    // write comes only after it returns.
    auto [lines, response] = http.lines(request, session);  // nothing of the body written yet
    EXPECT_EQ(response.status, 200);
    // The server sent X-Request-Id; the lookup must find it whatever the case of the letters.
    EXPECT_EQ(response.header("x-request-id"), "r1");
    EXPECT_EQ(response.header("content-type"), "text/event-stream");
    // Repeated headers stay separate entries and are not joined or overwritten, which matters for
    // cookies.
    EXPECT_EQ(std::count_if(response.headers.begin(), response.headers.end(),
                            [](const auto& h) { return h.first == "Set-Cookie"; }),
              2);
    EXPECT_EQ(response.url, server.url("/completion?x=1"));

    stream->write("data: {\"content\":\"one\"}\n\n");
    EXPECT_EQ(lines.next(), "data: {\"content\":\"one\"}");
    // The second line feed ends an empty line. Event streams use it to mark the end of an event,
    // so it must reach the reader.
    EXPECT_EQ(lines.next(), "");
    stream->write("data: [DONE]\n");
    EXPECT_EQ(lines.next(), "data: [DONE]");
    stream->finish();
    EXPECT_EQ(lines.next(), std::nullopt);

    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/completion?x=1");
    EXPECT_EQ(seen.body, R"({"prompt":"hi"})");
    EXPECT_EQ(seen.header("Authorization"), "Bearer key");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // libcurl can add an Expect header of its own to a request with a body; the transport must
    // keep it off.
    EXPECT_FALSE(seen.header("Expect"));
}

TEST_F(HTTPStreamingTest, SendsOnlyTheHeadersTheCallerSet) {
    server.on("PUT", "/item", Reply::text(204, ""));
    HTTPRequest request = get(server.url("/item"));
    request.method = "PUT";
    request.body = "raw";
    auto reply = http.data(request, session);
    EXPECT_EQ(reply.response.status, 204);
    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.body, "raw");
    // For a body without a type libcurl may fill in the one for web forms, which would be wrong
    // for raw bytes.
    EXPECT_FALSE(seen.header("Content-Type"));  // no form type slipped in
    EXPECT_FALSE(seen.header("Expect"));
}

TEST_F(HTTPStreamingTest, AskedForCodingsAreDecoded) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "a line that compresses well\n";
    server.on("GET", "/text", Reply::text(200, text));
    HTTPRequest request = get(server.url("/text"));
    // The header goes out exactly as the caller wrote it, and the body still comes back as plain
    // text.
    request.setHeader("Accept-Encoding", "gzip, deflate");
    EXPECT_EQ(http.data(request, session).body, text);
    EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "gzip, deflate");

    auto plain = http.data(get(server.url("/text")), session);
    EXPECT_EQ(plain.body, text);
    // A caller who asks for no coding sends no such header at all.
    EXPECT_FALSE(server.requests().at(1).header("Accept-Encoding"));
}

TEST_F(HTTPStreamingTest, StatusOutsideTwoHundredIsReturnedWithItsBody) {
    // A 404 is an ordinary response and not an HTTPError, so callers have to look at the status
    // themselves. The body is kept because servers often explain the failure there.
    server.on("GET", "/missing", Reply::text(404, "not here\nat all"));
    auto [lines, response] = http.lines(get(server.url("/missing")), session);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(readAll(lines), (std::vector<std::string>{"not here", "at all"}));

    auto whole = http.data(get(server.url("/missing")), session);
    EXPECT_EQ(whole.response.status, 404);
    EXPECT_EQ(whole.body, "not here\nat all");
}

TEST_F(HTTPStreamingTest, DataGivesTheWholeBody) {
    Reply reply;
    // Unlike lines(), data() leaves line ends alone: the CRLF stays and the missing final line end
    // is not added. The three chunks make one body of 100011 bytes.
    reply.chunks = {"first\r\n", std::string(100000, 'x'), "\nend"};
    server.on("GET", "/whole", reply);
    auto whole = http.data(get(server.url("/whole")), session);
    EXPECT_EQ(whole.response.status, 200);
    EXPECT_EQ(whole.body, "first\r\n" + std::string(100000, 'x') + "\nend");
}

// libcurl, and the TLS stacks, Kerberos and LDAP it brings, load with the first request: a
// transport made at start that is never asked anything maps none of them.
TEST(HTTPStreamingLibrary, LoadsWithTheFirstRequest) {
    // The check looks at the whole process, so a request made earlier in the same process could
    // already have mapped the library.
    EXPECT_FALSE(test::libraryMapped("libcurl.so")) << "loaded with the program";
    CurlHTTPStreaming http;
    EXPECT_FALSE(test::libraryMapped("libcurl.so")) << "loaded when the transport was made";
    LoopbackServer server;
    Reply reply;
    reply.chunks = {"one\n", "two"};
    server.on("GET", "/first", reply);
    // The session is a temporary that is gone after this statement, while the lines are read
    // later. The transfer must not need the caller's object.
    auto [lines, response] = http.lines(get(server.url("/first")), HTTPSession{});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(readAll(lines), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(test::libraryMapped("libcurl.so")) << "the request went through another library";
}

TEST_F(HTTPStreamingTest, CopiesShareOneBody) {
    server.on("GET", "/five", Reply::text(200, "1\n2\n3\n4\n5\n"));
    auto [lines, response] = http.lines(get(server.url("/five")), session);
    // Copying gives a second handle on the same body and the same reading position, so a line
    // taken through one is gone for the other.
    HTTPLines other = lines;
    EXPECT_EQ(lines.next(), "1");
    EXPECT_EQ(other.next(), "2");
    EXPECT_EQ(lines.next(), "3");
    EXPECT_EQ(other.next(), "4");
    EXPECT_EQ(lines.next(), "5");
    EXPECT_EQ(other.next(), std::nullopt);
}

TEST_F(HTTPStreamingTest, SlowReaderGetsEveryByteThroughASmallBuffer) {
    // About 90 kB go through a buffer set to 1024, so it fills and empties many times. A byte lost
    // or doubled on the way would show in the lines compared below.
    CurlHTTPStreaming small(Clock::uptime(), 1024);
    Reply reply;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string line = "line " + std::to_string(i) + " " + std::string(i % 50, 'y');
        reply.chunks.push_back(line + "\n");
    }
    std::string longLine(20000, 'z');  // longer than the buffer: must still come whole
    reply.chunks.push_back(longLine.substr(0, 7000));
    reply.chunks.push_back(longLine.substr(7000) + "\n");
    server.on("GET", "/big", reply);

    auto [lines, response] = small.lines(get(server.url("/big")), session);
    auto got = readAll(lines);
    // Asserted, not only expected, because the checks below index up to element 2000.
    ASSERT_EQ(got.size(), 2001u);
    EXPECT_EQ(got[0], "line 0 ");
    EXPECT_EQ(got[1999], "line 1999 " + std::string(1999 % 50, 'y'));
    EXPECT_EQ(got[2000], longLine);
}

TEST_F(HTTPStreamingTest, CancelWhileNextWaitsStopsTheTransfer) {
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/slow", Reply::streamed(stream));
    auto [lines, response] = http.lines(get(server.url("/slow")), session);
    stream->write("first\n");
    EXPECT_EQ(lines.next(), "first");

    // The lambda holds its own copy of the handle. Both copies share the body, so cancelling the
    // original reaches the reader on the other thread.
    auto waiting = std::async(std::launch::async, [lines = lines] { return lines.next(); });
    // This may run before the other thread has begun to wait or after. Both orders must end in the
    // same failure.
    lines.cancel();
    EXPECT_EQ(failureKind([&] { waiting.get(); }), HTTPError::Kind::cancelled);
    // Cancelling is lasting: a later read fails the same way and does not report a normal end.
    EXPECT_EQ(failureKind([&, &lines = lines] { lines.next(); }), HTTPError::Kind::cancelled);

    // The connection is gone: the server's writes start failing.
    EXPECT_TRUE(writeUntilTheClientIsGone(*stream));
}

TEST_F(HTTPStreamingTest, AbandonedLinesEndTheirTransfer) {
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/open", Reply::streamed(stream));
    {
        // The result is the only handle on the body, so its destruction at the closing brace has
        // to stop the transfer.
        auto reply = http.lines(get(server.url("/open")), session);
        stream->write("one\n");
    }  // dropped without reading or cancelling: must not hang
    EXPECT_TRUE(writeUntilTheClientIsGone(*stream));
}

TEST_F(HTTPStreamingTest, StopTokenCancelsWhileWaitingForTheHead) {
    // The gate holds the reply back before its head.
    auto gate = std::make_shared<Gate>();
    Reply held = Reply::text(200, "late");
    held.before = gate;
    server.on("GET", "/held", held);
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] { return http.lines(get(server.url("/held")), session, stop.get_token()); });
    // Makes sure that the request has arrived at the server, so the stop hits a call that is under
    // way and not one that has yet to start.
    ASSERT_TRUE(gate->waitUntilReached());
    stop.request_stop();
    EXPECT_EQ(failureKind([&] { call.get(); }), HTTPError::Kind::cancelled);

    // A token that is already stopped must fail the call at once. The gate is still closed, so a
    // call that ignored the token would wait here.
    std::stop_source already;
    already.request_stop();
    EXPECT_EQ(failureKind([&] { http.data(get(server.url("/held")), session, already.get_token()); }),
              HTTPError::Kind::cancelled);
}

TEST_F(HTTPStreamingTest, RedirectsFollowOnlyWhenTheSessionSaysSo) {
    Reply moved = Reply::text(302, "moved");
    moved.headers = {{"Location", "/target"}};
    server.on("GET", "/start", moved);
    server.on("GET", "/target", Reply::text(200, "arrived"));

    // With redirects off, the 302 is handed over as the result, with its Location header and its
    // own body.
    HTTPSession noRedirects;
    noRedirects.followRedirects = false;
    auto [lines, response] = http.lines(get(server.url("/start")), noRedirects);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/target");
    EXPECT_EQ(readAll(lines), std::vector<std::string>{"moved"});
    auto whole = http.data(get(server.url("/start")), noRedirects);
    EXPECT_EQ(whole.response.status, 302);
    // One request came from lines() and one from data(); neither went on to the target.
    ASSERT_EQ(server.requestCount(), 2u);
    for (const auto& seen : server.requests()) EXPECT_EQ(seen.path, "/start");

    // Empties the log so that the count below covers only the followed redirect: one request for
    // the start and one for the target.
    server.clearRequests();
    auto followed = http.lines(get(server.url("/start")), session);
    EXPECT_EQ(followed.response.status, 200);
    EXPECT_EQ(followed.response.url, server.url("/target"));
    // The headers must be those of the last response only. A Location left over from the 302 would
    // make the final answer look like another redirect.
    EXPECT_FALSE(followed.response.header("Location"));
    EXPECT_EQ(readAll(followed.lines), std::vector<std::string>{"arrived"});
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HTTPStreamingTest, EndlessRedirectsFail) {
    // The path redirects to itself, so only a limit on the number of redirects can end the call.
    Reply loop = Reply::text(302, "");
    loop.headers = {{"Location", "/loop"}};
    server.on("GET", "/loop", loop);
    EXPECT_EQ(failureKind([&] { http.data(get(server.url("/loop")), session); }),
              HTTPError::Kind::tooManyRedirects);
}

TEST_F(HTTPStreamingTest, StalledServerTimesOutOnTheTransportClock) {
    // Shared with the transport: time moves for its timeouts only when the test advances this
    // clock.
    auto clock = std::make_shared<ManualClock>();
    CurlHTTPStreaming timed(clock);

    // No head at all.
    auto gate = std::make_shared<Gate>();
    Reply held = Reply::text(200, "late");
    held.before = gate;
    server.on("GET", "/held", held);
    HTTPRequest request = get(server.url("/held"));
    request.timeout = 5;
    auto call = std::async(std::launch::async, [&] { return timed.lines(request, session); });
    // The clock may move only once the request has reached the server, so that the time passes
    // while the head is awaited.
    ASSERT_TRUE(gate->waitUntilReached());
    // Each step of 6 s is longer than the 5 s the request allows.
    EXPECT_EQ(kindAsClockMoves(call, *clock, std::chrono::seconds(6)), HTTPError::Kind::timedOut);

    // A body that stops coming.
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/stall", Reply::streamed(stream));
    request.url = server.url("/stall");
    auto [lines, response] = timed.lines(request, session);
    stream->write("one\n");
    EXPECT_EQ(lines.next(), "one");
    clock->advance(std::chrono::seconds(4));  // under the limit: still waiting
    stream->write("two\n");
    EXPECT_EQ(lines.next(), "two");
    // The read blocks, so it runs on another thread while this one moves the clock.
    auto next = std::async(std::launch::async, [lines = lines] { return lines.next(); });
    EXPECT_EQ(kindAsClockMoves(next, *clock, std::chrono::seconds(6)), HTTPError::Kind::timedOut);
}

TEST_F(HTTPStreamingTest, ResourceTimeoutBoundsTheWholeExchange) {
    auto clock = std::make_shared<ManualClock>();
    CurlHTTPStreaming timed(clock);
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/long", Reply::streamed(stream));
    HTTPSession bounded;
    // Bounds the total time, however steadily data arrives. Three steps of 3 s make 9 s and pass;
    // the 2 s after them make 11 s, over the limit of 10.
    bounded.resourceTimeout = 10;
    auto [lines, response] = timed.lines(get(server.url("/long")), bounded);
    for (int i = 0; i < 3; ++i) {
        clock->advance(std::chrono::seconds(3));  // steady progress, 9 s in all
        stream->write("tick\n");
        EXPECT_EQ(lines.next(), "tick");
    }
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(failureKind([&, &lines = lines] { lines.next(); }), HTTPError::Kind::timedOut);
}

TEST_F(HTTPStreamingTest, ConnectionDroppedPartWayFailsAfterTheWholeLines) {
    // The connection breaks once with no declared length and once with 100 bytes declared, of
    // which six arrive. Both must count as a failure and not as the end of the body.
    for (auto length : {std::optional<size_t>{}, std::optional<size_t>{100}}) {
        Reply reply;
        reply.chunks = {"one\n", "tw"};
        reply.contentLength = length;
        reply.dropAtEnd = true;
        server.on("GET", "/drop", reply);
        auto [lines, response] = http.lines(get(server.url("/drop")), session);
        EXPECT_EQ(lines.next(), "one");
        // The rest "tw" has no line end and the transfer broke, so it must not be handed out as a
        // last line.
        EXPECT_EQ(failureKind([&, &lines = lines] { lines.next(); }), HTTPError::Kind::other);
        // data() throws too: a body cut short is not returned as if it were complete.
        EXPECT_EQ(failureKind([&] { http.data(get(server.url("/drop")), session); }), HTTPError::Kind::other);
    }
}

TEST_F(HTTPStreamingTest, RefusedConnectionIsCannotConnect) {
    // A bound socket that does not listen refuses connections.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays zero, so the system picks a free one, and getsockname() below tells which.
    // The socket stays open until both calls are done, which keeps other programs from taking the
    // port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    EXPECT_EQ(failureKind([&] { http.lines(get(url), session); }), HTTPError::Kind::cannotConnect);
    EXPECT_EQ(failureKind([&] { http.data(get(url), session); }), HTTPError::Kind::cannotConnect);
    ::close(fd);
}

TEST_F(HTTPStreamingTest, HeaderWithALineBreakIsNotSent) {
    server.on("GET", "/", Reply::text(200, "ok"));
    HTTPRequest request = get(server.url("/"));
    // On the wire the line break would end this header and start a second one, X-Injected. The
    // whole request is refused before anything reaches the server.
    request.setHeader("Authorization", "Bearer key\r\nX-Injected: 1");
    EXPECT_EQ(failureKind([&] { http.data(request, session); }), HTTPError::Kind::other);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPStreamingTest, LineLongerThanTheSessionAllowsFailsWithoutWaitingForItsEnd) {
    auto stream = std::make_shared<ReplyStream>();
    server.on("GET", "/endless", Reply::streamed(stream));
    // The limit goes into a copy, so the fixture's session keeps its own value.
    HTTPSession limited = session;
    limited.maxLineBytes = 1000;
    auto [lines, response] = http.lines(get(server.url("/endless")), limited);
    // A line of exactly 1000 bytes is still allowed; the CR and LF that end it do not count.
    stream->write(std::string(1000, 'a') + "\r\n");
    EXPECT_EQ(lines.next(), std::string(1000, 'a'));
    // A line that never ends: the reader learns at once, and the transfer stops.
    stream->write(std::string(4000, 'b'));
    EXPECT_EQ(failureKind([&, &lines = lines] { lines.next(); }), HTTPError::Kind::lineTooLong);
    EXPECT_TRUE(writeUntilTheClientIsGone(*stream));
}
