// The instruction, fill and tool engines with fake runtimes, a hand-driven clock and main queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <set>

#include "Inference/InferenceEngines.h"
#include "Models/ModelDownloads.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "support/EngineFakes.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using engine_fakes::FakeCenter;
using engine_fakes::FakeRuntime;
using engine_fakes::fakeModel;

using Purpose = BuiltInModel::Purpose;
using RuntimeError = BuiltInRuntime::RuntimeError;

// Bytes: 16 × 2^30 = 17,179,869,184. The value is widened to uint64_t before the shift because the
// result does not fit a 32-bit int.
constexpr uint64_t sixteenGiB = uint64_t{16} << 30;

// A main queue whose posts can be awaited.
class WatchedQueue final : public MainQueue {
public:
    // Called from whichever thread has work for the main queue, so the count is raised under the
    // mutex. The lock is released before inner_ takes the work, and the notification comes last,
    // so a woken waiter does not find the mutex still held here.
    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            ++posted_;
        }
        inner_.post(std::move(work));
        changed_.notify_all();
    }
    // Blocks (bounded) until `n` posts have come in all.
    bool waitForPosts(int n) {
        // False means the ten seconds ran out. The count is cumulative and running work does not
        // lower it, so a test that has already seen posts must ask for its earlier count plus the
        // new ones, as postsBefore + 1 does below.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return posted_ >= n; });
    }
    int posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    void runNext() { inner_.runNext(); }
    size_t drain() { return inner_.drain(); }
    size_t pending() const { return inner_.pending(); }

private:
    // Mutable so that the const reader posted() can lock it. It guards posted_ only, not inner_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int posted_ = 0;
    ManualMainQueue inner_;
};

// Gives each test its own folder, five models known to the center and three fake runtimes. No
// engines exist until make() is called, so a test can first change the fields that make() hands
// over.
class EnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and test name keep test processes that run side by side apart. A folder
        // left by an earlier process with the same ID is removed first, so no old stamps are read.
        root = fs::temp_directory_path() / ("moxel-engines-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);

        part = fakeModel("w-instr", Purpose::part, 2);
        writingModel = fakeModel("w", Purpose::writing, 4);
        // The writing model names its part by ID and also carries the pinned build. w2 gets
        // neither, which is how the tables below obtain a writing model that answers its own
        // instructions.
        writingModel.instructionsID = part.id;
        writingModel.pinnedParts = std::vector<BuiltInModel>{part};
        larger = fakeModel("w2", Purpose::writing, 8);
        tool1 = fakeModel("t1", Purpose::tool, 4);
        tool2 = fakeModel("t2", Purpose::tool, 4);
        center.models = {writingModel, part, larger, tool1, tool2};
        center.chosenID = writingModel.id;

        downloads = ModelDownloads::create(center.models, root / "hub", root / "stamps", queue);
        // Being installed is a lookup in onDisk by ID, so no files have to be written. The
        // predicate is set before the refresh, and install() likewise changes onDisk before
        // refreshing. It captures the fixture, which therefore has to outlive its use.
        downloads->setOnDisk([this](const BuiltInModel& build) { return onDisk.count(build.id) > 0; });
        downloads->refresh(center.models);
    }
    void TearDown() override {
        // The engines go first because they were set up with downloads and refer to center. The
        // folder is removed after both, with the error_code overload so that a failed removal does
        // not throw out of the teardown.
        engines.reset();
        downloads.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }

    // Replaces the installed set instead of adding to it: install({"t1"}) after install({"t1",
    // "t2"}) leaves only t1, and install({}) uninstalls everything. Extension models join the
    // refreshed list so that they too can count as installed.
    void install(std::set<std::string> ids) {
        onDisk = std::move(ids);
        std::vector<BuiltInModel> known = center.models;
        for (const BuiltInModel& model : extension) known.push_back(model);
        downloads->refresh(known);
    }

    // Hands over the fixture's current pointers, so a runtime or preference store replaced
    // afterwards does not reach these engines. A second call constructs the new engines before the
    // old ones are destroyed, and it invalidates the reference returned earlier.
    InferenceEngines& make(bool oneRuntime = false) {
        InferenceEngines::Setup setup;
        setup.writing = writing;
        // Putting the same object in both slots is what makes the one-runtime setup; there is no
        // separate flag for it in Setup.
        setup.instruction = oneRuntime ? std::shared_ptr<LocalInferenceRuntime>(writing) : instruction;
        setup.tool = tool;
        setup.downloads = downloads;
        setup.preferences = preferences;
        setup.queue = queue;
        setup.clock = clock;
        setup.memory = sixteenGiB;
        engines = std::make_unique<InferenceEngines>(center, setup);
        // The list is copied out of the fixture at each call, so the engines see the value
        // extension has at that moment.
        engines->setExtensionModels([this] { return extension; });
        return *engines;
    }

    fs::path root;
    BuiltInModel part, writingModel, larger, tool1, tool2;
    std::vector<BuiltInModel> extension;
    std::set<std::string> onDisk;
    FakeCenter center;
    std::shared_ptr<FakeRuntime> writing = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> instruction = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> tool = std::make_shared<FakeRuntime>();
    std::shared_ptr<WatchedQueue> queue = std::make_shared<WatchedQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ModelDownloads> downloads;
    std::unique_ptr<InferenceEngines> engines;
};

// Which runtime each request goes to, which model the instruction runtime is started with, and
// what the user is told meanwhile.
TEST_F(EnginesTest, RoutesInstructionAndFillRequests) {
    // The chosen ID "gone" matches no model of the center and stands for having no choice. In rows
    // with toWriting set, started and loadingText are not read, because the loop moves on before
    // it reaches them.
    struct Case {
        const char* name;
        std::string chosen;
        std::set<std::string> installed;
        bool oneRuntime;
        bool fill;
        bool toWriting;
        std::string started;  // the model the instruction runtime starts; "" for none
        std::string loadingText;
    };
    // The instruction part starts even with nothing installed, so routing does not depend on its
    // being on disk. A fill does look at the disk: with w2 installed it starts w2, without it the
    // same request falls back to w-instr.
    const std::vector<Case> cases = {
        {"one runtime, instruction", "w", {}, true, false, true, "", ""},
        {"one runtime, fill", "w", {"w2"}, true, true, true, "", ""},
        {"instruction part", "w", {}, false, false, false, "w-instr", "Loading Model w’s instruction model…"},
        {"fill falls back to the instruction part", "w", {}, false, true, false, "w-instr",
         "Loading Model w’s instruction model…"},
        {"fill with a larger installed model", "w", {"w2"}, false, true, false, "w2",
         "Loading Model w2 to fill in the blanks…"},
        {"writing model answers its own instructions", "w2", {"w2"}, false, false, true, "", ""},
        {"writing model fills itself", "w2", {"w2"}, false, true, true, "", ""},
        {"no chosen model, instruction", "gone", {}, false, false, true, "", ""},
        {"no chosen model, fill", "gone", {}, false, true, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center.chosenID = c.chosen;
        center.loadingTexts.clear();
        install(c.installed);
        // A fresh fake gives every row an empty start list. It must be replaced before make(),
        // which copies the pointer; otherwise the engines would go on using the runtime of the row
        // before.
        instruction = std::make_shared<FakeRuntime>();
        InferenceEngines& subject = make(c.oneRuntime);

        PendingEngine pending = c.fill ? subject.fillEngine() : subject.instructionEngine();
        EXPECT_EQ(pending.writing, c.toWriting);
        if (c.toWriting) {
            EXPECT_EQ(pending.runtime, std::shared_ptr<LocalInferenceRuntime>(writing));
            EXPECT_FALSE(pending.start);
            EXPECT_TRUE(center.loadingTexts.empty());
            EXPECT_TRUE(instruction->started().empty());
            // A request answered by the writing runtime has no start, so no end of a start is
            // posted either, and the queue steps below do not apply.
            continue;
        }
        EXPECT_EQ(pending.runtime, std::shared_ptr<LocalInferenceRuntime>(instruction));
        EXPECT_EQ(pending.wait(), std::shared_ptr<LocalInferenceRuntime>(instruction));
        EXPECT_EQ(instruction->started(), std::vector<std::string>{c.started});
        // wait() has returned, but the withdrawal of the text is still queued work. That is why
        // there is exactly one entry here and a second, empty one only after runNext().
        ASSERT_EQ(center.loadingTexts.size(), 1u);
        EXPECT_EQ(center.loadingTexts[0], c.loadingText);
        // The end of the start withdraws the text and begins the idle countdown.
        queue->runNext();
        EXPECT_EQ(center.loadingTexts.back(), std::nullopt);
        EXPECT_FALSE(subject.instructionStart());
        EXPECT_TRUE(subject.instructionReleasePending());
        // A second request for the same model starts nothing.
        PendingEngine again = c.fill ? subject.fillEngine() : subject.instructionEngine();
        // The model is already running, so the request hands out the runtime without a start. The
        // list of starts therefore stays at one.
        EXPECT_FALSE(again.start);
        EXPECT_EQ(instruction->started().size(), 1u);
    }
}

// All rows share one engines object and change only the center, so the answers have to be worked
// out at each call and not remembered from the row before.
TEST_F(EnginesTest, InstructionAndFillModelsFollowTheAnsweringSource) {
    install({"w2"});
    InferenceEngines& subject = make();
    struct Case {
        const char* name;
        InferenceSource source;
        bool systemAnswers;
        std::optional<std::string> systemID;
        std::string chosen;
        std::optional<std::string> instructionModel;
        std::optional<std::string> fillModel;
    };
    // A system model that answers outranks the chosen built-in one: row three keeps the built-in
    // source and w, yet has no instruction model, and its fill model is the system ID. Without
    // such an ID, as in row four, there is no fill model either.
    const std::vector<Case> cases = {
        {"built-in with a part", InferenceSource::builtIn, false, std::nullopt, "w", "w-instr", "w2"},
        {"built-in without a part", InferenceSource::builtIn, false, std::nullopt, "w2", "w2", "w2"},
        {"system model answers", InferenceSource::builtIn, true, "system-model", "w", std::nullopt, "system-model"},
        {"system model answers, none present", InferenceSource::system, true, std::nullopt, "w", std::nullopt,
         std::nullopt},
        {"another source", InferenceSource::ollama, false, std::nullopt, "w", std::nullopt, std::nullopt},
        {"no chosen model", InferenceSource::builtIn, false, std::nullopt, "gone", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center.sourceValue = c.source;
        center.systemAnswers = c.systemAnswers;
        center.systemID = c.systemID;
        center.chosenID = c.chosen;
        auto model = subject.instructionModel();
        EXPECT_EQ(model ? std::optional<std::string>(model->id) : std::nullopt, c.instructionModel);
        EXPECT_EQ(subject.fillModelID(), c.fillModel);
    }
}

TEST_F(EnginesTest, ConcurrentRequestsShareOneStart) {
    InferenceEngines& subject = make();
    // Holding the fake keeps the start unfinished, so the second request is certain to arrive
    // while the first is under way. It has to be set before the first request.
    instruction->hold(true);
    PendingEngine first = subject.instructionEngine();
    PendingEngine second = subject.instructionEngine();
    ASSERT_TRUE(first.start);
    EXPECT_EQ(first.start, second.start);
    ASSERT_TRUE(instruction->waitForStarts(1));

    // The async policy gives each caller a thread of its own that can block in wait(). With
    // deferred execution the wait would begin only at get(), and nobody would be waiting during
    // the start.
    auto one = std::async(std::launch::async, [&] { return first.wait(); });
    auto two = std::async(std::launch::async, [&] { return second.wait(); });
    // A caller that gives up gets a cancellation; the start goes on for the others.
    std::stop_source giveUp;
    // The stop token belongs to this one wait, not to the start. The second caller waits on the
    // same PendingEngine without a token and still gets its runtime.
    auto three = std::async(std::launch::async, [&] { return second.wait(giveUp.get_token()); });
    giveUp.request_stop();
    try {
        three.get();
        // ADD_FAILURE goes on where FAIL would return. Returning here would destroy the futures of
        // the first two callers, whose destructors block until their waits end, while the start is
        // still held.
        ADD_FAILURE() << "a cancelled caller got the engine";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    }

    instruction->hold(false);
    EXPECT_EQ(one.get(), std::shared_ptr<LocalInferenceRuntime>(instruction));
    EXPECT_EQ(two.get(), std::shared_ptr<LocalInferenceRuntime>(instruction));
    EXPECT_EQ(instruction->started(), std::vector<std::string>{"w-instr"});
    // Three waits on one start show the loading text once. The withdrawal is still queued at this
    // point.
    EXPECT_EQ(center.loadingTexts.size(), 1u);
    queue->runNext();
    EXPECT_EQ(center.loadingTexts, (std::vector<std::optional<std::string>>{
                                       "Loading Model w’s instruction model…", std::nullopt}));
}

TEST_F(EnginesTest, AnotherModelReplacesTheStartUnderWay) {
    InferenceEngines& subject = make();
    // The models are installed after the engines were made. The fill request still finds w2,
    // because both sides share the same downloads object.
    install({"w2"});
    instruction->hold(true);
    PendingEngine instructions = subject.instructionEngine();
    ASSERT_TRUE(instruction->waitForStarts(1));

    // A fill request for another model cancels that start and restarts the runtime.
    PendingEngine fill = subject.fillEngine();
    ASSERT_TRUE(fill.start);
    EXPECT_NE(fill.start, instructions.start);
    // Whoever waited for the replaced start gets an exception and not the runtime, which is about
    // to hold a different model from the one asked for.
    EXPECT_THROW(instructions.wait(), std::exception);
    ASSERT_TRUE(instruction->waitForStarts(2));
    // The end of the replaced start leaves the newer record alone.
    queue->runNext();
    // Two ends are posted, the replaced start's first. Running that one must neither clear the
    // record of w2 nor withdraw its text.
    ASSERT_TRUE(subject.instructionStart());
    EXPECT_EQ(subject.instructionStart()->id(), "w2");

    instruction->hold(false);
    EXPECT_EQ(fill.wait(), std::shared_ptr<LocalInferenceRuntime>(instruction));
    queue->runNext();
    EXPECT_FALSE(subject.instructionStart());
    // Only one withdrawal is listed for two starts. The end of the w-instr start found a newer
    // record and wrote nothing, so the text for w2 directly follows the first.
    EXPECT_EQ(center.loadingTexts,
              (std::vector<std::optional<std::string>>{"Loading Model w’s instruction model…",
                                                       "Loading Model w2 to fill in the blanks…", std::nullopt}));

    // The next instruction request brings the instruction part back.
    subject.instructionEngine().wait();
    // The runtime serves one model at a time. The fill left w2 in it, so the instruction request
    // has to start w-instr a second time.
    EXPECT_EQ(instruction->started(), (std::vector<std::string>{"w-instr", "w2", "w-instr"}));
    EXPECT_TRUE(instruction->runs(part));
}

TEST_F(EnginesTest, TheEndOfAStartForAnEarlierBuildLeavesTheNewerStartInPlace) {
    InferenceEngines& subject = make();
    instruction->hold(true);
    PendingEngine older = subject.instructionEngine();
    ASSERT_TRUE(instruction->waitForStarts(1));

    // A new build of the same instruction part arrives while the old one starts.
    BuiltInModel newerPart = fakeModel("w-instr", Purpose::part, 2, "2");
    // models[0] is the center's copy of w. Its part keeps the ID w-instr and only the build
    // differs, so a comparison by ID alone would wrongly join the older start.
    center.models[0].pinnedParts = std::vector<BuiltInModel>{newerPart};
    PendingEngine newer = subject.instructionEngine();
    ASSERT_TRUE(newer.start);
    EXPECT_NE(newer.start, older.start);
    EXPECT_THROW(older.wait(), std::exception);
    queue->runNext();  // the older start's end
    // Both starts carry the ID w-instr, so the end of the older one can be told apart only by the
    // start object itself. Matching on the ID would drop the newer record and its text here.
    EXPECT_EQ(subject.instructionStart(), newer.start);
    EXPECT_NE(center.loadingTexts.back(), std::nullopt);

    // A third caller joins the newer start instead of starting again.
    EXPECT_EQ(subject.instructionEngine().start, newer.start);
    instruction->hold(false);
    newer.wait();
    queue->runNext();
    EXPECT_FALSE(subject.instructionStart());
    // One start per build. The third caller joined the second start and added none.
    EXPECT_EQ(instruction->started().size(), 2u);
    EXPECT_TRUE(instruction->runs(newerPart));
}

TEST_F(EnginesTest, FailedStartReachesEveryCallerAndIsForgotten) {
    InferenceEngines& subject = make();
    instruction->fail(true);
    // The hold lets both callers join the start before it fails. Without it the first failure
    // could be over before the second request, which would then begin a start of its own.
    instruction->hold(true);
    PendingEngine first = subject.instructionEngine();
    PendingEngine second = subject.instructionEngine();
    instruction->hold(false);
    EXPECT_THROW(first.wait(), RuntimeError);
    EXPECT_THROW(second.wait(), RuntimeError);
    queue->runNext();
    EXPECT_FALSE(subject.instructionStart());
    EXPECT_EQ(center.loadingTexts.back(), std::nullopt);
    // Nothing is running after a failure, so there is nothing to release and no idle countdown
    // begins.
    EXPECT_FALSE(subject.instructionReleasePending());

    // The next request tries again.
    instruction->fail(false);
    EXPECT_NO_THROW(subject.instructionEngine().wait());
    // The failed attempt is counted as well: one failure and one success make two.
    EXPECT_EQ(instruction->started().size(), 2u);
}

TEST_F(EnginesTest, StopEndsTheStartAndTheSideRuntimes) {
    InferenceEngines& subject = make();
    instruction->hold(true);
    // Puts the tool runtime into its running state without a start, so stop() has something to end
    // on that side too.
    tool->serve(tool1);
    PendingEngine pending = subject.instructionEngine();
    ASSERT_TRUE(instruction->waitForStarts(1));
    subject.stop();
    EXPECT_THROW(pending.wait(), std::exception);
    // stop() clears the record and the text itself. Both are checked before the queue has run
    // anything.
    EXPECT_FALSE(subject.instructionStart());
    EXPECT_EQ(center.loadingTexts.back(), std::nullopt);
    EXPECT_EQ(tool->stops(), 1);
    EXPECT_GE(instruction->stops(), 1);
    // Stopping the engines covers the instruction and tool runtimes; the writing runtime is left
    // running.
    EXPECT_EQ(writing->stops(), 0);
    queue->runNext();  // the cancelled start's end changes nothing
    EXPECT_FALSE(subject.instructionStart());
}

// The idle release of each side runtime: 120 s after the last use it stops and tidies; every use
// restarts the count; a release cancelled after its time came does nothing.
TEST_F(EnginesTest, SideRuntimesStopAfterTwoMinutesWithoutUse) {
    for (bool toolSide : {true, false}) {
        SCOPED_TRACE(toolSide ? "tool" : "instruction");
        InferenceEngines& subject = make();
        FakeRuntime& runtime = toolSide ? *tool : *instruction;
        // The fakes and the queue outlive the engines of each pass, so stops and posts are
        // compared with the counts at the start of the pass and not with zero.
        const int stopsBefore = runtime.stops();
        auto release = [&] { toolSide ? subject.releaseToolLater() : subject.releaseInstructionModelLater(); };
        auto pending = [&] { return toolSide ? subject.toolReleasePending() : subject.instructionReleasePending(); };
        center.calls.clear();
        const int postsBefore = queue->posted();

        release();
        // The countdown has to be asleep on the clock before time is moved. An advance made
        // earlier would not count towards it, and the release would come late.
        clock->waitForSleepers(1);
        clock->advance(duration(119));
        clock->waitForSleepers(1);
        EXPECT_EQ(queue->pending(), 0u);
        // A use within the time starts the count again.
        release();
        // The new countdown starts at 119 s. After another 60 s the first would be long over at
        // 179 s, yet nothing is queued, because the second has only half its time behind it. The
        // next 60 s complete its 120 s.
        clock->waitForSleepers(1);
        clock->advance(duration(60));
        clock->waitForSleepers(1);
        EXPECT_EQ(queue->pending(), 0u);
        EXPECT_EQ(runtime.stops(), stopsBefore);
        clock->advance(duration(60));
        // The end of a countdown does not stop the runtime directly but posts work to the main
        // queue. The post comes from elsewhere, so the test waits for it before running it.
        ASSERT_TRUE(queue->waitForPosts(postsBefore + 1));
        queue->runNext();
        EXPECT_EQ(runtime.stops(), stopsBefore + 1);
        EXPECT_EQ(center.count("tidy"), 1);
        EXPECT_FALSE(pending());

        // Cancelled after its time came but before it ran: nothing happens.
        release();
        clock->waitForSleepers(1);
        clock->advance(duration(120));
        ASSERT_TRUE(queue->waitForPosts(postsBefore + 2));
        // The release is already in the queue and cannot be taken back. Cancelling must therefore
        // make the queued work do nothing when drain() runs it.
        toolSide ? subject.cancelToolRelease() : subject.cancelInstructionRelease();
        queue->drain();
        EXPECT_EQ(runtime.stops(), stopsBefore + 1);
        EXPECT_EQ(center.count("tidy"), 1);
        engines.reset();
    }
}

TEST_F(EnginesTest, ReleaseRunsNothingOnceTheEnginesAreGone) {
    InferenceEngines& subject = make();
    subject.releaseToolLater();
    clock->waitForSleepers(1);
    clock->advance(duration(120));
    // The release is queued first and the engines are destroyed after that, so drain() runs work
    // that has outlived its owner. It must notice this and leave the runtime and the center alone.
    ASSERT_TRUE(queue->waitForPosts(1));
    engines.reset();
    queue->drain();
    EXPECT_EQ(tool->stops(), 0);
    EXPECT_EQ(center.count("tidy"), 0);
}

TEST_F(EnginesTest, WarmingStartsTheInstructionModelOnlyWhenItCanServe) {
    struct Case {
        const char* name;
        bool ready;
        bool systemAnswers;
        bool oneRuntime;
        std::set<std::string> installed;
        bool expectStart;
    };
    // Each of the first four rows differs from the last in a single condition, so each condition
    // is shown to prevent the start by itself.
    const std::vector<Case> cases = {
        {"not ready", false, false, false, {"w"}, false},
        {"system model answers", true, true, false, {"w"}, false},
        {"one runtime", true, false, true, {"w"}, false},
        {"writing model not installed", true, false, false, {}, false},
        {"installed", true, false, false, {"w"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center.readyValue = c.ready;
        center.systemAnswers = c.systemAnswers;
        center.loadingTexts.clear();
        install(c.installed);
        instruction = std::make_shared<FakeRuntime>();
        InferenceEngines& subject = make(c.oneRuntime);
        subject.warmInstructionEngine();
        if (!c.expectStart) {
            EXPECT_TRUE(instruction->started().empty());
            EXPECT_FALSE(subject.instructionStart());
            continue;
        }
        ASSERT_TRUE(subject.instructionStart());
        // Warming returns nothing to wait on, so the test waits on the recorded start.
        subject.instructionStart()->wait();
        EXPECT_EQ(instruction->started(), std::vector<std::string>{"w-instr"});
        // While a start is under way, warming again starts nothing more.
        subject.warmInstructionEngine();
        queue->runNext();
        EXPECT_EQ(instruction->started().size(), 1u);
        EXPECT_EQ(center.loadingTexts,
                  (std::vector<std::optional<std::string>>{"Loading Model w’s instruction model…", std::nullopt}));
    }
}

TEST_F(EnginesTest, WarmingARunningInstructionModelOnlyPushesItsRelease) {
    install({"w"});
    InferenceEngines& subject = make();
    // The part runs without a recorded start, so the start list stays empty unless warming wrongly
    // starts the model again.
    instruction->serve(part);
    subject.releaseInstructionModelLater();
    clock->waitForSleepers(1);
    clock->advance(duration(100));
    subject.warmInstructionEngine();
    EXPECT_TRUE(instruction->started().empty());
    EXPECT_TRUE(subject.instructionReleasePending());
    clock->waitForSleepers(1);
    clock->advance(duration(100));  // 200 s: the first count would have ended
    clock->waitForSleepers(1);
    EXPECT_EQ(queue->pending(), 0u);
    // Warming at 100 s began a new count of 120 s. At 200 s it has run for 100 s, and these last
    // 20 s bring it to its end at 220 s.
    clock->advance(duration(20));
    ASSERT_TRUE(queue->waitForPosts(1));
    queue->runNext();
    EXPECT_EQ(instruction->stops(), 1);
}

TEST_F(EnginesTest, ToolModelsAndThePickedOne) {
    BuiltInModel fromExtension = fakeModel("e1", Purpose::tool);
    // Has the ID of a catalogue model but another build. The list shows t1 once and in the
    // catalogue's place, with the extension's own model after the catalogue.
    BuiltInModel sameAsCatalogue = fakeModel("t1", Purpose::tool, 4, "extension build");
    extension = {fromExtension, sameAsCatalogue};
    InferenceEngines& subject = make();

    std::vector<std::string> ids;
    for (const BuiltInModel& model : subject.toolModels()) ids.push_back(model.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"t1", "t2", "e1"}));

    struct Case {
        const char* name;
        std::set<std::string> installed;
        std::string chosen;
        std::optional<std::string> named;
        std::optional<std::string> expected;
    };
    // An installed tool model comes before both IDs: with only t1 on disk, choosing and naming t2
    // still gives t1. Otherwise the chosen ID counts if it is known, and the named one is
    // consulted only when the chosen one matches nothing. An unknown name gives no model.
    const std::vector<Case> cases = {
        {"chosen, nothing installed", {}, "t2", "t1", "t2"},
        {"chosen names none: the named one", {}, "zzz", "t1", "t1"},
        {"nothing at all", {}, "zzz", std::nullopt, std::nullopt},
        {"named model unknown", {}, "zzz", "qqq", std::nullopt},
        {"installed beats the chosen one", {"t1"}, "t2", "t2", "t1"},
        {"the chosen installed one", {"t1", "t2"}, "t2", std::nullopt, "t2"},
        {"an extension's model", {}, "e1", std::nullopt, "e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.installed);
        subject.setToolModelID(c.chosen);
        auto picked = subject.toolModel(c.named);
        EXPECT_EQ(picked ? std::optional<std::string>(picked->id) : std::nullopt, c.expected);
    }
}

TEST_F(EnginesTest, ChoosingAToolModelIsRememberedAndAnnounced) {
    // Saved before make() so that the new engines find it as the remembered choice.
    preferences->set(PreferenceValue("t1"), "toolModel");
    InferenceEngines& subject = make();
    EXPECT_EQ(subject.toolModelID(), "t1");
    int changes = 0;
    QObject::connect(&subject, &InferenceEngines::toolModelIDChanged, [&] { ++changes; });

    subject.useToolModel(writingModel);  // not a tool: ignored
    EXPECT_EQ(subject.toolModelID(), "t1");
    EXPECT_EQ(center.count("checkUpdates"), 0);

    subject.useToolModel(tool2);
    EXPECT_EQ(subject.toolModelID(), "t2");
    EXPECT_EQ(preferences->string("toolModel"), "t2");
    EXPECT_EQ(subject.toolModelIDText(), QString("t2"));
    // One signal for two calls: the refused writing model announced nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(center.count("checkUpdates"), 1);

    subject.setToolModelID("t2");  // equal: nobody hears of it
    EXPECT_EQ(changes, 1);

    engines.reset();
    // The saved choice lives in the old store, so a new one is needed to see the default. It has
    // to be in place before make(), which passes the pointer on.
    preferences = std::make_shared<MemoryPreferences>();
    EXPECT_EQ(make().toolModelID(), BuiltInModel::defaultToolID);
}

}  // namespace
}  // namespace moxel::test
