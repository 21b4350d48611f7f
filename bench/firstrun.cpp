// The first run's two waits that users feel, offscreen on the software renderer: the program's
// start to its main window drawn (a fresh app model with no settings, the main window made,
// shown and drawn, which opens the wizard), and one wizard step to the next one drawn (the
// forward control, the new step built, the frame drawn). Reports the median and the 95th
// percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "App/AppModel.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/MainWindow.h"

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_firstrun";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("MOXEL_UNDER_TESTS", "1");
        auto* made = new QGuiApplication(argc, argv);
        moxel::BrandFonts::registerFonts();
        moxel::Kit::registerTypes();
        moxel::DesktopLook still;
        still.reduceMotion = true;  // every frame final: the costs of building and drawing alone
        moxel::KitAppearance::shared().setDesktop(still);
        return made;
    }();
    return *a;
}

void report(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Program {
    std::unique_ptr<moxel::AppModel> model;
    std::unique_ptr<moxel::MainWindow> window;
    Program() {
        moxel::AppModelOptions options;
        options.preferences = std::make_shared<moxel::MemoryPreferences>();
        options.runningUnderTests = true;
        model = std::make_unique<moxel::AppModel>(std::move(options));
        window = std::make_unique<moxel::MainWindow>(*model);
        window->open();
    }
    ~Program() {
        window.reset();
        model.reset();
    }
    QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window->window()); }
};

void StartToMainWindowDrawn(benchmark::State& state) {
    app();
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto program = std::make_unique<Program>();
        QQuickWindow* w = program->quick();
        if (!w) {
            state.SkipWithError("the main window did not load");
            break;
        }
        benchmark::DoNotOptimize(w->grabWindow());
        samples.push_back(since(start));
        state.PauseTiming();
        program.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, samples);
}
BENCHMARK(StartToMainWindowDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

void WizardStepToNextStepDrawn(benchmark::State& state) {
    app();
    Program program;
    QQuickWindow* w = program.quick();
    if (!w) {
        state.SkipWithError("the main window did not load");
        return;
    }
    w->grabWindow();
    std::vector<double> samples;
    for (auto _ : state) {
        // Welcome → Keys → Model → Access, then back to the start (not timed).
        for (int step = 0; step < 3; ++step) {
            auto start = std::chrono::steady_clock::now();
            program.window->onboardingModel()->forward();
            benchmark::DoNotOptimize(w->grabWindow());
            samples.push_back(since(start));
        }
        state.PauseTiming();
        program.model->setOnboardingStep(0);
        w->grabWindow();
        state.ResumeTiming();
    }
    report(state, samples);
}
BENCHMARK(WizardStepToNextStepDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
