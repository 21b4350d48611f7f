/*
 * Drives complete and wordStartTokens against a scripted model server and reads back the requests
 * that arrived. A call takes the continuation or the chat route, may send probes that settle how
 * the typed word goes on, and then sends the final request, or takes guided steps of one token.
 * Replies given with once are used up in order before the standing reply given with on, so scripts
 * must follow the order of the requests. The server's log grows through a test, so counts and
 * indexes run on from call to call, and remembered word starts are shared between calls.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "BuiltInTestSupport.h"
#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestFlow.h"
#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/FieldGuidance.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamingCompletionClient.h"
#include "support/ModelServerStandIn.h"

namespace moxel::test {
namespace {

using nlohmann::json;
namespace BR = BuiltInRequest;
using Server = ModelServerStandIn;

// Passes every exchange to the real transport and notes the time-out each request was given.
class TimeoutRecorder : public HTTPStreaming {
public:
    explicit TimeoutRecorder(std::shared_ptr<HTTPStreaming> real) : real_(std::move(real)) {}
    HTTPLinesReply lines(const HTTPRequest& request, const HTTPSession& session, std::stop_token stop) override {
        note(request);
        return real_->lines(request, session, stop);
    }
    HTTPDataReply data(const HTTPRequest& request, const HTTPSession& session, std::stop_token stop) override {
        note(request);
        return real_->data(request, session, stop);
    }
    // Returns a copy made under the lock, so the caller can go through it while requests still
    // come in.
    std::vector<std::pair<std::string, double>> seen() const {
        std::lock_guard guard(mutex_);
        return seen_;
    }

private:
    void note(const HTTPRequest& request) {
        std::lock_guard guard(mutex_);
        // Keeps the last part of the path: a URL ending in "/chat/completions" gives
        // "completions". With no slash rfind returns npos, adding 1 wraps it to 0, and the whole
        // URL is kept.
        seen_.emplace_back(request.url.substr(request.url.rfind('/') + 1), request.timeout);
    }
    std::shared_ptr<HTTPStreaming> real_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, double>> seen_;
};

// One alternative of a probability list.
Server::TokenProbability alt(int id, const std::string& token, double logprob = -1.0) {
    return {id, token, logprob, std::nullopt};
}

// A completion reply whose first token lists these alternatives.
Server::Responder alternatives(std::vector<Server::TokenProbability> top, std::vector<std::string> pieces = {"x"}) {
    // The probabilities hang on the first piece alone. pieces must not be empty, since front() of
    // an empty vector is undefined; with several pieces one script can answer both the probe and
    // the final request.
    return Server::continuation(pieces, {}, {Server::GeneratedToken{pieces.front(), 1, -0.1, std::move(top)}});
}

class BuiltInFlow : public BuiltInRequestTest {
protected:
    void SetUp() override {
        BuiltInRequestTest::SetUp();
        previousHttp_ = Platform::http();
        recorder = std::make_shared<TimeoutRecorder>(previousHttp_);
        Platform::setHttp(recorder);
    }
    void TearDown() override {
        // Put back before the base class cleans up, so that it works with the transport it had and
        // the recorder does not stay in the shared setting.
        Platform::setHttp(previousHttp_);
        BuiltInRequestTest::TearDown();
    }

    struct Options {
        std::string suffix;
        std::string clipboard;
        double seconds = 30;
        bool chatSuggestions = true;
        double guidance = 1.0;
        std::optional<FieldTurn> turn;
        bool chat = false;
        bool fromCandidates = true;
        // true sends both readings of a guided step in one request; false sends one request per
        // reading, each to its own slot.
        bool pairs = true;
        std::optional<PromptDirective> directive;  // the request's
        std::shared_ptr<Clock> clock;              // the request's
    };

    std::string run(const std::string& prefix, const Options& o) {
        CompletionRequest request{.context = TextContext(prefix, o.suffix, o.clipboard, ""),
                                  .directive = o.directive,
                                  .remaining = o.seconds,
                                  .clock = o.clock};
        return BR::complete(server.base(), server.key(), request, o.chatSuggestions, o.guidance, o.turn, o.chat,
                            o.fromCandidates, o.pairs, client);
    }
    std::string run(const std::string& prefix) { return run(prefix, Options{}); }

    std::vector<json> bodies(Server::Endpoint endpoint) const { return server.bodies(endpoint); }
    std::size_t count(Server::Endpoint endpoint) const { return server.requests(endpoint).size(); }

    Server server;
    StreamingCompletionClient client{true};
    std::shared_ptr<TimeoutRecorder> recorder;

private:
    std::shared_ptr<HTTPStreaming> previousHttp_;
};

TEST_F(BuiltInFlow, RouteFollowsTheModelAndTheContext) {
    server.on(Server::completion, Server::continuation({" for your help."}));
    server.on(Server::chat, Server::chatReply({" for your help."}));
    PromptDirective vocabulary;
    vocabulary.vocabulary = {"triage"};
    struct Case {
        const char* name;
        bool chat;
        bool chatSuggestions;
        std::string clipboard;
        std::optional<PromptDirective> directive;
        Server::Endpoint route;
    };
    // Forced chat wins even with chat suggestions off. In the second row a clipboard and
    // vocabulary are present but do not count, because chat suggestions are off; with them on,
    // either one leads to chat.
    const std::vector<Case> cases = {
        {"forced chat", true, false, "", std::nullopt, Server::chat},
        {"no chat suggestions", false, false, "copied", vocabulary, Server::completion},
        {"clipboard", false, true, "copied", std::nullopt, Server::chat},
        {"plain", false, true, "", std::nullopt, Server::completion},
        {"vocabulary", false, true, "", vocabulary, Server::chat},
        {"fields only", false, true, "", fieldsDirective(), Server::completion},
    };
    for (const auto& c : cases) {
        const std::size_t before = count(c.route);
        Options o;
        o.chat = c.chat;
        o.chatSuggestions = c.chatSuggestions;
        o.clipboard = c.clipboard;
        o.directive = c.directive;
        EXPECT_FALSE(run("Thanks,", o).empty());
        EXPECT_EQ(count(c.route), before + 1) << c.name;
    }
    // "Thanks," ends in a comma: there is no unfinished word, so there is nothing to probe or to
    // split.
    EXPECT_EQ(count(Server::tokenize), 0u);

    // Every request carries the key and the JSON content type; the final body is the route's.
    for (Server::Endpoint endpoint : {Server::completion, Server::chat}) {
        for (const auto& request : server.requests(endpoint)) {
            EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
            EXPECT_EQ(request.header("Content-Type"), "application/json");
            EXPECT_EQ(request.method, "POST");
        }
    }
    const auto p = prompt("Thanks,");
    // This is the body of the second row, which had a clipboard and vocabulary; that it equals the
    // plain body shows that neither is let into a continuation.
    EXPECT_EQ(bodies(Server::completion).at(0), BR::continuation(p, true, "", std::nullopt));
    EXPECT_EQ(bodies(Server::chat).at(0), BR::body(p, true, true, ""));
}

TEST_F(BuiltInFlow, WordStartFromAlternativesIsRemembered) {
    server.on(Server::completion, alternatives({alt(7, " st", -0.2), alt(8, " sto(", -0.3), alt(9, " store", -0.5)},
                                               {" at", " noon."}));
    // The tail is " sto". " st" is the likeliest but stops short of it, " sto(" breaks the word,
    // and so " store" is taken although it comes last.
    const std::string first = run("Lovely, see you at the sto");
    EXPECT_NE(first.find("noon"), std::string::npos) << first;

    auto sent = bodies(Server::completion);
    ASSERT_EQ(sent.size(), 2u);
    const json& probe = sent[0];
    // The probe asks for 500 alternatives to a single token, with no grammar or bias, so that the
    // list shows the model's free choice.
    EXPECT_EQ(probe.at("n_probs"), 500);
    EXPECT_EQ(probe.at("n_predict"), 1);
    EXPECT_EQ(probe.at("stream"), false);
    for (const char* absent : {"grammar", "logit_bias", "stop"}) EXPECT_FALSE(probe.contains(absent)) << absent;
    const json& final = sent[1];
    EXPECT_EQ(final.at("stream"), true);
    EXPECT_EQ(final.at("prompt").get<std::string>().substr(final.at("prompt").get<std::string>().size() - 28),
              "Lovely, see you at the store");
    EXPECT_EQ(final.at("grammar"), BR::grammar("", BR::Junction::word));
    EXPECT_EQ(count(Server::chat), 0u);

    // One more letter of the same word: the remembered alternatives serve it, no probe is sent.
    run("Lovely, see you at the stor");
    // " store" also covers the longer tail " stor", so three requests in all means that just the
    // final one was added.
    sent = bodies(Server::completion);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sent[2].contains("n_probs"));
    EXPECT_NE(sent[2].at("prompt").get<std::string>().find("at the store"), std::string::npos);
}

TEST_F(BuiltInFlow, ContinuationFallsBackToTheGreedyProbe) {
    // No alternative fits: the greedy probe decides.
    server.once(Server::completion, alternatives({alt(1, " stone ("), alt(2, " at")}));
    // " stone (" runs past the word and " at" does not begin with the tail, so the list gives
    // nothing and this second reply answers the greedy probe.
    server.once(Server::completion, Server::continuation({" stone"}));
    server.on(Server::completion, Server::continuation({" wall."}));
    run("Lovely, see you at the sto");
    const auto sent = bodies(Server::completion);
    ASSERT_EQ(sent.size(), 3u);
    // The bias rules out the shorter starts of " sto": one, two and three characters. Without it
    // the probe could spend its single token on " st" and say nothing about the rest of the word.
    EXPECT_EQ(sent[1].at("logit_bias"), json::parse(R"([[" ",false],[" s",false],[" st",false]])"));
    EXPECT_EQ(sent[1].at("n_predict"), 1);
    EXPECT_EQ(sent[1].at("grammar"), BR::grammar(" sto", BR::Junction::word));
    EXPECT_NE(sent[2].at("prompt").get<std::string>().find("at the stone"), std::string::npos);

    // Without candidates allowed, only the greedy probe is sent.
    BR::WordStartMemory::shared().clear();
    // The memory emptied above is shared between calls, and this text is the same as before; what
    // the first half left there must not reach this run.
    server.once(Server::completion, Server::continuation({" store"}));
    Options o;
    o.fromCandidates = false;
    run("Lovely, see you at the sto", o);
    const auto more = bodies(Server::completion);
    ASSERT_EQ(more.size(), 5u);
    EXPECT_FALSE(more[3].contains("n_probs"));
    EXPECT_TRUE(more[3].contains("logit_bias"));
}

TEST_F(BuiltInFlow, ChatRouteGreedyProbeAndSplit) {
    Options o;
    o.clipboard = "Lunch at noon";
    // The greedy probe answers with the whole reply; the opening is stripped.
    server.once(Server::chat, Server::chatReply({"Lovely, see you at the stone"}));
    server.on(Server::chat, Server::chatReply({"Lovely, see you at the stone wall."}));
    run("Lovely, see you at the sto", o);
    auto sent = bodies(Server::chat);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("max_tokens"), 1);
    EXPECT_EQ(sent[0].at("stream"), false);
    EXPECT_EQ(sent[0].at("logit_bias"), json::parse(R"([[" ",false],[" s",false],[" st",false]])"));
    EXPECT_EQ(sent[0].at("messages").back().at("content"), "Lovely, see you at the");
    // The probe replied with the whole line. Once the opening "Lovely, see you at the" is taken
    // off, " stone" remains, which covers the tail and is added to the opening.
    EXPECT_EQ(sent[1].at("messages").back().at("content"), "Lovely, see you at the stone");
    EXPECT_EQ(sent[1].at("grammar"), BR::grammar("", BR::Junction::word));
    EXPECT_EQ(count(Server::completion), 0u);
    EXPECT_EQ(count(Server::tokenize), 0u);

    // A probe that does not cover the tail settles nothing: the tail is split into tokens and
    // the last piece probed after the head.
    server.once(Server::chat, Server::chatReply({" st"}));
    // " st" covers three of the four characters of " sto", so the tail is split. The head " s"
    // goes into the opening, and the last piece "to" is probed with "t" ruled out; the reply
    // "tore" gives " s" and "tore", that is " store".
    server.on(Server::tokenize, Server::tokens({{1, " s"}, {2, "to"}}));
    server.once(Server::chat, Server::chatReply({"tore"}));
    run("Lovely, see you at the sto", o);
    sent = bodies(Server::chat);
    // Two from the first call, then the first probe, the probe after the split and the final
    // request. The same text is probed again, so this route took nothing from the first call.
    ASSERT_EQ(sent.size(), 5u);
    ASSERT_EQ(count(Server::tokenize), 1u);
    EXPECT_EQ(bodies(Server::tokenize).at(0), json({{"content", " sto"}, {"with_pieces", true}}));
    EXPECT_EQ(sent[3].at("logit_bias"), json::parse(R"([["t",false]])"));
    EXPECT_EQ(sent[3].at("messages").back().at("content"), "Lovely, see you at the s");
    EXPECT_EQ(sent[4].at("messages").back().at("content"), "Lovely, see you at the store");
}

TEST_F(BuiltInFlow, SplitRules) {
    Options o;
    o.clipboard = "copied";
    struct Case {
        const char* name;
        Server::Responder tokenize;
        std::string opening;  // of the final request
        std::size_t chatRequests;
    };
    // opening shows how far the split got. " st" and "o" keep the head, but the one-letter rest is
    // not probed. Pieces that do not spell the tail, a single piece, an error or a reply without
    // tokens leave the opening as it was. In the last row "ake" does not begin with "to", so the
    // opening stops at the head " s".
    const std::vector<Case> cases = {
        {"last piece too short", Server::tokens({{1, " st"}, {2, "o"}}), "Lovely, see you at the st", 2},
        {"pieces do not spell the tail", Server::tokens({{1, "  s"}, {2, "to"}}), "Lovely, see you at the", 2},
        {"one piece", Server::tokens({{1, " sto"}}), "Lovely, see you at the", 2},
        {"tokenize fails", Server::error(500, "no"), "Lovely, see you at the", 2},
        {"no tokens", Server::body({{"content", "x"}}), "Lovely, see you at the", 2},
        {"greedy probe of the rest misses", Server::tokens({{1, " s"}, {2, "to"}}), "Lovely, see you at the s", 3},
    };
    for (const auto& c : cases) {
        const std::size_t before = count(Server::chat);
        server.once(Server::chat, Server::chatReply({"x"}));   // first probe: settles nothing
        server.once(Server::tokenize, c.tokenize);
        // Queued just for rows with a second probe; in the others the final request would use it
        // up and the replies after it would shift.
        if (c.chatRequests == 3) server.once(Server::chat, Server::chatReply({"ake"}));
        const std::string whole = "Lovely, see you at the store then.";
        // The server replies with what follows the opening: after "Lovely, see you at the st" that
        // is "ore then.", which agrees with the typed "sto".
        server.once(Server::chat, Server::chatReply({whole.substr(c.opening.size())}));
        run("Lovely, see you at the sto", o);
        const auto sent = bodies(Server::chat);
        ASSERT_EQ(sent.size(), before + c.chatRequests) << c.name;
        EXPECT_EQ(sent.back().at("messages").back().at("content"), c.opening) << c.name;
    }
}

TEST_F(BuiltInFlow, SplitJoinsByteTokensIntoCharacters) {
    // Byte-fallback tokens hold parts of a character; the server sends them as arrays of bytes.
    // They join with the next tokens until the character is whole, so no piece splits one.
    Options o;
    o.clipboard = "copied";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> tokens;
        std::string opening;  // of the final request
        std::size_t chatRequests;
    };
    // In the first row bytes C3 and B6 join to one letter, the pieces are " s", that letter and
    // "t", and the single letter at the end is too short to probe. In the second the last two
    // tokens join to a three-letter piece, which is probed, and "ake" misses it.
    const std::vector<Case> cases = {
        {"a character of two byte tokens", {{1, " s"}, {2, "\xC3"}, {3, "\xB6"}, {4, "t"}},
         "Lovely, see you at the s\xC3\xB6", 2},
        {"byte tokens across letters", {{1, " "}, {2, "s\xC3"}, {3, "\xB6t"}}, "Lovely, see you at the ", 3},
    };
    for (const auto& c : cases) {
        const std::size_t before = count(Server::chat);
        server.once(Server::chat, Server::chatReply({"x"}));  // first probe: settles nothing
        server.once(Server::tokenize, Server::tokens(c.tokens));
        if (c.chatRequests == 3) server.once(Server::chat, Server::chatReply({"ake"}));
        const std::string whole = "Lovely, see you at the s\xC3\xB6t then.";
        server.once(Server::chat, Server::chatReply({whole.substr(c.opening.size())}));
        run("Lovely, see you at the s\xC3\xB6t", o);
        const auto sent = bodies(Server::chat);
        ASSERT_EQ(sent.size(), before + c.chatRequests) << c.name;
        EXPECT_EQ(sent.back().at("messages").back().at("content"), c.opening) << c.name;
    }
}

TEST_F(BuiltInFlow, ProbeFailures) {
    // A greedy probe the server refuses (400: a grammar it cannot parse, a prompt over the slot's
    // context) or fails on (500): the final request follows with no word start.
    server.on(Server::tokenize, Server::tokens({{1, " sto"}}));
    server.on(Server::completion, Server::continuation({" store."}));
    Options o;
    o.fromCandidates = false;
    for (const auto& refusal : {Server::error(400, "failed to parse grammar"), Server::contextOverflow(9000, 8192),
                                Server::error(500, "probe failed")}) {
        const std::size_t before = count(Server::completion);
        server.once(Server::completion, refusal);
        EXPECT_NO_THROW(run("Lovely, see you at the sto", o));
        ASSERT_EQ(count(Server::completion), before + 2);
        EXPECT_EQ(bodies(Server::completion).back().at("grammar"), BR::grammar(" sto", BR::Junction::word));
    }

    // Status 500 of the alternatives probe ends the call.
    server.once(Server::completion, Server::error(500, "probe failed"));
    try {
        run("Lovely, see you at the sto");
        FAIL() << "expected a failure";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.kind(), ProviderError::Kind::http);
        EXPECT_EQ(error.status(), 500);
    }
    // Three refusals with two requests each and this single probe make 7: no final request
    // followed.
    EXPECT_EQ(count(Server::completion), 7u);

    // Another status of the greedy probe ends the call too.
    for (int status : {401, 503}) {
        server.once(Server::completion, Server::error(status, "no"));
        EXPECT_THROW(run("Lovely, see you at the sto", o), ProviderError) << status;
    }

    // And status 500 of the final request is not absorbed.
    server.once(Server::completion, Server::error(500, "boom"));
    // "Thanks," has no tail, so the first request is already the final one.
    EXPECT_THROW(run("Thanks,"), ProviderError);
}

TEST_F(BuiltInFlow, ChatFallbackWithoutPrefill) {
    Options o;
    o.clipboard = "copied";
    server.once(Server::chat, Server::chatReply({""}));
    server.on(Server::chat, Server::chatReply({"Thanks, see you soon."}));
    EXPECT_FALSE(run("Thanks,", o).empty());
    auto sent = bodies(Server::chat);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].contains("grammar"));
    EXPECT_EQ(sent[0].at("messages").back().at("role"), "assistant");
    // The second try drops the prefilled assistant message and with it the grammar, so the model
    // answers the user message freely.
    EXPECT_FALSE(sent[1].contains("grammar"));
    EXPECT_EQ(sent[1].at("messages").back().at("role"), "user");
    EXPECT_EQ(sent[1].at("stream"), true);

    // A second unusable reply ends the call.
    server.on(Server::chat, Server::chatReply({""}));
    try {
        run("Thanks,", o);
        FAIL() << "expected a failure";
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::empty);
    }
    // The standing reply is now empty for both tries, so this call adds two requests and then
    // stops.
    EXPECT_EQ(count(Server::chat), 4u);

    // With a typed tail (here the space after a word) there is no second request.
    EXPECT_THROW(run("Thanks for the ", o), InferenceError);
    // One request more: no fallback, and no probe for a tail that is just a space.
    EXPECT_EQ(count(Server::chat), 5u);
}

TEST_F(BuiltInFlow, EveryRequestGetsWhatIsLeftOfTheBudget) {
    // Time moves when a reply script advances this clock, so the numbers below do not depend on
    // how fast the test runs.
    auto clock = std::make_shared<ManualClock>();
    Options o;
    o.clipboard = "copied";
    o.seconds = 5;
    // The greedy probe takes 10 s of the 5 s budget and settles nothing.
    server.once(Server::chat, [clock](const Server::Request& request) {
        // Moving the clock before the reply leaves 5 - 10 = -5 s when the probe returns.
        clock->advance(duration(10));
        return Server::chatReply({" st"})(request);
    });
    server.on(Server::tokenize, Server::tokens({{1, " sto"}}));
    server.on(Server::chat, Server::chatReply({" store."}));
    o.clock = clock;
    try {
        run("Lovely, see you at the sto", o);
        FAIL() << "expected a failure";
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::deadline);
    }
    const auto seen = recorder->seen();
    ASSERT_EQ(seen.size(), 2u);  // the final request is never sent
    EXPECT_EQ(seen[0].first, "completions");
    EXPECT_DOUBLE_EQ(seen[0].second, 5);
    EXPECT_EQ(seen[1].first, "tokenize");
    // With the budget overspent, the split still goes out with 0.01 s in place of the negative
    // rest; the deadline is then raised before the final request.
    EXPECT_DOUBLE_EQ(seen[1].second, 0.01);
    EXPECT_EQ(count(Server::chat), 1u);
}

TEST_F(BuiltInFlow, TimeOutsShrinkWithTheBudget) {
    auto clock = std::make_shared<ManualClock>();
    server.on(Server::completion, [clock](const Server::Request& request) {
        // Each completion takes 1.5 s, so the probe gets 4 s and the final request 4 - 1.5 = 2.5
        // s. " store" settles the word, so there are no further probes.
        clock->advance(duration(1.5));
        return alternatives({alt(1, " store")}, {" at", " noon."})(request);
    });
    run("Lovely, see you at the sto", Options{.seconds = 4, .clock = clock});
    const auto seen = recorder->seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].second, 4);
    EXPECT_DOUBLE_EQ(seen[1].second, 2.5);
}

// A guided step reply: the first generated token lists these alternatives.
json stepReply(const std::vector<std::tuple<int, std::string, double>>& top) {
    json list = json::array();
    for (const auto& [id, piece, logprob] : top) list.push_back({{"id", id}, {"token", piece}, {"logprob", logprob}});
    return json{{"content", "x"}, {"completion_probabilities", json::array({json{{"top_logprobs", list}}})}};
}

// Scripted guided steps: the field reading prefers " at", " noon", "." in turn, then a line end.
json guidedAnswer(const json& prompt, bool fieldReading) {
    // A prompt is the text followed by the ids chosen so far, so its length less one is the step:
    // [text, 11, 13] gives 2, which answers with the full stop. A bare string is step 0.
    const std::size_t step = prompt.is_array() ? prompt.size() - 1 : 0;
    // The readings must disagree: with fields " at" leads " in" by -0.1 to -0.5, without them it
    // trails by -1.0 to -0.5. The field reading has to decide for the answer to come out as
    // expected.
    const double favour = fieldReading ? -0.1 : -1.0;
    switch (step) {
        case 0: return stepReply({{11, " at", favour}, {12, " in", -0.5}});
        case 1: return stepReply({{13, " noon", favour}, {14, " night", -0.4}});
        case 2: return stepReply({{15, ".", favour}, {16, "!", -0.6}});
        default: return stepReply({{17, "\n", -0.1}});
    }
}

TEST_F(BuiltInFlow, GuidedWordChoiceOnTwoSlots) {
    server.on(Server::completion, [](const Server::Request& request) {
        const json& body = request.body;
        return Reply::json(200, guidedAnswer(body.at("prompt"), body.at("id_slot") == 0).dump());
    });
    Options o;
    o.guidance = 2.0;
    o.pairs = false;
    o.directive = fieldsDirective();
    std::string answer = run("See you tomorrow,", o);
    EXPECT_EQ(answer, " at noon.");

    const auto sent = bodies(Server::completion);
    // Three chosen tokens and the step that yields the line end make 4 steps, with one request per
    // reading.
    ASSERT_EQ(sent.size(), 8u);
    // Slots are counted, not compared in order, so the test does not depend on which of a step's
    // two requests arrives first.
    std::multiset<int> slots;
    for (const auto& body : sent) {
        slots.insert(body.at("id_slot").get<int>());
        EXPECT_EQ(body.at("n_probs"), 20);
        EXPECT_EQ(body.at("n_predict"), 1);
    }
    EXPECT_EQ(slots.count(0), 4u);
    EXPECT_EQ(slots.count(1), 4u);
    const auto p = prompt("See you tomorrow,", "", "", "", fieldsDirective());
    const auto r = BR::readings(p, "");
    for (const auto& body : sent) {
        const json& promptMember = body.at("prompt");
        EXPECT_EQ(promptMember.at(0), body.at("id_slot") == 0 ? r.withFields : r.without);
        // Both readings go on with the same chosen ids, 11 for " at" and 13 for " noon", even
        // though the reading without fields prefers others.
        if (promptMember.size() == 3) { EXPECT_EQ(promptMember, json::array({promptMember[0], 11, 13})); }
    }
    EXPECT_EQ(count(Server::chat), 0u);
}

TEST_F(BuiltInFlow, GuidedWordChoiceInPairs) {
    server.on(Server::completion, [](const Server::Request& request) {
        const json& body = request.body;
        // One request carries both readings: a slot named for it would put both in one slot.
        if (body.contains("id_slot")) return Reply::json(500, "{}");
        const json& prompts = body.at("prompt");
        const json first = prompts.at(0).is_array() ? prompts.at(0) : json::array({prompts.at(0)});
        // The reading with fields is answered first; swapped, the favours would belong to the
        // wrong reading.
        return Reply::json(200, json::array({guidedAnswer(first, true), guidedAnswer(first, false)}).dump());
    });
    Options o;
    o.guidance = 2.0;
    o.directive = fieldsDirective();
    std::string answer = run("See you tomorrow,", o);
    EXPECT_EQ(answer, " at noon.");
    const auto sent = bodies(Server::completion);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_FALSE(sent[0].contains("id_slot"));
    EXPECT_TRUE(server.warnings().empty()) << server.warnings().front();
    EXPECT_TRUE(sent[0].at("prompt").at(0).is_string());
    EXPECT_EQ(sent[1].at("prompt").at(1).at(1), 11);

    // An answer of one object is unusable.
    server.on(Server::completion, Server::body(json::array({stepReply({{1, " a", -0.1}})})));
    // The reply now holds one object where two readings were asked about, so the step cannot be
    // weighed.
    try {
        run("See you tomorrow,", o);
        FAIL() << "expected a failure";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.kind(), ProviderError::Kind::invalidStream);
    }
}

TEST_F(BuiltInFlow, GuidedRunWithoutAFittingTokenIsRejected) {
    // Every field candidate breaks the word-boundary rules: nothing is chosen, the reader gets
    // an empty finished text and rejects it; the hook sees the prefilled text and the anchor.
    server.on(Server::completion, Server::body(json::array({stepReply({{1, " (", -0.1}, {2, "*", -0.2}}),
                                                            stepReply({{1, " (", -0.1}})})));
    std::vector<std::pair<std::string, std::string>> rejected;
    // The hook is static and refers to the local vector, so it has to be taken out again before
    // the test returns.
    StreamingCompletionClient::setRejectedReply(
        [&rejected](const std::string& reply, const std::string& anchor) { rejected.emplace_back(reply, anchor); });
    Options o;
    o.guidance = 2.0;
    o.directive = fieldsDirective();
    try {
        run("See you tomorrow,", o);
        // ADD_FAILURE goes on where FAIL would return and skip the reset of the hook below.
        ADD_FAILURE() << "expected a failure";
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::empty);
    }
    StreamingCompletionClient::setRejectedReply(nullptr);
    EXPECT_EQ(count(Server::completion), 1u);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], std::make_pair(std::string("See you tomorrow,"), std::string("See you tomorrow,")));
}

TEST_F(BuiltInFlow, GuidanceOnlyOnTheContinuationRoute) {
    server.on(Server::chat, Server::chatReply({"Thanks, see you at noon."}));
    Options o;
    o.guidance = 2.0;
    o.chat = true;
    o.directive = fieldsDirective();
    run("See you tomorrow,", o);
    EXPECT_EQ(count(Server::chat), 1u);
    EXPECT_EQ(count(Server::completion), 0u);
}

TEST_F(BuiltInFlow, BothProbesInOneCall) {
    // The greedy probe goes first and the alternatives probe second, which is the order these
    // replies are queued in.
    server.once(Server::completion, Server::continuation({" stone"}));
    server.once(Server::completion, alternatives({alt(1, " st"), alt(2, " store")}));
    const auto answer = BR::wordStartTokens(server.base(), server.key(), TextContext("see you at the sto", "", "", ""),
                                            std::nullopt, 500, client);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->grammar, " stone");
    EXPECT_EQ(answer->likeliest, " store");
    const auto sent = bodies(Server::completion);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("stream"), false);
    EXPECT_EQ(sent[1].at("n_probs"), 500);

    server.once(Server::completion, Server::error(500, "x"));
    server.once(Server::completion, alternatives({alt(1, "nope")}));
    const auto absorbed = BR::wordStartTokens(server.base(), server.key(),
                                              TextContext("see you at the sto", "", "", ""), std::nullopt, 5, client);
    // A failed greedy probe becomes an empty grammar answer and an alternative that does not fit
    // becomes nullopt; the result itself is still there, unlike in the call below, which has no
    // tail to probe.
    ASSERT_TRUE(absorbed);
    EXPECT_EQ(absorbed->grammar, "");
    EXPECT_EQ(absorbed->likeliest, std::nullopt);

    EXPECT_EQ(BR::wordStartTokens(server.base(), server.key(), TextContext("Thanks,", "", "", ""), std::nullopt, 5,
                                  client),
              std::nullopt);
    EXPECT_EQ(count(Server::completion), 4u);
}

TEST_F(BuiltInFlow, WrongKeyIsRefused) {
    server.on(Server::completion, Server::continuation({" for your help."}));
    // A standing reply is set up, so the failure comes from the key and not from a missing script.
    EXPECT_THROW(BR::complete(server.base(), "wrong",
                              CompletionRequest{.context = TextContext("Thanks,", "", "", ""), .remaining = 30}, true,
                              1.0, std::nullopt, false, true, true, client),
                 ProviderError);
}

}  // namespace
}  // namespace moxel::test
