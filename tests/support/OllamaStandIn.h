#pragma once
// A stand-in for an Ollama server on loopback, speaking the parts of its HTTP API we use:
//   GET  "api/tags"             {"models": [...]}
//   POST "api/chat"             streamed ("stream": true): one JSON object per line, the last
//                               with "done": true; whole: one object
//   POST "v1/chat/completions"  the compatible chat endpoint: "data:" events ending "[DONE]"
//
//   OllamaStandIn ollama;
//   ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("qwen:1b", 2e9)}));
//   ollama.on(OllamaStandIn::chat, OllamaStandIn::chatReply({"send", " it"}, {.stallAfter = 1}));
//   OllamaClient client(ollama.endpoint());
//   ... ollama.waitForStalls(); ollama.release();
//   EXPECT_EQ(ollama.bodies(OllamaStandIn::chat).at(0)["stream"], true);
//
// Options hold a stream back part-way or hold back the response head (until `release()`), or
// cut the connection after the last piece. Every request is recorded with its parsed body.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Providers/OllamaEndpoint.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedEndpoints.h"
#include "support/StreamHolds.h"

namespace moxel::test {

struct OllamaDelivery {
    // Send this many pieces (lines or events), then hold the rest until release().
    std::optional<std::size_t> stallAfter = std::nullopt;
    // Hold back the response head until release().
    bool holdHead = false;
    // Close the connection after the last piece without ending the body.
    bool truncate = false;
    // Leave out the final "done" line (or the compatible "[DONE]" and finish chunk).
    bool unfinished = false;
};

class OllamaStandIn {
public:
    enum Endpoint { tags, chat, compatible };

    struct Request {
        OllamaStandIn* standIn = nullptr;
        RecordedRequest http;
        nlohmann::json body;  // null when the body is not JSON
        bool streamed() const;  // the body's "stream" flag
    };

    using Delivery = OllamaDelivery;
    using Responder = std::function<Reply(const Request&)>;

    OllamaStandIn();
    ~OllamaStandIn();
    OllamaStandIn(const OllamaStandIn&) = delete;
    OllamaStandIn& operator=(const OllamaStandIn&) = delete;

    // "http://127.0.0.1:<port>", and the same as a client endpoint.
    std::string base() const;
    OllamaEndpoint endpoint() const;
    static std::string path(Endpoint endpoint);  // "/api/tags", ...
    LoopbackServer& server() { return server_; }

    void on(Endpoint endpoint, Responder responder);
    void once(Endpoint endpoint, Responder responder);

    // Lets every held head and stalled stream go on, now and for later replies.
    void release();
    // Blocks until `n` replies have stalled or held their head in all (or `limit` passes).
    bool waitForStalls(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The streams of replies that were stalled (in order); a test may check that the client hung up.
    std::vector<std::shared_ptr<ReplyStream>> stalledStreams() const;

    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    std::vector<nlohmann::json> bodies(Endpoint endpoint) const;
    bool waitForRequests(Endpoint endpoint, std::size_t n,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // ---- Model records of "api/tags"
    static nlohmann::json local(std::string name, std::optional<int64_t> size);
    static nlohmann::json cloud(std::string name, std::string remoteHost = "https://ollama.com:443",
                                std::string remoteModel = "gpt-oss:120b");

    // ---- Responders
    static Responder fixed(Reply reply);
    static Responder body(nlohmann::json body, int status = 200);
    // Ollama's error object {"error": message} with this status.
    static Responder error(int status, std::string message);
    static Responder redirect(int status, std::string location);
    // GET "api/tags": {"models": models}.
    static Responder models(std::vector<nlohmann::json> models);
    // POST "api/chat": streamed, one line {"message": {"role", "content": piece}, "done": false}
    // per piece, then a "done": true line; whole, one object with the pieces joined.
    static Responder chatReply(std::vector<std::string> pieces, Delivery delivery = {});
    // Exactly these lines, each followed by a line feed, as "application/x-ndjson".
    static Responder lines(std::vector<std::string> lines, Delivery delivery = {});
    // POST "v1/chat/completions": chunks {"choices": [{"delta": {"content": piece}}]}, a finish
    // chunk and "data: [DONE]".
    static Responder compatibleReply(std::vector<std::string> pieces, Delivery delivery = {});
    // POST "v1/chat/completions" of a thinking model: unless the body says "reasoning_effort"
    // "none", `thoughtTokens` tokens of "reasoning" deltas come first, and when they use up the
    // body's "max_tokens" the stream ends with finish reason "length" and no text.
    static Responder compatibleThinking(int thoughtTokens, std::vector<std::string> pieces);

    // A streamed reply of these pieces, each sent on its own, delivered as asked.
    Reply stream(std::vector<std::string> chunks, std::string contentType, const Delivery& delivery);

private:
    Reply answer(Endpoint endpoint, const RecordedRequest& request);

    LoopbackServer server_;
    ScriptedEndpoints<Endpoint, Request> endpoints_;
    StreamHolds holds_;
};

}  // namespace moxel::test
