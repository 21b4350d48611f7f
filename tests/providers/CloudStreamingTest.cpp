// Every cloud provider end to end against its stand-in server on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Providers/CloudConfiguration.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamingCompletionClient.h"
#include "support/CloudStandIns.h"
#include "providers/CloudRequests.h"

using namespace moxel;
using namespace moxel::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::vector<CloudExample> oneExample = {{"i has a cat", "I have a cat."}};

// The suggestion request of `cloudContext` with `seconds` to answer.
CompletionRequest asked(double seconds, std::shared_ptr<Clock> clock = nullptr, InferenceTiming::PartialText partial = {}) {
    // `seconds` goes in unchecked, zero and negative values included, which NoTimeLeftSendsNothing
    // relies on.
    return CompletionRequest{.context = cloudContext, .remaining = seconds, .partial = std::move(partial), .clock = std::move(clock)};
}

CloudConfiguration configurationFor(const CloudStandIn& server, std::string model = {}) {
    if (model.empty()) model = std::string(server.provider().defaultModel());
    return CloudConfiguration::forLoopbackTesting(server.provider(), model, server.baseURL());
}

// What a call threw, flattened so a test can compare fields without its own try block. At most one
// of `provider`, `inference` and `transport` is set. `status` and `message` are filled from a
// ProviderError alone, so a status of 0 also stands for a call that did not fail that way.
struct Caught {
    std::optional<ProviderError::Kind> provider;
    int status = 0;
    std::string message;
    std::optional<InferenceError> inference;
    std::optional<HTTPError::Kind> transport;
    std::string what;
};

// Runs `f`, drops its result and sorts the exception into a Caught. The std::exception handler has
// to stay last: placed earlier, it would take any of the three specific types that derive from it
// and leave their fields empty. Anything not derived from std::exception passes through to the
// test.
template <class F>
Caught caught(F f) {
    Caught c;
    try {
        f();
        // Reached only if `f` returned, so an expectation on a missing error prints "no error" as
        // its reason.
        c.what = "no error";
    } catch (const ProviderError& e) {
        c.provider = e.kind();
        c.status = e.status();
        c.message = e.message();
        c.what = e.what();
    } catch (const InferenceError& e) {
        c.inference = e;
        c.what = e.what();
    } catch (const HTTPError& e) {
        c.transport = e.kind();
        c.what = e.what();
    } catch (const std::exception& e) {
        c.what = e.what();
    }
    return c;
}

// Collects log lines for a test's extent.
class LogCapture {
public:
    // Lowers the level to debug so the detailed lines are collected too. The sink holds `this`, so
    // the object must stay where it is while it is installed, and it locks because requests may
    // log from other threads.
    LogCapture() {
        Log::setLevel(Log::Level::debug);
        Log::setSink([this](Log::Level, std::string_view area, std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::string(area) + ": " + std::string(message));
        });
    }
    // The sink is removed in the destructor's body, before `mutex_` and `lines_` are destroyed, so
    // that no later log line is written into members that are gone.
    ~LogCapture() {
        Log::setSink({});
        Log::setLevel(Log::Level::info);
    }
    // Case-sensitive substring search in each stored "area: message" line, so a key is found even
    // in the middle of a longer message.
    bool mentions(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    // Mutable so that the const `mentions` can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace

TEST(CloudStreaming, EachProviderStreamsASuggestion) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        server.on(CloudStandIn::text({"I will", " send", " it", " to", " you", " today", " and", " more"}));
        CloudConfiguration configuration = configurationFor(server);

        EXPECT_EQ(configuration.completion(asked(30), server.key()), "send it to you ");
        EXPECT_EQ(server.complaints(), std::vector<std::string>{});
        // An assertion rather than an expectation, because the next lines read the first body and
        // the first request by index.
        ASSERT_EQ(server.requestCount(), 1u);
        json body = server.bodies().at(0);
        // Gemini 3 cannot stop thinking: its budget has room for it.
        const int room = provider == CloudProvider::google ? CloudConfiguration::thinkingRoom : 0;
        EXPECT_EQ(CloudStandIn::tokenLimit(body), 128 + room);
        // For Google this path is the only check of the model, since the body check below leaves
        // that provider out.
        EXPECT_EQ(server.requests().at(0).path, server.path(provider.defaultModel()));
        if (provider != CloudProvider::google) { EXPECT_EQ(body["model"], provider.defaultModel()); }
        EXPECT_NE(body.dump().find("Thanks for the update."), std::string::npos);

        // A short finished reply is the answer.
        server.on(CloudStandIn::text({"I will", " send", " it"}));
        EXPECT_EQ(configuration.completion(asked(30), server.key()), "send it");
    }
}

// A paragraph is read until the reply is finished: a reply cut at its token limit ends finished
// in every provider's stream (Google's has no end marker but the finish reason).
TEST(CloudStreaming, AReplyCutAtItsTokenLimitIsStillAnAnswer) {
    const std::vector<std::pair<CloudProvider, std::vector<std::string>>> cases = {
        {CloudProvider::google,
         {R"({"candidates":[{"content":{"parts":[{"text":"I will send"}],"role":"model"},"index":0}]})",
          R"({"candidates":[{"content":{"parts":[{"text":" it over"}],"role":"model"},"finishReason":"MAX_TOKENS","index":0}]})"}},
        {CloudProvider::deepseek,
         {R"({"choices":[{"index":0,"delta":{"content":"I will send"},"finish_reason":null}]})",
          R"({"choices":[{"index":0,"delta":{"content":" it over"},"finish_reason":"length"}]})", "[DONE]"}},
    };
    for (const auto& [provider, payloads] : cases) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        server.on(CloudStandIn::events(payloads));
        CloudConfiguration configuration = configurationFor(server);
        CompletionRequest paragraph = asked(30);
        // The phrase size is the one thing changed from the usual request. With a paragraph the
        // answer is not complete after a few words, so it depends on the end of the stream being
        // recognised.
        paragraph.size.phrase = SuggestionSize::Phrase::paragraph;
        // The expectation sits inside the lambda so that an exception ends up in `c.what` and is
        // reported by the next check, and the loop still goes on to the next provider.
        Caught c = caught([&] { EXPECT_EQ(configuration.completion(paragraph, server.key()), "send it over"); });
        EXPECT_EQ(c.what, "no error");
        EXPECT_EQ(server.complaints(), std::vector<std::string>{});
    }
}

TEST(CloudStreaming, EachProviderStreamsARewrite) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        // The pieces join to "  She goes home.\n". The expected answer has lost the white space at
        // both ends but kept the spaces between words.
        server.on(CloudStandIn::text({"  She", " goes", " home.\n"}));
        CloudConfiguration configuration = configurationFor(server);

        EXPECT_EQ(configuration.transform("Fix grammar.", "she go home", oneExample, 300, server.key(), 30),
                  "She goes home.");
        EXPECT_EQ(server.complaints(), std::vector<std::string>{});
        ASSERT_EQ(server.requestCount(), 1u);
        json body = server.bodies().at(0);
        // The limit passed to `transform` reaches the body as given, 300, plus the thinking room
        // for Google.
        EXPECT_EQ(CloudStandIn::tokenLimit(body), 300 + (provider == CloudProvider::google ? CloudConfiguration::thinkingRoom : 0));
        // Both the text to rewrite and the example's answer must be in the request, wherever the
        // provider's format puts them.
        EXPECT_NE(body.dump().find("she go home"), std::string::npos);
        EXPECT_NE(body.dump().find("I have a cat."), std::string::npos);

        // At most 4000 characters come back.
        server.on(CloudStandIn::text({std::string(3000, 'a'), std::string(3000, 'b')}));
        std::string longText = configuration.transform("Expand.", "a", {}, 3000, server.key(), 30);
        // 6000 characters arrive in two pieces. The first 3000 fit whole and the second is cut
        // after 1000, so the limit counts the total and may fall inside a piece.
        EXPECT_EQ(longText, std::string(3000, 'a') + std::string(1000, 'b'));

        // A stream that just ends gives the text so far.
        server.on(CloudStandIn::text({"Kind", " regards"}, {.unfinished = true}));
        // The stream has no end marker but closes normally, unlike the truncated one in
        // CutStreamsAreTransportErrors, which must fail.
        EXPECT_EQ(configuration.transform("Sign off.", "bye", {}, 50, server.key(), 30), "Kind regards");
    }
}

TEST(CloudStreaming, RefusedStatusesAreNotRetriedAndShowNoKey) {
    // Declared outside the loop so that it collects the lines of every provider's requests and
    // outlives each server.
    LogCapture log;
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        server.on(CloudStandIn::text({"unused"}));
        CloudConfiguration configuration = configurationFor(server);
        // An unusual text, so that finding it in a message or log line can only mean the key was
        // shown.
        const std::string wrongKey = "sk-wrong-key-4711";

        // A wrong key: 401 from the stand-in.
        Caught inlineWrong = caught([&] { configuration.completion(asked(30), wrongKey); });
        Caught rewriteWrong = caught([&] { configuration.transform("Fix.", "x", {}, 10, wrongKey, 30); });
        for (const Caught* c : {&inlineWrong, &rewriteWrong}) {
            EXPECT_EQ(c->provider, ProviderError::Kind::http) << c->what;
            EXPECT_EQ(c->status, 401);
            EXPECT_EQ(c->what, "The provider rejected access. Check your key, account and region.");
            EXPECT_EQ(c->what.find(wrongKey), std::string::npos);
        }
        // One request for the suggestion and one for the rewrite; a retry of either would raise
        // the count.
        EXPECT_EQ(server.requestCount(), 2u);

        // Rate limit and server failure: one request each.
        for (int status : {429, 500}) {
            // A `once` reply serves a single request, so it is set again before the rewrite below.
            server.once(CloudStandIn::error(status, "slow down"));
            Caught c = caught([&] { configuration.completion(asked(30), server.key()); });
            EXPECT_EQ(c.provider, ProviderError::Kind::http) << c.what;
            EXPECT_EQ(c.status, status);
            server.once(CloudStandIn::error(status, "slow down"));
            Caught r = caught([&] { configuration.transform("Fix.", "x", {}, 10, server.key(), 30); });
            EXPECT_EQ(r.provider, ProviderError::Kind::http) << r.what;
            EXPECT_EQ(r.status, status);
        }
        // The 2 requests with a wrong key, plus 2 statuses times 2 calls, make 6.
        EXPECT_EQ(server.requestCount(), 6u);
        EXPECT_FALSE(log.mentions(server.key())) << "a key reached the log";
        EXPECT_FALSE(log.mentions(wrongKey)) << "a key reached the log";
    }
}

TEST(CloudStreaming, UnusableKeysSendNothing) {
    CloudStandIn server(CloudProvider::deepseek);
    server.on(CloudStandIn::text({"I will send it"}));
    CloudConfiguration configuration = configurationFor(server);
    // Spaces alone count as no key at all. A line break makes the key unusable, even at either end
    // where spaces would be trimmed, since an HTTP header value cannot carry one.
    const std::pair<std::string, ProviderError::Kind> keys[] = {
        {"   ", ProviderError::Kind::missingKey},
        {server.key() + "\n", ProviderError::Kind::unusableKey},
        {"\r\n" + server.key(), ProviderError::Kind::unusableKey},
    };
    for (const auto& [key, refusal] : keys) {
        // `key` is a structured binding, which a C++17 lambda cannot capture directly, so the
        // init-capture gives it a reference of its own.
        EXPECT_EQ(caught([&, &key = key] { configuration.completion(asked(30), key); }).provider, refusal);
        EXPECT_EQ(caught([&, &key = key] { configuration.transform("Fix.", "x", {}, 10, key, 30); }).provider, refusal);
    }
    // Six calls have been refused by now, and none of them may have reached the server: the key is
    // checked before anything is sent.
    EXPECT_EQ(server.requestCount(), 0u);
    // White space around a good key is trimmed before it is sent.
    EXPECT_EQ(configuration.completion(asked(30), "  " + server.key() + " "), "send it");
    EXPECT_EQ(server.complaints(), std::vector<std::string>{});
}

TEST(CloudStreaming, ErrorEventsInTheStream) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        // Text arrives before the error event. It must not be returned as a short answer: both
        // calls have to throw and carry the provider's own message.
        server.on(CloudStandIn::streamError({"send"}, "Overloaded"));
        CloudConfiguration configuration = configurationFor(server);
        for (const Caught& c : {caught([&] { configuration.completion(asked(30), server.key()); }),
                                caught([&] { configuration.transform("Fix.", "x", {}, 10, server.key(), 30); })}) {
            // The responses API's typed error event carries its message too.
            EXPECT_EQ(c.provider, ProviderError::Kind::vendor) << c.what;
            EXPECT_EQ(c.message, "Overloaded");
        }
    }
}

TEST(CloudStreaming, CutStreamsAreTransportErrors) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        // The connection breaks off with no end marker, so the received "send it" must not pass
        // for a finished reply. The checks ask only that a transport error was thrown, not which
        // kind.
        server.on(CloudStandIn::text({"send", " it"}, {.truncate = true, .unfinished = true}));
        CloudConfiguration configuration = configurationFor(server);
        EXPECT_TRUE(caught([&] { configuration.completion(asked(30), server.key()); }).transport);
        EXPECT_TRUE(caught([&] { configuration.transform("Fix.", "x", {}, 10, server.key(), 30); }).transport);
    }
}

TEST(CloudStreaming, RedirectsAreNeverFollowed) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        server.on(CloudStandIn::redirect(302, server.baseURL() + "/elsewhere"));
        CloudConfiguration configuration = configurationFor(server);

        Caught c = caught([&] { configuration.completion(asked(30), server.key()); });
        EXPECT_EQ(c.provider, ProviderError::Kind::http) << c.what;
        EXPECT_EQ(c.status, 302);
        EXPECT_EQ(server.requestCount(), 1u);  // the stand-in never sees a second request

        Caught r = caught([&] { configuration.transform("Fix.", "x", {}, 10, server.key(), 30); });
        EXPECT_EQ(r.provider, ProviderError::Kind::http) << r.what;
        EXPECT_EQ(r.status, 302);
        EXPECT_EQ(server.requestCount(), 2u);
    }
}

TEST(CloudStreaming, StalledStreamsRaceTheDeadlineOnTheTaskClock) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        CloudConfiguration configuration = configurationFor(server);
        // Time moves for these requests only when the test moves it, so the deadlines are exact
        // and nothing waits for real seconds. The 10 s and 60 s waits below are real time and only
        // keep a failure from hanging.
        auto clock = std::make_shared<ManualClock>();

        // A candidate, then silence: a published candidate comes back 0.25 s before the end.
        // Pieces sent before the stall may still be read after the clock moves, so the answer
        // is one of the candidates, not necessarily the last one published.
        std::mutex m;
        std::vector<std::string> published;
        std::promise<void> seen;
        // Called while the request runs on another thread, hence the lock. The promise is set for
        // the first candidate only, since a second `set_value` would throw.
        InferenceTiming::PartialText partial = [&](const std::string& text) {
            std::lock_guard lock(m);
            if (published.empty()) seen.set_value();
            published.push_back(text);
        };
        server.once(CloudStandIn::text({"I will", " send", " it", " to", " you", " today"}, {.stallAfter = 4}));
        auto early = std::async(std::launch::async, [&] {
            return configuration.completion(asked(1, clock, partial), server.key());
        });
        ASSERT_TRUE(server.waitForStalls(1));
        bool candidate = seen.get_future().wait_for(10s) == std::future_status::ready;
        // The clock may move only once the request is asleep on it; otherwise the time could pass
        // before the wait had begun.
        clock->waitForSleepers(1);
        // A failed assertion leaves the test, and the destructor of a future from std::async
        // blocks until its thread is done. With the clock standing still, that thread might not
        // finish.
        if (!candidate) clock->advance(1s);  // let the request end before failing
        ASSERT_TRUE(candidate) << "no candidate was published";
        // 1 s allowed less the 0.25 s margin is 750 ms.
        clock->advance(750ms);
        ASSERT_EQ(early.wait_for(60s), std::future_status::ready);
        std::string answer = early.get();
        {
            std::lock_guard lock(m);
            EXPECT_NE(std::find(published.begin(), published.end(), answer), published.end()) << answer;
        }

        // No response head before the end: the deadline, for a suggestion and a rewrite.
        clock->set(Clock::Instant{0});
        server.once(CloudStandIn::text({"send"}, {.holdHead = true}));
        auto late = std::async(std::launch::async, [&] {
            return configuration.completion(asked(1, clock), server.key());
        });
        // Stalls are counted over the server's life, so the three stages wait for 1, 2 and 3.
        ASSERT_TRUE(server.waitForStalls(2));
        clock->waitForSleepers(1);
        // The full second, not 750 ms: without any text there is no candidate to hand back early.
        clock->advance(1s);
        ASSERT_EQ(late.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(caught([&] { late.get(); }).inference, InferenceError::deadline());

        clock->set(Clock::Instant{0});
        // "She" has arrived when time runs out, yet a rewrite reports the deadline: half a rewrite
        // is not offered as the result, unlike a suggestion's candidate.
        server.once(CloudStandIn::text({"She", " goes"}, {.stallAfter = 1}));
        auto rewrite = std::async(std::launch::async, [&] {
            return configuration.transform("Fix.", "she go", {}, 10, server.key(), 2, {}, clock);
        });
        ASSERT_TRUE(server.waitForStalls(3));
        clock->waitForSleepers(1);
        clock->advance(2s);
        ASSERT_EQ(rewrite.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(caught([&] { rewrite.get(); }).inference, InferenceError::deadline());
        server.release();
    }
}

TEST(CloudStreaming, NoTimeLeftSendsNothing) {
    CloudStandIn server(CloudProvider::anthropic);
    server.on(CloudStandIn::text({"send"}));
    CloudConfiguration configuration = configurationFor(server);
    // Both no time and time already overrun count as the deadline, for either call, and are found
    // before a request is made.
    for (double seconds : {0.0, -1.0}) {
        EXPECT_EQ(caught([&] { configuration.completion(asked(seconds), server.key()); }).inference,
                  InferenceError::deadline());
        EXPECT_EQ(caught([&] { configuration.transform("Fix.", "x", {}, 10, server.key(), seconds); }).inference,
                  InferenceError::deadline());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(CloudStreaming, CancellationEndsAWaitingRequest) {
    CloudStandIn server(CloudProvider::openrouter);
    server.on(CloudStandIn::text({"send", " it"}, {.stallAfter = 1}));
    CloudConfiguration configuration = configurationFor(server);
    // Separate sources, so each call is stopped through its own token.
    std::stop_source inlineStop, rewriteStop;
    auto suggestion = std::async(std::launch::async, [&] {
        return configuration.completion(asked(30), server.key(), inlineStop.get_token());
    });
    auto rewrite = std::async(std::launch::async, [&] {
        return configuration.transform("Fix.", "x", {}, 10, server.key(), 30, rewriteStop.get_token());
    });
    // Both requests must be waiting on a silent stream before the stop; an earlier stop would test
    // a request that had not yet got that far. The result has to be `cancelled`, not the deadline,
    // as 30 seconds were allowed.
    ASSERT_TRUE(server.waitForStalls(2));
    inlineStop.request_stop();
    rewriteStop.request_stop();
    EXPECT_EQ(caught([&] { suggestion.get(); }).transport, HTTPError::Kind::cancelled);
    EXPECT_EQ(caught([&] { rewrite.get(); }).transport, HTTPError::Kind::cancelled);
}

TEST(CloudStreaming, OneTransportServesConcurrentSuggestions) {
    CloudStandIn server(CloudProvider::qwen);
    server.on(CloudStandIn::text({"I will", " send", " it"}));
    CloudConfiguration configuration = configurationFor(server);
    std::vector<std::future<std::string>> running;
    // All six threads use the same `configuration` by reference. std::launch::async matters: a
    // deferred call would run inside `get`, one after another, and nothing would overlap.
    for (int i = 0; i < 6; ++i)
        running.push_back(std::async(std::launch::async, [&] { return configuration.completion(asked(30), server.key()); }));
    for (auto& f : running) EXPECT_EQ(f.get(), "send it");
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(server.complaints(), std::vector<std::string>{});
}

// The stand-ins refuse what the providers would, so the tests above cannot pass on a request
// that a provider would turn away.
TEST(CloudStreaming, StandInsRefuseMalformedRequests) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        server.on(CloudStandIn::text({"fine"}));
        CloudTransformRequest good =
            configurationFor(server).transformRequest("Fix.", "x", {}, 10, server.key(), 30);
        StreamingCompletionClient client(false);
        auto statusOf = [&](const HTTPRequest& request) {
            return caught([&] { client.rawText(request, good.format, 30, 100); }).status;
        };
        // The unchanged request must pass first. Each later one is a copy with one thing altered,
        // so the refusal can be put down to that change.
        ASSERT_EQ(client.rawText(good.request, good.format, 30, 100), "fine");

        HTTPRequest keyless = good.request;
        // Removes everything but the two named headers, so the key goes whatever header a provider
        // carries it in.
        std::erase_if(keyless.headers, [](const auto& h) { return h.first != "Content-Type" && h.first != "Accept"; });
        EXPECT_EQ(statusOf(keyless), 401);

        // The token limit has a different name by provider: nested in `generationConfig` for
        // Google, `max_output_tokens` for OpenAI and `max_tokens` for the others.
        json body = json::parse(good.request.body);
        if (provider == CloudProvider::google) body["generationConfig"].erase("maxOutputTokens");
        else if (provider == CloudProvider::openai) body.erase("max_output_tokens");
        else body.erase("max_tokens");
        HTTPRequest limitless = good.request;
        limitless.body = body.dump();
        EXPECT_EQ(statusOf(limitless), 400);

        HTTPRequest plain = good.request;
        // The body still asks for the same reply, but the header no longer accepts an event
        // stream.
        plain.setHeader("Accept", "application/json");
        EXPECT_EQ(statusOf(plain), 400);

        // One accepted request and three refused make 4 requests and 3 complaints, so refused
        // requests are counted too.
        EXPECT_EQ(server.requestCount(), 4u);
        EXPECT_EQ(server.complaints().size(), 3u);
        for (const auto& complaint : server.complaints())
            EXPECT_EQ(complaint.find(server.key()), std::string::npos) << "a complaint shows the key";
    }
}
