// One field read after a key in the applications of the reach suite, made in this process by the
// real reader over AT-SPI (no program beside it): the phrase is typed into the application's
// field, then each round types one key (a letter, then Backspace) and reads the field once it
// shows the key. Per application (milliseconds): read_median, read_p95, the accessibility calls
// of one read (calls) and the D-Bus round trips they make (round_trips), and load_1min; then
// burst_catch_up_median and _p95: the time from the phrase typed 1 ms a key into the emptied
// field (as bench_reach types it) to the first read that shows it all, the host's own lag
// included, and burst_rounds, the rounds that emptied the field and saw the phrase.
// MOXEL_BENCH_TRIPS=1 writes one read's calls and messages to the standard error.
//
// Each application runs on a desktop of its own, as bench_reach does: without DISPLAY the
// benchmark runs itself once per application through tests/accessibility/run-desktop.sh.
// MOXEL_REACH_APP names one application; MOXEL_REACH_ROUNDS the reads (20). Not run in CI.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Linux/AtspiThread.h"
#include "Platform/MainQueue.h"
#include "reach/ReachDeskOnThread.h"
#include "support/SourceTree.h"

// While tellTrips is set, each counted message is written to the standard error (MOXEL_BENCH_TRIPS=1).
#include "DBusTrips.h"
#include "DesktopEach.h"

namespace {

namespace fs = std::filesystem;
using namespace moxel;
using namespace moxel::test;
using namespace moxel::test::reach;

const std::vector<std::string> kApplications{"mousepad", "gedit",    "gnome-text-editor", "featherpad",
                                             "kwrite",   "writer",   "calc",              "firefox",
                                             "chromium", "xfce4-terminal"};

// Raw reads passed through and counted; with MOXEL_BENCH_TRIPS each is named before its messages.
class CountingAccess final : public TextFieldAccess {
public:
    explicit CountingAccess(std::shared_ptr<AtspiFieldAccess> inner) : inner_(std::move(inner)) {}
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a) override {
        note(a, nullptr);
        return inner_->value(e, a);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, UTF16Range r) override {
        note(a, &r);
        return inner_->value(e, a, r);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, const AccessParameter& p) override {
        note(a, std::get_if<UTF16Range>(&p));
        return inner_->value(e, a, p);
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& n) override {
        std::string all = "values";
        for (const auto& name : n) all += " " + name;
        note(all, nullptr);
        return inner_->values(e, n);
    }
    void setTimeout(const ElementRef& e, double s) override { inner_->setTimeout(e, s); }
    bool interrupted() override { return inner_->interrupted(); }
    std::atomic<long> calls{0};

private:
    void note(const std::string& what, const UTF16Range* r) {
        ++calls;
        if (tellTrips)
            std::fprintf(stderr, " call %s%s\n", what.c_str(),
                         r ? (" (" + std::to_string(r->location) + ", " + std::to_string(r->length) + ")").c_str()
                           : "");
    }
    std::shared_ptr<AtspiFieldAccess> inner_;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double loadNow() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

void ReadAfterKey(benchmark::State& state, std::string name, std::string field) {
    auto app = application(name);
    if (!app) {
        state.SkipWithError("unknown application");
        return;
    }
    auto watch = std::make_shared<AXWatch>();
    auto atspi = std::make_shared<AtspiFieldAccess>(watch);
    DeskOnReaderThread desk(*app, atspi->thread());
    if (auto problem = desk.startApplication()) {
        state.SkipWithError(problem->c_str());
        return;
    }
    auto counting = std::make_shared<CountingAccess>(atspi);
    auto metrics = makeQtTypefaceMetrics();
    auto events = std::make_shared<AtspiFocusEvents>(atspi->thread());
    auto main = std::make_shared<ManualMainQueue>();
    AccessibilityReader::Dependencies d;
    d.access = counting;
    d.watch = watch;
    d.platform = std::make_shared<AtspiReaderPlatform>(atspi, events, metrics);
    d.mainQueue = main;
    d.metrics = metrics;
    AccessibilityReader reader(std::move(d));
    // Focused once the reader listens, so that it hears of the focus as the program does.
    if (!desk.focusField(field)) {
        state.SkipWithError("the field could not be focused");
        return;
    }
    desk.type(typed);
    desk.textOnce(typed);
    auto read = [&] {
        std::optional<FieldRead> answer;
        reader.read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    };
    auto prefixOf = [](const FieldRead& r) { return r.snapshot() ? r.snapshot()->context.prefix : std::string(); };
    // The first read searches for the field; later ones find it again.
    std::string last;
    for (int i = 0; i < 100; ++i) {
        auto r = read();
        if (r.snapshot() && prefixOf(r).ends_with(typed)) break;
        last = r.blockedReason() ? *r.blockedReason() : r.canvasHost() ? "a canvas host" : prefixOf(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 99) {
            state.SkipWithError(("the field could not be read: " + last).c_str());
            return;
        }
    }
    int rounds = 20;
    if (const char* r = std::getenv("MOXEL_REACH_ROUNDS")) rounds = std::max(1, std::atoi(r));
    std::vector<double> times, callCounts, trips;
    int missed = 0;
    state.counters["load_1min"] = loadNow();
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            bool letter = i % 2 == 0;
            std::string expect = letter ? typed + "s" : typed;
            desk.key(letter ? "s" : "BackSpace");
            if (desk.textOnce(expect, std::chrono::seconds(3)) != expect) {
                ++missed;
                continue;
            }
            tellTrips = i == 0 && std::getenv("MOXEL_BENCH_TRIPS") != nullptr;
            long callsBefore = counting->calls.load(), tripsBefore = roundTrips.load();
            auto start = std::chrono::steady_clock::now();
            auto r = read();
            auto end = std::chrono::steady_clock::now();
            tellTrips = false;
            if (!r.snapshot() || !prefixOf(r).ends_with(expect)) {
                ++missed;
                continue;
            }
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            callCounts.push_back(double(counting->calls.load() - callsBefore));
            trips.push_back(double(roundTrips.load() - tripsBefore));
        }
    }
    // How long the host takes to show the phrase typed 1 ms a key into its emptied field, as
    // bench_reach types it: from the last key sent until a read shows it all.
    std::vector<double> catchUp;
    for (int i = 0; i < rounds; ++i) {
        if (!desk.focusField(field) || desk.textOnce("", std::chrono::seconds(3)) != "") continue;
        xdotool("type --delay 1 " + shellWord(typed));
        auto sent = std::chrono::steady_clock::now();
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3)) {
            auto r = read();
            shown = r.snapshot() && prefixOf(r).ends_with(typed);
        }
        if (shown)
            catchUp.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    state.counters["burst_catch_up_median"] = percentile(catchUp, 0.5);
    state.counters["burst_catch_up_p95"] = percentile(catchUp, 0.95);
    state.counters["burst_rounds"] = double(catchUp.size());
    state.counters["read_median"] = percentile(times, 0.5);
    state.counters["read_p95"] = percentile(times, 0.95);
    state.counters["calls"] = percentile(callCounts, 0.5);
    state.counters["round_trips"] = percentile(trips, 0.5);
    state.counters["missed"] = missed;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = moxel::bench::onADesktopEach(argc, argv, kApplications)) return *status;
    const char* only = std::getenv("MOXEL_REACH_APP");
    for (const auto& name : kApplications) {
        if (only && name != only) continue;
        auto app = application(name);
        std::vector<std::pair<std::string, std::string>> fields{{"", ""}};
        if (app && app->kind == HostKind::browser) fields = {{"/textarea", "area"}, {"/contenteditable", "edit"}};
        for (const auto& [label, field] : fields)
            benchmark::RegisterBenchmark(("ReadAfterKey/" + name + label).c_str(), ReadAfterKey, name, field)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
