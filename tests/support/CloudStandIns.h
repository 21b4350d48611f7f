#pragma once
// Stand-ins for the cloud model providers on loopback, one server per provider, speaking the
// provider's own streaming API under its base path:
//   openai      POST <base>/responses                         typed "response.*" events
//   anthropic   POST <base>/messages                          messages events
//   google      POST <base>/models/<model>:streamGenerateContent?alt=sse   candidate chunks
//   deepseek, qwen, kimi, openrouter
//               POST <base>/chat/completions                  chat chunks, then "[DONE]"
// Every request is checked as the provider would: the method and path, the key header
// ("Authorization: Bearer", "x-api-key" with "anthropic-version", or "x-goog-api-key"), the
// content headers, and a body that names the model, carries the messages and a token limit, and
// asks for a stream. A wrong key is answered 401 with the provider's error body; any other fault
// is answered 400 and noted in complaints() (which never holds the key).
//
//   CloudStandIn server(CloudProvider::anthropic);
//   server.on(CloudStandIn::text({"Hel", "lo"}));
//   auto configuration = CloudConfiguration::forLoopbackTesting(server.provider(), "m", server.baseURL());
//   ... EXPECT_TRUE(server.complaints().empty());
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CloudProvider.h"
#include "support/LoopbackServer.h"
#include "support/StreamHolds.h"
#include "support/ModelServerStandIn.h"

namespace moxel::test {

class CloudStandIn {
public:
    using Delivery = StandInDelivery;

    // One request as a responder sees it.
    struct Request {
        CloudStandIn* standIn = nullptr;
        RecordedRequest http;
        nlohmann::json body;  // null when the body is not JSON
    };
    using Responder = std::function<Reply(const Request&)>;

    explicit CloudStandIn(CloudProvider provider, std::string key = "sk-stand-in-0123456789");
    ~CloudStandIn();
    CloudStandIn(const CloudStandIn&) = delete;
    CloudStandIn& operator=(const CloudStandIn&) = delete;

    CloudProvider provider() const { return provider_; }
    const std::string& key() const { return key_; }
    // "http://127.0.0.1:<port>" and the provider's base path ("/v1", "/compatible-mode/v1", ...).
    std::string baseURL() const;
    // The provider's base path.
    std::string basePath() const;
    // The path a request for `model` goes to.
    std::string path(std::string_view model) const;
    LoopbackServer& server() { return server_; }

    // Every accepted request gets this responder (replacing an earlier one).
    void on(Responder responder);
    // The next accepted request gets this responder, ahead of `on`; used once, in order.
    void once(Responder responder);

    // Lets every held head and stalled stream go on, now and for any later reply.
    void release();
    // Blocks until `n` replies have stalled or held their head in all (or `limit` passes).
    bool waitForStalls(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Every request received, in order (refused ones included).
    std::vector<RecordedRequest> requests() const;
    std::vector<nlohmann::json> bodies() const;
    std::size_t requestCount() const;
    // What was wrong with refused requests, one line each.
    std::vector<std::string> complaints() const;

    // ---- Responders

    // The provider's stream of these text pieces, opened and finished the provider's way unless
    // the delivery says otherwise; `stallAfter` counts text pieces (the opening events always go).
    static Responder text(std::vector<std::string> pieces, Delivery delivery = {});
    // The provider's error body with this status (and "retry-after" for 429).
    static Responder error(int status, std::string message);
    // These text pieces, then the provider's in-stream error event with this message.
    static Responder streamError(std::vector<std::string> pieces, std::string message);
    // A stream of "data: <payload>" events exactly as given.
    static Responder events(std::vector<std::string> payloads, Delivery delivery = {});
    // A redirect to `location`.
    static Responder redirect(int status, std::string location);
    // A model that thinks `thoughtTokens` tokens before it writes `pieces`, as the providers
    // stream it (thinking blocks, reasoning deltas, thought parts, reasoning summaries). When the
    // request's token limit is used up by thinking, the stream ends with the provider's length
    // stop and no text. A request that carries the provider's switch turns the thinking off,
    // unless `switchable` is false (OpenRouter then answers its 400 for the switch, Anthropic its
    // 400 for "disabled").
    static Responder thinking(int thoughtTokens, std::vector<std::string> pieces, bool switchable = true);

    // The token limit a request body carries, wherever its provider keeps it (0 without one).
    static int tokenLimit(const nlohmann::json& body);

    // One event of this provider's stream carrying `piece` (without the final event).
    std::string pieceEvent(std::string_view piece) const;
    // The provider's closing events.
    std::vector<std::string> closingEvents(std::string_view joined) const;
    // A "text/event-stream" reply of these pieces, delivered as asked. For custom responders.
    Reply stream(std::vector<std::string> chunks, const Delivery& delivery = {});

private:
    Reply answer(const RecordedRequest& request);
    std::vector<std::string> check(const RecordedRequest& request, const nlohmann::json& body) const;
    Reply errorReply(int status, const std::string& message) const;

    CloudProvider provider_;
    std::string key_;
    LoopbackServer server_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Responder> queued_;
    Responder scripted_;
    std::vector<RecordedRequest> received_;
    std::vector<std::string> complaints_;
    StreamHolds holds_;
};

}  // namespace moxel::test
