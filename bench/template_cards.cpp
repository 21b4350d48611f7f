// The Templates tab's own cards when the templates are long: from another tab to the Templates
// tab built and first drawn, over 250 own templates of about 90 words each in 40 categories (as
// many as the own pack's size limit holds).
// A card shows three lines of its template; what it makes for the rest is the cost measured
// here. Reports the median and the 95th percentile in milliseconds.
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

// Times the switch to one tab of a real main window: a fixture writes a template pack into a
// temporary folder, lets the model load it through its own store and opens the window, then the
// benchmark shows the tab and grabs the frame. The fixture is built on first use and shared by all
// iterations, so neither loading nor opening is in a sample. Each iteration first goes back to
// another tab, because the cost sought is that of building the cards again.
const char* const cardWords[] = {"thanks", "order",  "delivery", "refund", "meeting", "invoice", "welcome", "support",
                                 "account", "update", "schedule", "project", "review",  "payment", "contract", "visit"};

Template longTemplate(int n, std::string category) {
    std::mt19937 random(static_cast<unsigned>(n));
    auto word = [&] { return std::string(cardWords[random() % 16]); };
    Template t;
    t.id = Template::newID();
    t.trigger = "long" + std::to_string(n);
    t.title = word() + " " + word() + " " + std::to_string(n);
    t.category = std::move(category);
    std::string text = "Dear ${1:customer},\n";
    // Words 11, 23 and so on up to 83 end a line, which makes seven breaks; the last six words run
    // straight on into the closing greeting.
    for (int w = 0; w < 90; ++w) text += word() + (w % 12 == 11 ? ".\n" : " ");
    t.text = text + "Kind regards, ${me.name}.";
    return t;
}

double cardsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct CardsProgram {
    std::filesystem::path folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    CardsProgram() {
        // The process id keeps two runs at the same time apart, and clearing the folder first
        // drops what an earlier process with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("moxel-bench-cards-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<Template> own;
        std::vector<std::string> categories;
        for (int c = 0; c < 40; ++c) categories.push_back("Category " + std::to_string(c));
        // 250 over 40 leaves 10, so the first ten categories get seven templates each and the
        // others six.
        for (int n = 0; n < 250; ++n) own.push_back(longTemplate(n, categories[n % 40]));
        // The stream is a temporary that closes at the end of this statement, so the pack is whole
        // on disk before the store loads it.
        std::ofstream(folder / "MyTemplates.json") << TemplatePack::mine(own, categories).encoded();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.preferences->set(PreferenceValue(true), "onboardingComplete");
        options.runningUnderTests = true;
        options.seams.storageRoot = folder;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->templates().load();
        // Loading completes while the event loop turns, so the loop is turned here for up to 30 s.
        // Running out of time raises nothing here; the benchmark's count of 250 catches it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!model->templates().loaded() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        window = std::make_unique<MainWindow>(*model);
        window->open();
    }
    // The window was built on a reference to the model, so it goes first, and the folder goes last
    // because it is the model's storage root.
    ~CardsProgram() {
        window.reset();
        model.reset();
        std::filesystem::remove_all(folder);
    }
    QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window->window()); }
};

std::unique_ptr<CardsProgram>& heldCards() {
    static std::unique_ptr<CardsProgram> p;
    return p;
}

void LongOwnCardsBuiltAndDrawn(benchmark::State& state) {
    bench::offscreenQuickApp({.underTests = true});
    if (!heldCards()) heldCards() = std::make_unique<CardsProgram>();
    CardsProgram& p = *heldCards();
    QQuickWindow* w = p.quick();
    if (!w || p.model->templates().mine().templates.size() != 250) {
        state.SkipWithError("the window or the store did not load");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        p.window->showTab(QStringLiteral("write"));
        w->grabWindow();
        // Objects handed to deleteLater by the tab just left are deleted now, in the pause;
        // otherwise their deletion could fall into the timed part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        p.window->showTab(QStringLiteral("templates"));
        // Grabbing renders the scene and returns its image, so the clock stops only once the cards
        // are drawn.
        benchmark::DoNotOptimize(w->grabWindow());
        samples.push_back(cardsSince(start));
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(LongOwnCardsBuiltAndDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the window and model while main still runs, rather than with the static objects
    // after it.
    heldCards().reset();
    return 0;
}
