#pragma once
// The client of one Ollama server on this machine: its model list ("api/tags") with local and
// Ollama Cloud models told apart, the warm-up that loads a model, inline suggestions streamed
// from "api/chat" and rewrites through "v1/chat/completions".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Providers/OllamaEndpoint.h"

namespace moxel {

struct CompletionRequest;
class Clock;

// A reply of the Ollama server that is not the JSON it should be: not JSON at all, or a
// required key missing, or a key of the wrong type.
class OllamaReplyError : public std::runtime_error {
public:
    explicit OllamaReplyError(const std::string& detail);
    // What was wrong, for logs (the reply itself is never kept).
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// One model as "api/tags" lists it. Other keys of the listing are ignored.
struct LocalModel {
    std::string name;                        // e.g. "qwen2.5:0.5b"; also the id
    std::optional<int64_t> size;             // bytes of the model files
    std::optional<std::string> remote_host;  // for a model run elsewhere, the host that runs it
    std::optional<std::string> remote_model; // its name on that host

    const std::string& id() const { return name; }
    // No remote fields, no "cloud" in the name (any case) and more than 1,000,000 bytes.
    bool isLocal() const;
    // Run by Ollama's public service: "https" to OllamaClient::cloudHost, port 443 or none,
    // nothing else in the address, and a non-empty remote model name.
    bool isOllamaCloud() const;

    friend bool operator==(const LocalModel&, const LocalModel&) = default;
};

// Absent fields are left out. from_json throws OllamaReplyError.
void to_json(nlohmann::json& json, const LocalModel& model);
void from_json(const nlohmann::json& json, LocalModel& model);

// The listener on Ollama's loopback port belongs to another user's program: nothing was sent.
class OllamaListenerError : public std::runtime_error {
public:
    explicit OllamaListenerError(int port);
};

// Immutable after construction; any number of operations may run at once from any thread.
// Every operation blocks, runs on a session of its own that never follows redirects, and
// ends early with HTTPError(cancelled) when its stop token is requested.
class OllamaClient {
public:
    // The host of Ollama's public service, which Ollama Cloud models name as their remote host.
    static constexpr std::string_view cloudHost = "ollama.com";
    static constexpr double listingTimeout = 60;
    static constexpr double minimumTimeout = 0.01;
    static constexpr std::size_t lineLimit = 32768;         // bytes of one "api/chat" line
    static constexpr std::size_t transformCharacterLimit = 4000;
    static constexpr double timeMargin = 0.08;               // seconds kept back by the time rule
    // The system account Ollama's service runs as; its listener is trusted like the user's own.
    static constexpr const char* serviceAccount = "ollama";

    // One worked example of a rewrite: what the user sent and the reply wanted.
    struct Example {
        std::string user;
        std::string reply;
        friend bool operator==(const Example&, const Example&) = default;
    };

    // `configuration`: base settings of the sessions (the defaults when absent); redirects are
    // never followed whatever it says.
    explicit OllamaClient(OllamaEndpoint endpoint, std::optional<HTTPSession> configuration = std::nullopt);

    const OllamaEndpoint& endpoint() const { return endpoint_; }
    const std::optional<HTTPSession>& configuration() const { return configuration_; }

    // The server's usable models: the local ones and, when asked, the Ollama Cloud ones; local
    // first, then by size (none counts as 0), else in the server's order.
    // Throws InferenceError::serviceUnavailable for a status other than 200 (a redirect
    // included), OllamaReplyError for a body that is not a model list, and transport errors
    // unchanged.
    std::vector<LocalModel> models(bool includingCloud, std::stop_token stop = {}) const;

    // Checks that the model is still listed as that kind (InferenceError::nonLocalModel), then
    // asks the server to load it with a short, whole chat request. Throws
    // InferenceError::ollamaSignIn for 401 or 403 on a cloud model, ProviderError::http for any
    // other status than 200, and what models() throws.
    void warm(const std::string& model, bool cloud, std::stop_token stop = {}) const;

    // completion() and transform() first check who listens at the endpoint (checkListener).
    // The text to insert after the caret, streamed from "api/chat" within the request's
    // `remaining` seconds on its clock. Answers once the insertion reaches the word count of the
    // request's suggestion size, the reply ends or the time is nearly up. Throws
    // InferenceError (deadline, empty, nonLocalModel, ollamaSignIn, serviceUnavailable),
    // ProviderError::http, ProviderError::vendor with the server's own error message,
    // OllamaReplyError, and transport errors.
    std::string completion(const CompletionRequest& request, const std::string& model, bool cloud,
                           std::stop_token stop = {}) const;

    // The rewritten text as the model wrote it (at most 4000 characters, trimmed), streamed from
    // "v1/chat/completions" within `remainingSeconds` on `clock` (null: the continuous clock).
    // Throws as StreamingCompletionClient::rawText, and the JSON writer's error for text that is
    // not UTF-8.
    std::string transform(std::string_view instruction, std::string_view text, const std::vector<Example>& examples,
                          int maxTokens, const std::string& model, double remainingSeconds,
                          std::stop_token stop = {}, std::shared_ptr<Clock> clock = nullptr) const;

    // The body of a rewrite request (exposed for tests and diagnostics).
    static std::string transformBody(std::string_view instruction, std::string_view text,
                                     const std::vector<Example>& examples, int maxTokens, const std::string& model);

private:
    // What one operation runs on: the settings of its requests and a stop that cancels whatever
    // is still outstanding when the operation ends, however it ends.
    class Session {
    public:
        Session(HTTPSession settings, std::stop_token caller)
            : settings(std::move(settings)), link_(std::move(caller), Stop{&source_}) {}
        ~Session() { source_.request_stop(); }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        std::stop_token token() const { return source_.get_token(); }
        const HTTPSession settings;

    private:
        struct Stop {
            std::stop_source* source;
            void operator()() const { source->request_stop(); }
        };
        std::stop_source source_;
        std::stop_callback<Stop> link_;
    };

    // A new session for one operation, cancelled with `stop`.
    Session makeSession(std::stop_token stop) const { return Session(sessionSettings(), std::move(stop)); }

    HTTPSession sessionSettings() const;
    // Throws OllamaListenerError when a program of another user than this one, root or the
    // service account listens at the endpoint's port (where the user's Ollama is not running,
    // anyone may listen there).
    void checkListener() const;
    void validate(const std::string& model, bool cloud, std::stop_token stop) const;
    static void validateResponse(const HTTPResponse& response, bool cloud);

    OllamaEndpoint endpoint_;
    std::optional<HTTPSession> configuration_;
};

}  // namespace moxel
