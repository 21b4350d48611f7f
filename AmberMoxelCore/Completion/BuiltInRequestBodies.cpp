#include "Completion/BuiltInRequestBodies.h"

#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/BuiltInRequestLeadIns.h"
#include "Completion/BuiltInRequestText.h"
#include "Models/BuiltInModel.h"

namespace moxel::BuiltInRequest {

using nlohmann::json;

namespace {

constexpr int chatTokens = 128;
constexpr int continuationTokens = 32;
constexpr int paragraphTokens = 128;

json message(std::string_view role, std::string_view content) {
    return json{{"role", role}, {"content", content}};
}

// The members every inline body shares.
void addSamplingMembers(json& body, bool stream) {
    body["stream"] = stream;
    body["temperature"] = 0.0;
    body["stop"] = json::array({"\n"});
    body["cache_prompt"] = true;
    body["repeat_penalty"] = 1.0;
    body["speculative.n_max"] = 0;
    body["id_slot"] = rawValue(Slot::reading);
}

std::vector<WritingField> fieldsInForce(const CompletionPrompt& prompt) {
    const auto directive = prompt.steering();
    return directive ? directive->fields : std::vector<WritingField>{};
}

}  // namespace

std::string start(const CompletionPrompt& prompt, bool prefill) {
    if (!prefill) return {};
    return std::string(text::droppingLast(prompt.anchor, text::characterCount(prompt.unfinished())));
}

std::string completionGrammar(const CompletionPrompt& prompt, std::string_view wordStart) {
    const std::string unfinished = prompt.unfinished();
    std::string_view rest;
    if (text::hasPrefix(unfinished, wordStart))
        rest = text::droppingFirst(unfinished, text::characterCount(wordStart));
    std::string_view beyond;
    if (text::hasPrefix(wordStart, unfinished))
        beyond = text::droppingFirst(wordStart, text::characterCount(unfinished));
    const Junction junction = reading(junctionAfter(prompt.prefix), beyond).value_or(Junction::other);
    return grammar(rest, junction);
}

json body(const CompletionPrompt& prompt, bool prefill, bool stream, std::string_view wordStart,
          const std::optional<std::string>& system, const std::optional<std::vector<Shot>>& shots) {
    const bool healing = prefill && !prompt.unfinished().empty();
    const std::string opening = prefill ? start(prompt, true) + std::string(wordStart) : std::string();

    std::vector<Shot> pairs;
    if (shots) {
        pairs = *shots;
    } else {
        for (const auto& example : CompletionPrompt::builtInExamples()) {
            const CompletionPrompt shotPrompt(TextContext(example.prefix, "", "", ""), prompt.size, PromptDirective{});
            pairs.push_back({shotPrompt.userMessage(prefill), example.reply});
        }
    }

    std::string systemText;
    if (system) {
        systemText = *system;
    } else {
        systemText = CompletionPrompt::builtInInstruction(!fieldsInForce(prompt).empty(), prompt.size);
    }

    json messages = json::array();
    messages.push_back(message("system", systemText));
    for (const auto& pair : pairs) {
        messages.push_back(message("user", pair.user));
        messages.push_back(message("assistant", pair.reply));
    }
    messages.push_back(message("user", prompt.userMessage(healing)));
    if (!opening.empty()) messages.push_back(message("assistant", opening));

    json out = json::object();
    out["model"] = modelAlias;
    out["messages"] = std::move(messages);
    out["max_tokens"] = chatTokens;
    out["chat_template_kwargs"] = json{{"enable_thinking", false}};
    addSamplingMembers(out, stream);
    if (prefill) out["grammar"] = completionGrammar(prompt, wordStart);
    return out;
}

std::string continuationText(const CompletionPrompt& prompt, std::string_view wordStart,
                             const std::optional<FieldTurn>& turn) {
    std::string out = leadIn(prompt.prefix, fieldsInForce(prompt), turn);
    out += surroundings(prompt.context);
    out += text::droppingLast(prompt.prefix, text::characterCount(prompt.unfinished()));
    out += wordStart;
    return out;
}

json continuation(const CompletionPrompt& prompt, bool stream, std::string_view wordStart,
                  const std::optional<FieldTurn>& turn) {
    const bool paragraph = prompt.size.phrase == SuggestionSize::Phrase::paragraph;

    json out = json::object();
    out["prompt"] = continuationText(prompt, wordStart, turn);
    out["n_predict"] = paragraph ? paragraphTokens : continuationTokens;
    addSamplingMembers(out, stream);
    out["grammar"] = completionGrammar(prompt, wordStart);
    return out;
}

bool continues(const TextContext& context, bool chatSuggestions, const std::optional<PromptDirective>& directive) {
    if (!chatSuggestions) return true;
    if (!context.clipboard.empty()) return false;
    if (!directive) return true;
    if (directive->instruction) return false;
    return directive->vocabulary.empty();
}

json transformBody(std::string_view instruction, std::string_view text, const std::vector<Shot>& examples,
                   int maxTokens, const BuiltInModel* model, bool stream, std::optional<double> temperature) {
    const bool tool = model != nullptr && model->purpose == BuiltInModel::Purpose::tool;
    json out = json::object();
    out["model"] = modelAlias;
    out["stream"] = stream;
    out["chat_template_kwargs"] = json{{"enable_thinking", false}};
    json messages = json::array();
    if (tool) {
        const bool gemma = model->chatTemplate && *model->chatTemplate == "gemma";
        const std::string separator = gemma ? "\n\n\n" : "\n\n";
        messages.push_back(message("user", std::string(instruction) + separator + std::string(text)));
        out["temperature"] = 0.7;
        out["top_p"] = 0.6;
        out["top_k"] = 20;
        out["repeat_penalty"] = 1.05;
        out["max_tokens"] = 2048;
    } else {
        messages.push_back(message("system", instruction));
        for (const auto& example : examples) {
            messages.push_back(message("user", example.user));
            messages.push_back(message("assistant", example.reply));
        }
        messages.push_back(message("user", text));
        out["temperature"] = temperature.value_or(0.2);
        out["max_tokens"] = maxTokens;
    }
    out["messages"] = std::move(messages);
    return out;
}

}  // namespace moxel::BuiltInRequest
