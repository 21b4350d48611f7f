#pragma once
// One inline-suggestion request as the pipeline hands it to an engine: the text around the
// caret, the suggestion size, the writing directive, the time the request may take, the time
// the caller would like it done in, where partial replies go, and the clock its stopwatches run
// on. Every engine (built-in, Ollama, cloud, system) and the reply reader take it as an argument;
// nothing of it travels beside the call.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Completion/CompletionPrompt.h"
#include "Completion/SuggestionSize.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Selection/PromptDirective.h"

namespace moxel {

struct CompletionRequest {
    // Receives every new candidate text of the running request, on the thread that found it
    // (an engine's own); it must not wait for the main thread. Empty: nobody listens.
    using PartialText = std::function<void(const std::string&)>;

    TextContext context;
    SuggestionSize size;                      // how much to write and how much to read
    std::optional<PromptDirective> directive; // of the enabled extensions and phrasebooks
    double remaining = 0;                     // seconds the request may take from its start
    // Seconds the caller would like the answer in: once nearly spent, a reply of three or more
    // words is taken as it stands. Nothing: the whole of `remaining` may be used.
    std::optional<double> target;
    PartialText partial;
    // The clock of the request's stopwatches and deadline watchdogs; null means the continuous clock.
    std::shared_ptr<Clock> clock;

    // The prompt every engine builds its body from: the context, trimmed to the size, with the directive.
    CompletionPrompt prompt() const { return CompletionPrompt(context, size, directive); }
    // `clock`, or the continuous clock.
    std::shared_ptr<Clock> timing() const { return clock ? clock : Clock::continuous(); }
    // The same request with another time limit (what is left of it after a first step).
    CompletionRequest within(double seconds) const {
        CompletionRequest next = *this;
        next.remaining = seconds;
        return next;
    }
};

}  // namespace moxel
