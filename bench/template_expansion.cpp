// A template typed for its trigger into the Qt host's field, as the program types it: from the
// accept key (the field as last read in hand) to the template's whole text in the field, through
// the accessibility writer's insert, as a plain template is put (the field read again and found as
// expected, the trigger deleted, a read showing it gone, the text posted through XTest). Next to
// it, the same text posted through the same writer without the reads (`typeNow`: the text a
// moment after its deletions), from the same field state. For a 40- and a 1,000-character
// template (20 runs each) it reports the median and the 95th percentile in milliseconds, the
// expansion's median less the posting's, and the median of one read of the same field (goal: the
// difference is at most one field read).
//
// Run it on a desktop of its own (a private D-Bus session, Xvfb and the accessibility bus):
//   tests/accessibility/run-desktop.sh build/bench/bench_template_expansion
// The host program is found beside the benchmark's build folder (build/tests/moxel_qt_host), or
// named by MOXEL_QT_HOST.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/accessibility/desktop/HostProcess.cpp"
#include "Accessibility/AccessibilityReader.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/Graphemes.h"
#include "Platform/MainQueue.h"
#include "support/SourceTree.h"

namespace {

using namespace moxel;
using moxel::testing::HostProcess;

std::string hostProgram() {
    if (const char* given = std::getenv("MOXEL_QT_HOST")) return given;
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, std::size_t(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../tests/moxel_qt_host";
}

// Prose of `length` characters, no line breaks (the single-line field).
std::string templateText(std::size_t length) {
    const std::string words = "Thanks for your note, we will reply within a day with the details you asked for. ";
    std::string text;
    while (text.size() < length) text += words;
    return text.substr(0, length);
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    std::size_t at = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return samples[at];
}

struct Desk {
    HostProcess host{hostProgram()};
    std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
    std::shared_ptr<AccessibilityReader> reader;

    bool start() {
        if (!host.waitReady()) return false;
        reader = makeDesktopAccessibilityReader(main);
        host.send("focus single");
        // Keys go to the application in front.
        for (int i = 0; i < 400; ++i) {
            if (reader->frontPID() == host.pid()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::string text() {
        auto report = host.sendJSON("report single");
        return report.is_object() ? report.value("text", std::string()) : std::string();
    }
    // The field holds `text` with the caret at its end, and reads so.
    std::optional<FieldSnapshot> prepare(const std::string& text) {
        host.setText("single", text);
        host.send("caret single " + std::to_string(graphemes::utf16Units(text)));
        for (int i = 0; i < 200; ++i) {
            std::optional<FieldRead> answer;
            reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
            while (!answer) main->runNext();
            if (answer->snapshot() && answer->snapshot()->context.prefix == text) return *answer->snapshot();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // Waits for the host to show `expected`; false after 30 s.
    bool shows(const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            main->drain();
            if (text() == expected) return true;
        }
        return false;
    }
};

void expansion(benchmark::State& state, std::size_t length) {
    Desk desk;
    if (!desk.start()) {
        state.SkipWithError("the host did not start or come to the front");
        return;
    }
    const std::string before = "Re: ";
    const std::string trigger = ";sig";
    const std::string typed = templateText(length);
    std::vector<double> expanded, posted, reads;
    for (auto _ : state) {
        // The expansion: the road has the field as read with the trigger before the caret.
        auto field = desk.prepare(before + trigger);
        if (!field) {
            state.SkipWithError("the field could not be read");
            return;
        }
        // One field read, for the goal's measure.
        auto readStart = std::chrono::steady_clock::now();
        std::optional<FieldRead> read;
        desk.reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { read = std::move(r); });
        while (!read) desk.main->runNext();
        reads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count());

        auto start = std::chrono::steady_clock::now();
        bool written = false;
        bool answered = false;
        desk.reader->insert(typed, int64_t(trigger.size()), false, *field, {}, [] { return true; }, [] {}, [&](bool posted) {
            written = posted;
            answered = true;
        });
        if (!desk.shows(before + typed)) {
            state.SkipWithError("the template never reached the field");
            return;
        }
        auto end = std::chrono::steady_clock::now();
        while (!answered) desk.main->runNext();
        if (!written) {
            state.SkipWithError("the writer refused the template");
            return;
        }
        expanded.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        // The same text's keys through the same writer, without the read.
        if (!desk.prepare(before + trigger)) return;
        start = std::chrono::steady_clock::now();
        desk.reader->typeNow(typed, int64_t(trigger.size()), desk.host.pid());
        if (!desk.shows(before + typed)) {
            state.SkipWithError("the posted text never reached the field");
            return;
        }
        posted.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["expansion_median_ms"] = percentile(expanded, 0.5);
    state.counters["expansion_p95_ms"] = percentile(expanded, 0.95);
    state.counters["posting_median_ms"] = percentile(posted, 0.5);
    state.counters["posting_p95_ms"] = percentile(posted, 0.95);
    state.counters["expansion_less_posting_ms"] = percentile(expanded, 0.5) - percentile(posted, 0.5);
    state.counters["field_read_median_ms"] = percentile(reads, 0.5);
    desk.host.stop();
}

void BM_TemplateExpansion40(benchmark::State& state) { expansion(state, 40); }
void BM_TemplateExpansion1000(benchmark::State& state) { expansion(state, 1000); }
BENCHMARK(BM_TemplateExpansion40)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateExpansion1000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
