// The Extensions gallery as the user feels it: one key typed into its search over a library of
// 500 extensions (read from a loopback HTTPS stand-in by the real app model), from the key to the
// tiles drawn in the main window offscreen; median and 95th percentile.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "OffscreenQuick.h"
#include "addons/AddOnsRig.h"

namespace {

using namespace moxel;

void GallerySearchKeyToTilesDrawn(benchmark::State& state) {
    kittest::kitApp();  // the tests' offscreen application, with motion reduced below
    kittest::useLook(0, true);
    std::vector<std::string> listed;
    for (int i = 0; i < int(state.range(0)); ++i) listed.push_back("lib.extension" + std::to_string(i));
    addonstest::Rig rig(listed);
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    if (!addonstest::eventually([&] { return rig.gallery().own().size() == listed.size(); })) {
        state.SkipWithError("the library was not read");
        return;
    }
    const std::string query = "extension12";
    size_t typed = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        QElapsedTimer timer;
        timer.start();
        rig.gallery().setQuery(QString::fromStdString(query.substr(0, typed)));
        rig.quick->grabWindow();  // a frame: the tiles built, arranged and drawn
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(GallerySearchKeyToTilesDrawn)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
