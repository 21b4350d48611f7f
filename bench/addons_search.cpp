// The Add-ons search as the user feels it: one key typed into the tab's search box over a library
// of 500 extensions (read from a loopback HTTPS stand-in by the real app model) and the built-in
// model catalogue, from the key to the grouped results drawn in the main window offscreen;
// median and 95th percentile.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "AddOns/AddOnsFind.h"
#include "OffscreenQuick.h"
#include "addons/AddOnsRig.h"

namespace {

using namespace moxel;

void AddOnsSearchKeyToResultsDrawn(benchmark::State& state) {
    kittest::kitApp();  // the tests' offscreen application, with motion reduced below
    kittest::useLook(0, true);
    std::vector<std::string> listed;
    for (int i = 0; i < int(state.range(0)); ++i) listed.push_back("lib.extension" + std::to_string(i));
    addonstest::Rig rig(listed);
    if (!addonstest::eventually([&] { return rig.libraryRead() && rig.page().libraryCount() == int(listed.size()); })) {
        state.SkipWithError("the library was not read");
        return;
    }
    AddOnsFind& find = AddOnsFind::of(*rig.model);
    const std::string query = "extension12";
    size_t typed = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        QElapsedTimer timer;
        timer.start();
        find.setQuery(query.substr(0, typed));
        rig.quick->grabWindow();  // a frame: the groups built, arranged and drawn
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(AddOnsSearchKeyToResultsDrawn)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
