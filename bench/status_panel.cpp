// The status panel over 2,000 templates (offscreen, software renderer, the real app model):
// a right-click on the icon until the panel is drawn, and one key typed into its finder until the
// rows are filtered again and drawn. Reports the median and the 95th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelTemplateList.h"
#include "Platform/Preferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusItem.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelFakes.h"
#include "TemplateStore/TemplateStore.h"

namespace {

using namespace moxel;

// Both benchmarks call this before desk(), so the application object exists before the model and
// the status item are built.
QGuiApplication& app() { return moxel::bench::offscreenQuickApp({.brandFonts = false}); }

void report(benchmark::State& state, std::vector<double>& samples) { moxel::bench::reportMedianP95(state, samples); }

// 8 packs of 250 templates with words to search among.
struct Desk {
    // The process id keeps two runs at the same time from writing into one folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("moxel-bench-panel-" + std::to_string(::getpid()));
    moxel::testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StatusItem> item;

    // Writes the template files first, then starts the model on that folder and runs its queue by
    // hand until the store has loaded. The status item comes last because it needs the running
    // model.
    Desk() {
        static const char* words[] = {"thanks", "meeting", "invoice", "address", "signature", "holiday", "report",
                                      "welcome", "reminder", "schedule", "payment", "follow", "update", "notes"};
        // A fixed seed, so the same sequence of random numbers is drawn on every run and results
        // can be compared.
        std::mt19937 random(7);
        std::filesystem::create_directories(folder / "Templates");
        std::vector<Template> mine;
        for (int p = 0; p < 8; ++p) {
            std::vector<Template> templates;
            for (int i = 0; i < 250; ++i) {
                Template t;
                t.id = Template::newID();
                // Pack number and index make each trigger unique although the words repeat, for
                // example "signature-3-17".
                t.trigger = std::string(words[random() % 14]) + "-" + std::to_string(p) + "-" + std::to_string(i);
                t.title = std::string(words[random() % 14]) + " " + words[random() % 14];
                t.text = "Hello ${1:name}, about the " + std::string(words[random() % 14]) + ".";
                templates.push_back(t);
            }
            // The first 250 templates become the user's own file and the other seven packs become
            // library files: 250 + 7 * 250 = 2,000.
            if (p == 0) mine = templates;
            else {
                TemplatePack pack("lib.bench" + std::to_string(p), "Bench", "1.0.0", "Bench", "", std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, templates);
                // The stream is a temporary, so the file is flushed and closed at the end of this
                // statement, before the model starts and reads the folder.
                std::ofstream(folder / "Templates" / (pack.id + ".json")) << pack.encoded();
            }
        }
        std::ofstream(folder / "MyTemplates.json") << TemplatePack::mine(mine, std::nullopt).encoded();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        // Set after the fakes have filled the options, so this folder is the one that counts even
        // if they set one too.
        options.seams.storageRoot = folder;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->start();
        // The queue runs only when told to, so loading advances one task at a time here. The loop
        // stops as soon as the store reports loaded, and the bound of 5,000 keeps a failed load
        // from hanging the run; the "templates" counter then shows how many there really were.
        for (int i = 0; i < 5000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
        // No status area; a clock never within the reopen pause.
        struct Host final : StatusItem::Host {
            double seconds = 0;
            void openMainWindow() override {}
            void quit() override {}
            std::optional<bool> trayAvailable() override { return false; }
            // Each call moves the clock on by ten seconds (10, 20, 30 and so on), so a click soon
            // after a close still counts as a later one.
            std::optional<double> now() override { return seconds += 10; }
        };
        item = std::make_unique<StatusItem>(*model, std::make_shared<Host>());
        item->start();
    }
    ~Desk() {
        // The item goes first because it holds a reference to the model, and the folder is removed
        // only after the model has stopped. The error_code overload reports failure without
        // throwing, which matters in a destructor.
        item.reset();
        model->stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built on the first call and shared by both benchmarks, so the files are written and loaded once,
// before the timed loops. It stays until the process ends.
Desk& desk() {
    static Desk* d = new Desk();
    return *d;
}

void drawn(QQuickWindow* window) {
    window->grabWindow();  // lays out and renders the frame
}

void IconClickToPanelShown(benchmark::State& state) {
    app();
    auto& d = desk();
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        d.item->clicked(StatusItem::Click::secondary);
        // Without this forced frame the sample would end when the click returns, before the panel
        // has been rendered.
        drawn(d.item->panelWindow());
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // Closed with the timer paused, and its events run, so each sample starts from a closed
        // panel.
        d.item->closePanel();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Shows in the results that the full set was listed; 0 means there is no panel after the loop.
    state.counters["templates"] = double(d.item->panel() ? d.item->panel()->templateList().total() : 0);
    report(state, samples);
}
BENCHMARK(IconClickToPanelShown)->Unit(benchmark::kMillisecond)->Iterations(40);

void FinderKeyToRowsRefiltered(benchmark::State& state) {
    app();
    auto& d = desk();
    // The panel is opened once, before the loop, so only filtering and drawing are timed.
    d.item->clicked(StatusItem::Click::secondary);
    auto& list = d.item->panel()->templateList();
    // Queries grow by one letter and then jump to a new word, so both narrowing ("sig" to "sign")
    // and starting over ("signa" to "m") are measured. The 120 iterations go through the twelve
    // exactly ten times.
    const QString typed[] = {"s", "si", "sig", "sign", "signa", "m", "me", "mee", "meet", "h", "ho", "hol"};
    std::vector<double> samples;
    std::size_t i = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Sets the query on the list directly, so the cost of delivering a key event is not part
        // of the sample.
        list.setQuery(typed[i++ % 12]);
        drawn(d.item->panelWindow());
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["templates"] = double(list.total());
    report(state, samples);
}
BENCHMARK(FinderKeyToRowsRefiltered)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
