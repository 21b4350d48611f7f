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

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "App/AppModelOptions.h"

namespace {

QGuiApplication& app() { return moxel::bench::offscreenQuickApp({.underTests = true}); }

void report(benchmark::State& state, std::vector<double>& samples) { moxel::bench::reportMedianP95(state, samples); }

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
        moxel::addDesktopServices(options);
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
