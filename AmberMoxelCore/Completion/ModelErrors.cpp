/*
 * Turns the kind of a failed model request into an English sentence for the user. A ProviderError
 * builds its sentence once, while it is constructed, and what() points into that stored string. An
 * InferenceError carries just its kind, and its what() picks a fixed literal at each call, so it
 * allocates nothing.
 */
#include "Completion/ModelErrors.h"

#include <utility>

namespace moxel {

namespace {

std::string providerSentence(ProviderError::Kind kind, int status, const std::string& message) {
    using Kind = ProviderError::Kind;
    switch (kind) {
    case Kind::http:
        // The statuses a user can act on get their own advice; others keep their number, so 503
        // ends in "(HTTP 503).".
        if (status == 401 || status == 403) return "The provider rejected access. Check your key, account and region.";
        if (status == 404) return "The provider could not find this model or endpoint.";
        if (status == 429) return "The provider's usage or rate limit was reached.";
        return "The provider could not complete the request (HTTP " + std::to_string(status) + ").";
    case Kind::vendor: return "The provider reported: " + message;
    case Kind::configuration: return "Check the model ID and the provider's HTTPS address.";
    case Kind::missingKey: return "Add an API key for this provider.";
    case Kind::unusableKey:
        return "The API key holds a line break or another character that cannot be sent. Paste the key again.";
    case Kind::invalidStream: return "The provider returned an unusable response.";
    case Kind::denied: return "Cloud suggestions are not enabled for this app.";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new kind lacks a sentence.
    return "The provider returned an unusable response.";
}

}  // namespace

// The sentence is built from message_, not from the parameter, which has already been moved from.
// This relies on description_ being declared after the other three members.
ProviderError::ProviderError(Kind kind, int status, std::string message)
    : kind_(kind), status_(status), message_(std::move(message)),
      description_(providerSentence(kind_, status_, message_)) {}

const char* InferenceError::what() const noexcept {
    switch (kind_) {
    case Kind::serviceUnavailable: return "Start Ollama to use local AI suggestions.";
    case Kind::nonLocalModel:
        return "This model\u2019s location changed or is unsupported. Refresh the list and choose it again.";
    case Kind::ollamaSignIn: return "Sign in to Ollama to use this cloud model, then try again.";
    case Kind::deadline: return "The model did not answer in time. Try a smaller model.";
    case Kind::empty: return "No usable continuation returned.";
    }
    return "No usable continuation returned.";
}

}  // namespace moxel
