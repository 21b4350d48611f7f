#pragma once
// One inline suggestion from the local model server: the route (chat or raw continuation), the
// start of the word being typed, and the final streamed (or guided) request, all within one
// time budget.
#include <optional>
#include <stop_token>
#include <string>

#include "Completion/BuiltInRequestTypes.h"
#include "Completion/TextContext.h"

namespace moxel {
class StreamingCompletionClient;
}

namespace moxel::BuiltInRequest {

// The text to insert after the caret. `remainingSeconds` is the budget of the whole call,
// measured on the task's inference clock (the uptime clock unless a test binds another):
// every request's time-out is what is left of it (at least 0.01 s) and the final request gets
// what is left as its deadline. Throws the failures of the requests (InferenceError,
// ProviderError, HTTPError) except those the word-start steps and the chat fallback absorb.
std::string complete(const std::string& base, const std::string& key, const TextContext& context,
                     double remainingSeconds, bool chatSuggestions, double guidance,
                     const std::optional<FieldTurn>& fieldTurn, bool chat, bool wordStartFromCandidates,
                     bool guidedPairs, StreamingCompletionClient& client, std::stop_token stop = {});

}  // namespace moxel::BuiltInRequest
