/*
 * Drives the suggestion pipeline with focus events, timed-out requests and model failures, and
 * compares what it forgets, asks again, reloads or reports with fixed expectations. build() wires
 * hooks that write into the fixture's own vectors and counters, so a test acts on the pipeline,
 * moves the test clock with tick() and then reads those members. Tests that loop over cases call
 * SetUp() and then build() for each one, so that every case starts with its hooks in place. The
 * members declared here outlast that SetUp(), so a test clears or restores them itself where an
 * earlier case would disturb the next.
 */
#include <functional>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using Step = SuggestionPipeline::FocusStep;

class FocusAndHealth : public PipelineFixture {
protected:
    // The hooks read source and nearbyOnScreen at the moment they are called, so a test can change
    // those members after build() and the pipeline sees the new value.
    void build() {
        extend([this](Hooks& s) {
            s.focusStep = [this](Step step) { steps.push_back(step); };
            s.inferenceSource = [this] { return source; };
            s.usesRemote = [this] { return source == "cloud"; };
            s.reloadInference = [this] { ++reloads; };
            s.invalidated = [this](bool keep) { invalidations.push_back(keep); };
            s.readNearby = [this](const FieldSnapshot&, std::function<void(std::string)> done) {
                done(nearbyOnScreen);
                // done has already run by this point, so there is nothing left to cancel and an
                // empty Cancel is enough.
                return SuggestionPipeline::Cancel{};
            };
        });
    }
    // Times out one automatic request after the model was asked.
    void miss() {
        // tick(0) lets the field read finish and the model be asked; only then does passing the
        // deadline count as an engine miss. With reads held, the same 2.01 s adds nothing to the
        // count.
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
    // The step lists are compared whole, so their order matters as well as their content. Moving
    // runs twelve steps and loses both tracker base and nearby text; shifting runs five and keeps
    // both.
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
        // The readNearby hook answers inside the call, so the nearby text is there at once.
        // Without it the nearbyKept check would have nothing to lose.
        pipeline().nearbyText(field.snapshot());
        ASSERT_TRUE(pipeline().nearby());
        ASSERT_TRUE(pipeline().tracker().base);
        int readsBefore = field.reads;
        // Only what the focus event itself causes may be compared, so anything recorded while the
        // suggestion was being set up is dropped.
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
    // The second move came at 0.1 s, so this is 0.35 s after the first move but only 0.25 s after
    // the second. A warm-up left over from the first move would have read by now; the new one
    // falls due by 0.3 s after its own move.
    tick(0.25);
    EXPECT_EQ(field.reads, 0) << "the first warm-up was replaced";
    tick(0.05);
    EXPECT_EQ(field.reads, 1);
}

// The focus event can come after the keys typed into the element it names: the request for the
// last key is asked again with a fresh read of the element now in focus.
TEST_F(FocusAndHealth, AFocusEventUnderATypedRequestAsksAgainWithAFreshReadOfTheNewField) {
    // How far the typed request has come when focus changes: its field read is still held, or the
    // read is done and the model call is running.
    enum class Stage { reading, modelAsked };
    struct Case {
        const char* name;
        bool moved;
        Stage stage;
    };
    const std::vector<Case> cases = {
        {"shifted while reading", false, Stage::reading},
        {"moved while reading", true, Stage::reading},
        {"shifted while the model thinks", false, Stage::modelAsked},
        {"moved while the model thinks", true, Stage::modelAsked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build();
        // A suggestion in the old field gives the tracker a base the new keys must not join.
        showSuggestion("Dear Sam", ",");
        field.prefix = "Notes: ";
        field.holdReads = c.stage == Stage::reading;
        type("T");
        double keyAt = now();
        tick(0);
        ASSERT_EQ(field.held.size(), c.stage == Stage::reading ? 1u : 0u);
        std::size_t callsBefore = calls.size();
        // One call belongs to the suggestion shown in the old field and at least one more to the
        // key just typed.
        if (c.stage == Stage::modelAsked) ASSERT_GE(callsBefore, 2u);

        // Meanwhile the keys went to another element (another application when moved).
        field.prefix = "Thanks for the";
        if (c.moved) field.pid = 77;
        // Puts time between the key and the focus event, so that the later startedAt check can
        // tell the key's time from the time of the second request.
        tick(0.05);
        c.moved ? pipeline().focusMoved() : pipeline().focusShifted();
        if (c.stage == Stage::modelAsked) EXPECT_TRUE(calls.back().cancelled);
        tick(0);
        EXPECT_FALSE(pipeline().speculating()) << "no early request from the old field's text";
        // While reading, both the old read and the fresh one are held until here, and only the
        // fresh one may lead to a model call. In the other stage reads were never held, so the
        // tick above has already asked again.
        field.holdReads = false;
        field.release();

        ASSERT_EQ(calls.size(), callsBefore + 1) << "asked once more";
        EXPECT_EQ(calls.back().request.prefix, "Thanks for the");
        EXPECT_EQ(pipeline().session().startedAt, keyAt) << "timed from the key";
        answer(" lovely dinner");
        EXPECT_EQ(pipeline().visibleSuggestion(), " lovely dinner");
        // One key leaves two records: the abandoned attempt as cancelled and the repeated one as
        // shown. Both keep the cause "typed".
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[records.size() - 2].cause, "typed");
        EXPECT_EQ(records[records.size() - 2].outcome, "cancelled");
        EXPECT_EQ(records.back().cause, "typed");
        EXPECT_EQ(records.back().outcome, "shown");
    }
}

TEST_F(FocusAndHealth, AFocusEventWithNoTypedRequestUnderWayAsksNothing) {
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const std::vector<Case> cases = {
        {"nothing typed", [] {}},
        {"suggestion shown", [this] { showSuggestion("Thanks for the", " lovely dinner"); }},
        {"request timed out",
         [this] {
             type("x");
             tick(0);
             tick(2.01);
         }},
        {"model found nothing",
         [this] {
             type("x");
             tick(0);
             answer("");
         }},
        {"asked for, not typed",
         [this] {
             // The read is held, so this request is still under way when focus changes. It shows
             // that the cause decides, not merely that something is running.
             field.holdReads = true;
             key(Input::manual());
             tick(0);
         }},
    };
    for (bool moved : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (moved ? ", moved" : ", shifted"));
            SetUp();
            build();
            c.before();
            std::size_t callsBefore = calls.size();
            int readsBefore = field.reads;
            moved ? pipeline().focusMoved() : pipeline().focusShifted();
            // Long enough for a repeated request to start, yet shorter than the delay of the
            // warm-up, whose own read would otherwise spoil the count below.
            tick(0.2);
            field.release();
            EXPECT_EQ(field.reads, readsBefore);
            EXPECT_EQ(calls.size(), callsBefore);
        }
    }
}

TEST_F(FocusAndHealth, TheFreshReadOfAPasswordFieldAsksNoModel) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "shifted");
        SetUp();
        build();
        field.holdReads = true;
        type("h");
        tick(0);
        // Queued after the read for "h" has begun, so it is meant for the read that the focus
        // event asks for. Both are let through together, and neither may reach the model.
        field.scripted.push_back(FieldRead::blocked("Secure input \u2014 suggestions off"));
        moved ? pipeline().focusMoved() : pipeline().focusShifted();
        tick(0);
        EXPECT_EQ(field.reads, 2) << "asked again";
        field.release();
        EXPECT_TRUE(calls.empty()) << "nothing read in a password field reaches the model";
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().outcome, "blocked");
        EXPECT_FALSE(pipeline().tracker().base) << "later keys are not added to an old field";
    }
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
    // The clock stands at 42 s, 21 s after the last reload, so only the model's state can stop
    // this one. Had the refused call stored its time, the next call at the same instant would be
    // held back too.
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
    // The count reaches three again, but the heal is refused and so does not reset it. It stays at
    // 3, and the next miss after the wait makes 4, which still heals: the threshold is three or
    // more, not exactly three.
    for (int i = 0; i < 3; ++i) miss();
    EXPECT_EQ(reloads, 1) << "within 300 s of the heal";
    EXPECT_EQ(pipeline().engineMisses(), 3);
    tick(300);
    miss();
    EXPECT_EQ(reloads, 2) << "the first miss after 300 s heals at once";

    // A request that times out before the model was asked is no engine miss.
    SetUp();
    build();
    // The reads never finish, so each deadline passes with no model call made. Three such timeouts
    // would be enough to heal if they counted.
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
    // Misses are counted for a remote source as well; it is only the reload that is withheld, even
    // well past three.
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
    // Four misses have now happened in all, but the shown suggestion split them into two and two.
    miss();
    miss();
    EXPECT_EQ(reloads, 0) << "three misses must come in a row";
    miss();
    EXPECT_EQ(reloads, 1);
}

// A failure told for one model is held back for a while, but only for that source and model.
TEST_F(FocusAndHealth, AFailureToldForOneSourceIsToldAgainForAnother) {
    build();
    auto failOnce = [this] {
        key(Input::move());
        field.prefix = "Hi";
        type("!");
        tick(0);
        ASSERT_FALSE(calls.empty());
        fail(SuggestionPipeline::ModelFailure{.message = "The model stopped answering."});
    };
    failOnce();
    EXPECT_EQ(pipeline().activeModelLabel(), "builtIn:Test Model");
    EXPECT_EQ(notices.size(), 1u);
    failOnce();
    EXPECT_EQ(notices.size(), 1u) << "held back for the same model";
    source = "ollama";
    // rfind with position 0 can match only at the very start, so this checks the source part of
    // the label and leaves the model name open.
    EXPECT_EQ(pipeline().activeModelLabel().rfind("ollama:", 0), 0u);
    failOnce();
    EXPECT_EQ(notices.size(), 2u) << "a model of another source, though of the same name, is told";
}

}  // namespace
}  // namespace moxel::test
