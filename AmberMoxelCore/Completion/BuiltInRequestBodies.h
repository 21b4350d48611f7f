#pragma once
// The JSON bodies of inline suggestions and transforms sent to the local model server: the chat
// body ("v1/chat/completions"), the raw continuation ("completion") and the transform body.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Models/BuiltInRequestTypes.h"
#include "Completion/CompletionPrompt.h"
#include "Completion/TextContext.h"

namespace moxel {
struct BuiltInModel;
}

namespace moxel::BuiltInRequest {

// The alias under which the model server serves its model; every chat body names it.
inline constexpr const char* modelAlias = "moxel-local";

// One example exchange of a chat body or transform.
struct Shot {
    std::string user;
    std::string reply;
    bool operator==(const Shot&) const = default;
};

// The chat body of an inline suggestion. With `prefill` the reply is opened with the anchor
// (without the word being typed) and `wordStart`, and a grammar makes the reply spell the rest
// of the typed word first. `system` and `shots` replace the built-in instruction and examples.
// Throws what CompletionPrompt::userMessage throws.
nlohmann::json body(const CompletionPrompt& prompt, bool prefill, bool stream, std::string_view wordStart,
                    const std::optional<std::string>& system = std::nullopt,
                    const std::optional<std::vector<Shot>>& shots = std::nullopt);

// The raw continuation body: lead-in, surrounding text, the passage up to the word being typed,
// and `wordStart`; always with a grammar.
nlohmann::json continuation(const CompletionPrompt& prompt, bool stream, std::string_view wordStart,
                            const std::optional<FieldTurn>& turn);

// The continuation's text alone (the "prompt" member).
std::string continuationText(const CompletionPrompt& prompt, std::string_view wordStart,
                             const std::optional<FieldTurn>& turn);

// Whether an inline suggestion uses the raw continuation rather than the chat body, for the
// request's writing directive.
bool continues(const TextContext& context, bool chatSuggestions, const std::optional<PromptDirective>& directive);

// The prefilled opening of a chat reply: the anchor without the word being typed; empty
// without prefill.
std::string start(const CompletionPrompt& prompt, bool prefill);

// The grammar of a body settled up to `wordStart`.
std::string completionGrammar(const CompletionPrompt& prompt, std::string_view wordStart);

// The body of an instruction or rewrite. A tool model gets one user message and fixed
// sampling; any other model (or none) the instruction as system message, the examples, the
// text, `maxTokens` and `temperature` (0.2 when not given).
nlohmann::json transformBody(std::string_view instruction, std::string_view text, const std::vector<Shot>& examples,
                             int maxTokens, const BuiltInModel* model, bool stream,
                             std::optional<double> temperature = std::nullopt);

}  // namespace moxel::BuiltInRequest
