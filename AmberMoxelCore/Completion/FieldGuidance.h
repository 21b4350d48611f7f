#pragma once
// Guided word choice: with writing fields and a guiding model, the suggestion is written one
// token at a time, each token chosen by how much more the reading with the field lead-in
// favours it than the plain reading does, among the tokens that keep to the typed word and
// the word-boundary rules.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Completion/BuiltInRequestGrammar.h"
#include "Models/BuiltInRequestTypes.h"
#include "Completion/CompletionPrompt.h"
#include "Completion/CompletionRequest.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {
class StreamingCompletionClient;
}

namespace moxel::BuiltInRequest {

// Alternatives asked for in one guided step.
inline constexpr int guidedCandidates = 20;

// The same text under two lead-ins: naming the writer's fields, and the neutral one.
struct Readings {
    std::string withFields;
    std::string without;
    bool operator==(const Readings&) const = default;
};

// Makes the HTTP request of one body; may throw (a body that cannot be encoded).
using RequestMaker = std::function<HTTPRequest(const nlohmann::json& body)>;

// The first generated token's alternatives of a model server reply, in the server's order.
std::vector<Candidate> candidates(const nlohmann::json& reply);

// The bytes of a token's text as the server gives them: an array of byte values (each cut to
// its low 8 bits), or nothing when the value is no such array. The bytes may end inside a
// character: a token can hold part of one.
std::optional<std::string> byteArray(const nlohmann::json& value);
// Whether the bytes are whole, valid UTF-8.
bool validUTF8(std::string_view bytes);

// Whether the request is written by guided word choice: a strength above 1 and a directive
// in force (the prompt's, else the task's) with writing fields.
bool guides(const CompletionPrompt& prompt, double guidance);

// The two readings of the prompt, settled up to `begun`.
Readings readings(const CompletionPrompt& prompt, std::string_view begun);

// One step on one slot: the reading followed by the chosen token ids, one token to predict.
nlohmann::json guidedStep(std::string_view reading, const std::vector<int64_t>& chosen, Slot slot);

// One step on both readings at once; the server answers with two reply objects, field first.
// The body names no slot: the server takes one slot id for the whole request, so each reading
// goes to the slot whose cached prompt it shares most, and keeps that slot from step to step.
nlohmann::json guidedPair(const Readings& readings, const std::vector<int64_t>& chosen);

// The field candidate the guidance favours most among those that fit, or nothing.
std::optional<Candidate> choose(const std::vector<Candidate>& field, const std::vector<Candidate>& plain,
                                std::string_view written, std::string_view required, Junction from,
                                double guidance);

// The body that fills the plain reading's slot ahead of the first request, or nothing when
// the request would not be guided.
std::optional<nlohmann::json> plainReadingWarm(const CompletionPrompt& prompt, double guidance);

// Writes the suggestion of `suggestion` token by token within its `remaining` seconds (on its
// clock, with its target and partial-text sink) and answers the text to insert. Throws
// InferenceError::empty when the reader rejects the text, InferenceError::deadline when time
// runs out with nothing usable, ProviderError for unusable replies, and whatever the request
// maker or the client throws.
std::string guided(const CompletionRequest& suggestion, const CompletionPrompt& prompt, std::string_view begun,
                   double guidance, StreamingCompletionClient& client, bool pairs, const RequestMaker& request,
                   std::stop_token stop = {});

}  // namespace moxel::BuiltInRequest
