// Through the real app model: what the canvas reader knows of windows (window lists, failures,
// redirected windows) is forgotten after wake, unlock, a return to the session and a display
// change, and kept through other session events.
#include <gtest/gtest.h>

#include <atomic>

#include "Screen/WindowCapture.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"

namespace moxel {
namespace {

class CountingWindows final : public WindowCapture {
public:
    std::optional<Rect> window(pid_t, std::optional<Point>, bool) override { return std::nullopt; }
    ScreenSampler::Capture capture(const Rect&, pid_t) override { return ScreenSampler::Capture::none(); }
    void forgetWindows() override { ++forgotten; }
    std::atomic<int> forgotten{0};
};

TEST(CanvasWindowsThroughTheApp, ForgottenAfterWakeUnlockAndDisplayChanges) {
    testing::DesktopFakes fakes;
    auto windows = std::make_shared<CountingWindows>();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<testing::RecordingDesktop>();
    fakes.fill(options);
    options.seams.windows = windows;
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.start();
    fakes.queue->drain();

    using E = SessionEvents::Event;
    struct Case {
        const char* name;
        E event;
        bool forgets;
    };
    const Case cases[] = {
        {"wake", E::didWake, true},
        {"unlock", E::screenUnlocked, true},
        {"back in the session", E::sessionBecameActive, true},
        {"screens awake", E::screensDidWake, true},
        {"going to sleep", E::willSleep, false},
        {"locked", E::screenLocked, false},
    };
    for (const Case& c : cases) {
        const int before = windows->forgotten.load();
        ASSERT_TRUE(fakes.session->send(c.event)) << c.name;
        fakes.queue->drain();
        EXPECT_EQ(windows->forgotten.load() - before, c.forgets ? 1 : 0) << c.name;
    }
    const int before = windows->forgotten.load();
    model.displaysChanged();
    EXPECT_EQ(windows->forgotten.load() - before, 1) << "a display change";
    model.stop();
}

}  // namespace
}  // namespace moxel
