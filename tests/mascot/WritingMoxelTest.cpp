// The practice editor's mascot: eyes closed while keys come less than 2 s apart, open 2 s after
// the last one, opened at once by a taken suggestion (the pending opening never fires later),
// and every take recorded as a reaction of its own.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Mascot/WritingMoxel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "support/QtTestApp.h"
#include "Platform/Clock.h"
#include "Scheduling/DelayedWork.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

struct MoxelRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(std::chrono::seconds(100));
    std::shared_ptr<ClockDelayedWork> work = std::make_shared<ClockDelayedWork>(clock);
    WritingMoxel moxel{work, clock};
    int eyeChanges = 0, reactions = 0;
    MoxelRig() {
        QObject::connect(&moxel, &WritingMoxel::eyesClosedChanged, [this] { ++eyeChanges; });
        QObject::connect(&moxel, &WritingMoxel::reactionChanged, [this] { ++reactions; });
    }
    void pass(double seconds) {
        clock->advance(duration(seconds));
        work->runDue();
    }
};

TEST(WritingMoxel, EyesCloseWhileTypingAndOpenTwoSecondsAfterTheLastKey) {
    MoxelRig rig;
    for (int key = 0; key < 4; ++key) {
        rig.moxel.typed();
        rig.pass(1.5);
        EXPECT_TRUE(rig.moxel.eyesClosed()) << key;
    }
    EXPECT_EQ(rig.eyeChanges, 1);  // closed once, however many keys
    rig.pass(0.49);
    EXPECT_TRUE(rig.moxel.eyesClosed());
    rig.pass(0.02);
    EXPECT_FALSE(rig.moxel.eyesClosed());
    EXPECT_EQ(rig.eyeChanges, 2);
    EXPECT_EQ(rig.work->pending(), 0);
}

TEST(WritingMoxel, TakingOpensTheEyesAtOnceAndRecordsEachTake) {
    MoxelRig rig;
    rig.moxel.typed();
    rig.pass(0.5);
    rig.moxel.took(false);
    EXPECT_FALSE(rig.moxel.eyesClosed());
    EXPECT_EQ(rig.moxel.reactionKind(), "tookWord");
    const double first = rig.moxel.reactionStart();
    EXPECT_DOUBLE_EQ(first, 100'500);
    EXPECT_EQ(rig.work->pending(), 0);  // the opening is cancelled, not left to fire
    rig.pass(0.1);
    rig.moxel.took(true);
    EXPECT_EQ(rig.moxel.reactionKind(), "tookAll");
    EXPECT_GT(rig.moxel.reactionStart(), first);
    EXPECT_EQ(rig.reactions, 2);
    // Taking with open eyes changes nothing about them.
    EXPECT_EQ(rig.eyeChanges, 2);
    rig.pass(5);
    EXPECT_EQ(rig.eyeChanges, 2);
}

TEST(WritingMoxel, TheAppModelOwnsOneForThePracticeEditor) {
    testing::qtApp();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    EXPECT_EQ(model.property("writingMoxel").value<QObject*>(), &model.writingMoxel());
    model.writingMoxel().typed();
    EXPECT_TRUE(model.writingMoxel().eyesClosed());
    model.writingMoxel().took(true);
    EXPECT_FALSE(model.writingMoxel().eyesClosed());
    EXPECT_EQ(model.writingMoxel().reactionKind(), "tookAll");
}

}  // namespace
}  // namespace moxel
