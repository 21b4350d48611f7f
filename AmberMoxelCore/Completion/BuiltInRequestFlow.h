#pragma once
// One inline suggestion from the local model server: the route (chat or raw continuation), the
// start of the word being typed, and the final streamed (or guided) request, all within one
// time budget.
#include <optional>
#include <stop_token>
#include <string>

#include "Models/BuiltInRequestTypes.h"
#include "Completion/CompletionRequest.h"

namespace moxel {
class StreamingCompletionClient;
}

namespace moxel::BuiltInRequest {

// The text to insert after the caret. The request's `remaining` seconds are the budget of the
// whole call, measured on its clock (the uptime clock when it names none, or the continuous
// one): every request's time-out is what is left of it (at least 0.01 s) and the final request
// gets what is left as its deadline. Its size, directive, target and partial-text sink shape the
// bodies and the reply reader. Throws the failures of the requests (InferenceError,
// ProviderError, HTTPError) except those the word-start steps and the chat fallback absorb.
std::string complete(const std::string& base, const std::string& key, const CompletionRequest& request,
                     bool chatSuggestions, double guidance, const std::optional<FieldTurn>& fieldTurn, bool chat,
                     bool wordStartFromCandidates, bool guidedPairs, StreamingCompletionClient& client,
                     std::stop_token stop = {});

}  // namespace moxel::BuiltInRequest
