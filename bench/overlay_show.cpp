// Time from "show the suggestion" to the overlay window being on screen (exposed after its
// map), then hidden again. Runs on the X display in DISPLAY (under Xvfb: run through
// tests/accessibility/run-desktop.sh), else offscreen. Reports the median and 95th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QGuiApplication>

#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionPanel.h"
#include "Typeface/Faces.h"

namespace {

// Shows and hides one overlay repeatedly, timing each round from the call to show until its window
// reports itself exposed. The application is created once, after the environment that picks its
// platform and renderer is set, and is never destroyed; its argument count and list are static
// because Qt keeps referring to them. No event loop is running here, so each wait in the benchmark
// goes through pump.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_overlay_show";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QUICK_BACKEND", "software");
        if (qgetenv("DISPLAY").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

template <typename Check>
bool pump(Check check) {
    // The limit is a number of passes, not a time: a pass with nothing pending returns at once,
    // and a busy one handles events for about 5 ms.
    for (int i = 0; i < 20000; ++i) {
        if (check()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return check();
}

void ShowToMapped(benchmark::State& state) {
    app();
    moxel::SuggestionOverlay overlay;
    moxel::SuggestionRenderPlan plan;
    plan.x = 200;
    plan.baseline = 300;
    plan.font = moxel::Faces::named("DejaVu Sans", 11).value_or(QFont());
    plan.color = moxel::SuggestionStyle::estimatedGrey();
    moxel::SuggestionHint hint{moxel::TabHintKey{"tab", 24, 13, 9, 6, -2, 4}, moxel::Rect{100, 280, 700, 30},
                               moxel::Rect{200, 287, 1, 16}, false};
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Text that changes each round, as typing does.
        overlay.show(round++ % 2 ? "wonderful suggestion" : "onderful suggestion", plan, hint);
        bool exposed = pump([&] { return overlay.window()->isExposed(); });
        auto end = std::chrono::steady_clock::now();
        if (!exposed) {
            state.SkipWithError("the overlay was never exposed");
            break;
        }
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        overlay.hide();
        // The next round must start from an unexposed window, or its wait would end at once and
        // record almost nothing.
        pump([&] { return !overlay.window()->isExposed(); });
    }
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    // With 200 sorted samples the median is the one at index 100 and this the one at index 190.
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
    state.counters["shaped"] = moxel::SuggestionPanel::composited() ? 0 : 1;
}
BENCHMARK(ShowToMapped)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
