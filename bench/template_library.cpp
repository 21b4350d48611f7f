// The Templates tab's library place over a signed shelf of 200 template packs holding 2,000
// templates, served by the library stand-in and read for search: one search keystroke to the pack
// cards drawn (the results worked out at once, without the typing pause), offscreen on the
// software renderer. Reports the median and the 95th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <chrono>
#include <memory>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/TemplateLibraryModel.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "TemplateStore/TemplateStore.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"
#include "App/AppModelOptions.h"

using namespace moxel;

namespace {

const char* const words[] = {"thanks", "order",  "delivery", "refund", "meeting", "invoice", "welcome", "support",
                             "account", "update", "schedule", "project", "review",  "payment", "contract", "visit"};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Program {
    test::TemporaryFolder storage;
    test::TemporaryFolder keys;
    // Made in the keys folder, so that member has to be declared above this one: members are
    // initialised in the order of declaration.
    test::FeedKey key = test::FeedKey::make(keys.path(), "library");
    test::LibraryStandIn server;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    Program() {
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
        using Shelf = ExtensionRegistry::Shelf;
        using Source = ExtensionRegistry::Source;
        std::vector<nlohmann::json> listed;
        int n = 0;
        for (int p = 0; p < 200; ++p) {
            std::vector<Template> templates;
            // The counter n runs on across the packs, from 0 to 1999, which keeps triggers and
            // titles distinct over the whole shelf.
            for (int t = 0; t < 10; ++t, ++n) {
                Template made;
                made.id = Template::newID();
                made.trigger = "t" + std::to_string(n);
                // The first word changes with each template and the second every sixteen: n = 35
                // gives "refund delivery 35".
                made.title = std::string(words[n % 16]) + " " + words[(n / 16) % 16] + " " + std::to_string(n);
                // As 7 and 16 share no factor, sixteen templates in a row use all sixteen words,
                // in another order than the titles: n = 35 gives 245 % 16 = 5, "invoice". So a
                // query can match a template by its text where the title lacks the word.
                made.text = "Thank you for your " + std::string(words[(n * 7) % 16]) + ", ${1:customer}.";
                templates.push_back(std::move(made));
            }
            const std::string id = "lib.bench" + std::to_string(p);
            TemplatePack pack(id, "Bench " + std::to_string(p), "1.0.0", "Bench", "Templates for " + std::string(words[p % 16]),
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::move(templates));
            // Encoded once: the digest in the listing is taken from the same bytes that are
            // served, so the two agree.
            const std::string bytes = pack.encoded();
            const std::string path = ExtensionRegistry::packagePrefix(Shelf::templates, Source::library) + id + ".json";
            auto item = test::listed(id, path, ExtensionRegistry::sha256(bytes), "1.0.0");
            // The tags follow the title's pattern, by pack: pack 35 is tagged "refund" and
            // "delivery", while pack 0 has "thanks" twice.
            item["tags"] = std::vector<std::string>{words[p % 16], words[(p / 16) % 16]};
            listed.push_back(item);
            server.serve("/" + path, {.body = bytes});
        }
        nlohmann::json document = test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::templates),
                                                      "2026-10-26T12:00:00Z", listed);
        // The index is signed with the fixture's own key; the model can check it because the
        // public half is passed in the options below.
        server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library),
                     {.body = test::envelopeSignedByOpenSSL(key, keys.path(), document.dump())});

        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.preferences->set(PreferenceValue(true), "onboardingComplete");
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{Source::library, key.publicKey}};
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->extensions().catalog().setSession(server.session());
        model->templates().load();
        window = std::make_unique<MainWindow>(*model);
        window->open();
        // Opens the tab directly at the library scope, so the page whose cards are timed is the
        // one in the window.
        TemplatesRoute route;
        route.scope = {TemplateScope::Kind::library, ""};
        model->show(Destination{MainTab::templates, {}, {}, route});
        auto& catalog = model->extensions().catalog();
        // Reading is asked for again until all 200 packs have a preview, for at most 30 rounds. A
        // shelf that stays short is reported by the benchmark's own count.
        for (int round = 0; round < 30 && catalog.templatePreviews().size() < 200; ++round) {
            bool read = false;
            catalog.readForSearch([&] { read = true; });
            // processEvents comes back as soon as nothing is pending, often well before its 5 ms,
            // hence the high limit on turns.
            for (int i = 0; i < 200000 && !read; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    QQuickWindow* quick() const { return qobject_cast<QQuickWindow*>(window->window()); }
    TemplateLibraryModel& library() { return *window->routes()->model<TemplateLibraryModel>("templateLibrary"); }
};

Program& program() {
    bench::offscreenQuickApp({.underTests = true});
    static Program* p = new Program();
    return *p;
}

// The search answers after its pause (0.15 s after the last key) on a worker thread: the main
// loop turns until the answer is on the page.
void settleSearch(TemplateLibraryModel& library) {
    // Runs what the new query has queued before the state is asked for; a search still waiting in
    // the queue could otherwise pass for a finished one.
    QCoreApplication::processEvents();
    while (library.state().busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more turn for events queued by the answer itself, so that the frame grabbed next shows
    // the results.
    QCoreApplication::processEvents();
}

void LibrarySearchKeystrokeToCardsDrawn(benchmark::State& state) {
    Program& p = program();
    QQuickWindow* w = p.quick();
    if (!w || p.model->extensions().catalog().templatePreviews().size() != 200) {
        // The counts tell the causes apart: few listed points to the index, many listed but few
        // read points to the packs.
        state.SkipWithError(("the window or the shelf's packs did not load: " + std::to_string(p.model->extensions().catalog().templates().size()) + " listed, " + std::to_string(p.model->extensions().catalog().templatePreviews().size()) + " read" + (p.model->extensions().catalog().failed() ? ", failed" : "")).c_str());
        return;
    }
    // The page's first drawing is done here, outside the samples.
    w->grabWindow();
    const std::string typed = "refund";
    std::vector<double> samples;
    for (auto _ : state) {
        // Queries "r", "re" and so on to "refund": each key is a sample of its own, so one
        // iteration gives six and the five iterations give 30.
        for (std::size_t i = 1; i <= typed.size(); ++i) {
            auto start = std::chrono::steady_clock::now();
            p.model->templates().setQuery(typed.substr(0, i));
            settleSearch(p.library());
            benchmark::DoNotOptimize(w->grabWindow());
            samples.push_back(since(start));
        }
        // Back to the unfiltered shelf, drawn and settled, so that the next "r" starts from the
        // same page as the first one did.
        state.PauseTiming();
        p.model->templates().setQuery("");
        settleSearch(p.library());
        w->grabWindow();
        state.ResumeTiming();
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(LibrarySearchKeystrokeToCardsDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
