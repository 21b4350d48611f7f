#pragma once
// The HTTP transport of every model request whose body the caller has already built: sends it
// without following redirects, and reads the reply whole as JSON, or as a server-sent event
// stream line by line, within the request's time and size limits.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Completion/StreamFormat.h"

namespace moxel {

struct CompletionRequest;
class Clock;
class StreamProgress;

// What one request took, for diagnostic tools (see StreamingCompletionClient::setTrace).
struct RequestTrace {
    std::string path;                         // the path of the request's address; "" without one
    std::string body;                         // the request body
    double headSeconds = 0;                   // start until the response head arrived
    double totalSeconds = 0;                  // start until the request ended
    std::vector<double> eventSeconds;         // start until each decoded event
    std::map<std::string, double> engine;     // timings and token counts the server reported
    bool dropped = false;                     // reading stopped before the model had finished

    friend bool operator==(const RequestTrace&, const RequestTrace&) = default;
};

// Usable by many threads at once; it keeps no state between requests. Every operation blocks
// and may be cancelled through its stop token: a cancelled request throws
// HTTPError(HTTPError::Kind::cancelled).
class StreamingCompletionClient {
public:
    using TraceHook = std::function<void(const RequestTrace&)>;
    // Receives the reply text read so far and the prompt's anchor when a streamed completion ends
    // without a usable answer.
    using RejectedReplyHook = std::function<void(const std::string& reply, const std::string& anchor)>;

    static constexpr std::size_t lineLimit = 65536;     // bytes of one stream line
    static constexpr std::size_t streamLimit = 262144;  // bytes of all lines of one stream

    // `local`: the client talks to a loopback server. `configuration`: the session to use; it
    // never follows redirects, whatever it says.
    explicit StreamingCompletionClient(bool local, std::optional<HTTPSession> configuration = std::nullopt);
    // Cancels every request still running on this client.
    ~StreamingCompletionClient();
    StreamingCompletionClient(const StreamingCompletionClient&) = delete;
    StreamingCompletionClient& operator=(const StreamingCompletionClient&) = delete;

    // The shared client of the loopback model server, made on first use, never destroyed.
    static StreamingCompletionClient& local();

    // Diagnostic hooks (none by default); read when a request starts and when it ends.
    static TraceHook trace();
    static void setTrace(TraceHook hook);
    static RejectedReplyHook rejectedReply();
    static void setRejectedReply(RejectedReplyHook hook);

    bool isLocal() const { return local_; }
    const HTTPSession& session() const { return session_; }

    // Cancels every running request; later requests fail as cancelled.
    void cancel();

    // The reply body as a JSON object. Throws ProviderError::http for a status other than 200
    // (the body is not read), the parser's error for a body that is not JSON,
    // ProviderError::invalidStream for JSON that is not an object, and transport errors unchanged.
    nlohmann::json object(const HTTPRequest& request, std::stop_token stop = {}) const;
    // As object(), for a body that is an array of objects.
    std::vector<nlohmann::json> objects(const HTTPRequest& request, std::stop_token stop = {}) const;
    // The text of a whole reply ("content" for continuation, else "choices"[0]."message"."content"),
    // without a leading `after`. Throws as object(), and ProviderError::invalidStream without a text.
    std::string reply(const HTTPRequest& request, StreamFormat format, std::string_view after,
                      std::stop_token stop = {}) const;
    // The text to insert for an inline suggestion, read from a stream by the reply reader within
    // the suggestion request's `remaining` seconds (the latest candidate 0.25 s before the end),
    // on its clock, with its size, target and partial-text sink. Throws InferenceError::deadline,
    // InferenceError::empty, ProviderError and transport errors.
    std::string completion(const HTTPRequest& request, StreamFormat format, const CompletionRequest& suggestion,
                           std::string_view prefilled, bool numbers, std::stop_token stop = {}) const;
    // The raw text of a streamed reply, at most `limit` characters, trimmed; within `seconds` on
    // `clock` (null: the continuous clock). Throws InferenceError::empty for an empty text,
    // InferenceError::deadline when time runs out.
    std::string rawText(const HTTPRequest& request, StreamFormat format, double seconds, std::size_t limit,
                        std::stop_token stop = {}, std::shared_ptr<Clock> clock = nullptr) const;

    // The timings and token counts a llama-server reply reports: the numbers of its "timings"
    // object, then its "tokens_evaluated", "tokens_cached" and "tokens_predicted".
    static std::map<std::string, double> engineTimings(const nlohmann::json& object);

private:
    std::string read(const HTTPRequest& request, StreamFormat format, const CompletionRequest& suggestion,
                     std::string_view prefilled, bool numbers, const std::shared_ptr<StreamProgress>& progress,
                     std::stop_token stop) const;
    std::string readRaw(const HTTPRequest& request, StreamFormat format, std::size_t limit,
                        std::stop_token stop) const;
    nlohmann::json whole(const HTTPRequest& request, std::stop_token stop, bool array) const;

    bool local_;
    HTTPSession session_;
    std::stop_source cancelled_;
};

}  // namespace moxel
