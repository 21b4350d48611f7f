// Time from a key typed in the Write tab's scratchpad to the grey suggestion set in the editor,
// over a real app model and main window offscreen, with the loopback Ollama stand-in answering
// at once. Each key breaks the shown suggestion, so each asks the model anew. Reports the median
// and 95th percentile.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <memory>
#include <vector>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Write/PracticeTextView.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "App/AppModelOptions.h"

namespace {

using namespace moxel;

// Depth-first search through the visual children, testing an item before its descendants, so the
// first match in that order wins. A null root gives null.
QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// Runs the Qt event loop by hand on the calling thread until the check holds. The check comes
// before any event is processed, so a condition that already holds returns true at once. The loop
// never sleeps between passes, which keeps a fixed polling interval out of the measured times.
template <typename Check>
bool pump(Check check, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void KeyToGreySuggestion(benchmark::State& state) {
    bench::offscreenQuickApp({.brandFonts = true, .underTests = true});
    test::OllamaStandIn ollama;
    const std::vector<std::string> words{" lovely", " spring", " flowers."};
    ollama.on(test::OllamaStandIn::tags,
              test::OllamaStandIn::models({test::OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    // Both reply routes give the same words, so the suggestion does not depend on which one is
    // asked.
    ollama.on(test::OllamaStandIn::chat, test::continuingChat(words));
    ollama.on(test::OllamaStandIn::compatible, test::OllamaStandIn::compatibleReply(words));
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(true), "onboardingComplete");
    store->set(PreferenceValue(std::string("write")), "mainTab");
    store->set(PreferenceValue(std::string("ollama")), "inferenceSource");
    store->set(PreferenceValue(ollama.base()), "ollamaAddress");
    store->set(PreferenceValue(std::string("moxel-writer:1b")), "model");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    model->inference().configure();
    auto window = std::make_unique<MainWindow>(*model);
    window->open();
    auto* quick = qobject_cast<QQuickWindow*>(window->window());
    PracticeTextView* view = nullptr;
    QQuickItem* editor = nullptr;
    // The lookups are repeated on every pass because the items may appear only after events have
    // run; the last pass leaves both pointers set.
    if (!pump([&] {
            view = qobject_cast<PracticeTextView*>(find(quick->contentItem(), "practice-view"));
            editor = find(quick->contentItem(), "scratchpad");
            return view && editor && model->inference().ready();
        })) {
        state.SkipWithError("the scratchpad or the stand-in model never got ready");
        return;
    }
    editor->forceActiveFocus();
    // sendEvent delivers straight to the editor and returns once the press is handled, so the
    // event can live on the stack.
    auto key = [&](int qt, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, qt, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &press);
    };
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        // Rounds 0, 40 and 80 put the short draft back, so at most 40 typed letters pile up after
        // it. This happens before the clock starts.
        if (round++ % 40 == 0) {
            model->setPracticeDraft("What a");
            pump([&] { return view->findingsPending() == false; });
        }
        const auto start = std::chrono::steady_clock::now();
        key(Qt::Key_Z, "z");  // never continues " lovely…": a new request each time
        // Since pump checks first, the key must already have cleared the former guess when
        // sendEvent returns, or the wait would end at once.
        const bool shown = pump([&] { return view->hasGuess(); });
        const auto end = std::chrono::steady_clock::now();
        if (!shown) {
            // Leaves the loop rather than the function, so the teardown below still runs.
            state.SkipWithError("no grey suggestion was drawn");
            break;
        }
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    bench::reportMedianP95(state, samples);
    model->inference().stop();
    // The window was built on a reference to the model, so it goes first.
    window.reset();
    model.reset();
}
BENCHMARK(KeyToGreySuggestion)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace
