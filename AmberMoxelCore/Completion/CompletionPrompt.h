#pragma once
// The inline-suggestion prompt that every engine shares: system instructions, the user
// message with its background sections, the passage's final clause (anchor), the Ollama chat
// body and the rules that turn a reply into the text to insert.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Completion/SuggestionSize.h"
#include "Completion/TextContext.h"
#include "Completion/ModelText.h"
#include "Selection/PromptDirective.h"

namespace moxel {

class CompletionPrompt {
public:
    // One worked example of the built-in server's chat body.
    struct Example {
        std::string prefix;
        std::string reply;
        bool operator==(const Example&) const = default;
    };

    static constexpr int anchorUTF16Limit = 160;
    static constexpr int anchorUTF8Limit = 512;

    // The prompt of one request: its text, its suggestion size and the writing directive of the
    // enabled extensions and phrasebooks (none: no directive sections).
    explicit CompletionPrompt(TextContext context, SuggestionSize size = {},
                              std::optional<PromptDirective> directive = std::nullopt);

    TextContext context;                     // the context as given
    SuggestionSize size;                     // how much to write and how much to read
    std::string prefix;                      // the passage: cleaned and trimmed to the size
    std::optional<PromptDirective> directive;
    ModelText::Repertoire repertoire;        // of the passage
    std::string anchor;                      // the final clause of the cleaned prefix's last line

    // System instruction for Ollama, the cloud providers and the system model, for a size.
    static std::string instruction(const SuggestionSize& size = {});
    // System instruction for the built-in model server, for a size.
    static std::string builtInInstruction(bool fields, const SuggestionSize& size = {});
    static const std::vector<Example>& builtInExamples();

    // The user message: background sections, the passage and, unless healing, the anchor line.
    std::string userMessage(bool healing) const;
    // The unfinished word at the anchor's end with the white space before it.
    std::string unfinished() const;
    // The directive that shapes the prompt (the one given at construction).
    const std::optional<PromptDirective>& steering() const { return directive; }
    // Characters of the anchor + 256.
    int outputCharacterLimit() const;
    // The compact JSON body of an Ollama "api/chat" request.
    std::string body(std::string_view model, bool stream) const;

    // The text to insert after the caret from a reply (complete or still streaming), or
    // nothing when the reply is not usable. While not finished, a growing last word is held back.
    std::optional<std::string> insertion(std::string_view reply, bool finished) const;
};

}  // namespace moxel
