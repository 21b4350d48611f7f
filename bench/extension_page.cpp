// An extension's page as the user feels it: from opening the page of an installed extension with
// four recipes to every recipe's result drawn in the main window offscreen (the runner's 0.12 s
// pause included), with a cold engine (its script just loaded, nothing run yet) and a warm one
// (the same page opened again); median and 95th percentile.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <filesystem>
#include <fstream>

#include "AppState/ExtensionPages.h"
#include "ExtensionPage/ExtensionSamples.h"
#include "ExtensionStore/ExtensionStore.h"
#include "OffscreenQuick.h"
#include "addons/AddOnsRig.h"
#include "library/StoreFixtures.h"
#include "App/AppModelOptions.h"

namespace {

using namespace moxel;

const std::string recipes = R"(commands: {
    shout: { title: 'Shout', nameFrom: 'names', usage: '<words>', examples: ['hi', 'there'],
        run: function (ctx) { return ctx.args.toUpperCase(); } },
    count: { title: 'Count', nameFrom: 'counts', examples: ['a b c', 'one two'],
        run: function (ctx) { return String(ctx.args.split(' ').length) + ' words'; } }
}, settings: [
    { id: 'names', title: 'Names', type: 'text', value: 'shout' },
    { id: 'counts', title: 'Counts', type: 'text', value: 'count' }
])";

// Opens the page and waits for every recipe's result, then draws a frame; milliseconds.
double openToResultsDrawn(addonstest::Rig& rig, ExtensionSamples& samples) {
    ExtensionPages::of(*rig.model).setPageShown(std::nullopt);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    ExtensionPages::of(*rig.model).setPageShown(std::string("bench.recipes"));
    while (samples.results().size() < 4) {
        if (timer.elapsed() > 20'000) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    rig.quick->grabWindow();  // a frame: the cards with their results drawn
    return double(timer.nsecsElapsed()) / 1e6;
}

std::unique_ptr<addonstest::Rig> makeRig() {
    auto rig = std::make_unique<addonstest::Rig>(std::vector<std::string>{}, [](AppModelSeams& seams) {
        std::filesystem::create_directories(seams.storageRoot / "Extensions");
        std::ofstream(seams.storageRoot / "Extensions" / "bench.recipes.js", std::ios::binary)
            << test::script("bench.recipes", "1.0.0", recipes);
    });
    bool loaded = false;
    rig->model->extensions().start([&] { loaded = true; });
    addonstest::eventually([&] { return loaded; });
    return rig;
}

void ExtensionPageOpenToRecipesDrawn(benchmark::State& state) {
    kittest::kitApp();
    kittest::useLook(0, true);
    const bool warm = state.range(0) == 1;
    std::unique_ptr<addonstest::Rig> rig = makeRig();
    std::vector<double> samples;
    for (auto _ : state) {
        if (!warm) {
            // A cold engine: the scripts loaded again, nothing run in them yet.
            state.PauseTiming();
            bool loaded = false;
            rig->model->extensions().store().load([&] { loaded = true; });
            addonstest::eventually([&] { return loaded; });
            state.ResumeTiming();
        } else if (samples.empty()) {
            state.PauseTiming();
            openToResultsDrawn(*rig, *rig->window->routes()->model<ExtensionSamples>("extensionSamples"));
            state.ResumeTiming();
        }
        const double ms = openToResultsDrawn(*rig, *rig->window->routes()->model<ExtensionSamples>("extensionSamples"));
        if (ms < 0) {
            state.SkipWithError("the recipes gave no results");
            return;
        }
        samples.push_back(ms);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(ExtensionPageOpenToRecipesDrawn)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
