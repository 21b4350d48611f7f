#pragma once
// A stand-in for the local model server on loopback, speaking its HTTP API:
//   POST "completion"           raw continuation: streamed ("stream": true, "data:" lines) or whole
//   POST "tokenize"             {"tokens": [{"id", "piece"}]}
//   POST "v1/chat/completions"  chat completion: streamed chunks ending "data: [DONE]", or whole
//   GET  "health"               {"status": "ok"} unless scripted otherwise
// Every endpoint but "health" requires "Authorization: Bearer <key>" and answers 401 otherwise.
//
// Tests script what each endpoint answers and read back what it received:
//
//   ModelServerStandIn server;                                   // key "test-key"
//   server.on(ModelServerStandIn::completion, ModelServerStandIn::continuation({"Hel", "lo"}));
//   server.once(ModelServerStandIn::chat, ModelServerStandIn::error(503, "Loading model"));
//   request.url = server.url("completion");  // or server.base() + "completion"
//   ... EXPECT_EQ(server.bodies(ModelServerStandIn::completion).at(0)["n_predict"], 1);
//
// A Responder turns one request into a reply, so one script answers both a streamed and a whole
// request the way the real server does (by the body's "stream" flag), and adds probability fields
// when the body asks for them ("n_probs" above 0). Options hold a stream back part-way (until
// `release()`), hold back the response head, or cut the connection before the end.
//
// As the real server does, it takes a request parameter of the wrong type (an "id_slot" that is
// not a number, say) without complaint and ignores it; `warnings()` lists what the real one
// would log about it. Its errors carry the real server's types: 400 "invalid_request_error"
// (a grammar it cannot parse), 400 "exceed_context_size_error" (a prompt longer than a slot's
// context), 401, 404, 500 and 503.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/ScriptedEndpoints.h"
#include "support/StreamHolds.h"

namespace moxel::test {

// One alternative token in a probability list.
struct StandInTokenProbability {
    int id = 0;
    std::string token;
    double logprob = 0;
    // Sent as "bytes" (each a byte value); nothing: the UTF-8 bytes of `token`.
    std::optional<std::vector<int>> bytes;
};

// One generated token: its text, and the alternatives the server lists for it. Without
// alternatives, the token itself is listed as the only one.
struct StandInGeneratedToken {
    std::string piece;
    int id = 0;
    double logprob = -0.1;
    std::vector<StandInTokenProbability> top;
};

// How a scripted stream is delivered.
struct StandInDelivery {
    // Send this many events, then hold the rest until release().
    std::optional<std::size_t> stallAfter;
    // Hold back the response head until release().
    bool holdHead = false;
    // Close the connection after the last event without ending the body.
    bool truncate = false;
    // Leave out the final finished event (and the chat "[DONE]"): the stream just ends.
    bool unfinished = false;
};


class ModelServerStandIn {
public:
    enum Endpoint { completion, tokenize, chat, health };

    // One request as a responder sees it.
    struct Request {
        ModelServerStandIn* standIn = nullptr;  // the server answering (for `stream`)
        RecordedRequest http;
        nlohmann::json body;  // the parsed body; null when it is not JSON
        // The body's "stream" flag.
        bool streamed() const;
        // The body's "n_probs" (0 when absent).
        int probabilitiesAsked() const;
    };

    using TokenProbability = StandInTokenProbability;
    using GeneratedToken = StandInGeneratedToken;
    using Delivery = StandInDelivery;

    using Responder = std::function<Reply(const Request&)>;

    explicit ModelServerStandIn(std::string key = "test-key");
    ~ModelServerStandIn();
    ModelServerStandIn(const ModelServerStandIn&) = delete;
    ModelServerStandIn& operator=(const ModelServerStandIn&) = delete;

    const std::string& key() const { return key_; }
    // "http://127.0.0.1:<port>/": the base the model server's paths are appended to.
    std::string base() const;
    // base() followed by `path` (a leading "/" is allowed).
    std::string url(std::string_view path) const;
    static std::string path(Endpoint endpoint);  // "/completion", ...
    LoopbackServer& server() { return server_; }

    // Every request of that endpoint gets this responder (replacing an earlier one).
    void on(Endpoint endpoint, Responder responder);
    // The next request of that endpoint gets this responder, ahead of `on`; used once, in order.
    void once(Endpoint endpoint, Responder responder);

    // Lets every held head and stalled stream go on, now and for any reply that would hold later.
    void release();
    // Blocks until `n` replies have stalled or held their head in all (or `limit` passes).
    bool waitForStalls(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // "Wrong type supplied for parameter '<name>'" for every parameter of the wrong type received
    // so far, in order: the real server logs it and uses the parameter's default instead.
    std::vector<std::string> warnings() const;

    // What the endpoint received, in order (requests refused for their key included).
    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    std::vector<nlohmann::json> bodies(Endpoint endpoint) const;
    // Blocks until the endpoint has received `n` requests (or `limit` passes).
    bool waitForRequests(Endpoint endpoint, std::size_t n,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // ---- Responders

    // Always this reply.
    static Responder fixed(Reply reply);
    // A JSON body with this status.
    static Responder body(nlohmann::json body, int status = 200);
    // The server's error object {"error": {"code", "message", "type"}} with this status.
    static Responder error(int status, std::string message);
    // 400 "exceed_context_size_error": a prompt of `promptTokens` over a slot's `context`.
    static Responder contextOverflow(int promptTokens, int context);
    // A redirect to `location` (which the client must not follow).
    static Responder redirect(int status, std::string location);

    // POST "completion": streamed, one event {"content": piece, "stop": false} per piece, then a
    // final {"content": "", "stop": true} with "timings" and token counts; whole, one object with
    // the pieces joined. With "n_probs" asked, each event (and the whole object) carries
    // "completion_probabilities" from `tokens` (one per piece when empty).
    static Responder continuation(std::vector<std::string> pieces, Delivery delivery = {},
                                  std::vector<GeneratedToken> tokens = {});
    // POST "v1/chat/completions": streamed, chunks {"choices": [{"delta": {"content": piece}}]},
    // then a chunk with "finish_reason" `finishReason` and "data: [DONE]"; whole, one object with
    // "choices"[0]."message"."content" the pieces joined.
    static Responder chatReply(std::vector<std::string> pieces, Delivery delivery = {},
                               std::string finishReason = "stop");
    // POST "tokenize": {"tokens": [{"id", "piece"}, ...]}; a piece that is not whole UTF-8 (a
    // byte-fallback token holding part of a character) goes out as an array of its byte values.
    static Responder tokens(std::vector<std::pair<int, std::string>> pieces);
    // A stream of exactly these lines (each followed by a line feed), as "text/event-stream".
    static Responder lines(std::vector<std::string> lines, Delivery delivery = {});
    // A stream of "data: <payload>" events.
    static Responder events(std::vector<std::string> payloads, Delivery delivery = {});

    // A "text/event-stream" reply of these pieces, each sent on its own, delivered as asked.
    // For custom responders.
    Reply stream(std::vector<std::string> chunks, const Delivery& delivery = {});

private:
    Reply answer(Endpoint endpoint, const RecordedRequest& request);

    void noteWrongTypes(const nlohmann::json& body);

    std::string key_;
    mutable std::mutex warningsLock_;
    std::vector<std::string> warnings_;
    LoopbackServer server_;
    ScriptedEndpoints<Endpoint, Request> endpoints_;
    StreamHolds holds_;
};

}  // namespace moxel::test
