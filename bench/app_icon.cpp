// The program's icon and the mascot: recolouring one 1024-pixel tile (the work done each time the
// tile or the pick changes), building and first drawing a row of live mascots wearing every pick,
// the App icon section's build and first draw, and paging its strip from end to end (median and
// 95th percentile per run, per step for the paging).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "AppIcon/AppIconChoice.h"
#include "AppIcon/AppIconImage.h"
#include "AppIcon/AppIconPane.h"
#include "Platform/MemoryPreferences.h"
#include "AppIcon/DockTile.h"
#include "Mascot/MoxelPictures.h"
#include "OffscreenQuick.h"

namespace {

using namespace moxel;

void Recolour1024Tile(benchmark::State& state) {
    bench::offscreenQuickApp();
    const auto charcoal = AppIconImage::render("AppIconNinja");
    const auto white = AppIconImage::render("AppIconNinjaWhite");
    if (!charcoal || !white) return state.SkipWithError("the drawings are missing");
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto image = DockTile::image(*charcoal, *white, TileColour::navy(), 1024);
        benchmark::DoNotOptimize(image);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(Recolour1024Tile)->Unit(benchmark::kMillisecond);

void ShowIconFromDrawings(benchmark::State& state) {
    bench::offscreenQuickApp();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto image = AppIconImage::drawing(AppIconPick::shown("AppIconStudent"), TileColour::cream());
        benchmark::DoNotOptimize(image);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(ShowIconFromDrawings)->Unit(benchmark::kMillisecond);

void BuildAndDraw54Mascots(benchmark::State& state) {
    bench::offscreenQuickApp();
    Mascot::registerTypes();
    QStringList ids;
    for (const auto& pick : AppIconPick::all()) ids << QString::fromStdString(pick.id);
    const QByteArray source = "import QtQuick\nimport AmberMoxel.Mascot\nFlow { width: 1200; property var picks: []\n"
                              "Repeater { model: parent.picks; MoxelMark { required property string modelData; height: 84; "
                              "wearing: modelData } } }";
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(source, QUrl("qrc:/bench/Mascots.qml"));
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"picks", ids}}));
        if (!root) return state.SkipWithError(component.errorString().toStdString().c_str());
        QQuickWindow window;
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.resize(1200, 900);
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(BuildAndDraw54Mascots)->Unit(benchmark::kMillisecond)->Iterations(10);

// The section's card, made and drawn once offscreen.
struct PaneScene {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    AppIconChoice choice{store};
    AppIconPane pane{choice};
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow window;
    bool make() {
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/AppIcon/qml/AppIconSettings.qml"));
        root.reset(component.createWithInitialProperties({{"pane", QVariant::fromValue<QObject*>(&pane)}, {"width", 700}}));
        if (!root) return false;
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.resize(700, 600);
        return true;
    }
};

void AppIconPaneBuildAndFirstDraw(benchmark::State& state) {
    bench::offscreenQuickApp();
    Mascot::registerTypes();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PaneScene scene;
        if (!scene.make()) return state.SkipWithError("the section did not load");
        const QImage frame = scene.window.grabWindow();
        benchmark::DoNotOptimize(frame);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(AppIconPaneBuildAndFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(10);

void AppIconStripPaging(benchmark::State& state) {
    bench::offscreenQuickApp();
    Mascot::registerTypes();
    PaneScene scene;
    if (!scene.make()) return state.SkipWithError("the section did not load");
    scene.window.grabWindow();
    auto* strip = scene.root->findChild<QQuickItem*>("strip");
    if (!strip) return state.SkipWithError("no strip");
    std::vector<double> samples;
    for (auto _ : state) {
        // One arrow step after another to the end, then back to the start; each step drawn.
        for (int direction : {+1, -1}) {
            for (int step = 0; step < 12; ++step) {
                QElapsedTimer timer;
                timer.start();
                const double x = strip->property("contentX").toDouble() + 30;
                const int family = scene.pane.pageTo(x, strip->width(), scene.pane.contentWidth(), direction);
                strip->setProperty("contentX", scene.pane.positionOf(family, strip->width(), scene.pane.contentWidth()) - 30);
                const QImage frame = scene.window.grabWindow();
                benchmark::DoNotOptimize(frame);
                samples.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(AppIconStripPaging)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
