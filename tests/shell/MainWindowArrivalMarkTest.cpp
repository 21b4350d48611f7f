// The main window over a real app model marks the moment a tab page starts its arrival for the
// profiler ("Arrives.start"): a page reached after the first does; the first page, a page under
// Reduce Motion and a page under the test harness show at once and mark nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Kit/KitAppearance.h"
#include "Platform/Perf.h"
#include "Platform/Log.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

// Counts the "Arrives.start" moments written while it lives.
struct ArrivalMarks {
    int count = 0;
    bool wasUnderTests = KitAppearance::shared().underTests();
    ArrivalMarks(bool underTests, bool reduceMotion) {
        KitAppearance::shared().setUnderTests(underTests);
        kittest::useLook(0, reduceMotion);
        Log::setSink([this](Log::Level, std::string_view area, std::string_view message) {
            if (area == "SIGNPOST" && message.find("event Arrives.start") != std::string_view::npos) ++count;
        });
        Perf::setEnabled(true);
    }
    ~ArrivalMarks() {
        Perf::setEnabled(false);
        Log::setSink({});
        KitAppearance::shared().setUnderTests(wasUnderTests);
        kittest::useLook(0, false);
    }
};

TEST(ShellMainWindowArrivalMark, APageReachedAfterTheFirstMarksItsArrival) {
    kittest::kitApp();
    struct Case {
        const char* what;
        bool underTests;
        bool reduceMotion;
        int marks;  // after the window opens on Write and moves to Templates
    } cases[] = {
        {"motion as the user has it", false, false, 1},
        {"Reduce Motion", false, true, 0},
        {"under the test harness", true, false, 0},
    };
    for (const Case& c : cases) {
        ArrivalMarks marks(c.underTests, c.reduceMotion);
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(true), "onboardingComplete");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        AppModel model(std::move(options));
        model.setTab(MainTab::write);
        MainWindow window(model);
        window.open();
        kittest::settle(10);
        EXPECT_EQ(marks.count, 0) << c.what << ": the first page shows at once";
        ASSERT_TRUE(window.showTab("templates")) << c.what;
        kittest::settle(10);
        EXPECT_EQ(marks.count, c.marks) << c.what;
    }
}

}  // namespace
}  // namespace moxel
