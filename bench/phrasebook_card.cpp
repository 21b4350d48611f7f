// A phrasebook switched by its line command as the user feels it: the accept key pressed after
// "/book-legal" in another application's field (read through the accessibility reader by the
// real app model) to the card under the caret built and drawn offscreen, the phrasebook going
// off and on in turn; median and 95th percentile.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "OffscreenQuick.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "appmodel/AppModelRoad.h"
#include "library/StoreFixtures.h"

namespace {

using namespace moxel;

class QuietRuntime final : public testing::ServingRuntime {
public:
    QuietRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }
};

void LineCommandToCaretCardDrawn(benchmark::State& state) {
    bench::offscreenQuickApp();
    test::TemporaryFolder storage;
    std::filesystem::create_directories(storage.path() / "Phrases");
    std::ofstream(storage.path() / "Phrases/shelf.legal.json", std::ios::binary)
        << test::phrasebook("shelf.legal", "1.0.0", {"tort", "lien", "estoppel", "easement", "covenant", "tenancy"});
    auto runtime = std::make_shared<QuietRuntime>();
    testing::RoadRig rig(testing::RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
    ExtensionStore& store = rig.model->extensions().store();
    // The store reads its folder on a thread of its own: drain the main queue until it has.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto read = [&] { return store.loadedFromDisk() && store.allowedPhrasebooks().size() == 1u; };
    while (!read() && std::chrono::steady_clock::now() < until) {
        rig.fakes.queue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!read()) {
        state.SkipWithError("the phrasebook was not read");
        return;
    }
    const std::string line = "Dear Sam, /book-legal";
    std::vector<double> samples;
    for (auto _ : state) {
        rig.show(line.substr(0, line.size() - 1));
        rig.type(line.substr(line.size() - 1));
        rig.run([] { return false; }, 1.0);
        QElapsedTimer timer;
        timer.start();
        rig.key(KeyboardTap::Input::accept(false));
        const bool shown = rig.run([&] { return rig.model->phrasebookCard() && rig.model->phrasebookCard()->isShowing(); });
        if (!shown) {
            state.SkipWithError("no card after the command");
            break;
        }
        const QImage frame = rig.model->phrasebookCard()->window()->grabWindow();  // built, laid out and drawn
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(frame.width());
        rig.model->phrasebookCard()->hide();
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(LineCommandToCaretCardDrawn)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
