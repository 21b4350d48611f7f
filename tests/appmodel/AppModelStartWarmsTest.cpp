// What the app model warms when it starts: the installed faces a canvas's face matching
// compares are listed on a thread of their own (named for top -H), once, and that thread has
// ended by the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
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
    std::mutex nameLock;
    std::string threadName;  // the warming thread's name, as top -H shows it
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
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            {
                std::lock_guard guard(nameLock);
                threadName = name;
            }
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
    EXPECT_EQ(rig.threadName, "face pool");
    EXPECT_FALSE(rig.running) << "the warming has ended by the stop";
}

}  // namespace
