#pragma once
// Shared by the benches that draw Qt Quick views: one offscreen application with the kit
// registered and motion reduced (every frame final, so only building and drawing are timed),
// and the median / 95th percentile counters of a run's samples.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <vector>

#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"

namespace moxel::bench {

struct OffscreenOptions {
    bool brandFonts = true;   // register the brand serif before any view
    bool underTests = false;  // the program's test mode (no desktop services)
};

// Made on the first call; later calls answer the same application.
inline QGuiApplication& offscreenQuickApp(OffscreenOptions options = {}) {
    static int argc = 1;
    static char name[] = "moxel_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [&] {
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (options.underTests) qputenv("MOXEL_UNDER_TESTS", "1");
        auto* made = new QGuiApplication(argc, argv);
        if (options.brandFonts) BrandFonts::registerFonts();
        Kit::registerTypes();
        DesktopLook still;
        still.reduceMotion = true;
        KitAppearance::shared().setDesktop(still);
        return made;
    }();
    return *app;
}

inline void reportMedianP95(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
}

}  // namespace moxel::bench
