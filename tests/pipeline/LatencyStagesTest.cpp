/*
 * Checks which latency records a request, an acceptance, a typed-through key and a gap leave
 * behind, and the millisecond at which stages are stamped. A test builds the pipeline with a
 * recorder on the fixture's own uptime clock and moves time with tick, so the expected values
 * follow from the ticks. Keys go in through type and key, replies through answer and stream, and
 * finished records are read back in the order they ended. build has to run before the first key,
 * because it replaces both the recorder and the pipeline.
 */
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Latency/LatencyRecorder.h"
#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using RecordKind = LatencyRecord::Kind;
using Stage = LatencyStage;
using Stages = std::map<LatencyStage, double>;

class LatencyStages : public PipelineFixture {
protected:
    // Hides the fixture's build rather than overriding it: extend calls the fixture's own, so this
    // does not recurse. Each call starts an empty recorder, and extend rebuilds the pipeline
    // because the recorder is handed over only when the ports are put together.
    void build() {
        recorder = std::make_shared<LatencyRecorder>(LatencyRecorder::uptimeOf(uptime));
        extend([this](Hooks& s) { s.latency = recorder; });
    }
    const std::vector<LatencyRecord>& finished() const { return recorder->finished(); }
    std::vector<std::string> finishedOutcomes() const {
        std::vector<std::string> out;
        for (const auto& r : finished()) out.push_back(std::string(latencyKindName(r.kind)) + ":" + r.outcome);
        return out;
    }
    // A streaming engine asked twice: for "Thanks for th" and then "Thanks for the".
    void streamTwoKeys() {
        // The second key supersedes the first one's request, so finished()[0] is the first key's
        // record and the last call belongs to "Thanks for the".
        streaming = true;
        build();
        field.prefix = "Thanks for t";
        type("h");
        tick(0);
        type("e");
        tick(0);
    }
    std::shared_ptr<LatencyRecorder> recorder;
};

TEST_F(LatencyStages, AShownRequestCarriesItsStagesFromTheKey) {
    build();
    field.prefix = "Thanks for th";
    type("e");
    tick(0.015);  // the read and the request happen now
    ASSERT_EQ(calls.size(), 1u);
    tick(0.1);
    answer(" lovely dinner");
    ASSERT_EQ(finished().size(), 1u);
    const LatencyRecord& r = finished()[0];
    EXPECT_EQ(r.kind, RecordKind::asked);
    EXPECT_EQ(r.outcome, "shown");
    EXPECT_EQ(r.cause, "typed");
    EXPECT_EQ(r.app, "org.example.editor");
    // Ticks are in seconds and stages in milliseconds: 0.015 gives 15 for read, request and ask,
    // and the further 0.1 before the answer puts drawn at 15 + 100 = 115.
    Stages expected{{Stage::handled, 0}, {Stage::request, 15}, {Stage::read, 15}, {Stage::ask, 15}, {Stage::drawn, 115}};
    ASSERT_EQ(r.stages.size(), expected.size());
    for (auto [stage, ms] : expected) EXPECT_NEAR(r.stages.at(stage), ms, 1e-6) << latencyStageName(stage);
}

TEST_F(LatencyStages, StreamedFirstWordsMarkTokenFirstAndDrawnAndCountAsShownWhenCutShort) {
    for (bool whole : {true, false}) {
        SetUp();
        streaming = true;
        build();
        // The second key's read shows every typed key: first words may be drawn.
        field.prefix = "Thanks for t";
        type("h");
        tick(0);
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 2u);
        tick(0.05);
        stream(" lovely");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(finished().size(), 1u) << "only the first key's record: this one waits for the whole reply";
        tick(0.05);
        if (whole) {
            answer(" lovely dinner");
        } else {
            type(" ");  // typed through: the rest stays and the request is superseded later
            key(Input::escape());
        }
        // At least two, as the space typed through can leave a record of its own; the streamed
        // request's record is still the second to finish.
        ASSERT_GE(finished().size(), 2u);
        EXPECT_EQ(finished()[0].outcome, "superseded");
        const LatencyRecord& r = finished()[1];
        EXPECT_EQ(r.kind, RecordKind::asked);
        EXPECT_EQ(r.outcome, "shown") << (whole ? "whole reply" : "cancelled after its first words");
        // The second key came in at 0 and the words 50 ms later. In the whole case another 50 ms
        // pass before the reply, so drawn is 100 while token and first stay at 50.
        EXPECT_NEAR(r.stages.at(Stage::first), 50, 1e-6);
        if (whole) {
            EXPECT_NEAR(r.stages.at(Stage::token), 50, 1e-6);
            EXPECT_NEAR(r.stages.at(Stage::drawn), 100, 1e-6);
        }
    }
}

TEST_F(LatencyStages, PartialsFromTheEnginesThreadReachTheDraftAndStampTokenWhenTheyArrive) {
    streamTwoKeys();
    ASSERT_EQ(calls.size(), 2u);
    tick(0.04);
    // The engine calls from its own thread and never waits for the main thread.
    std::thread engine([partial = calls.back().partial] {
        partial(" lovely");
        partial(" lovely dinner");
    });
    // Joining before the checks makes the order certain: both partials have been delivered, and
    // the queue has not been drained since.
    engine.join();
    EXPECT_TRUE(shown.empty()) << "nothing is drawn off the main thread";
    ASSERT_TRUE(pipeline().draft());
    EXPECT_TRUE(pipeline().draft()->first->time()) << "the first token's time is taken on arrival";
    EXPECT_FALSE(pipeline().draft()->latest) << "the text waits for the main thread";

    // The text that arrived at 40 ms waits on the queue while the clock moves, so it is drawn at
    // 40 + 30 = 70 and token keeps its 40.
    uptime->advance(duration(0.03));  // the main thread is busy for a while
    queue->drain();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, " lovely");
    // Two partials were waiting but one drawing was made: the first is on screen and the newer
    // text is held in the draft.
    EXPECT_EQ(pipeline().draft()->latest, " lovely dinner");
    answer(" lovely dinner tonight");
    ASSERT_EQ(finished().size(), 2u);
    const LatencyRecord& r = finished()[1];
    EXPECT_EQ(r.outcome, "shown");
    EXPECT_NEAR(r.stages.at(Stage::token), 40, 1e-6) << "when the engine delivered it, not when it was drawn";
    EXPECT_NEAR(r.stages.at(Stage::first), 70, 1e-6);
}

TEST_F(LatencyStages, PartialsOfACancelledRequestAreDropped) {
    streamTwoKeys();
    ASSERT_EQ(calls.size(), 2u);
    auto partial = calls.back().partial;
    std::thread engine([partial] { partial(" lovely"); });
    engine.join();
    key(Input::escape());  // dropped before the main thread got the text
    queue->drain();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(calls.back().cancelled);
}

TEST_F(LatencyStages, AcceptingAndTypingThroughKeepRecordsOfTheirOwn) {
    build();
    showSuggestion("I will call you", " tomorrow after lunch.");
    tick(0.2);
    key(Input::accept(false));
    queue->drain();
    ASSERT_EQ(finishedOutcomes(), (std::vector<std::string>{"asked:shown", "took:took"}));
    const LatencyRecord& took = finished()[1];
    EXPECT_EQ(took.cause, "typed");
    EXPECT_EQ(took.app, "org.example.editor");
    for (Stage stage : {Stage::handled, Stage::posted, Stage::moved, Stage::confirmed})
        EXPECT_TRUE(took.stages.count(stage)) << latencyStageName(stage);

    type(" ");
    tick(0.05);
    ASSERT_EQ(finished().size(), 3u);
    const LatencyRecord& kept = finished()[2];
    EXPECT_EQ(kept.kind, RecordKind::kept);
    EXPECT_EQ(kept.outcome, "kept");
    for (Stage stage : {Stage::handled, Stage::moved, Stage::confirmed})
        EXPECT_TRUE(kept.stages.count(stage)) << latencyStageName(stage);
}

TEST_F(LatencyStages, AnAcceptanceWhoseKeysAreOutIsClosedByItsReadBackWhateverComesMeanwhile) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // while the field is read back
        const char* outcome;
        bool confirmed;
    };
    // The actions reach the pipeline through the fixture at the time they run, so they work on the
    // one built in their own pass, although the list is made before any pass.
    const std::vector<Case> cases{
        {"nothing", [] {}, "took", true},
        {"Escape", [this] { key(Input::escape()); }, "took", true},
        {"a move key that left the field as it was", [this] { key(Input::move()); }, "took", true},
        // The read shows the letter after the accepted words: it can't tell they landed.
        {"a typed letter", [this] { type("x"); }, "cancelled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build();
        showSuggestion("I will call you", " tomorrow after lunch.");
        tick(0.2);
        // Held only from here: the read that showed the suggestion had to be answered, while the
        // read-back after the acceptance has to wait.
        field.holdReads = true;
        key(Input::accept(false));
        queue->drain();
        ASSERT_EQ(field.held.size(), 1u) << "the read-back waits";
        c.meanwhile();
        queue->drain();
        // Reads are let through again before the release, so one started by the answer is not held
        // in its turn. The released read shows the field as it is now, with the typed letter in
        // it.
        field.holdReads = false;
        field.release();
        queue->drain();
        std::vector<LatencyRecord> took;
        for (const auto& r : finished())
            if (r.kind == RecordKind::took) took.push_back(r);
        ASSERT_EQ(took.size(), 1u);
        EXPECT_EQ(took[0].outcome, c.outcome);
        EXPECT_EQ(took[0].stages.count(Stage::confirmed), c.confirmed ? 1u : 0u);
        EXPECT_EQ(took[0].stages.count(Stage::posted), 1u);
        // Counts the fixture's own request traces, which are kept apart from the recorder's
        // records: both must end just once.
        int traced = 0;
        for (const auto& r : records)
            if (r.kept) {
                ++traced;
                EXPECT_EQ(r.outcome, c.outcome);
            }
        EXPECT_EQ(traced, 1) << "the request trace ends once too";
    }
}

TEST_F(LatencyStages, EveryRequestEndsWithOneOutcomeInOrder) {
    build();
    field.holdReads = true;
    type("a");
    tick(2.01);  // timeout
    field.holdReads = false;
    field.held.clear();
    // A scripted read is answered before any other, so the next key alone gets this one.
    field.scripted.push_back(FieldRead::blocked("No editable field focused"));
    type("b");
    tick(0);  // blocked
    type("c");
    type("d");  // supersedes "c" before its read
    tick(0);
    answer(" end.");
    EXPECT_EQ(finishedOutcomes(),
              (std::vector<std::string>{"asked:timeout", "asked:blocked", "asked:superseded", "asked:shown"}));
    for (const auto& r : finished()) EXPECT_EQ(r.cause, "typed");
}

TEST_F(LatencyStages, ASuggestionReplacedWithinThreeSecondsRecordsTheGap) {
    build();
    showSuggestion("Thanks for the", " lovely dinner");
    tick(0.5);
    type("x");  // not the shown letter: a new request while the suggestion was visible
    tick(0.2);
    answer(" and more");
    std::vector<LatencyRecord> gaps;
    for (const auto& r : finished())
        if (r.kind == RecordKind::gap) gaps.push_back(r);
    ASSERT_EQ(gaps.size(), 1u) << "the gap is recorded as the new suggestion is drawn";
    EXPECT_EQ(gaps[0].outcome, "shown");
    // Counted from the key that replaced the suggestion: 200 ms, without the 500 ms it had been on
    // screen before.
    EXPECT_NEAR(gaps[0].stages.at(Stage::drawn), 200, 1e-6);
}

}  // namespace
}  // namespace moxel::test
