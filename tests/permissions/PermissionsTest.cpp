// The checking cycle of `Permissions`: evidence to states and needs, the keyboard tap's start
// and stop, the poll, relaunches, stored flags and Screen Recording.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "PermissionFakes.h"
#include "Permissions/SerialQueue.h"
#include "support/ThreadNames.h"

namespace moxel::testing {
namespace {

using Probe = AccessibilityEvidence::Probe;
using Start = KeyboardTap::Start;

// One row of the table below. The evidence, the tap's answer and the two stored flags go in; the
// other fields are what a single check must make of them.
struct ApplyCase {
    const char* name;
    // In order: what the system reports, what the probe found, and whether keys can be posted. The
    // probe outranks the report, which decides when the probe is unavailable.
    AccessibilityEvidence evidence;
    Start start;
    // Seeded into the preferences before the rig is built. They tell three refusals apart: not
    // requested gives needsApproval, requested as a first ask switchedOff, requested as a repeat
    // unavailable.
    bool requested, firstAsk;
    bool granted, ready, starting;
    AppAccessState state;
    std::optional<AccessNeed> need;
    // Whether start() was called at all, not whether the tap runs: it is true for a tap that
    // refused.
    bool tapStarted;
};

TEST(PermissionsSetup, TheAccessibilityProofNeedsItsChecks) {
    // The null checks are rejected in the constructor, so the mistake shows when the object is
    // built and not at the first check.
    EXPECT_THROW(AccessibilityPermission(std::make_shared<ManualMainQueue>(), nullptr), std::invalid_argument);
}

TEST(PermissionsSetup, TheKeyboardFocusAndMainQueueAreRequired) {
    const std::pair<const char*, std::function<void(Permissions::Services&)>> missing[] = {
        {"keyboard", [](auto& s) { s.keyboard = nullptr; }},
        {"focus", [](auto& s) { s.focus = nullptr; }},
        {"main queue", [](auto& s) { s.mainQueue = nullptr; }},
    };
    PermissionsRig rig;
    for (const auto& [name, drop] : missing) {
        // A new set of services each round, so exactly one is missing and the throw can be put
        // down to it.
        Permissions::Services s = rig.services();
        drop(s);
        EXPECT_THROW(Permissions{std::move(s)}, std::invalid_argument) << name;
    }
    // Everything else may be left out: nothing granted, nothing relaunched.
    Permissions::Services bare;
    bare.keyboard = rig.keyboard.seam();
    bare.focus = rig.desktop.focus();
    bare.mainQueue = rig.queue;
    Permissions p(std::move(bare));
    p.refresh();
    p.relaunch();
    EXPECT_FALSE(p.screenRecording());
    EXPECT_FALSE(p.onboardingComplete());
    EXPECT_TRUE(rig.launch.launches.empty());
}

TEST(PermissionsApply, EvidenceGivesStateNeedAndTap) {
    // Needs come in an order: accessibility first, then the keyboard, then Screen Recording. The
    // second row has the first two settled, so it asks for Screen Recording, which the rig has not
    // granted. The row whose tap is still asking has no need at all, so nothing is suggested
    // before the tap has answered.
    const ApplyCase cases[] = {
        {"stale grant the probe refutes", {true, Probe::denied, true}, Start::running, false, false, false, false,
         false, AppAccessState::needsApproval, AccessNeed::allowAccessibility, false},
        {"no witness: the report decides", {true, Probe::unavailable, true}, Start::running, false, false, true,
         true, false, AppAccessState::ready, AccessNeed::allowScreenRecording, true},
        {"no witness, not reported", {false, Probe::unavailable, true}, Start::running, false, false, false, false,
         false, AppAccessState::needsApproval, AccessNeed::allowAccessibility, false},
        {"proven but keys cannot be posted", {true, Probe::allowed, false}, Start::running, false, false, true,
         false, false, AppAccessState::keyboardUnavailable, AccessNeed::reopenForKeyboard, false},
        {"tap start still asking", {true, Probe::allowed, true}, Start::asking, false, false, true, false, true,
         AppAccessState::checking, std::nullopt, true},
        {"tap refused", {true, Probe::allowed, true}, Start::refused, false, false, true, false, false,
         AppAccessState::keyboardUnavailable, AccessNeed::reopenForKeyboard, true},
        {"refused after a first ask", {false, Probe::denied, true}, Start::running, true, true, false, false, false,
         AppAccessState::switchedOff, AccessNeed::allowAccessibility, false},
        {"refused after a repeat ask", {false, Probe::denied, true}, Start::running, true, false, false, false,
         false, AppAccessState::unavailable, AccessNeed::allowAccessibility, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PermissionsRig rig({{"permissionRequested", c.requested}, {"accessibilityFirstAsk", c.firstAsk}});
        // Must be set before the check, because applying a grant starts the tap within that check.
        rig.keyboard.startAnswer = c.start;
        // Stored flags alone give no verdict: until the first evidence is applied the state is
        // checking, whatever was requested before.
        EXPECT_EQ(rig.permissions->state(), AppAccessState::checking);
        rig.check(c.evidence);
        EXPECT_EQ(rig.permissions->accessibilityGranted(), c.granted);
        EXPECT_EQ(rig.permissions->keyboardReady(), c.ready);
        EXPECT_EQ(rig.permissions->keyboardStarting(), c.starting);
        EXPECT_EQ(rig.permissions->state(), c.state);
        EXPECT_EQ(rig.permissions->need(), c.need);
        EXPECT_EQ(rig.keyboard.starts > 0, c.tapStarted);
        // Focus follows the accessibility grant and not the keyboard: with a refused tap it is
        // still told true.
        EXPECT_EQ(rig.desktop.focusGranted, c.granted);
        // Even the rows that need a reopen launch nothing, as onboarding is not complete in this
        // rig and no running tap has lost its access.
        EXPECT_TRUE(rig.launch.launches.empty());
    }
}

TEST(PermissionsApply, TapStopsAndAppRelaunchesWhenAccessGoesOrPostingGoes) {
    for (bool postingGoes : {false, true}) {
        SCOPED_TRACE(postingGoes ? "posting goes" : "accessibility goes");
        PermissionsRig rig;
        rig.granted();
        ASSERT_EQ(rig.permissions->state(), AppAccessState::ready);
        // The running tap is what makes the next check a loss. The refused rows in the table above
        // start without one and relaunch nothing.
        ASSERT_TRUE(rig.keyboard.isRunning);
        // Here accessibility stays both reported and proven, and just the third part, posting,
        // turns false. That alone must stop the tap and relaunch.
        if (postingGoes) rig.check(PermissionsRig::evidence(Probe::allowed, true, false));
        else rig.refused();
        EXPECT_FALSE(rig.keyboard.isRunning);
        EXPECT_FALSE(rig.permissions->keyboardReady());
        ASSERT_EQ(rig.launch.launches.size(), 1u);  // at once, no 120 s limit
        EXPECT_EQ(rig.launch.terminated, 1);
        // The check that finds the loss stops the tap and asks for a new process but does not move
        // the state, so ready here does not mean that the keyboard works; keyboardReady() is
        // already false.
        EXPECT_EQ(rig.permissions->state(), AppAccessState::ready);  // left as it was
    }
}

TEST(PermissionsApply, ChangeIsAnnouncedOnceAndRequestFlagStored) {
    PermissionsRig rig;
    int changes = 0, emitted = 0;
    rig.permissions->onChange = [&] { ++changes; };
    QObject::connect(rig.permissions.get(), &Permissions::changed, [&] { ++emitted; });
    rig.granted();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.desktop.attaches, 1);
    // No request was made in this test: the grant itself marks accessibility as requested and
    // stores the flag. A later refusal is then not taken for an app that was never set up.
    EXPECT_TRUE(rig.permissions->accessibilityRequested());
    EXPECT_EQ(rig.prefs->object("permissionRequested"), PreferenceValue(true));
    // How often the signal fires for the first grant is left open; what counts is that an equal
    // second check adds nothing to it.
    int before = emitted;
    rig.granted();  // nothing changed
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(emitted, before);
}

TEST(PermissionsRelaunch, KeyboardRelaunchOnlyAfterOnboardingAndNotWithin120Seconds) {
    PermissionsRig rig;
    rig.keyboard.startAnswer = Start::refused;
    rig.granted();
    EXPECT_TRUE(rig.launch.launches.empty());  // onboarding not complete
    rig.launch.onboarded = true;
    rig.granted();
    // The same refused tap now relaunches, the completed onboarding being the one difference. The
    // fake launcher leaves this process running, so the same object can be checked again for the
    // time limit.
    ASSERT_EQ(rig.launch.launches.size(), 1u);
    EXPECT_EQ(rig.prefs->object("keyboardRelaunchAt"), PreferenceValue(rig.launch.wall));

    // Seconds added to the wall time, with the launches expected in total. The sums are 60, 120
    // and 120.5 s after the first relaunch, so the second comes only when more than 120 s have
    // passed.
    const std::pair<double, size_t> steps[] = {{60, 1}, {60, 1}, {0.5, 2}};  // 120 s exactly: not yet
    for (auto [seconds, launches] : steps) {
        // The limit is measured from the stored keyboardRelaunchAt, so the wall time is what has
        // to move here. Keeping that time in the preferences lets the limit outlast the process
        // being replaced.
        rig.launch.wall += std::chrono::duration_cast<PreferenceDate::duration>(std::chrono::duration<double>(seconds));
        rig.granted();
        EXPECT_EQ(rig.launch.launches.size(), launches);
    }
}

TEST(PermissionsRelaunch, AskingTapDoesNotRelaunchAndSettlingRefreshes) {
    PermissionsRig rig;
    rig.launch.onboarded = true;
    rig.keyboard.startAnswer = Start::asking;
    rig.permissions->start();
    rig.probe->answer(PermissionsRig::evidence(Probe::allowed));
    // Onboarding is complete, so a refused tap would relaunch at this point. A tap that is still
    // asking has to be waited for instead.
    rig.queue->drain();
    EXPECT_EQ(rig.permissions->state(), AppAccessState::checking);
    EXPECT_TRUE(rig.launch.launches.empty());
    // Asserted because calling an empty std::function would throw. start() has registered this
    // callback with the tap.
    ASSERT_TRUE(rig.keyboard.onSettled);
    // Changed before the tap settles: the callback brings no result with it, so the new answer is
    // picked up by the check that follows.
    rig.keyboard.startAnswer = Start::running;
    rig.keyboard.onSettled();
    rig.queue->drain();
    // answer() returning true proves that settling, once the queue was drained, had started
    // another check.
    ASSERT_TRUE(rig.probe->answer(PermissionsRig::evidence(Probe::allowed)));
    EXPECT_EQ(rig.permissions->state(), AppAccessState::ready);
    rig.permissions->stop();
}

TEST(PermissionsRelaunch, ArgumentsAndTermination) {
    struct Case {
        bool background;
        std::vector<std::string> handOver;
        std::optional<std::string> error;
        std::vector<std::string> expected;
        int terminated;
    };
    // The arguments keep one order: the relaunch pair, then --background if the app runs that way,
    // then whatever is handed over. In the last row the launch fails, and the app must not end
    // itself, since no new copy would take its place.
    const Case cases[] = {
        {false, {}, std::nullopt, {"--relaunch-after", "4242"}, 1},
        {true, {"--library-link", "ambermoxel://x"}, std::nullopt,
         {"--relaunch-after", "4242", "--background", "--library-link", "ambermoxel://x"}, 1},
        {false, {}, "No such file", {"--relaunch-after", "4242"}, 0},
    };
    for (const auto& c : cases) {
        PermissionsRig rig;
        rig.launch.launchError = c.error;
        rig.launch.background = c.background;
        rig.launch.handed = c.handOver;
        rig.permissions->relaunch();
        // The launch's answer may come through the main queue, so it is drained before the
        // terminations are counted.
        rig.queue->drain();
        ASSERT_EQ(rig.launch.launches.size(), 1u);
        EXPECT_EQ(rig.launch.launches[0], c.expected);
        EXPECT_EQ(rig.launch.terminated, c.terminated);
    }
    PermissionsRig rig({}, "app.ambermoxel.linux", "");
    rig.permissions->relaunch();
    EXPECT_TRUE(rig.launch.launches.empty());
}

TEST(PermissionsCycle, PollsEveryTwoSecondsAndStopDropsLateAnswers) {
    PermissionsRig rig;
    rig.permissions->start();
    // start() makes its first check at once instead of waiting for the first poll.
    ASSERT_EQ(rig.probe->waiting.size(), 1u);
    rig.permissions->refresh();  // one probe in flight at most
    EXPECT_EQ(rig.probe->waiting.size(), 1u);
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));
    rig.queue->drain();
    EXPECT_EQ(rig.permissions->state(), AppAccessState::needsApproval);

    for (int tick = 0; tick < 3; ++tick) {
        // The poll has to be asleep on the manual clock before time moves. Advancing sooner could
        // pass before its sleep is registered, and the tick would not come due.
        rig.clock->waitForSleepers(1);
        rig.advance(Permissions::pollSeconds);
        // The tick is handed to the main queue, and running that one entry starts the check. One
        // waiting probe each time shows that the answered check made room for the next.
        rig.queue->runNext();
        EXPECT_EQ(rig.probe->waiting.size(), 1u) << tick;
        // The first two ticks stay refused and the third, tick 2, brings the grant, so it is the
        // poll alone that finds the change.
        rig.desktop.trusted = tick == 2;
        rig.probe->answer(PermissionsRig::evidence(tick == 2 ? Probe::allowed : Probe::denied, false));
        rig.queue->drain();
    }
    EXPECT_EQ(rig.permissions->state(), AppAccessState::ready);

    // Leaves a check in flight on purpose, so that stop() has a late answer to drop.
    rig.permissions->refresh();
    // The tap may have been stopped before, so the test looks for one more stop and not for a
    // total.
    int stops = rig.keyboard.stops;
    rig.permissions->stop();
    EXPECT_EQ(rig.keyboard.stops, stops + 1);
    EXPECT_FALSE(rig.permissions->keyboardReady());
    // The callback is taken back, so a tap that settles later cannot reach the stopped object.
    EXPECT_FALSE(rig.keyboard.onSettled);
    rig.probe->answer(PermissionsRig::evidence(Probe::denied, false));  // late: dropped
    // Applied, the late refusal would have withdrawn the grant. Grant and state keep their last
    // values after stop(), while keyboardReady() is false because the tap itself has gone.
    EXPECT_TRUE(rig.permissions->accessibilityGranted());
    EXPECT_EQ(rig.permissions->state(), AppAccessState::ready);
}

TEST(PermissionsCycle, NotificationAnswersAreMirrored) {
    PermissionsRig rig;
    struct Notices final : Permissions::Notices {
        std::function<void(NoticeAccess)> report;
        int refreshes = 0;
        bool available() override { return true; }
        void refresh() override { ++refreshes; }
        void request() override {}
        // Keeps the callback so that the test can report an access of its choice. start() must
        // have registered it before `report` is called.
        void whenChanged(std::function<void(NoticeAccess)> f) override { report = std::move(f); }
    };
    auto notices = std::make_shared<Notices>();
    // A rig whose notice service is wired in.
    Permissions::Services s = rig.services();
    s.notices = notices;
    Permissions p(std::move(s));
    p.start();
    // Starting asks for the current access once; from then on reports are copied as they come, and
    // another refresh needs its own call.
    EXPECT_EQ(notices->refreshes, 1);
    ASSERT_TRUE(notices->report);
    notices->report(NoticeAccess::denied);
    EXPECT_EQ(p.notifications(), NoticeAccess::denied);
    p.refreshNotifications();
    EXPECT_EQ(notices->refreshes, 2);
    p.stop();
}

TEST(PermissionsScreen, GrantsReopenAndStoredRequest) {
    PermissionsRig rig;
    EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::needsApproval);
    rig.desktop.capture = true;
    // The capture is granted but does not work until the app is reopened. The two are told apart:
    // the state is ready because the user has nothing left to allow, while screenRecording() stays
    // false and the need asks for the reopen.
    rig.desktop.awaitingReopen = true;
    rig.granted();
    EXPECT_FALSE(rig.permissions->screenRecording());
    EXPECT_TRUE(rig.permissions->screenRecordingNeedsReopen());
    EXPECT_EQ(rig.permissions->screenRecordingState(), AppAccessState::ready);
    EXPECT_EQ(rig.permissions->need(), AccessNeed::reopenForScreenRecording);
    // As with accessibility, a grant found by a check is stored as requested without any request
    // having been made.
    EXPECT_EQ(rig.prefs->object("screenRecordingRequested"), PreferenceValue(true));

    rig.desktop.awaitingReopen = false;
    rig.granted();
    EXPECT_TRUE(rig.permissions->screenRecording());
    EXPECT_EQ(rig.permissions->need(), std::nullopt);
}

TEST(PermissionsSetup, BundleIdentifiersAndStoredFlags) {
    // Letters, digits, hyphens and dots are kept, but not a leading dot, a space, a semicolon or a
    // line break. A rejected identifier becomes no identifier, with which requests skip the reset.
    const std::pair<const char*, bool> ids[] = {
        {"app.ambermoxel.linux", true}, {"A-1.b", true}, {"has space", false}, {".dot", false},
        {"", false}, {"a;rm", false}, {"a\nb", false},
    };
    for (auto [id, kept] : ids) {
        PermissionsRig rig({}, std::string(id));
        EXPECT_EQ(rig.permissions->bundleID().has_value(), kept) << id;
    }
    PermissionsRig rig({{"permissionRequested", true}, {"accessibilityFirstAsk", true},
                        {"screenRecordingRequested", true}, {"screenRecordingFirstAsk", "text"}});
    EXPECT_TRUE(rig.permissions->accessibilityRequested());
    EXPECT_TRUE(rig.permissions->accessibilityFirstAsk());
    EXPECT_TRUE(rig.permissions->screenRecordingRequested());
    // The stored value is text and not a boolean, so the flag reads false instead of being
    // converted.
    EXPECT_FALSE(rig.permissions->screenRecordingFirstAsk());
}

// A queue nothing was posted to holds no thread (the privacy reset's waits all the program's
// life for a reset that may never come); the first work starts it, in order, under its label.
TEST(PermissionQueue, TheWorkerStartsWithTheFirstWork) {
    const int before = test::threadsNamed("queue-at-rest");
    std::vector<int> ran;
    std::promise<std::string> named;
    {
        // The total is taken just before the queue is built, so that a worker started under some
        // other name would be noticed too.
        const int threads = test::threadCount();
        PermissionQueue queue("app.ambermoxel.queue-at-rest");
        EXPECT_EQ(test::threadCount(), threads);
        queue.post([&] { ran.push_back(1); });
        queue.post([&] {
            ran.push_back(2);
            // Linux thread names hold at most 15 characters and the closing null. The label's last
            // part, queue-at-rest, has 13 and fits uncut.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            named.set_value(name);
        });
        auto answer = named.get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(answer.get(), "queue-at-rest");
    }
    // Read without a lock, which is sound because the queue was destroyed at the end of the block
    // and its worker has ended; the thread count below confirms that.
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(test::threadsNamed("queue-at-rest"), before);
}

// The permission checks post to their queue every poll: between two checks the queue holds no
// thread. Work done, the worker ends while the queue lives; the next work starts another, in
// order with what it posts itself.
TEST(PermissionQueue, TheWorkerEndsWhenNothingIsLeftToRun) {
    const int before = test::threadsNamed("queue-between");
    PermissionQueue queue("app.ambermoxel.queue-between");
    // The worker ends in its own time after the last work, so its disappearance is polled for, up
    // to 10 s. The count is read once more for the result, so running out of time gives false.
    auto idle = [&] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (test::threadsNamed("queue-between") != before && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return test::threadsNamed("queue-between") == before;
    };
    std::mutex mutex;
    std::vector<int> ran;
    for (int round = 0; round < 3; ++round) {
        std::promise<void> done;
        queue.post([&, round] {
            std::lock_guard lock(mutex);
            ran.push_back(round * 10);
            // Posted while the mutex is held, and the inner work takes the same mutex. This holds
            // only because post() queues the work: run on the spot, it would lock a mutex its own
            // thread already owns.
            queue.post([&, round] {
                std::lock_guard lock(mutex);
                ran.push_back(round * 10 + 1);
                done.set_value();
            });
        });
        // The promise belongs to this round and the work refers to it, so the round waits here for
        // the inner work before going on.
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
        EXPECT_TRUE(idle()) << "a worker left after round " << round;
    }
    std::lock_guard lock(mutex);
    // Each round adds its tens and then one more: round 1 gives 10 and 11. The sequence shows that
    // nested work follows its parent and that a new worker takes up where the last one ended.
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 10, 11, 20, 21}));
}

}  // namespace
}  // namespace moxel::testing
