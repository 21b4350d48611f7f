#pragma once
// The cloud model the user has chosen: a provider, a model identifier and a checked base address.
// It builds the provider's own streamed requests for inline suggestions and rewrites and sends
// them through the streaming transport.
#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Platform/CloudProvider.h"
#include "Completion/StreamFormat.h"

namespace moxel {

struct CompletionRequest;
class Clock;
class StreamingCompletionClient;

// One worked example of a rewrite: what the user sent and the reply wanted.
struct CloudExample {
    std::string user;
    std::string reply;
    friend bool operator==(const CloudExample&, const CloudExample&) = default;
};

// A rewrite request and the stream format of its reply.
struct CloudTransformRequest {
    HTTPRequest request;
    StreamFormat format = StreamFormat::chat;
};

// An immutable value; usable from any thread.
class CloudConfiguration {
public:
    static constexpr int maxModelCharacters = 160;
    static constexpr int inlineOutputTokens = 128;
    static constexpr std::size_t transformCharacterLimit = 4000;
    static constexpr double minimumTimeout = 0.01;
    // Tokens added to a request's budget for a model whose thinking cannot be switched off, so
    // that the visible text keeps its own budget (Anthropic's smallest thinking budget).
    static constexpr int thinkingRoom = 1024;

    // Checks the model identifier and the address (already trimmed by the caller). Throws
    // ProviderError::configuration when either is refused.
    CloudConfiguration(CloudProvider provider, std::string model, std::string baseURL);

    // For tests against a stand-in server on this machine: the model is checked as above, the
    // address must be plain "http" to 127.0.0.1, ::1 or localhost with a port, and nothing else
    // is accepted. The application never builds a configuration this way.
    static CloudConfiguration forLoopbackTesting(CloudProvider provider, std::string model, std::string baseURL);

    CloudProvider provider() const { return provider_; }
    const std::string& model() const { return model_; }
    const std::string& baseURL() const { return baseURL_; }
    // The wire format of the provider's streamed replies.
    StreamFormat streamFormat() const;

    // The streamed request of an inline suggestion: the request's prompt for its size and
    // directive. Thinking is switched off with the provider's documented switch for the model; a
    // model that cannot stop thinking gets `thinkingRoom` more tokens (OpenRouter: a model whose
    // reasoning is mandatory, see CloudReasoning). Throws ProviderError::missingKey for an
    // unusable key and the JSON serialiser's error for text that is not UTF-8.
    HTTPRequest request(const CompletionRequest& suggestion, std::string_view key, double timeout) const;
    // The streamed request of a rewrite and its stream format. Throws as request().
    CloudTransformRequest transformRequest(std::string_view instruction, std::string_view text,
                                           const std::vector<CloudExample>& examples, int maxTokens,
                                           std::string_view key, double timeout) const;

    // The text to insert for an inline suggestion, within the request's `remaining` seconds on its
    // clock, through the one transport shared by every cloud completion. OpenRouter's refusal of
    // the reasoning switch is answered once by asking again without it.
    std::string completion(const CompletionRequest& suggestion, std::string_view key, std::stop_token stop = {}) const;
    // The rewritten text (at most 4000 characters, trimmed), through a client of its own, within
    // `remainingSeconds` on `clock` (null: the continuous clock).
    std::string transform(std::string_view instruction, std::string_view text,
                          const std::vector<CloudExample>& examples, int maxTokens, std::string_view key,
                          double remainingSeconds, std::stop_token stop = {},
                          std::shared_ptr<Clock> clock = nullptr) const;

    // "<provider id> <model> at <address>"; holds no key.
    std::string description() const;

    friend bool operator==(const CloudConfiguration&, const CloudConfiguration&) = default;

private:
    struct Unchecked {};
    CloudConfiguration(Unchecked, CloudProvider provider, std::string model, std::string baseURL)
        : provider_(provider), model_(std::move(model)), baseURL_(std::move(baseURL)) {}

    HTTPRequest frame(std::string_view path, const std::string& body, const std::string& key, double timeout) const;
    void keepThinkingOut(nlohmann::json& body) const;
    template <class Send>
    auto withMandatoryReasoning(double remainingSeconds, const std::shared_ptr<Clock>& clock, const Send& send) const;
    static StreamingCompletionClient& transport();

    CloudProvider provider_;
    std::string model_;
    std::string baseURL_;
};

// A request's method, address and headers with every credential header shown as "<redacted>",
// and the size of its body. For diagnostics and test messages.
std::string redactedDescription(const HTTPRequest& request);

std::ostream& operator<<(std::ostream& out, const CloudConfiguration& configuration);
std::ostream& operator<<(std::ostream& out, const CloudTransformRequest& request);

}  // namespace moxel
