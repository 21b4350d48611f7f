// Words, sentences, language guess, data detection and search-key folding on a 100 KB text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Linux/IcuTextAnalysis.h"
#include "Platform/UnicodeTextAnalysis.h"
#include "Text/SearchText.h"

using namespace moxel;

namespace {

// A deterministic mixed text of about 100 KB: mostly English, some accented words, numbers,
// abbreviations, quotes, links and phone numbers, in sentences and paragraphs.
const std::string& sampleText() {
    // Built on the first call and shared by reference afterwards, so the benchmarks over the long
    // text all measure the same bytes. They call this before their timing loop, which keeps the
    // building out of the measured time.
    static const std::string text = [] {
        // Accented letters and curly quotes are spelled as UTF-8 bytes. Two literals are split in
        // the middle of a word because a hex escape takes in every hex digit after it: without the
        // split, the "e" after \x9F and the "b" after \xBC would become part of the escape.
        const std::vector<std::string> words{
            "the", "weather", "is", "nice", "and", "we", "will", "call", "you", "tomorrow",
            "caf\xC3\xA9", "na\xC3\xAFve", "r\xC3\xA9sum\xC3\xA9", "don't", "it\xE2\x80\x99s",
            "3.50", "Dr.", "U.S.", "meeting", "project", "update", "\xE2\x80\x9Cquoted\xE2\x80\x9D",
            "example.com", "555-123-4567", "May 5", "running", "quickly", "Stra\xC3\x9F" "e",
            "\xC3\xBC" "ber", "se\xC3\xB1or", "garden", "letter", "answer", "because"};
        std::string out;
        // A fixed seed gives the same text on every run, so timings from different runs can be
        // compared.
        uint32_t state = 12345;
        auto next = [&] {
            // The unsigned product wraps modulo 2^32 by definition. The low bits of such a
            // generator repeat after short cycles, so the result is taken from the upper half: 15
            // bits, 0 to 32767.
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7FFF;
        };
        // The size is tested only between sentences, so the text ends with a whole sentence and
        // runs past 102,400 bytes by less than one sentence.
        while (out.size() < 100 * 1024) {
            // 5 to 16 words.
            const int length = 5 + static_cast<int>(next() % 12);
            for (int i = 0; i < length; ++i) {
                std::string word = words[next() % words.size()];
                // Only an ASCII lowercase letter is raised, as 't' (116) to 'T' (84). A sentence
                // that begins with a digit, a curly quote or "ü" keeps its first byte, since
                // changing one byte of a multi-byte character would break the UTF-8.
                if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
                out += word;
                // The last word gets no separator, because the sentence end follows it directly.
                out += i + 1 < length ? (next() % 9 == 0 ? ", " : " ") : "";
            }
            // Of ten values, 0 to 6 give a full stop, 7 a question mark, 8 an exclamation mark and
            // 9 a full stop with a paragraph break. After an abbreviation the stop doubles, as in
            // "U.S.. ".
            const uint32_t end = next() % 10;
            out += end < 7 ? ". " : end < 8 ? "? " : end < 9 ? "! " : ".\n\n";
        }
        return out;
    }();
    return text;
}

void UnicodeWords(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(UnicodeTextAnalysis::words(text));
    // The total over all iterations, from which the library reports bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(UnicodeWords)->Unit(benchmark::kMillisecond);

void UnicodeSentences(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(UnicodeTextAnalysis::sentences(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(UnicodeSentences)->Unit(benchmark::kMillisecond);

void UnicodeLanguageGuess(benchmark::State& state) {
    const std::string& text = sampleText();
    // Made outside the loop, so its construction is not timed and one object serves all
    // iterations.
    UnicodeTextAnalysis analysis;
    for (auto _ : state) benchmark::DoNotOptimize(analysis.likeliestLanguage(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(UnicodeLanguageGuess)->Unit(benchmark::kMillisecond);

void IcuWords(benchmark::State& state) {
    const std::string& text = sampleText();
    IcuTextAnalysis analysis;
    // Same text as UnicodeWords, so the two timings can be set side by side.
    for (auto _ : state) benchmark::DoNotOptimize(analysis.ranges(TextUnit::word, text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IcuWords)->Unit(benchmark::kMillisecond);

void IcuSentences(benchmark::State& state) {
    const std::string& text = sampleText();
    IcuTextAnalysis analysis;
    for (auto _ : state) benchmark::DoNotOptimize(analysis.ranges(TextUnit::sentence, text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IcuSentences)->Unit(benchmark::kMillisecond);

void IcuLanguage(benchmark::State& state) {
    const std::string& text = sampleText();
    IcuTextAnalysis analysis;
    // The same call as in UnicodeLanguageGuess, on the other implementation.
    for (auto _ : state) benchmark::DoNotOptimize(analysis.likeliestLanguage(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IcuLanguage)->Unit(benchmark::kMillisecond);

void IcuTaggedWords(benchmark::State& state) {
    const std::string& text = sampleText();
    IcuTextAnalysis analysis;
    for (auto _ : state) benchmark::DoNotOptimize(analysis.taggedWords(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IcuTaggedWords)->Unit(benchmark::kMillisecond);

void IcuDetectedData(benchmark::State& state) {
    const std::string& text = sampleText();
    IcuTextAnalysis analysis;
    for (auto _ : state) benchmark::DoNotOptimize(analysis.detectedData(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IcuDetectedData)->Unit(benchmark::kMillisecond);

void SearchFold(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(SearchText::fold(text, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SearchFold)->Unit(benchmark::kMillisecond);

void SearchWords(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(SearchText::words(text, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SearchWords)->Unit(benchmark::kMillisecond);

// A short search key, the common case of a query typed into a search field.
void SearchFoldShortKey(benchmark::State& state) {
    // 11 characters in 14 bytes, as each "é" takes two. At this size the fixed cost of a call
    // weighs far more than in SearchFold.
    const std::string key = "Caf\xC3\xA9 R\xC3\xA9sum\xC3\xA9";
    for (auto _ : state) benchmark::DoNotOptimize(SearchText::fold(key, true));
}
// With no unit set, the time is reported in nanoseconds, the library's default.
BENCHMARK(SearchFoldShortKey);

}  // namespace
