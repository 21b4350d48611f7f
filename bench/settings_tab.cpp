// The Settings tab's waits, offscreen on the software renderer: the tab opened to its first card
// drawn and to every card built (the progressive build at its own pace), cold (a fresh program)
// and after the page was built ahead of time off screen; and one keystroke in the settings
// search to its grey guess drawn. Reports the median and the 95th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Platform/MemoryPreferences.h"
#include "Routes/RouteTable.h"
#include "SettingsTab/SettingsPageModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Inference/InferenceCenter.h"
#include "App/AppModelOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds from a clock that never goes back, so a change of the system time cannot
// distort a sample.
double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Depth-first walk over the visual children, testing the item itself first and returning the first
// match. A null `from` gives null, so calls can be nested: the search benchmark looks for "input"
// inside the result of another find, which may not exist yet.
QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// True once the loader item of this card exists and its "item" property holds an object. Either
// may still be missing while the page builds, and both cases give false, so this can be polled.
bool built(QQuickWindow* window, int section) {
    QQuickItem* loader = find(window->contentItem(), QString("settings-card-%1").arg(section));
    return loader && loader->property("item").value<QObject*>() != nullptr;
}

// Runs the event loop until `done`, for at most 20 s.
template <class Done>
bool until(Done done) {
    // `done` is tested before the deadline and before any event is run, so a condition that
    // already holds returns at once. A false return means the time ran out, and callers must then
    // give up on the run.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The event call returns when nothing is pending, so this short sleep keeps the loop from
        // spinning. It also bounds how finely the waits are measured.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One whole program with its own in-memory preferences, so a new instance carries over none that
// an earlier one set.
struct Program {
    std::unique_ptr<moxel::AppModel> model;
    std::unique_ptr<moxel::MainWindow> window;
    Program() {
        auto store = std::make_shared<moxel::MemoryPreferences>();
        // Stored before the model is built, so the model never sees these preferences without it.
        store->set(moxel::PreferenceValue(true), "onboardingComplete");
        moxel::AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        // Has to come before the model is made, because the options are moved into it there.
        moxel::addDesktopServices(options);
        model = std::make_unique<moxel::AppModel>(std::move(options));
        window = std::make_unique<moxel::MainWindow>(*model);
        window->open();
        // Draws one frame during setup, so the window's first rendering is not counted in a timed
        // wait.
        quick()->grabWindow();
    }
    ~Program() {
        // Inference stops while the model still exists, and the window goes before the model it
        // was given by reference.
        model->inference().stop();
        window.reset();
        model.reset();
    }
    QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window->window()); }
    const std::vector<moxel::SettingsSection>& sections() const {
        return window->routes()->model<moxel::SettingsPageModel>("settingsPage")->sections();
    }
};

// Both waits run from the same start, so the time to all cards includes the time to the first card
// and its frame. Each iteration makes a new Program with the timer paused; with `prewarmed` the
// page is also prepared in that pause.
void open(benchmark::State& state, bool prewarmed) {
    moxel::bench::offscreenQuickApp({.underTests = true});
    std::vector<double> first, all;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        if (prewarmed) program->window->prewarm(moxel::MainTab::settings);
        QQuickWindow* w = program->quick();
        // Only this last card is watched for the end of the build, which relies on the cards being
        // built in the order of the list.
        const int last = int(program->sections().back());
        state.ResumeTiming();
        const auto start = Clock::now();
        program->model->show(moxel::Destination{moxel::MainTab::settings, {}, {}, {}});
        if (!until([&] { return built(w, 0); })) {
            state.SkipWithError("the first card was not built");
            break;
        }
        w->grabWindow();
        first.push_back(since(start));
        if (!until([&] { return built(w, last); })) {
            state.SkipWithError("the cards were not all built");
            break;
        }
        w->grabWindow();
        all.push_back(since(start));
        state.PauseTiming();
        // Teardown and the events it leaves behind are handled while the timer is paused, so they
        // do not spill into the next sample.
        program.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    moxel::bench::reportMedianP95(state, first);
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        state.counters["all_median_ms"] = all[all.size() / 2];
        // With ten samples the index is int(9.5) = 9, the slowest one, and the median above is
        // all[5], the upper of the two middle values. The min keeps the index inside the list.
        state.counters["all_p95_ms"] = all[std::min(all.size() - 1, size_t(double(all.size()) * 0.95))];
    }
}

void OpenToFirstCardAndAllCardsCold(benchmark::State& state) { open(state, false); }
BENCHMARK(OpenToFirstCardAndAllCardsCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void OpenToFirstCardAndAllCardsPrewarmed(benchmark::State& state) { open(state, true); }
BENCHMARK(OpenToFirstCardAndAllCardsPrewarmed)->Unit(benchmark::kMillisecond)->Iterations(10);

void SearchKeystrokeToGuessDrawn(benchmark::State& state) {
    moxel::bench::offscreenQuickApp({.underTests = true});
    Program program;
    QQuickWindow* w = program.quick();
    program.model->show(moxel::Destination{moxel::MainTab::settings, {}, {}, {}});
    QQuickItem* input = nullptr;
    // The field may appear only after some rounds of events, so the whole lookup is repeated until
    // both names are found. The assignment keeps the item for use below.
    if (!until([&] { return (input = find(find(w->contentItem(), "settings-search"), "input")) != nullptr; })) {
        state.SkipWithError("no search field");
        return;
    }
    // Key events sent to the window go to the item with active focus, so without this the typed
    // text would not reach the field.
    input->forceActiveFocus();
    const QString word = "start when you log in";
    std::vector<double> samples;
    for (auto _ : state) {
        for (QChar c : word) {
            const auto start = Clock::now();
            // The key code is 0 and the character travels only as the event's text, which is what
            // a text input inserts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
            // grabWindow renders before it returns, so the sample ends with the frame that follows
            // this key.
            benchmark::DoNotOptimize(w->grabWindow());
            // One sample per key, not per iteration: the phrase has 21 characters, so ten
            // iterations give 210 samples, while the benchmark's own time covers the whole phrase.
            samples.push_back(since(start));
        }
        state.PauseTiming();
        // Empties the field with the timer paused, so each round types from the first character,
        // and draws that state so it is not charged to the next key.
        input->setProperty("text", QString());
        w->grabWindow();
        state.ResumeTiming();
    }
    moxel::bench::reportMedianP95(state, samples);
}
BENCHMARK(SearchKeystrokeToGuessDrawn)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
