#include "Completion/StreamingCompletionClient.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "Completion/CompletionPrompt.h"
#include "Completion/CompletionRequest.h"
#include "Completion/ReplyReader.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "support/ModelServerStandIn.h"

using namespace moxel;
using namespace moxel::test;
using namespace std::chrono_literals;
using nlohmann::json;
using ModelServer = ModelServerStandIn;

namespace {

// Sets the client's diagnostic hooks for one test and removes them afterwards.
struct HookScope {
    // The hooks are static, and the lambdas given here mostly refer to local variables. Declare
    // the scope after those variables: it is then destroyed first, and no hook is left pointing at
    // something that is gone.
    HookScope(StreamingCompletionClient::TraceHook trace, StreamingCompletionClient::RejectedReplyHook rejected = {}) {
        StreamingCompletionClient::setTrace(std::move(trace));
        StreamingCompletionClient::setRejectedReply(std::move(rejected));
    }
    ~HookScope() {
        StreamingCompletionClient::setTrace({});
        StreamingCompletionClient::setRejectedReply({});
    }
};

// Each test gets its own server and client, so replies, recorded requests and stall counts start
// afresh.
class StreamingClient : public ::testing::Test {
protected:
    // Carries the server's own key, so a test that wants to be turned away has to replace the
    // header.
    HTTPRequest request(ModelServer::Endpoint endpoint, json body = json::object()) const {
        HTTPRequest r;
        r.method = "POST";
        r.url = server.url(ModelServer::path(endpoint));
        r.headers = {{"Authorization", "Bearer " + server.key()}, {"Content-Type", "application/json"}};
        r.body = body.dump();
        return r;
    }
    HTTPRequest streamed(ModelServer::Endpoint endpoint = ModelServer::completion) const {
        // The prompt holds the word "secret" so that a test can search error messages for it.
        return request(endpoint, {{"prompt", "secret prompt text"}, {"stream", true}});
    }

    // The request places the prompt's anchor at the start of the answer, so the model's output
    // continues it.
    std::string complete(const HTTPRequest& r, StreamFormat format = StreamFormat::continuation,
                         std::optional<std::string> prefilled = std::nullopt, double seconds = 30,
                         std::shared_ptr<Clock> clock = nullptr, InferenceTiming::PartialText partial = {}) {
        CompletionRequest suggestion{.context = context, .remaining = seconds, .partial = std::move(partial),
                                     .clock = std::move(clock)};
        // An absent value means the anchor, while an empty string really means no prefilled text.
        // The two have to stay apart, because tests ask for both.
        return client.completion(r, format, suggestion, prefilled.value_or(anchor), true);
    }
    CompletionRequest suggestion(double seconds = 30) const {
        return CompletionRequest{.context = context, .remaining = seconds};
    }

    ModelServer server;
    StreamingCompletionClient client{true};
    TextContext context{"Thanks for the update. I will ", "", "", ""};
    // Built from context, so it must stay declared below it: members are initialised in the order
    // of declaration.
    std::string anchor = CompletionPrompt(context).anchor;
};

// Runs f and hands back the ProviderError it throws, so that a test can compare kind, status and
// message. If f throws something else or nothing, the test is marked as failed and denied() is
// returned only to let the caller go on.
template <class F>
ProviderError providerError(F f) {
    try {
        f();
    } catch (const ProviderError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another error: " << e.what();
        return ProviderError::denied();
    }
    ADD_FAILURE() << "no error";
    return ProviderError::denied();
}

// Works like providerError but returns an empty optional when the expected error is missing, which
// compares unequal to every InferenceError.
template <class F>
std::optional<InferenceError> inferenceError(F f) {
    try {
        f();
    } catch (const InferenceError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another error: " << e.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}

std::string repeatedChar(char c, std::size_t n) { return std::string(n, c); }

}  // namespace

// ---- Whole replies

TEST_F(StreamingClient, ObjectSendsTheRequestAsBuiltAndAnswersTheObject) {
    server.on(ModelServer::completion, ModelServer::body({{"content", "Hi"}, {"stop", true}}));
    json body = {{"prompt", "Hello"}, {"n_predict", 1}};
    // The whole object comes back unchanged, and the body that reached the server is compared as
    // JSON, so the order of keys doesn't matter.
    EXPECT_EQ(client.object(request(ModelServer::completion, body)), json({{"content", "Hi"}, {"stop", true}}));
    auto received = server.requests(ModelServer::completion);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(json::parse(received[0].body), body);
    EXPECT_EQ(received[0].header("Content-Type"), "application/json");
}

TEST_F(StreamingClient, StatusOtherThan200FailsWithTheStatusOnly) {
    // 201 and 204 are in the list because only 200 counts as success, not the whole 2xx range.
    for (int status : {201, 204, 400, 401, 403, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        // The server echoes the prompt in its error text. The message must hold none of it, since
        // error messages can end up in logs or on screen.
        server.on(ModelServer::completion, ModelServer::error(status, "echo: secret prompt text"));
        server.on(ModelServer::chat, ModelServer::error(status, "echo: secret prompt text"));
        // The same rule is checked for the three ways to send: a whole reply, a completion and raw
        // text.
        for (auto e : {providerError([&] { client.object(request(ModelServer::completion)); }),
                       providerError([&] { complete(streamed()); }),
                       providerError([&] { client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 100); })}) {
            EXPECT_EQ(e.kind(), ProviderError::Kind::http);
            EXPECT_EQ(e.status(), status);
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
        }
    }
}

TEST_F(StreamingClient, WrongKeyIsRejectedAccess) {
    auto r = request(ModelServer::completion);
    r.setHeader("Authorization", "Bearer another-key");
    auto e = providerError([&] { client.object(r); });
    EXPECT_EQ(e.status(), 401);
    EXPECT_STREQ(e.what(), "The provider rejected access. Check your key, account and region.");
}

TEST_F(StreamingClient, RedirectsAreNeverFollowed) {
    // The target would give a perfectly usable reply, so a client that followed the redirect would
    // succeed and be noticed.
    server.server().on("*", "/moved", Reply::json(200, R"({"content":"moved","stop":true})"));
    // Asks for redirects on purpose. The client switches them off in its own copy of the session,
    // which the last line of the test checks.
    StreamingCompletionClient following(false, HTTPSession{.followRedirects = true});
    for (int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        server.on(ModelServer::completion, ModelServer::redirect(status, server.url("moved")));
        for (const StreamingCompletionClient* c : {&client, &following}) {
            EXPECT_EQ(providerError([&] { c->object(request(ModelServer::completion)); }).status(), status);
            EXPECT_EQ(providerError([&] { c->completion(streamed(), StreamFormat::continuation, suggestion(), anchor, true); })
                          .status(),
                      status);
        }
    }
    // Looks at the server's record too, since a request to the target could have been sent even if
    // its reply were dropped.
    for (const auto& r : server.server().requests()) EXPECT_NE(r.path, "/moved");
    EXPECT_FALSE(following.session().followRedirects);
}

TEST_F(StreamingClient, WholeReplyOfTheWrongShape) {
    struct Case {
        std::string body;
        bool objectFails;   // for object()
        bool objectsFails;  // for objects()
    };
    // object() wants one JSON object and objects() an array that holds nothing but objects. An
    // empty array is fine for objects(), while one number among the elements spoils the whole
    // reply.
    const std::vector<Case> cases = {
        {R"({"a":1})", false, true},
        {R"([{"a":1},{"b":2}])", true, false},
        {R"([])", true, false},
        {R"([{"a":1},2])", true, true},
        {R"("text")", true, true},
        {R"(42)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.on(ModelServer::completion, ModelServer::fixed(Reply::json(200, c.body)));
        if (c.objectFails)
            EXPECT_EQ(providerError([&] { client.object(request(ModelServer::completion)); }).kind(),
                      ProviderError::Kind::invalidStream);
        else
            EXPECT_NO_THROW(client.object(request(ModelServer::completion)));
        if (c.objectsFails)
            EXPECT_EQ(providerError([&] { client.objects(request(ModelServer::completion)); }).kind(),
                      ProviderError::Kind::invalidStream);
        else
            EXPECT_EQ(client.objects(request(ModelServer::completion)).size(), json::parse(c.body).size());
    }
    server.on(ModelServer::completion, ModelServer::fixed(Reply::json(200, "{not json")));
    // In a whole reply that isn't JSON the parser's own exception comes through. A streamed event
    // with the same text ends as invalidStream instead, so callers of object() have to expect both
    // types.
    EXPECT_THROW(client.object(request(ModelServer::completion)), nlohmann::json::parse_error);
}

TEST_F(StreamingClient, ReplyTextByFormatWithoutTheLeadingAfter) {
    server.on(ModelServer::completion, ModelServer::body({{"content", "Hello there"}}));
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, "Hello"), " there");
    // The leading text is removed only if the reply begins with all of it. "Hi" doesn't match, and
    // "Hello there and more" is longer than the reply, so both leave it whole.
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, "Hi"), "Hello there");
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, ""), "Hello there");
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, "Hello there and more"),
              "Hello there");

    // Character-wise: a decomposed "é" is the same character as a composed one, an "e" is not.
    server.on(ModelServer::completion, ModelServer::body({{"content", "cafe\u0301 au lait"}}));
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, "caf\u00e9"), " au lait");
    // As bytes the reply does begin with "cafe", but its fourth character is "e" with an accent.
    // Cutting there would leave a lone accent at the start.
    EXPECT_EQ(client.reply(request(ModelServer::completion), StreamFormat::continuation, "cafe"), "cafe\u0301 au lait");

    server.on(ModelServer::chat, ModelServer::chatReply({"Sure", ", here"}));
    // A whole reply in the chat shape is read the same way under these three formats.
    for (auto format : {StreamFormat::chat, StreamFormat::responses, StreamFormat::google})
        EXPECT_EQ(client.reply(request(ModelServer::chat), format, "Sure"), ", here");

    // A number, an empty list of choices, a null content and an unknown key: none of them holds
    // text, and each must be an error, not an empty reply.
    for (const json& body : {json{{"content", 3}}, json{{"choices", json::array()}},
                             json{{"choices", {{{"message", {{"content", nullptr}}}}}}}, json{{"text", "x"}}}) {
        server.on(ModelServer::completion, ModelServer::body(body));
        EXPECT_EQ(providerError([&] { client.reply(request(ModelServer::completion), StreamFormat::continuation, ""); }).kind(),
                  ProviderError::Kind::invalidStream)
            << body;
        EXPECT_EQ(providerError([&] { client.reply(request(ModelServer::completion), StreamFormat::chat, ""); }).kind(),
                  ProviderError::Kind::invalidStream)
            << body;
    }
}

// ---- Streamed completions

TEST_F(StreamingClient, StreamedCompletionAnswersTheReadersText) {
    // Both endpoints send the same pieces in their own event shape. The prefilled anchor stands
    // for the end of the passage, so the pieces needn't repeat it.
    server.on(ModelServer::completion, ModelServer::continuation({"send", " it", " to", " you", " today", " and", " more"}));
    server.on(ModelServer::chat, ModelServer::chatReply({"send", " it", " to", " you", " today", " and", " more"}));
    std::string viaCompletion = complete(streamed(ModelServer::completion), StreamFormat::continuation);
    std::string viaChat = complete(streamed(ModelServer::chat), StreamFormat::chat);
    EXPECT_EQ(viaCompletion, viaChat);
    EXPECT_EQ(viaCompletion, "send it to you ");  // four words: the size the reader stops at by default
}

TEST_F(StreamingClient, FinishedShortReplyIsTheAnswer) {
    server.on(ModelServer::completion, ModelServer::continuation({"send", " it"}));
    // Two words are below the size of four, but the finishing event proves that "it" is whole, so
    // the reply is accepted as it stands.
    EXPECT_EQ(complete(streamed()), "send it");
}

TEST_F(StreamingClient, LinesThatAreNotEventsReachNoDecoder) {
    std::vector<double> events;
    HookScope hooks([&](const RequestTrace& t) { events = t.eventSeconds; });
    // A decoder call on any of the first three lines would fail the request.
    server.on(ModelServer::completion, ModelServer::lines({": keep-alive", "event: message", "data:    \t", "",
                                                 "retry: 10", R"(data: {"content":"send it","stop":true})"}));
    EXPECT_EQ(complete(streamed()), "send it");
    // Comments, other fields and blank data aren't counted as events; only the last line is.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(StreamingClient, LinesSplitAcrossReadsAndLineEndings) {
    Reply reply;
    reply.contentType = "text/event-stream";
    // The breaks fall inside the field name, inside the JSON and between CR and LF. The client has
    // to keep the rest of a line until more bytes come, and must take the split CR LF as one line
    // end.
    reply.chunks = {"da", "ta: {\"cont", "ent\":\"send\",\"stop\":fa", "lse}\r", "\n\r\ndata: {\"content\":\" it\",",
                    "\"stop\":true}", "\n"};
    server.on(ModelServer::completion, ModelServer::fixed(reply));
    EXPECT_EQ(complete(streamed()), "send it");
}

TEST_F(StreamingClient, LineLimitIs65536Bytes) {
    const std::string finish = R"(data: {"content":"send it","stop":true})";
    // The colon and 65535 more bytes make exactly 65536, which still passes; the line break isn't
    // counted. One byte more fails, even though the line is only a comment that would be skipped.
    server.once(ModelServer::completion, ModelServer::lines({":" + repeatedChar('x', 65535), finish}));
    EXPECT_EQ(complete(streamed()), "send it");
    server.once(ModelServer::completion, ModelServer::lines({":" + repeatedChar('x', 65536), finish}));
    EXPECT_EQ(providerError([&] { complete(streamed()); }).kind(), ProviderError::Kind::invalidStream);
    // A data line over the limit fails the same way, before decoding.
    server.once(ModelServer::completion,
                ModelServer::lines({R"(data: {"content":")" + repeatedChar('a', 65536) + R"(","stop":true})"}));
    EXPECT_EQ(providerError([&] { complete(streamed()); }).kind(), ProviderError::Kind::invalidStream);
}

TEST_F(StreamingClient, StreamLimitIs262144BytesOfLines) {
    const std::string finish = R"(data: {"content":"send it","stop":true})";
    // Makes comment lines that add up to exactly total bytes together with the finishing line. For
    // 262144 the finish takes 39 bytes, so there are four lines of 60000 and one of 22105.
    auto padded = [&](std::size_t total) {
        std::vector<std::string> lines;
        std::size_t left = total - finish.size();
        while (left > 0) {
            // Stays below the limit of 65536 for one line, so that only the limit of the whole
            // stream can be hit.
            std::size_t n = std::min<std::size_t>(left, 60000);
            // The colon is one of the n bytes, hence n - 1; n is at least 1 here because left is
            // above zero.
            lines.push_back(":" + repeatedChar('x', n - 1));
            left -= n;
        }
        lines.push_back(finish);
        return lines;
    };
    server.once(ModelServer::completion, ModelServer::lines(padded(262144)));
    EXPECT_EQ(complete(streamed()), "send it");
    server.once(ModelServer::completion, ModelServer::lines(padded(262145)));
    // One byte over the limit, and the finishing line is the one that crosses it: a usable answer
    // in that line doesn't count any more.
    EXPECT_EQ(providerError([&] { complete(streamed()); }).kind(), ProviderError::Kind::invalidStream);
}

TEST_F(StreamingClient, EventErrorsEndTheRequest) {
    // Text that came before the error isn't used as an answer: the vendor's error wins over
    // "send".
    server.once(ModelServer::completion, ModelServer::events({R"({"content":"send","stop":false})",
                                                    R"({"error":{"code":500,"message":"Overloaded"}})"}));
    auto e = providerError([&] { complete(streamed()); });
    EXPECT_EQ(e.kind(), ProviderError::Kind::vendor);
    EXPECT_EQ(e.message(), "Overloaded");

    server.once(ModelServer::completion, ModelServer::events({"{not json"}));
    // Inside a stream the parser's exception is turned into a ProviderError.
    EXPECT_EQ(providerError([&] { complete(streamed()); }).kind(), ProviderError::Kind::invalidStream);
}

TEST_F(StreamingClient, StreamWithoutUsableAnswerIsEmptyAndReportsTheRejectedReply) {
    // With an empty anchor the first and third case below would be the same and prove nothing.
    ASSERT_FALSE(anchor.empty());
    std::vector<std::pair<std::string, std::string>> rejected;
    HookScope hooks({}, [&](const std::string& reply, const std::string& anchor) { rejected.emplace_back(reply, anchor); });
    // The stream ends without a finishing event, so "sen" might be half a word. There is no whole
    // word to offer, and the result is empty.
    server.on(ModelServer::completion, ModelServer::continuation({"sen"}, {.unfinished = true}));
    EXPECT_EQ(inferenceError([&] { complete(streamed()); }), InferenceError::empty());
    // An output that already begins with the prefilled text is reported alone.
    server.on(ModelServer::completion, ModelServer::continuation({anchor, "sen"}, {.unfinished = true}));
    EXPECT_EQ(inferenceError([&] { complete(streamed()); }), InferenceError::empty());
    // No prefilled text: the output alone.
    server.on(ModelServer::completion, ModelServer::continuation({"", "sen"}, {.unfinished = true}));
    EXPECT_EQ(inferenceError([&] { complete(streamed(), StreamFormat::continuation, ""); }), InferenceError::empty());

    ASSERT_EQ(rejected.size(), 3u);
    EXPECT_EQ(rejected[0], std::make_pair(anchor + "sen", anchor));
    EXPECT_EQ(rejected[1], std::make_pair(anchor + "sen", anchor));
    // The anchor is still passed along when nothing was prefilled; only the reply lacks it.
    EXPECT_EQ(rejected[2], std::make_pair(std::string("sen"), anchor));
}

TEST_F(StreamingClient, CutConnectionIsATransportError) {
    // A broken connection is an HTTPError, unlike a stream that closes properly but too early,
    // which ends as an empty reply.
    server.on(ModelServer::completion, ModelServer::continuation({"send"}, {.truncate = true, .unfinished = true}));
    EXPECT_THROW(complete(streamed()), HTTPError);
}

TEST_F(StreamingClient, NoTimeLeftSendsNothing) {
    for (double seconds : {0.0, -2.0}) {
        EXPECT_EQ(inferenceError([&] { complete(streamed(), StreamFormat::continuation, std::nullopt, seconds); }),
                  InferenceError::deadline());
        EXPECT_EQ(inferenceError([&] { client.rawText(streamed(), StreamFormat::continuation, seconds, 10); }),
                  InferenceError::deadline());
    }
    // The time is checked before anything is sent, so the prompt doesn't leave for a request that
    // can't finish.
    EXPECT_TRUE(server.requests(ModelServer::completion).empty());
}

TEST_F(StreamingClient, SilentServerGivesTheLatestCandidateOrTheDeadline) {
    auto clock = std::make_shared<ManualClock>();
    auto run = [&](double seconds, InferenceTiming::PartialText partial) {
        // Runs the request on a second thread, since it blocks until this thread moves the clock.
        // The lambda takes copies, so the partial callback outlives the call to run.
        return std::async(std::launch::async, [=, this] {
            return complete(streamed(), StreamFormat::continuation, std::nullopt, seconds, clock, partial);
        });
    };

    // A candidate, then silence: the candidate 0.25 s before the end.
    std::mutex m;
    // Written by the callback while the request runs and read by the test at the end, so both
    // sides hold the mutex.
    std::optional<std::string> published;
    std::latch seen(1);
    server.once(ModelServer::completion, ModelServer::continuation({"send", " it", " to"}, {.stallAfter = 3}));
    auto early = run(1, [&](const std::string& text) {
        std::lock_guard lock(m);
        // Only the first candidate counts the latch down: it starts at 1, and counting below zero
        // is undefined.
        if (!published) seen.count_down();
        published = text;
    });
    // The order matters. First the server has sent its three pieces, then a candidate has been
    // published, then the client sleeps on the clock. If time moved earlier, the request could
    // start its wait after the jump and wait on.
    ASSERT_TRUE(server.waitForStalls(1));
    seen.wait();
    clock->waitForSleepers(1);
    // 1 s minus the 0.25 s kept in reserve gives 750 ms.
    clock->advance(750ms);
    // These 60 seconds are real time: they turn a request that hangs into a failed check.
    ASSERT_EQ(early.wait_for(60s), std::future_status::ready);
    std::string answer = early.get();
    {
        std::lock_guard lock(m);
        EXPECT_EQ(answer, published);
    }

    // Nothing at all before the end: the deadline.
    clock->set(Clock::Instant{0});
    server.once(ModelServer::completion, ModelServer::continuation({"send"}, {.holdHead = true}));
    auto late = run(1, {});
    // Stalls are counted over the life of the server, so the one from the first part is included.
    ASSERT_TRUE(server.waitForStalls(2));
    clock->waitForSleepers(1);
    // Without a candidate there is nothing to give at 750 ms, so the request runs for its full
    // second.
    clock->advance(1s);
    ASSERT_EQ(late.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(inferenceError([&] { late.get(); }), InferenceError::deadline());
}

TEST_F(StreamingClient, CancellationEndsAWaitingRequest) {
    server.on(ModelServer::completion, ModelServer::continuation({"send"}, {.stallAfter = 1}));
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] {
        return client.completion(streamed(), StreamFormat::continuation, suggestion(), anchor, true, stop.get_token());
    });
    // Waits until the request hangs on the server, so that the stop reaches one under way and not
    // one that hasn't begun.
    ASSERT_TRUE(server.waitForStalls(1));
    stop.request_stop();
    try {
        waiting.get();
        FAIL() << "expected cancellation";
    } catch (const HTTPError& e) {
        // A stop has its own kind, so a caller can tell it from a deadline or a failed connection.
        EXPECT_EQ(e.kind(), HTTPError::Kind::cancelled);
    }

    // Cancelling the client ends its running requests and refuses later ones.
    StreamingCompletionClient own(true);
    auto running = std::async(std::launch::async, [&] { return own.rawText(streamed(), StreamFormat::continuation, 30, 100); });
    ASSERT_TRUE(server.waitForStalls(2));
    own.cancel();
    for (auto* f : {&running}) {
        try {
            f->get();
            FAIL() << "expected cancellation";
        } catch (const HTTPError& e) {
            EXPECT_EQ(e.kind(), HTTPError::Kind::cancelled);
        }
    }
    EXPECT_THROW(own.object(request(ModelServer::completion)), HTTPError);
}

// ---- Raw text

TEST_F(StreamingClient, RawTextIsCutToItsLimitAndTrimmed) {
    // The server stalls after the first piece, which already holds more than five characters. A
    // client that read on would wait until its 30 seconds were over.
    server.once(ModelServer::chat, ModelServer::chatReply({"Hello, world", " and the rest"}, {.stallAfter = 1}));
    EXPECT_EQ(client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 5), "Hello");  // never waits for the rest

    // Counted across events: a combining mark joins the character before it.
    server.once(ModelServer::chat, ModelServer::chatReply({"Hello", ", wor", "ld"}));
    // "Hello" gives five characters and ", wor" five more, so the cut at eight falls inside the
    // second event.
    EXPECT_EQ(client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 8), "Hello, w");
    server.once(ModelServer::chat, ModelServer::chatReply({"cafe", "\u0301s au lait"}));
    // After "cafe" the limit of four is reached but not passed. The client has to read on, because
    // the next event begins with an accent that belongs to the "e" and doesn't count as a fifth
    // character.
    EXPECT_EQ(client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 4), "cafe\u0301");
    server.once(ModelServer::chat, ModelServer::chatReply({"ab", "cd"}));
    EXPECT_EQ(client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 4), "abcd");

    // White space goes only at the two ends; the line break inside the text stays.
    server.once(ModelServer::chat, ModelServer::chatReply({"  \n Dear Sam,", "\nthanks. \n"}));
    EXPECT_EQ(client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 100), "Dear Sam,\nthanks.");

    // Text that trims to nothing counts as no answer.
    server.once(ModelServer::chat, ModelServer::chatReply({" ", "\n\t"}));
    EXPECT_EQ(inferenceError([&] { client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 30, 100); }),
              InferenceError::empty());

    // The text so far counts when the stream just ends.
    server.once(ModelServer::completion, ModelServer::continuation({"Kind", " regards"}, {.unfinished = true}));
    EXPECT_EQ(client.rawText(streamed(), StreamFormat::continuation, 30, 100), "Kind regards");
}

TEST_F(StreamingClient, RawTextDeadlineOnTheGivenClock) {
    auto clock = std::make_shared<ManualClock>();
    server.once(ModelServer::chat, ModelServer::chatReply({"Hello"}, {.holdHead = true}));
    auto waiting = std::async(std::launch::async, [&] {
        return client.rawText(streamed(ModelServer::chat), StreamFormat::chat, 2, 100, {}, clock);
    });
    ASSERT_TRUE(server.waitForStalls(1));
    // The client must already be asleep on the clock before it is moved, or the two seconds could
    // pass before its deadline is set.
    clock->waitForSleepers(1);
    clock->advance(2s);
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(inferenceError([&] { waiting.get(); }), InferenceError::deadline());
}

// ---- Traces and engine timings

TEST_F(StreamingClient, TracesRecordWholeAndStreamedRequests) {
    // Declared before the scope, whose hook writes into it.
    std::vector<RequestTrace> traces;
    HookScope hooks([&](const RequestTrace& t) { traces.push_back(t); });
    server.on(ModelServer::completion, ModelServer::continuation({"send", " it"}));
    auto whole = request(ModelServer::completion, {{"prompt", "x"}});
    client.object(whole);
    complete(streamed());

    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].path, "/completion");
    EXPECT_EQ(traces[0].body, whole.body);
    // A whole reply is timed once, so the time to the head equals the total.
    EXPECT_EQ(traces[0].headSeconds, traces[0].totalSeconds);
    EXPECT_TRUE(traces[0].eventSeconds.empty());
    // The engine's numbers are read from the reply itself; predicted_n is 2 for the two pieces the
    // server was given.
    EXPECT_EQ(traces[0].engine.at("tokens_cached"), 3.0);
    EXPECT_EQ(traces[0].engine.at("predicted_n"), 2.0);
    EXPECT_FALSE(traces[0].dropped);

    EXPECT_EQ(traces[1].path, "/completion");
    // Two pieces and the finishing event make three. The engine's numbers of a stream come with
    // that last event.
    EXPECT_EQ(traces[1].eventSeconds.size(), 3u);
    EXPECT_FALSE(traces[1].dropped);  // the last event read was the finished one
    EXPECT_EQ(traces[1].engine.at("tokens_predicted"), 2.0);
    EXPECT_LE(traces[1].headSeconds, traces[1].totalSeconds);

    // Stopped by the reader before the model finished: dropped, and still traced once.
    traces.clear();
    server.on(ModelServer::completion, ModelServer::continuation({"send", " it", " to", " you", " today", " and", " more", " then"}));
    complete(streamed());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_TRUE(traces[0].dropped);
    // The reader had its four words and stopped before the finishing event, so the engine's
    // numbers never arrived.
    EXPECT_TRUE(traces[0].engine.empty());

    // A failed request is traced too.
    traces.clear();
    server.on(ModelServer::completion, ModelServer::error(503, "Loading model"));
    // The trace has to be there although the call throws; with status 503 no event was read.
    EXPECT_THROW(complete(streamed()), ProviderError);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_TRUE(traces[0].eventSeconds.empty());
}

TEST(StreamingCompletionClient, EngineTimings) {
    // Numbers inside "timings" and the token counts beside it end up in one flat map. Values that
    // aren't numbers, such as "note", are left out.
    EXPECT_EQ(StreamingCompletionClient::engineTimings(
                  json::parse(R"({"timings":{"prompt_ms":4.5,"predicted_n":7,"note":"x"},"tokens_cached":3})")),
              (std::map<std::string, double>{{"prompt_ms", 4.5}, {"predicted_n", 7.0}, {"tokens_cached", 3.0}}));
    EXPECT_TRUE(StreamingCompletionClient::engineTimings(json::parse(R"({"content":"x","stop":true})")).empty());
    // The same name in both places: the outer 9 replaces the inner 1. The count given as the
    // string "2" is skipped, not converted.
    EXPECT_EQ(StreamingCompletionClient::engineTimings(
                  json::parse(R"({"timings":{"tokens_evaluated":1},"tokens_evaluated":9,"tokens_predicted":"2"})")),
              (std::map<std::string, double>{{"tokens_evaluated", 9.0}}));
    // A "timings" that isn't an object is ignored without an exception.
    EXPECT_TRUE(StreamingCompletionClient::engineTimings(json::parse(R"({"timings":[1,2]})")).empty());
}

TEST(StreamingCompletionClient, SharedLocalClient) {
    auto& local = StreamingCompletionClient::local();
    // Compares addresses: each call gives the same client. Cancelling it would therefore stop the
    // requests of all who share it, which is why the test for cancel makes its own.
    EXPECT_EQ(&local, &StreamingCompletionClient::local());
    EXPECT_TRUE(local.isLocal());
    EXPECT_FALSE(local.session().followRedirects);
    EXPECT_TRUE(local.session().http1Only);
}

// ---- The stand-in's whole replies, as the built-in requests read them

TEST_F(StreamingClient, StandInWholeRepliesCarryProbabilitiesWhenAsked) {
    // The second candidate is the lone byte 0xFF, which JSON text can't carry, so it is given as a
    // list of byte values as well.
    server.on(ModelServer::completion,
              ModelServer::continuation({" st"}, {}, {{" st", 7, -0.2, {{7, " st", -0.2, std::nullopt}, {9, "\xff", -3.0, std::vector<int>{255}}}}}));
    json plain = client.object(request(ModelServer::completion, {{"prompt", "x"}, {"n_predict", 1}}));
    EXPECT_EQ(plain["content"], " st");
    // Probabilities come only when the request asks with n_probs, so the plain request must not
    // contain them.
    EXPECT_FALSE(plain.contains("completion_probabilities"));

    json asked = client.object(request(ModelServer::completion, {{"prompt", "x"}, {"n_predict", 1}, {"n_probs", 20}}));
    const json& first = asked["completion_probabilities"].at(0);
    EXPECT_EQ(first["id"], 7);
    ASSERT_EQ(first["top_logprobs"].size(), 2u);
    EXPECT_EQ(first["top_logprobs"][1]["bytes"], json::array({255}));

    server.on(ModelServer::tokenize, ModelServer::tokens({{11, "sto"}, {12, "ne"}}));
    EXPECT_EQ(client.object(request(ModelServer::tokenize, {{"content", "stone"}, {"with_pieces", true}}))["tokens"],
              json::parse(R"([{"id":11,"piece":"sto"},{"id":12,"piece":"ne"}])"));

    // Built without the fixture's request, so no key is sent: this path answers without one.
    HTTPRequest health;
    health.url = server.url("health");
    EXPECT_EQ(client.object(health)["status"], "ok");
}

TEST_F(StreamingClient, LineThatNeverEndsIsRefusedWithoutBufferingItAll) {
    // 8 MB with no line break: refused as soon as the line passes the limit.
    server.once(ModelServer::completion, ModelServer::lines({"data: " + repeatedChar('a', 8 * 1024 * 1024)}));
    EXPECT_EQ(providerError([&] { complete(streamed()); }).kind(), ProviderError::Kind::invalidStream);
}
