// The Templates tab over a large store, offscreen on the software renderer: the tab built and
// first drawn (from another tab to the Templates tab drawn), and one search keystroke to its
// results drawn. The store holds 2,000 templates: the own pack at its limit of 300 templates
// in 40 categories, and 1,700 in learned packs. Reports the median and the 95th percentile in
// milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "TemplateStore/TemplateStore.h"
#include "App/AppModelOptions.h"

using namespace moxel;

namespace {

const char* const words[] = {"thanks", "order",  "delivery", "refund", "meeting", "invoice", "welcome", "support",
                             "account", "update", "schedule", "project", "review",  "payment", "contract", "visit"};

Template make(int n, std::optional<std::string> category) {
    std::mt19937 random(static_cast<unsigned>(n));
    auto word = [&] { return std::string(words[random() % 16]); };
    Template t;
    t.id = Template::newID();
    t.trigger = "t" + std::to_string(n);
    t.title = word() + " " + word() + " " + std::to_string(n);
    t.category = std::move(category);
    t.text = "Thank you for your " + word() + " " + word() + ", ${1:customer}.\nWe will ${2|send,bring|} it on " +
             "${date}. Kind " + word() + " from ${me.name}.";
    return t;
}

// What the program's event loop does after a frame and this benchmark otherwise never would: the
// pages a loader let go (the tab left, the own cards turned into search results) are deleted.
// Kept, they pile up, and their repeaters follow the tab's card lists after their views are gone.
void letGo() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Program {
    std::filesystem::path folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    Program() {
        folder = std::filesystem::temp_directory_path() / ("moxel-bench-templates-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<Template> own;
        std::vector<std::string> categories;
        for (int c = 0; c < 40; ++c) categories.push_back("Category " + std::to_string(c));
        for (int n = 0; n < 300; ++n) own.push_back(make(n, categories[n % 40]));
        std::ofstream(folder / "MyTemplates.json") << TemplatePack::mine(own, categories).encoded();

        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.preferences->set(PreferenceValue(true), "onboardingComplete");
        options.runningUnderTests = true;
        options.seams.storageRoot = folder;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->templates().load();
        for (int start = 300; start < 2000; start += 250) {
            std::vector<Template> list;
            for (int n = start; n < std::min(2000, start + 250); ++n) list.push_back(make(n, std::nullopt));
            TemplatePack pack("library.bench" + std::to_string(start), "Bench " + std::to_string(start), "1.0.0", "Bench", "",
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(list));
            model->templates().install(pack.encoded(), TemplateSource::library, {});
        }
        window = std::make_unique<MainWindow>(*model);
        window->open();
    }
    ~Program() {
        window.reset();
        model.reset();
        std::filesystem::remove_all(folder);
    }
    QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window->window()); }
};

// Made by the first benchmark that runs; ended by `main` once all have run, which removes its folder.
std::unique_ptr<Program>& held() {
    static std::unique_ptr<Program> p;
    return p;
}

Program& program() {
    bench::offscreenQuickApp({.underTests = true});
    if (!held()) held() = std::make_unique<Program>();
    return *held();
}

void TemplatesTabBuiltAndDrawn(benchmark::State& state) {
    Program& p = program();
    QQuickWindow* w = p.quick();
    if (!w || p.model->templates().mine().templates.size() != 300) {
        state.SkipWithError("the window or the store did not load");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        p.window->showTab(QStringLiteral("write"));
        w->grabWindow();
        letGo();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        p.window->showTab(QStringLiteral("templates"));
        benchmark::DoNotOptimize(w->grabWindow());
        samples.push_back(since(start));
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(TemplatesTabBuiltAndDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

void SearchKeystrokeToResultsDrawn(benchmark::State& state) {
    Program& p = program();
    QQuickWindow* w = p.quick();
    if (!w) {
        state.SkipWithError("the window did not load");
        return;
    }
    p.window->showTab(QStringLiteral("templates"));
    w->grabWindow();
    letGo();
    const std::string typed = "refund";
    std::vector<double> samples;
    for (auto _ : state) {
        for (std::size_t i = 1; i <= typed.size(); ++i) {
            auto start = std::chrono::steady_clock::now();
            p.model->templates().setQuery(typed.substr(0, i));
            benchmark::DoNotOptimize(w->grabWindow());
            samples.push_back(since(start));
            letGo();
        }
        state.PauseTiming();
        p.model->templates().setQuery("");
        w->grabWindow();
        letGo();
        state.ResumeTiming();
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(SearchKeystrokeToResultsDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window and the model go while the application still runs, then the store's folder.
    held().reset();
    return 0;
}
