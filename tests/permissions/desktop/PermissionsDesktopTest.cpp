// The permission checks against a real desktop session: the accessibility bus of
// run-desktop.sh is switched on, the Xvfb display has XTEST and answers captures, and
// switching accessibility off is found and repaired by "Allow Again".
#include <gtest/gtest.h>

#include <cstdlib>

#include "Permissions/A11yBus.h"
#include "Permissions/PermissionChecks.h"
#include "Shell/Composition/DesktopPermissions.h"
#include "Permissions/AccessibilityPermission.h"
#include "Permissions/Permissions.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"

namespace moxel {
namespace {

using Probe = AccessibilityEvidence::Probe;

// Runs the main queue until `done` holds (every step here posts its answer).
template <typename Pred> void runUntil(ManualMainQueue& queue, Pred done) {
    for (int i = 0; i < 200 && !done(); ++i) queue.runNext();
    ASSERT_TRUE(done());
}

TEST(PermissionsDesktopChecks, AccessibilityIsProvenAndKeysAndCapturesWork) {
    ASSERT_TRUE(A11yBus::address(5000).has_value());
    EXPECT_EQ(A11yBus::isEnabled(5000), std::optional<bool>(true));
    EXPECT_TRUE(PermissionChecks::xtestPresent());
    EXPECT_TRUE(PermissionChecks::rootCaptureWorks());

    auto queue = std::make_shared<ManualMainQueue>();
    AccessibilityPermission probe(queue, desktopAccessibilityChecks(5.0));
    EXPECT_EQ(probe.queue().label(), "app.ambermoxel.permission");
    std::optional<AccessibilityEvidence> evidence;
    probe.check([&](AccessibilityEvidence e) { evidence = e; });
    runUntil(*queue, [&] { return evidence.has_value(); });
    EXPECT_EQ(*evidence, (AccessibilityEvidence{true, Probe::allowed, true}));

    auto live = desktopPrivacySystem(queue);
    EXPECT_TRUE(live->accessibilityTrusted());
    EXPECT_TRUE(live->postEventsAllowed());
    EXPECT_TRUE(live->screenCaptureAllowed());
}

TEST(PermissionsDesktopRepair, SwitchedOffIsFoundAndAllowAgainSwitchesItOn) {
    unsetenv("MOXEL_UNDER_TESTS");
    auto queue = std::make_shared<ManualMainQueue>();
    bool tapRunning = false;
    struct Tap final : Permissions::Keyboard, Permissions::Focus, Permissions::Launcher, ProcessEnd {
        explicit Tap(bool& running) : isRunning(running) {}
        bool& isRunning;
        int launches = 0;
        KeyboardTap::Start start() override {
            isRunning = true;
            return KeyboardTap::Start::running;
        }
        void stop() override { isRunning = false; }
        bool running() override { return isRunning; }
        void whenSettled(std::function<void()>) override {}
        void setGranted(bool) override {}
        void attach() override {}
        void open(const std::string&, const std::vector<std::string>&,
                  std::function<void(std::optional<std::string>)> done) override {
            ++launches;
            done(std::string("not in a test"));
        }
        void end() override {}
    };
    auto tap = std::make_shared<Tap>(tapRunning);
    Permissions::Services s;
    s.preferences = std::make_shared<MemoryPreferences>();
    s.keyboard = tap;
    s.focus = tap;
    s.probe = std::make_shared<AccessibilityPermission>(queue, desktopAccessibilityChecks(5.0));
    s.system = desktopPrivacySystem(queue);
    s.reset = desktopPrivacyReset(queue);
    s.bundleURL = PermissionChecks::executablePath();
    s.bundleID = "app.ambermoxel.linux";
    s.mainQueue = queue;
    s.launcher = tap;
    s.ending = tap;
    Permissions permissions(std::move(s));
    int& launches = tap->launches;

    // Proven at first.
    permissions.refresh();
    runUntil(*queue, [&] { return permissions.state() != AppAccessState::checking; });
    EXPECT_TRUE(permissions.accessibilityGranted());
    EXPECT_EQ(permissions.state(), AppAccessState::ready);
    EXPECT_TRUE(tapRunning);

    // Switched off for the session: found at the next check, the tap stops.
    ASSERT_TRUE(A11yBus::setEnabled(false, 5000));
    EXPECT_EQ(A11yBus::probeDesktop(5000), A11yBus::Probe::denied);
    EXPECT_FALSE(desktopPrivacySystem(queue)->accessibilityTrusted());
    permissions.refresh();
    runUntil(*queue, [&] { return !permissions.accessibilityGranted(); });
    EXPECT_FALSE(tapRunning);
    EXPECT_EQ(launches, 1);  // the running tap lost its grant: a fresh copy is asked for

    // "Allow Again": reset, ask, and the check that follows proves it again.
    permissions.refresh();
    runUntil(*queue, [&] { return permissions.state() != AppAccessState::ready; });
    bool done = false;
    permissions.requestAccessibility([&] { done = true; });
    runUntil(*queue, [&] { return done; });
    EXPECT_EQ(A11yBus::isEnabled(5000), std::optional<bool>(true));
    runUntil(*queue, [&] { return permissions.accessibilityGranted(); });
    EXPECT_EQ(permissions.state(), AppAccessState::ready);
    EXPECT_TRUE(tapRunning);
}

}  // namespace
}  // namespace moxel
