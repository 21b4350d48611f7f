// What the app model warms when it starts: the installed faces a canvas's face matching
// compares are listed on a thread of their own, once, and that thread has ended by the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "App/AppModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"

using namespace moxel;

namespace {

struct FacesWarmRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<moxel::testing::RecordingDesktop> desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    std::atomic<int> warmed{0};
    std::atomic<bool> onMainThread{false};
    std::atomic<bool> running{false};
    std::unique_ptr<AppModel> model;

    FacesWarmRig() {
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.desktop = desktop;
        fakes.fill(options);
        const std::thread::id main = std::this_thread::get_id();
        options.seams.warmFaces = [this, main] {
            running = true;
            if (std::this_thread::get_id() == main) onMainThread = true;
            ++warmed;
            running = false;
        };
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
};

TEST(AppModelStartWarms, TheInstalledFacesAreListedOnceOffTheMainThread) {
    FacesWarmRig rig;
    EXPECT_EQ(rig.warmed, 0) << "nothing is warmed before the start";
    rig.model->start();
    rig.model->start();  // a second start warms nothing more
    rig.model->stop();
    EXPECT_EQ(rig.warmed, 1);
    EXPECT_FALSE(rig.onMainThread) << "the list is built off the main thread";
    EXPECT_FALSE(rig.running) << "the warming has ended by the stop";
}

}  // namespace
