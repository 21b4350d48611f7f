// Asking for and repairing permissions: first asks and repeats, "Allow Again" with its reset,
// the 20 s windows and the judgement deadline, the way by hand, and failing panes.
#include <gtest/gtest.h>

#include "PermissionFakes.h"
#include "Permissions/AccessCopy.h"
#include "Shell/Composition/DesktopPermissions.h"

namespace moxel::testing {
namespace {

using Probe = AccessibilityEvidence::Probe;

// The rig starts without stored flags, so this ask is recorded as the first. That record decides
// the verdict: once 20 s pass without a grant, a refused first ask reads switchedOff, while the
// repeat in the next test ends as unavailable with the way by hand.
TEST(PermissionRequests, FirstRequestThenRefusalReadsSwitchedOff) {
    PermissionsRig rig;
    rig.refused();
    ASSERT_EQ(rig.permissions->state(), AppAccessState::needsApproval);
    bool done = false;
    rig.permissions->requestAccessibility([&] { done = true; });
    // The callback has already run when the request returns; no queue is drained in between.
    EXPECT_TRUE(done);
    EXPECT_TRUE(rig.permissions->accessibilityFirstAsk());
    EXPECT_TRUE(rig.permissions->accessibilityRequested());
    EXPECT_EQ(rig.prefs->object("permissionRequested"), PreferenceValue(true));
    EXPECT_EQ(rig.desktop.resets, std::vector{PrivacyService::accessibility});  // posting works: left alone
    EXPECT_EQ(rig.desktop.askedAccessibility, 1);
    EXPECT_EQ(rig.desktop.opened, std::vector<std::string>{Permissions::accessibilityPane});  // no prompt came
    // The request has started a check of its own, answered here. The refusal is applied, yet the
    // state stays waiting because the 20 s window is still open.
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));
    EXPECT_EQ(rig.permissions->state(), AppAccessState::waiting);

    // Time and evidence are separate steps: advance() moves the clock, then refused() supplies a
    // check that is judged against the closed window.
    rig.advance(20);
    rig.refused();
    EXPECT_EQ(rig.permissions->state(), AppAccessState::switchedOff);
    EXPECT_FALSE(rig.permissions->accessibilityByHand());
}

TEST(PermissionRequests, RepeatAfterRefusalJudgesAndShowsTheWayByHand) {
    // These stored flags stand for a request that is no longer the first, so the opening refusal
    // already reads unavailable instead of needsApproval.
    PermissionsRig rig({{"permissionRequested", true}, {"accessibilityFirstAsk", false}});
    rig.refused();
    ASSERT_EQ(rig.permissions->state(), AppAccessState::unavailable);
    rig.permissions->requestAccessibility();
    EXPECT_FALSE(rig.permissions->accessibilityFirstAsk());
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));

    // Both sides of the limit are tried: at 19 s a refusal still reads waiting, at 19 + 1 = 20 s
    // the same refusal sets the way by hand. Exactly 20 s thus counts as over.
    rig.advance(19);
    rig.refused();
    EXPECT_FALSE(rig.permissions->accessibilityByHand());
    EXPECT_EQ(rig.permissions->state(), AppAccessState::waiting);
    rig.advance(1);
    rig.refused();  // the deadline has come: still not let in
    EXPECT_TRUE(rig.permissions->accessibilityByHand());
    EXPECT_EQ(rig.permissions->state(), AppAccessState::unavailable);

    // The button now shows the way by hand instead of asking again.
    rig.desktop.opened.clear();
    // The request above made a reset of its own, so the press is compared with this count and not
    // with zero.
    size_t resets = rig.desktop.resets.size();
    rig.permissions->accessibilityButtonPressed();
    EXPECT_EQ(rig.desktop.revealed, std::vector<std::string>{"/opt/ambermoxel/bin/AmberMoxel"});
    EXPECT_EQ(rig.desktop.opened, std::vector<std::string>{Permissions::accessibilityPane});
    EXPECT_EQ(rig.desktop.resets.size(), resets);
    // The press opens a new waiting window: the refusal that answers its check reads waiting
    // again, although the way by hand is set.
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));
    EXPECT_EQ(rig.permissions->state(), AppAccessState::waiting);

    rig.granted();  // a grant clears the way by hand
    EXPECT_FALSE(rig.permissions->accessibilityByHand());
    EXPECT_EQ(rig.permissions->state(), AppAccessState::ready);
}

TEST(PermissionRequests, AllowAgainWithinTwentySecondsOnlyOpensThePane) {
    PermissionsRig rig({{"permissionRequested", true}});
    rig.desktop.postEvents = false;
    rig.refused();
    rig.permissions->requestAccessibility();
    // With posting refused too, both services are reset. Comparing the whole vector also fixes
    // their order, accessibility first.
    EXPECT_EQ(rig.desktop.resets, (std::vector{PrivacyService::accessibility, PrivacyService::postEvent}));
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));
    rig.advance(10);
    // At 10 s the window is still open, so the counts stay at two resets and one ask while the
    // pane is opened a second time.
    rig.permissions->requestAccessibility();
    EXPECT_EQ(rig.desktop.resets.size(), 2u);
    EXPECT_EQ(rig.desktop.askedAccessibility, 1);
    EXPECT_EQ(rig.desktop.opened.size(), 2u);
}

TEST(PermissionRequests, RefusedResetOpensThePaneWithoutAskingAndSetsByHand) {
    PermissionsRig rig({{"permissionRequested", true}});
    // Set before the request, which uses this answer at once: the way by hand is on without any 20
    // s judgement, and the ask is skipped. Screen Recording differs, as its flow below still asks
    // after a refused reset.
    rig.desktop.resetAnswers[PrivacyService::accessibility] = PrivacyResetResult::refused("no bus");
    rig.refused();
    rig.permissions->requestAccessibility();
    EXPECT_EQ(rig.desktop.askedAccessibility, 0);
    EXPECT_TRUE(rig.permissions->accessibilityByHand());
    EXPECT_EQ(rig.desktop.opened, std::vector<std::string>{Permissions::accessibilityPane});
}

TEST(PermissionRequests, WithoutBundleIdentifierNothingIsResetAndItCountsAsCleared) {
    PermissionsRig rig({}, std::nullopt);
    rig.refused();
    // Having nothing to reset is not a failed reset: the flow goes on to the ask, and the way by
    // hand stays off.
    rig.permissions->requestAccessibility();
    EXPECT_TRUE(rig.desktop.resets.empty());
    EXPECT_FALSE(rig.permissions->accessibilityByHand());
    EXPECT_EQ(rig.desktop.askedAccessibility, 1);
}

TEST(PermissionRequests, AlreadyTrustedOnlyRefreshes) {
    PermissionsRig rig;
    rig.desktop.trusted = true;
    // The call leaves one check waiting and records no request. The requested flag would turn true
    // once a grant from such a check is applied, but the check is not answered here.
    rig.permissions->requestAccessibility();
    EXPECT_FALSE(rig.permissions->accessibilityRequested());
    EXPECT_TRUE(rig.desktop.resets.empty());
    EXPECT_EQ(rig.probe->waiting.size(), 1u);
}

TEST(PermissionRequests, PaneThatCannotOpenEndsTheWindowWithASentence) {
    PermissionsRig rig;
    rig.desktop.opens = false;
    rig.refused();
    rig.permissions->requestAccessibility();
    ASSERT_EQ(rig.errors, std::vector<std::string>{AccessCopy::openPaneFailed(PrivacyList::accessibility)});
    // The failed pane has ended the window, but the state still reads waiting until new evidence
    // is applied. The refusal below then gives switchedOff without the clock having moved.
    EXPECT_EQ(rig.permissions->state(), AppAccessState::waiting);
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));
    EXPECT_EQ(rig.permissions->state(), AppAccessState::switchedOff);  // no 20 s wait
}

TEST(PermissionRequests, ScreenRecordingFlows) {
    {
        SCOPED_TRACE("already allowed: refresh marks it requested");
        PermissionsRig rig;
        rig.desktop.capture = true;
        rig.permissions->requestScreenRecording();
        EXPECT_TRUE(rig.desktop.resets.empty());
        EXPECT_TRUE(rig.permissions->screenRecordingRequested());
        EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::ready);
    }
    {
        SCOPED_TRACE("refused: the reset is refused, the pane cannot open, the window ends");
        PermissionsRig rig;
        rig.desktop.resetAnswers[PrivacyService::screenCapture] = PrivacyResetResult::refused("no");
        rig.desktop.opens = false;
        rig.permissions->requestScreenRecording();
        EXPECT_EQ(rig.desktop.askedCapture, 1);  // asked even though the reset was refused
        EXPECT_TRUE(rig.permissions->screenRecordingByHand());
        EXPECT_FALSE(rig.permissions->screenRecordingWaiting());
        EXPECT_EQ(rig.errors, std::vector<std::string>{AccessCopy::openPaneFailed(PrivacyList::screenRecording)});
        // A first ask would read switchedOff after its window, but here the refused reset has set
        // the way by hand, and the state is unavailable.
        EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::unavailable);
        // The button now takes the way by hand.
        rig.desktop.opened.clear();
        rig.permissions->screenRecordingButtonPressed();
        EXPECT_EQ(rig.desktop.opened, std::vector<std::string>{Permissions::screenCapturePane});
        // The pane still cannot open, though the try is recorded. The last sentence is now
        // openByHand in place of openPaneFailed, and the unchanged askedCapture shows that the
        // button did not ask again.
        EXPECT_EQ(rig.errors.back(), AccessCopy::openByHand(PrivacyList::screenRecording));
        EXPECT_EQ(rig.desktop.askedCapture, 1);
    }
    {
        SCOPED_TRACE("first ask, pane opens, window runs 20 s, then switched off");
        PermissionsRig rig;
        rig.permissions->requestScreenRecording();
        EXPECT_TRUE(rig.permissions->screenRecordingFirstAsk());
        EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::waiting);
        rig.advance(20);
        rig.refused();
        EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::switchedOff);
        rig.desktop.capture = true;
        // The refusal concerns accessibility; screen capture is read from the desktop, where it is
        // now allowed. That grant ends the first ask, both in memory and in the preferences.
        rig.refused();
        EXPECT_FALSE(rig.permissions->screenRecordingFirstAsk());
        EXPECT_EQ(rig.prefs->object("screenRecordingFirstAsk"), PreferenceValue(false));
    }
}

TEST(PrivacyResetLive, UnderTestsEveryResetIsRefusedWithoutTouchingTheSession) {
    setenv("MOXEL_UNDER_TESTS", "1", 1);
    auto queue = std::make_shared<ManualMainQueue>();
    auto reset = desktopPrivacyReset(queue);
    for (auto service : {PrivacyService::accessibility, PrivacyService::postEvent, PrivacyService::screenCapture}) {
        // A fresh optional for each service, so an answer from the round before cannot pass for
        // this one. The callback writes to it by reference, which is why the queue is drained
        // inside the loop.
        std::optional<PrivacyResetResult> got;
        reset->run(service, "app.ambermoxel.linux", [&](PrivacyResetResult r) { got = r; });
        queue->drain();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, PrivacyResetResult::refused("The real privacy reset is never run from a test."));
    }
    EXPECT_EQ(rawValue(PrivacyService::postEvent), "PostEvent");
}

}  // namespace
}  // namespace moxel::testing
