// Time from a key typed in the Home finder to its result card's rows, over 2,000 templates,
// every settings section and row, 200 add-ons and 100 applications: the ranking (kept between
// keys, narrowed as the text grows) and the card's rows with their highlights, for each key of
// a few words typed letter by letter. Reports the median and 95th percentile per key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "OffscreenQuick.h"
#include "Overview/HomeFind.h"

namespace {

using namespace moxel;

HomeFind::Sources many() {
    HomeFind::Sources s;
    s.hasOwnTemplates = true;
    const char* words[] = {"thanks", "meeting", "invoice", "address", "follow", "welcome", "reply", "order", "ship", "refund"};
    for (int i = 0; i < 2000; ++i) {
        const std::string word = words[i % 10];
        s.templates.push_back({"t" + std::to_string(i), word + std::to_string(i),
                               "Note about " + word + " number " + std::to_string(i), int64_t(i % 37)});
    }
    for (SettingsSection section : {SettingsSection::status, SettingsSection::company, SettingsSection::suggestions,
                                    SettingsSection::spelling, SettingsSection::model, SettingsSection::keyboard,
                                    SettingsSection::apps, SettingsSection::privacy, SettingsSection::appIcon,
                                    SettingsSection::general, SettingsSection::about})
        s.sections.push_back(section);
    s.company = "Acme";
    for (int i = 0; i < 200; ++i) s.extensions.emplace_back("ext." + std::to_string(i), "Helper " + std::to_string(i));
    for (int i = 0; i < 100; ++i) s.apps.push_back("Application " + std::to_string(i));
    return s;
}

void KeyToResultCard(benchmark::State& state) {
    bench::offscreenQuickApp();
    const HomeFind::Sources sources = many();
    const std::vector<std::string> typed{"thank", "key", "note about ref", "helper 1", "sett"};
    std::vector<double> samples;
    for (auto _ : state) {
        HomeFind find = HomeFind::build(sources);
        for (const auto& word : typed) {
            for (std::size_t n = 1; n <= word.size(); ++n) {
                const std::string query = word.substr(0, n);
                const auto start = std::chrono::steady_clock::now();
                auto results = find.results(query);
                auto guess = find.guess(query);
                std::size_t highlighted = 0;
                for (const auto& r : results) highlighted += HomeFind::matchedRange(r.entry.title, query).has_value();
                const auto end = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(results);
                benchmark::DoNotOptimize(guess);
                benchmark::DoNotOptimize(highlighted);
                samples.push_back(std::chrono::duration<double>(end - start).count() * 1000);
            }
        }
    }
    state.counters["entries"] = double(HomeFind::build(sources).entries().size());
    bench::reportMedianP95(state, samples);
}
BENCHMARK(KeyToResultCard)->Iterations(20)->Unit(benchmark::kMillisecond);

// The index itself, built when the writer starts typing.
void BuildIndex(benchmark::State& state) {
    const HomeFind::Sources sources = many();
    for (auto _ : state) {
        HomeFind find = HomeFind::build(sources);
        benchmark::DoNotOptimize(find);
    }
}
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond);

}  // namespace
