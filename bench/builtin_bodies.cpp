// Cost of building the local model server's inline bodies (chat and raw continuation) for a
// 10 KB and a 1 MB document with the caret at its end: the whole path from the document to the
// serialised body, and the body alone from a ready prompt. The cost should follow the context
// budgets, not the document's size.
#include <benchmark/benchmark.h>

#include <string>

#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/CompletionPrompt.h"
#include "Completion/TextContext.h"

#include "ProseDocument.h"

namespace {

using namespace moxel;

std::string document(std::size_t bytes) { return bench::proseDocument(bytes, " I will send the sto"); }

int64_t utf16Length(const std::string& text) {
    int64_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Document to serialised chat body: context, prompt, examples, instruction, grammar.
void BM_ChatBodyFromDocument(benchmark::State& state) {
    const std::string text = document(static_cast<std::size_t>(state.range(0)));
    const int64_t caret = utf16Length(text);
    for (auto _ : state) {
        const CompletionPrompt prompt(TextContext(std::string_view(text), caret));
        std::string body = BuiltInRequest::body(prompt, true, true, " st").dump();
        benchmark::DoNotOptimize(body);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// The chat body alone from a ready prompt (the four example prompts are made each time).
void BM_ChatBody(benchmark::State& state) {
    const std::string text = document(static_cast<std::size_t>(state.range(0)));
    const CompletionPrompt prompt(TextContext(std::string_view(text), utf16Length(text)));
    for (auto _ : state) {
        std::string body = BuiltInRequest::body(prompt, true, true, " st").dump();
        benchmark::DoNotOptimize(body);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// Document to serialised raw continuation: lead-in (with the language guess), surroundings, grammar.
void BM_ContinuationFromDocument(benchmark::State& state) {
    const std::string text = document(static_cast<std::size_t>(state.range(0)));
    const int64_t caret = utf16Length(text);
    for (auto _ : state) {
        const CompletionPrompt prompt(TextContext(std::string_view(text), caret));
        std::string body = BuiltInRequest::continuation(prompt, true, " st", FieldTurn::gemma4()).dump();
        benchmark::DoNotOptimize(body);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_Grammar(benchmark::State& state) {
    for (auto _ : state) {
        std::string grammar = BuiltInRequest::grammar(" sto", BuiltInRequest::Junction::word);
        benchmark::DoNotOptimize(grammar);
    }
}

}  // namespace

BENCHMARK(BM_ChatBodyFromDocument)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatBody)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinuationFromDocument)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grammar)->Unit(benchmark::kMicrosecond);
