// The kit's two costs that users feel: building the gallery of every component and drawing it
// the first time (offscreen, software renderer), and one step of keyboard navigation through a
// grid of 500 cards (the key, the focus moving, the scroll and the next frame drawn). Reports
// the median and the 95th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "OffscreenQuick.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"

namespace {

// Both benchmarks call this before they create an engine or a window, because Qt Quick needs a
// QGuiApplication to exist first.
QGuiApplication& app() { return moxel::bench::offscreenQuickApp(); }

void report(benchmark::State& state, std::vector<double>& samples) { moxel::bench::reportMedianP95(state, samples); }

void GalleryBuildAndFirstRender(benchmark::State& state) {
    app();
    std::vector<double> samples;
    for (auto _ : state) {
        // The clock starts before the engine is made, so each sample pays for a new engine and for
        // loading the gallery's QML, not just for drawing it.
        auto start = std::chrono::steady_clock::now();
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Kit/qml/KitGallery.qml"));
        std::unique_ptr<QObject> root(component.create());
        auto* item = qobject_cast<QQuickItem*>(root.get());
        // A failed create() returns null and the cast passes null on, so this one check covers
        // both a load error and a root that is not an Item.
        if (!item) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            break;
        }
        QQuickWindow window;
        // This sets the visual parent only; root still owns the item. Locals die in reverse order,
        // so the window goes before the item, and the item before its engine. That teardown comes
        // after the sample is taken.
        item->setParentItem(window.contentItem());
        window.resize(int(item->width()), int(item->height()));
        window.show();
        // grabWindow() renders the frame before it returns, so the sample holds a finished drawing
        // without running an event loop.
        QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The library takes seconds here, while samples stays in milliseconds for the report.
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    report(state, samples);
}
BENCHMARK(GalleryBuildAndFirstRender)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The benchmark below depends on two names in this text: objectName "grid", by which it finds the
// item, and the ids "card0" to "card499", whose number it reads after the four letters. The ids
// and each card's own name must be built alike.
const char* kGrid = R"(
import QtQuick
import AmberMoxel.Kit
Flickable {
    id: scroller
    width: 1040; height: 720
    contentHeight: grid.implicitHeight
    property alias grid: grid
    CardKeyGrid {
        id: grid
        objectName: "grid"
        width: scroller.width
        scroller: scroller
        label: "Cards"
        ids: Array.from({length: 500}, function(_, i) { return "card" + i })
        Repeater {
            model: 500
            KeyedCard {
                required property int index
                card: "card" + index
                label: "Card " + (index + 1)
                focusedCard: grid.focusedCard
                height: 96
                PaperCard {
                    anchors.fill: parent
                    lift: 1
                    Text { x: 14; y: 14; text: "Card " + (index + 1); font: Kit.serif(17); color: Colours.ink }
                    Text { x: 14; y: 44; text: "A template kept for the bench"; font: Kit.systemFont(12.5); color: Colours.ink2 }
                }
            }
        }
    }
}
)";

void CardGridKeyStep(benchmark::State& state) {
    app();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL serves as the base for relative paths and as the name in error messages; the QML
    // itself comes from kGrid.
    component.setData(kGrid, QUrl("qrc:/bench/Grid.qml"));
    std::unique_ptr<QObject> root(component.create());
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    item->setParentItem(window.contentItem());
    window.resize(1040, 720);
    window.show();
    // Draws the first frame outside the timing, so that the first key step does not carry its
    // cost.
    window.grabWindow();
    auto* grid = item->findChild<QQuickItem*>("grid");
    // The window hands key events to its active focus item, so the grid must hold the focus before
    // the first press.
    grid->forceActiveFocus();
    QCoreApplication::processEvents();
    std::vector<double> samples;
    int step = 0;
    double deepest = 0;  // the furthest card reached: the steps really move the focus
    // With 300 iterations, steps 0 to 149 give 0 and press Down, and steps 150 to 299 give 1 and
    // press Up: one trip each way.
    for (auto _ : state) {
        // Down through the rows, then back up, and again.
        int key = (step++ / 150) % 2 ? Qt::Key_Up : Qt::Key_Down;
        auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent() delivers the key before returning, so the event can live on the stack and
        // the grab that follows draws its result.
        QCoreApplication::sendEvent(&window, &press);
        QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        // Read after the time is taken. "card37" becomes "37" and then 37; an empty value counts
        // as 0.
        deepest = std::max(deepest, grid->property("current").toString().mid(4).toDouble());
    }
    state.counters["deepest_card"] = deepest;
    state.counters["last_card"] = grid->property("current").toString().mid(4).toDouble();
    report(state, samples);
}
BENCHMARK(CardGridKeyStep)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
