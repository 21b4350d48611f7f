#pragma once
// Word-start probes: one-token requests that find a token of the model covering everything
// typed of the current word, the pick among the server's alternatives, and the memory of the
// alternatives of recent probes.
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Completion/BuiltInRequestGrammar.h"
#include "Models/BuiltInRequestTypes.h"
#include "Completion/TextContext.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {
class StreamingCompletionClient;
}

namespace moxel::BuiltInRequest {

// The number of alternatives the completion flow asks for.
inline constexpr int wordStartCandidates = 500;

// The greedy probe: the body asking for one token, with every proper beginning of the typed
// tail banned as a token. Nothing when the tail has fewer than 2 characters or no letter or number.
std::optional<nlohmann::json> wordStart(const nlohmann::json& body, std::string_view unfinished);

// The alternatives probe: the body without grammar, bias and stop strings, asking for the
// probabilities of the `asking` likeliest first tokens.
nlohmann::json wordStartProbabilities(const nlohmann::json& body, int asking);

// The first alternative (cut at a line feed) that begins with `rest` and reads validly after it
// from the junction.
std::optional<std::string> wordStartPick(const std::vector<Candidate>& alternatives, std::string_view rest,
                                         Junction from);

// The alternatives of the last four probes, by key. Shared by concurrent requests.
class WordStartMemory {
public:
    static constexpr std::size_t capacity = 4;
    static WordStartMemory& shared();

    std::optional<std::vector<Candidate>> candidates(const std::string& key) const;
    // Stores the alternatives as the newest entry, replacing any entry of the same key and
    // dropping the oldest beyond the capacity.
    void remember(std::vector<Candidate> alternatives, const std::string& key);
    // Drops every entry (tests only).
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, std::vector<Candidate>>> entries_;
};

// The answer of wordStartTokens: the greedy probe's token (empty when the server refused it
// with 400 or failed with 500) and the picked alternative, if any.
struct WordStartTokens {
    std::string grammar;
    std::optional<std::string> likeliest;
    bool operator==(const WordStartTokens&) const = default;
};

// Runs both probes for a context against the server at `base` (30 s limit each). Nothing when
// the typed tail gives no probe. Throws the probes' failures, except status 400 or 500 of the
// greedy probe.
std::optional<WordStartTokens> wordStartTokens(const std::string& base, const std::string& key,
                                               const TextContext& context, const std::optional<FieldTurn>& fieldTurn,
                                               int asking, StreamingCompletionClient& client,
                                               std::stop_token stop = {});

// A request to the model server: POST `base` + `path` with the bearer key and a JSON body.
// Throws nlohmann::json::type_error when the body cannot be encoded.
HTTPRequest serverRequest(const std::string& base, std::string_view path, const std::string& key,
                          const nlohmann::json& body, double timeout);

}  // namespace moxel::BuiltInRequest
