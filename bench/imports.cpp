// Imports: an Espanso match file and a Text Blaze export of 500 and 5,000 snippets read into
// templates (conversion, trigger settling and the report). Counters: the time per snippet, which
// must stay flat as the export grows, and the peak resident set while importing; and the ratio
// of the time per snippet at 5,000 to that at 500.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "Imports/TemplateImport.h"

using namespace moxel;

namespace {

// Resets the peak resident set to the current one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A figure of /proc/self/status ("VmHWM:" the peak resident set, "VmRSS:" the current one), in MiB.
double statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// Matches of the kinds people keep: plain text, a date variable, a cursor, a form and clipboard.
std::string espansoFile(int count) {
    std::string out = "matches:\n";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        switch (i % 4) {
            case 0:
                out += "  - trigger: \":sig" + n + "\"\n    label: Signature " + n +
                       "\n    replace: |\n      Best regards,\n\n      Fern " + n + "\n";
                break;
            case 1:
                out += "  - trigger: \":date" + n + "\"\n    replace: \"Today is {{mydate}} ($|$)\"\n    vars:\n"
                       "      - name: mydate\n        type: date\n        params:\n          format: \"%d.%m.%Y\"\n";
                break;
            case 2:
                out += "  - trigger: \":form" + n + "\"\n    form: |\n      Dear [[name]], size [[size]]\n"
                       "    form_fields:\n      size:\n        type: list\n        values:\n          - a\n"
                       "          - b\n        default: b\n";
                break;
            default:
                out += "  - triggers: [\":hi" + n + "\", \":hello" + n + "\"]\n    replace: \"Hi {{clipboard}} " + n +
                       "\"\n    vars:\n      - name: clipboard\n        type: clipboard\n";
        }
    }
    return out;
}

// Snippets in folders of 50: text with a form field, a menu with a condition, dates and HTML.
std::string textBlazeExport(int count) {
    nlohmann::json folders = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        if (i % 50 == 0)
            folders.push_back({{"name", "Folder " + std::to_string(i / 50)}, {"snippets", nlohmann::json::array()}});
        std::string n = std::to_string(i);
        nlohmann::json snippet = {{"name", "Snippet " + n}, {"shortcut", "/s" + n}};
        switch (i % 4) {
            case 0:
                snippet["type"] = "text";
                snippet["text"] = "Dear {formtext: name=Name; default=\"friend\"}, thanks for order " + n + ".";
                break;
            case 1:
                snippet["type"] = "text";
                snippet["text"] = "{formmenu: default=B; A; B; C; name=Size}{if: Size == \"A\"}small{elseif: Size == "
                                  "\"B\"}medium{else}large{endif} " + n;
                break;
            case 2:
                snippet["text"] = "{time: YYYY-MM-DD; shift=+1D} and {time: LL} {key: enter}" + n;
                break;
            default:
                snippet["type"] = "html";
                snippet["html"] = "<p>Hi&nbsp;&amp; <b>" + n + "</b></p><br/>Bye";
        }
        folders.back()["snippets"].push_back(snippet);
    }
    return nlohmann::json{{"version", 1}, {"folders", folders}}.dump();
}

void importing(benchmark::State& state, const std::string& data, const std::string& fileName) {
    const auto count = static_cast<double>(state.range(0));
    const std::set<std::string> taken = {"sig0", "s1"};
    double seconds = 0, peak = 0, growth = 0;
    std::size_t templates = 0, skipped = 0;
    for (auto _ : state) {
        resetPeak();
        double before = statusMegabytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        auto report = TemplateImport::read(data, fileName, taken, dateFromSeconds(1792242300));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        templates = report.templates.size();
        skipped = report.skipped.size();
        benchmark::DoNotOptimize(report);
        double high = statusMegabytes("VmHWM:");
        peak = std::max(peak, high);
        growth = std::max(growth, high - before);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_snippet"] = seconds / n / count * 1e6;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["rss_growth_MiB"] = growth;
    state.counters["templates"] = static_cast<double>(templates);
    state.counters["skipped"] = static_cast<double>(skipped);
    state.counters["file_KiB"] = static_cast<double>(data.size()) / 1024.0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void EspansoImport(benchmark::State& state) {
    importing(state, espansoFile(static_cast<int>(state.range(0))), "base.yml");
}
BENCHMARK(EspansoImport)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void TextBlazeImport(benchmark::State& state) {
    importing(state, textBlazeExport(static_cast<int>(state.range(0))), "TextBlaze.json");
}
BENCHMARK(TextBlazeImport)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The time per snippet at 5,000 over the time per snippet at 500, both timed in each iteration:
// near 1 while the import stays linear.
void scaling(benchmark::State& state, const std::string& small, const std::string& large, const std::string& fileName) {
    const std::set<std::string> taken = {"sig0", "s1"};
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        for (auto [data, seconds] : {std::pair{&small, &smallSeconds}, std::pair{&large, &largeSeconds}}) {
            auto start = std::chrono::steady_clock::now();
            auto report = TemplateImport::read(*data, fileName, taken, dateFromSeconds(1792242300));
            *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(report);
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double perSmall = smallSeconds / n / 500 * 1e6, perLarge = largeSeconds / n / 5000 * 1e6;
    state.counters["us_per_snippet_500"] = perSmall;
    state.counters["us_per_snippet_5000"] = perLarge;
    state.counters["ratio_5000_to_500"] = perLarge / perSmall;
}

void EspansoImportScaling(benchmark::State& state) { scaling(state, espansoFile(500), espansoFile(5000), "base.yml"); }
BENCHMARK(EspansoImportScaling)->Unit(benchmark::kMillisecond);

void TextBlazeImportScaling(benchmark::State& state) {
    scaling(state, textBlazeExport(500), textBlazeExport(5000), "TextBlaze.json");
}
BENCHMARK(TextBlazeImportScaling)->Unit(benchmark::kMillisecond);

}  // namespace
