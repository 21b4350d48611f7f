#include <string>
#include <vector>

#include "PipelineFixture.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using Step = SuggestionPipeline::FocusStep;

class FocusAndHealth : public PipelineFixture {
protected:
    void build() {
        extend([this](SuggestionPipeline::Services& s) {
            s.focusStep = [this](Step step) { steps.push_back(step); };
            s.inferenceSource = [this] { return source; };
            s.usesRemote = [this] { return source == "cloud"; };
            s.reloadInference = [this] { ++reloads; };
            s.invalidated = [this](bool keep) { invalidations.push_back(keep); };
            s.readNearby = [this](const FieldSnapshot&, std::function<void(std::string)> done) {
                done(nearbyOnScreen);
                return SuggestionPipeline::Cancel{};
            };
        });
    }
    // Times out one automatic request after the model was asked.
    void miss() {
        type("x");
        tick(0);
        ASSERT_FALSE(calls.empty());
        tick(2.01);
    }

    std::vector<Step> steps;
    std::vector<bool> invalidations;
    std::string source = "builtIn";
    std::string nearbyOnScreen = "Re: dinner plans";
    int reloads = 0;
};

TEST_F(FocusAndHealth, MovingToAnotherAppForgetsTheFieldWhileShiftingKeepsTheTypingState) {
    struct Case {
        bool moved;
        std::vector<Step> steps;
        bool trackerKept;
        bool nearbyKept;
    };
    const std::vector<Case> cases = {
        {true,
         {Step::endShowKeyHold, Step::clearFieldNotes, Step::endTemplateWalk, Step::forgetTypingSession,
          Step::resetCanvas, Step::typosMoved, Step::caretMoved, Step::refreshActivity, Step::hideMarks,
          Step::dropMarksReads, Step::hideSelectionWorking, Step::discoverActiveApp},
         false,
         false},
        {false,
         {Step::typosMoved, Step::canvasForgetChecks, Step::caretMoved, Step::hideMarks, Step::scheduleMarksRead},
         true,
         true},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.useNearbyText = true;
        build();
        showSuggestion("Thanks for the", " lovely dinner");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        pipeline().nearbyText(field.snapshot());
        ASSERT_TRUE(pipeline().nearby());
        ASSERT_TRUE(pipeline().tracker().base);
        int readsBefore = field.reads;
        steps.clear();
        invalidations.clear();

        c.moved ? pipeline().focusMoved() : pipeline().focusShifted();

        EXPECT_EQ(steps, c.steps) << (c.moved ? "moved" : "shifted");
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
        EXPECT_EQ(invalidations, std::vector<bool>{false}) << "menus and cards close";
        EXPECT_EQ(pipeline().tracker().base.has_value(), c.trackerKept);
        EXPECT_EQ(pipeline().nearby().has_value(), c.nearbyKept);
        EXPECT_TRUE(pipeline().warming()) << "the new field is warmed";
        tick(0.3);
        EXPECT_EQ(field.reads, readsBefore + 1) << "the warm-up reads the field once";
    }
}

TEST_F(FocusAndHealth, ASecondMoveRightAfterTheFirstLeavesTheSameStateAndWarmsAgain) {
    build();
    pipeline().focusMoved();
    auto first = steps;
    steps.clear();
    tick(0.1);
    pipeline().focusMoved();
    EXPECT_EQ(steps, first);
    tick(0.25);
    EXPECT_EQ(field.reads, 0) << "the first warm-up was replaced";
    tick(0.05);
    EXPECT_EQ(field.reads, 1);
}

TEST_F(FocusAndHealth, ReloadsAtMostOnceIn20SecondsAndNeverWhileTheModelIsNotReady) {
    build();
    pipeline().reloadModel();
    EXPECT_EQ(reloads, 1);
    tick(10);
    pipeline().reloadModel();
    EXPECT_EQ(reloads, 1) << "within 20 s";
    tick(11);
    pipeline().reloadModel();
    EXPECT_EQ(reloads, 2) << "21 s after the first";

    // Not ready: nothing, and the time of the last reload does not move.
    tick(21);
    modelReady = false;
    pipeline().reloadModel();
    EXPECT_EQ(reloads, 2);
    modelReady = true;
    pipeline().reloadModel();
    EXPECT_EQ(reloads, 3) << "the loading model was not remembered as a reload";
}

TEST_F(FocusAndHealth, TheThirdTimedOutRequestInARowHealsALocalEngineAtMostOnceIn300Seconds) {
    build();
    miss();
    miss();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(pipeline().engineMisses(), 2);
    miss();
    EXPECT_EQ(reloads, 1) << "the third miss heals";
    EXPECT_EQ(pipeline().engineMisses(), 0);
    for (int i = 0; i < 3; ++i) miss();
    EXPECT_EQ(reloads, 1) << "within 300 s of the heal";
    EXPECT_EQ(pipeline().engineMisses(), 3);
    tick(300);
    miss();
    EXPECT_EQ(reloads, 2) << "the first miss after 300 s heals at once";

    // A request that times out before the model was asked is no engine miss.
    SetUp();
    build();
    field.holdReads = true;
    for (int i = 0; i < 3; ++i) {
        type("x");
        tick(2.01);
    }
    EXPECT_EQ(pipeline().engineMisses(), 0);
}

TEST_F(FocusAndHealth, CloudSourcesAreNeverHealedAndAShownSuggestionStartsTheCountAgain) {
    source = "cloud";
    build();
    for (int i = 0; i < 5; ++i) miss();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(pipeline().engineMisses(), 5);

    SetUp();
    source = "builtIn";
    build();
    miss();
    miss();
    showSuggestion("Thanks for the", " lovely dinner");
    EXPECT_EQ(pipeline().engineMisses(), 0);
    miss();
    miss();
    EXPECT_EQ(reloads, 0) << "three misses must come in a row";
    miss();
    EXPECT_EQ(reloads, 1);
}

}  // namespace
}  // namespace moxel::test
