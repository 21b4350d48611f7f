// Time of one field read of a 10 KB text field in our Qt and GTK host programs, asked on the
// main thread and answered on the main queue as the application does, next to the time of the
// raw accessibility calls that read makes (replayed one after another on the AT-SPI thread).
// Each case reads 200 times and reports the median and the 95th percentile in milliseconds, the
// ratio of the read's median to the raw calls' median, the accessibility calls of one read
// (raw_calls) and the D-Bus round trips they make (round_trips, each a message that waits for
// its reply).
//
// Run it on a desktop of its own (a private D-Bus session, Xvfb and the accessibility bus):
//   tests/accessibility/run-desktop.sh build/bench/bench_field_snapshot
// The Qt case reads the rich text editor: once their text scrolls, Qt 6.4's plain text editor and
// line edit report character rectangles away from where they are drawn (outside the window for
// a 10 KB text), and the read rightly answers a canvas host instead.
// The host programs are found beside the benchmark's build folder (build/tests/moxel_qt_host,
// build/tests/moxel_gtk_host), or named by MOXEL_QT_HOST and MOXEL_GTK_HOST.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/accessibility/desktop/HostProcess.cpp"
#include "Accessibility/AccessibilityReader.h"
#include "Platform/Graphemes.h"
#include "Linux/AtspiReaderPlatform.h"

// While tellTrips is set, each counted message is written to the standard error (MOXEL_BENCH_TRIPS=1).
#include "DBusTrips.h"
#include "support/SourceTree.h"

namespace {

using namespace moxel;
using moxel::testing::HostProcess;

std::string hostProgram(const char* variable, const char* name) {
    if (const char* given = std::getenv(variable)) return given;
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, std::size_t(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../tests/" + name;
}

// Prose of about 10 KB in lines and paragraphs, ending in a line the caret stands after.
std::string tenKilobytes() {
    const std::string paragraph =
        "The quarterly report is due on Friday, so we should finish the summary by Thursday.\n"
        "I had a quick look this morning and everything reads well so far, caf\xC3\xA9 notes included.\n\n";
    std::string text;
    while (text.size() < 10 * 1024 - 40) text += paragraph;
    return text + "Dear Dana, the spring picnic is on";
}

// Raw reads passed through and written down, so that they can be replayed.
class RecordingAccess final : public TextFieldAccess {
public:
    struct Call {
        ElementRef element;
        std::string attribute;
        std::optional<AccessParameter> parameter;
        std::vector<std::string> names;
    };
    explicit RecordingAccess(std::shared_ptr<AtspiFieldAccess> inner) : inner_(std::move(inner)) {}

    std::optional<AccessValue> value(const ElementRef& e, const std::string& a) override {
        note({e, a, std::nullopt, {}});
        return inner_->value(e, a);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, UTF16Range r) override {
        note({e, a, AccessParameter{r}, {}});
        return inner_->value(e, a, r);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, const AccessParameter& p) override {
        note({e, a, p, {}});
        return inner_->value(e, a, p);
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& n) override {
        note({e, "", std::nullopt, n});
        return inner_->values(e, n);
    }
    void setTimeout(const ElementRef& e, double s) override { inner_->setTimeout(e, s); }

    void startRecording() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        recording_ = true;
    }
    std::vector<Call> stopRecording() {
        std::lock_guard lock(mutex_);
        recording_ = false;
        return calls_;
    }
    // Makes the same calls again, one after another on the AT-SPI thread.
    void replay(const std::vector<Call>& calls) {
        inner_->thread()->run<bool>(
            [&] {
                AtspiFieldAccess::Batch batch(*inner_);  // as the read makes them
                for (const auto& c : calls) {
                    if (!c.names.empty()) benchmark::DoNotOptimize(inner_->values(c.element, c.names));
                    else if (c.parameter) benchmark::DoNotOptimize(inner_->value(c.element, c.attribute, *c.parameter));
                    else benchmark::DoNotOptimize(inner_->value(c.element, c.attribute));
                }
                return true;
            },
            std::chrono::minutes(1));
    }

private:
    void note(Call c) {
        if (tellTrips) {
            std::string what = c.names.empty() ? c.attribute : "values";
            for (const auto& n : c.names) what += " " + n;
            if (c.parameter)
                if (auto* r = std::get_if<UTF16Range>(&*c.parameter))
                    what += " (" + std::to_string(r->location) + ", " + std::to_string(r->length) + ")";
            std::fprintf(stderr, " call %s\n", what.c_str());
        }
        std::lock_guard lock(mutex_);
        if (recording_) calls_.push_back(std::move(c));
    }
    std::shared_ptr<AtspiFieldAccess> inner_;
    std::mutex mutex_;
    bool recording_ = false;
    std::vector<Call> calls_;
};

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    std::size_t at = std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5));
    return samples[at];
}

void snapshotOfTenKilobytes(benchmark::State& state, const std::string& program, const std::string& field) {
    HostProcess host(program);
    if (!host.waitReady()) {
        state.SkipWithError("the host did not start");
        return;
    }
    // Focus notifications are heard from before the field is focused, as in the application.
    auto watch = std::make_shared<AXWatch>();
    auto atspi = std::make_shared<AtspiFieldAccess>(watch);
    auto recording = std::make_shared<RecordingAccess>(atspi);
    auto metrics = makeQtTypefaceMetrics();
    auto events = std::make_shared<AtspiFocusEvents>(atspi->thread());
    const std::string text = tenKilobytes();
    host.send("focus " + field);
    host.setText(field, text);
    host.send("caret " + field + " " + std::to_string(graphemes::utf16Units(text)));
    auto main = std::make_shared<ManualMainQueue>();
    AccessibilityReader::Dependencies d;
    d.access = recording;
    d.watch = watch;
    d.platform = std::make_shared<AtspiReaderPlatform>(atspi, events, metrics);
    d.mainQueue = main;
    d.metrics = metrics;
    AccessibilityReader reader(std::move(d));

    auto read = [&] {
        std::optional<FieldRead> answer;
        reader.read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    };
    // Wait until the field reads whole, then note the calls one read makes.
    bool ready = false;
    std::string last;
    for (int i = 0; i < 200 && !ready; ++i) {
        auto r = read();
        ready = r.snapshot() && r.snapshot()->documentLength == graphemes::utf16Units(text);
        last = r.blockedReason() ? *r.blockedReason() : r.snapshot() ? "a different text" : "a canvas host";
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!ready) {
        state.SkipWithError(("the field could not be read: " + last).c_str());
        return;
    }
    recording->startRecording();
    tellTrips = std::getenv("MOXEL_BENCH_TRIPS") != nullptr;
    long tripsBefore = roundTrips.load();
    read();
    long trips = roundTrips.load() - tripsBefore;
    tellTrips = false;
    auto calls = recording->stopRecording();

    std::vector<double> reads, raws, desktops;
    auto platform = reader.platform();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto r = read();
        auto middle = std::chrono::steady_clock::now();
        recording->replay(calls);
        auto end = std::chrono::steady_clock::now();
        // The desktop questions of a read: the front application, secure input, the caret's window.
        auto front = platform->frontApplication();
        benchmark::DoNotOptimize(platform->secureInput());
        if (front && r.snapshot()) benchmark::DoNotOptimize(platform->windowContains(front->pid, r.snapshot()->caret.origin()));
        auto last = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        reads.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        raws.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        desktops.push_back(std::chrono::duration<double, std::milli>(last - end).count());
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["desktop_median_ms"] = percentile(desktops, 0.5);
    double readMedian = percentile(reads, 0.5), rawMedian = percentile(raws, 0.5);
    state.counters["read_median_ms"] = readMedian;
    state.counters["read_p95_ms"] = percentile(reads, 0.95);
    state.counters["raw_median_ms"] = rawMedian;
    state.counters["raw_p95_ms"] = percentile(raws, 0.95);
    state.counters["ratio"] = rawMedian > 0 ? readMedian / rawMedian : 0;
    state.counters["raw_calls"] = double(calls.size());
    state.counters["round_trips"] = double(trips);
    host.stop();
}

void BM_FieldSnapshotQtRich(benchmark::State& state) {
    snapshotOfTenKilobytes(state, hostProgram("MOXEL_QT_HOST", "moxel_qt_host"), "rich");
}
void BM_FieldSnapshotGtk(benchmark::State& state) {
    snapshotOfTenKilobytes(state, hostProgram("MOXEL_GTK_HOST", "moxel_gtk_host"), "multi");
}

BENCHMARK(BM_FieldSnapshotQtRich)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldSnapshotGtk)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
