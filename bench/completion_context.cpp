// Cost of cutting the text around the caret into a TextContext and of building the shared
// inline-suggestion prompt from it, for a 10 KB and a 1 MB document. The cost should follow the
// context budgets, not the document's size.
#include <benchmark/benchmark.h>

#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "Completion/CompletionPrompt.h"
#include "Completion/TextContext.h"
#include "Platform/Platform.h"
#include "Platform/UnicodeTextAnalysis.h"

#include "ProseDocument.h"

namespace {

using namespace moxel;

std::string document(std::size_t bytes) { return bench::proseDocument(bytes, " I will send the"); }

std::u16string utf16(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

void useUnicodeText() {
    static const bool done = [] {
        Platform::setText(std::make_shared<UnicodeTextAnalysis>());
        return true;
    }();
    (void)done;
}

// The text before and after the caret handed over as they are (the reader's capture path
// hands over at most the capture ranges; this measures the cutting of a whole field).
void BM_TextContextFromTexts(benchmark::State& state) {
    std::string before = document(static_cast<std::size_t>(state.range(0)));
    std::string after = " tomorrow morning.\nKind regards,\nAnn";
    for (auto _ : state) {
        TextContext context(before, after, "", "");
        benchmark::DoNotOptimize(context);
    }
    state.SetLabel(std::to_string(before.size()) + " bytes");
}

// A whole document (UTF-16, as the platform's text objects hold it) cut at a caret in its middle.
void BM_TextContextFromDocument(benchmark::State& state) {
    std::string text = document(static_cast<std::size_t>(state.range(0)));
    std::u16string units = utf16(text);
    int64_t caret = static_cast<int64_t>(units.size() / 2);
    for (auto _ : state) {
        TextContext context(std::u16string_view(units), caret);
        benchmark::DoNotOptimize(context);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// Context and prompt (cleaning, trimming to the size, repertoire, anchor) and its user message.
void BM_CompletionPrompt(benchmark::State& state) {
    useUnicodeText();
    std::string before = document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CompletionPrompt prompt(TextContext(before, " tomorrow.", "Room 4", ""));
        std::string message = prompt.userMessage(false);
        benchmark::DoNotOptimize(message);
    }
    state.SetLabel(std::to_string(before.size()) + " bytes");
}

// Judging one streamed reply against the prompt.
void BM_CompletionPromptInsertion(benchmark::State& state) {
    useUnicodeText();
    CompletionPrompt prompt(TextContext(document(static_cast<std::size_t>(state.range(0))), "", "", ""));
    std::string reply = prompt.anchor + " report to you tomorrow";
    for (auto _ : state) {
        auto insertion = prompt.insertion(reply, false);
        benchmark::DoNotOptimize(insertion);
    }
}

}  // namespace

BENCHMARK(BM_TextContextFromTexts)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextContextFromDocument)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompletionPrompt)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompletionPromptInsertion)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
