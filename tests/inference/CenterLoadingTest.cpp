// Loading, swapping and refusing built-in builds, the system model standing in and as a source,
// over fake runtimes on a manual main queue.
#include <gtest/gtest.h>

#include "CenterRig.h"

namespace moxel::test {
namespace {

using Purpose = BuiltInModel::Purpose;
using Availability = SystemModelAvailability;

const std::string earlyRevision = "1111111111111111111111111111111111111111";
const std::string lateRevision = "2222222222222222222222222222222222222222";

class CenterLoadingTest : public CenterRig {
protected:
    // The chosen writing model "writer" at the late build, with the early build as its earlier one.
    BuiltInModel twoBuilds(bool lateOnDisk, bool earlyOnDisk) {
        // An installed build has its file on disk, a bare record does not. The flags thus decide
        // what the center finds at first; a test can place the late file later.
        early = earlyOnDisk ? installed("writer", "early weights", Purpose::writing, earlyRevision)
                            : modelRecord("writer", "early weights", Purpose::writing, earlyRevision);
        late = lateOnDisk ? installed("writer", "late weights", Purpose::writing, lateRevision)
                          : modelRecord("writer", "late weights", Purpose::writing, lateRevision);
        // The late build is noted even when its file is not there yet, because several tests place
        // it midway.
        placed.push_back(late);
        return withEarlier(late, early);
    }
    // Writes the saved choice only. The tests call it before configure(), which acts on it.
    void choose(const std::string& id) { preferences->set(PreferenceValue(id), "builtInModel"); }

    BuiltInModel early, late;
};

TEST_F(CenterLoadingTest, LoadsTheChosenModelOnce) {
    const BuiltInModel model = installed("writer", "weights");
    choose("writer");
    make({model});
    center->configure();
    EXPECT_TRUE(center->loading());
    EXPECT_FALSE(center->ready());
    EXPECT_EQ(center->status(), "Checking the download and loading into memory\u2026");
    EXPECT_EQ(center->loadingBuiltInModelID(), "writer");
    // The fake start blocks until allow(), so from here on the load is certainly in progress and
    // the repeated calls below fall in the middle of it.
    ASSERT_TRUE(writing->waitForWaiting());
    center->loadBuiltIn();  // the same model again: no second start
    center->configure();
    writing->allow();
    ASSERT_TRUE(settle([&] { return center->ready(); }));
    // One start for three requests: configure(), loadBuiltIn() and configure() again while the
    // first is still waiting.
    EXPECT_EQ(writing->count("start"), 1);
    EXPECT_FALSE(center->loading());
    EXPECT_FALSE(center->loadingBuiltInModelID());
    EXPECT_EQ(center->status(), "Model writer is loaded.");
    EXPECT_EQ(calls.readies, std::vector<InferenceSource>{InferenceSource::builtIn});

    // Loading again when it already runs keeps the server and calls no onReady.
    center->loadBuiltIn();
    EXPECT_EQ(writing->count("start"), 1);
    EXPECT_EQ(calls.readies.size(), 1u);
}

TEST_F(CenterLoadingTest, WithNothingToRunTheSystemModelStandsInOrTheUserIsTold) {
    // The ready flag also serves as the expected value for standing in and for the system model
    // answering, and decides whether one ready callback or none is expected. An empty chosen id
    // means that no preference is written.
    struct Case {
        const char* name;
        bool systemModel;
        Availability availability;
        std::string chosen;
        bool ready;
        std::string status;
    };
    // A system model that is turned off must give the same result as none at all, with a prompt to
    // download. When it is available, the sentence names the chosen model if there is one.
    const std::vector<Case> cases{
        {"available system model", true, Availability::available, "writer", true,
         "Sys Model writes until Model writer is downloaded."},
        {"no chosen model at all", true, Availability::available, "", true,
         "Sys Model writes until a model is downloaded."},
        {"system model turned off", true, Availability::turnedOff, "writer", false, "Download a model to get started"},
        {"no system model", false, Availability::available, "writer", false, "Download a model to get started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets a new runtime, preferences and callback record, because the checks
        // compare totals, such as no starts and at most one ready callback.
        writing = std::make_shared<FakeRuntime>();
        system->availability_ = c.availability;
        preferences = std::make_shared<MemoryPreferences>();
        if (!c.chosen.empty()) choose(c.chosen);
        calls = {};
        make({missing("writer")}, c.systemModel);
        center->configure();
        EXPECT_EQ(center->ready(), c.ready);
        EXPECT_EQ(center->standingIn(), c.ready);
        EXPECT_FALSE(center->loading());
        EXPECT_EQ(center->status(), c.status);
        EXPECT_EQ(center->systemModelAnswers(), c.ready);
        EXPECT_EQ(calls.readies.size(), c.ready ? 1u : 0u);
        EXPECT_EQ(writing->count("start"), 0);
        // The center is destroyed before the next round replaces the objects it works with.
        center.reset();
    }
}

TEST_F(CenterLoadingTest, AFailedLoadShowsItsSentenceOrLetsTheSystemModelStandIn) {
    for (bool withSystem : {false, true}) {
        SCOPED_TRACE(withSystem ? "with the system model" : "without it");
        writing = std::make_shared<FakeRuntime>();
        const BuiltInModel model = installed("writer", "weights");
        choose("writer");
        calls = {};
        make({model}, withSystem);
        // The error is scripted before configure(), so the first start meets it; allow() then lets
        // that start finish and fail.
        writing->script(std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
        center->configure();
        writing->allow();
        ASSERT_TRUE(settle([&] { return !center->loading(); }));
        // The problem is recorded in both rounds. Only the status differs: with the system model
        // it says who writes meanwhile, without it it shows the problem itself.
        EXPECT_EQ(center->loadProblem(), "The built-in model could not start. Try loading it again.");
        EXPECT_EQ(center->ready(), withSystem);
        EXPECT_EQ(center->standingIn(), withSystem);
        EXPECT_EQ(center->status(), withSystem ? "Sys Model writes until Model writer can start."
                                               : "The built-in model could not start. Try loading it again.");
        EXPECT_TRUE(center->refusedBuilds().empty()) << "no earlier build to fall back on";
        center.reset();
    }
}

TEST_F(CenterLoadingTest, AFailingBuildIsRefusedAndTheEarlierBuildLoads) {
    const BuiltInModel model = twoBuilds(true, true);
    choose("writer");
    make({model});
    // One error is scripted but two starts are allowed: the late build takes the error, then the
    // early build starts normally.
    writing->script(std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
    center->configure();
    writing->allow(2);
    ASSERT_TRUE(settle([&] { return center->ready(); }));
    const auto started = writing->calls();
    ASSERT_EQ(writing->count("start"), 2);
    EXPECT_EQ(started[started.size() - 1], "start:writer:" + earlyRevision);
    // The value stored with a refused build is the application version that refused it. It is kept
    // in the preferences too, so a center made later can compare it with its own version.
    EXPECT_EQ(center->refusedBuilds().at(late.buildKey()), "1.0 (100)");
    const auto stored = preferences->dictionary("modelBuildsRefused");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->at(late.buildKey()).text(), "1.0 (100)");
    // The fallback worked, so the failure of the late build must not remain as a problem shown to
    // the user.
    EXPECT_FALSE(center->loadProblem());
    EXPECT_EQ(center->status(), "Model writer is loaded.");

    // Under another version of the application the refused build is tried again.
    center.reset();
    // A runtime made with false does not hold its starts, so no allow() is needed below.
    writing = std::make_shared<FakeRuntime>(false);
    // The dependencies are written out here because the version has to differ. The preferences are
    // the same object, so the stored refusal is carried over.
    InferenceCenter::Dependencies d;
    d.preferences = preferences;
    d.mainQueue = queue;
    d.clock = clock;
    d.stamps = stamps;
    d.builtInRuntime = writing;
    d.makeRuntime = [this](const std::filesystem::path&) -> std::shared_ptr<LocalInferenceRuntime> { return tool; };
    d.catalogue = {model};
    d.version = "1.1 (110)";
    d.memory = 16ull << 30;
    InferenceCenter updated(std::move(d));
    // True even before configure(): the refusal was stored under "1.0 (100)" and this center is
    // "1.1 (110)", so it no longer counts and the late build is chosen again.
    EXPECT_EQ(updated.downloads()->running(model)->buildKey(), late.buildKey());
    updated.configure();
    ASSERT_TRUE(settle([&] { return updated.ready(); }));
    EXPECT_EQ(writing->calls().back(), "start:writer:" + lateRevision);
}

TEST_F(CenterLoadingTest, ANewerBuildSwapsInWithoutDroppingReadiness) {
    // Only the early build is on disk, so it loads first; the late file is placed after that.
    const BuiltInModel model = twoBuilds(false, true);
    choose("writer");
    make({model});
    center->configure();
    writing->allow();
    ASSERT_TRUE(settle([&] { return center->ready(); }));
    EXPECT_TRUE(writing->runs(early));

    int readyChanges = 0;
    QObject::connect(center.get(), &InferenceCenter::readyChanged, [&] { ++readyChanges; });
    placeFile(late, "late weights");
    center->downloads()->refresh(center->knownModels());
    center->loadBuiltIn();
    // The target is known as soon as the call returns, before the runtime has done any work.
    EXPECT_EQ(center->swappingTo(), late.engineKey());
    center->loadBuiltIn();  // a swap already under way is not started twice
    ASSERT_TRUE(writing->waitForWaiting());
    // While the replacement is held, the center stays ready and does not count as loading, because
    // the early build is still serving.
    EXPECT_TRUE(center->ready());
    EXPECT_FALSE(center->loading());
    writing->allow();
    ASSERT_TRUE(settle([&] { return !center->swappingTo(); }));
    // A swap goes through the runtime's replace, not through a second start, so the old build can
    // serve until the new one is up.
    EXPECT_EQ(writing->count("replace"), 1);
    EXPECT_TRUE(writing->runs(late));
    EXPECT_EQ(readyChanges, 0);
    EXPECT_EQ(center->status(), "Model writer is loaded.");
    // The ready callback runs again after the swap, although readyChanged was never emitted: the
    // callback reports a build that is up, the signal a change of state.
    EXPECT_EQ(calls.readies.size(), 2u);
}

TEST_F(CenterLoadingTest, AFailedSwapRefusesTheNewBuildAndKeepsTheOldOneServing) {
    const BuiltInModel model = twoBuilds(false, true);
    choose("writer");
    make({model});
    center->configure();
    writing->allow();
    ASSERT_TRUE(settle([&] { return center->ready(); }));

    placeFile(late, "late weights");
    center->downloads()->refresh(center->knownModels());
    // Scripted after the first load has finished, so the error hits the replacement and not the
    // start.
    writing->script(std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
    center->loadBuiltIn();
    writing->allow();
    ASSERT_TRUE(settle([&] { return !center->swappingTo(); }));
    // The old build was never stopped, so there is nothing to start again after the failure,
    // unlike a load that falls back to an earlier build.
    EXPECT_TRUE(writing->runs(early));
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->refusedBuilds().count(late.buildKey()), 1u);
    // The late file is still on disk, but a refused build is passed over, so the early one is the
    // build to run.
    EXPECT_EQ(center->downloads()->running(model)->buildKey(), early.buildKey());
}

TEST_F(CenterLoadingTest, ANewerBuildInstalledDuringALoadIsSwappedInWhenTheLoadEnds) {
    const BuiltInModel model = twoBuilds(false, true);
    choose("writer");
    make({model});
    center->configure();
    // The early build must be held in its start before the late file appears, or this would be an
    // ordinary swap.
    ASSERT_TRUE(writing->waitForWaiting());
    placeFile(late, "late weights");
    center->downloads()->refresh(center->knownModels());
    writing->allow();
    // The test makes no call to loadBuiltIn(): the center looks for a newer build itself when the
    // load ends. The first allow() was for the start, the next is for the replacement.
    ASSERT_TRUE(settle([&] { return writing->count("replace") == 1; }));
    writing->allow();
    // Both conditions are needed, as the runtime can already run the late build while the result
    // still waits in the main queue.
    ASSERT_TRUE(settle([&] { return writing->runs(late) && !center->swappingTo(); }));
    EXPECT_TRUE(center->ready());
    EXPECT_FALSE(center->loading());
}

TEST_F(CenterLoadingTest, ChoosingTheSystemModelCancelsALoadAndDropsItsLateResult) {
    const BuiltInModel model = installed("writer", "weights");
    choose("writer");
    make({model}, true, true);
    center->configure();
    // The start is held here, so the choice below falls in the middle of a load.
    ASSERT_TRUE(writing->waitForWaiting());
    // Both counters are read before the switch, since only the change it causes matters.
    const int resets = calls.resets;
    const uint64_t revision = center->connectionRevision();
    center->useSystemModel();
    EXPECT_EQ(calls.resets, resets + 1);
    EXPECT_GT(center->connectionRevision(), revision);
    EXPECT_EQ(center->source(), InferenceSource::system);
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->status(), "Sys Model is ready.");
    EXPECT_EQ(calls.readies.back(), InferenceSource::system);
    // At least, not exactly: further stops do no harm, but both runtimes must have been told to
    // stop.
    EXPECT_GE(writing->count("stop"), 2);
    EXPECT_GE(instruction->count("stop"), 1);
    // The cancelled start ends; nothing of it reaches the state.
    ASSERT_TRUE(settle([&] { return queue->pending() == 0 && writing->waitingNow() == 0; }));
    queue->drain();
    EXPECT_EQ(center->status(), "Sys Model is ready.");
    EXPECT_FALSE(center->loading());
    // The single ready callback is the system model's; one from the cancelled load would make it
    // two.
    EXPECT_EQ(calls.readies.size(), 1u);
    EXPECT_FALSE(center->loadingBuiltInModelID());
}

TEST_F(CenterLoadingTest, TheSystemModelAsASourceReportsWhyItCannotAnswer) {
    struct Case {
        Availability availability;
        bool ready;
        std::string status;
    };
    // Only the first case is ready. Each of the others has its own sentence, so the user learns
    // whether to update, change a setting or wait.
    const std::vector<Case> cases{
        {Availability::available, true, "Sys Model is ready."},
        {Availability::olderSystem, false, "Apple\u2019s model needs macOS 26 or later."},
        {Availability::deviceNotEligible, false,
         "This computer can\u2019t run Apple Intelligence, which Apple\u2019s model is part of."},
        {Availability::turnedOff, false, "Turn on Apple Intelligence in System Settings to use Apple\u2019s model."},
        {Availability::notReady, false, "macOS is still downloading Apple\u2019s model. Try again in a while."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        system->availability_ = c.availability;
        make({}, true);
        // There is no configure() before this: choosing the system model sets the source and the
        // status by itself.
        center->useSystemModel();
        EXPECT_EQ(center->source(), InferenceSource::system);
        EXPECT_EQ(center->ready(), c.ready);
        EXPECT_FALSE(center->loading());
        EXPECT_EQ(center->status(), c.status);
        EXPECT_EQ(center->systemModelAnswers(), c.ready);
        // The choice is saved even when the model cannot answer at the moment.
        EXPECT_EQ(preferences->string("inferenceSource"), "system");
        center.reset();
        // Without new preferences the choice saved in this round would carry over into the next.
        preferences = std::make_shared<MemoryPreferences>();
    }
}

TEST_F(CenterLoadingTest, WithoutASystemModelChoosingItChangesNothingAndASavedChoiceSaysWhy) {
    make({});
    // With no system model present the call does nothing: the source stays built-in and no reset
    // is reported.
    center->useSystemModel();
    EXPECT_EQ(center->source(), InferenceSource::builtIn);
    EXPECT_EQ(calls.resets, 0);
    center.reset();

    // A saved choice can still name the system model where there is none. The center then keeps
    // that source, is not ready and explains why, instead of quietly moving to a built-in model.
    preferences->set(PreferenceValue("system"), "inferenceSource");
    make({});
    center->configure();
    EXPECT_FALSE(center->ready());
    EXPECT_EQ(center->status(), "Apple\u2019s model needs macOS 26 or later.");
    EXPECT_EQ(center->activeName(), "Apple\u2019s model");
    EXPECT_EQ(center->servingModel(), "none");
}

TEST_F(CenterLoadingTest, TidyKeepsFilesThatARuntimeStillRuns) {
    // Both builds are on disk and the late one is current, so the early files are surplus and only
    // their use can keep them.
    BuiltInModel model = twoBuilds(true, true);
    choose("writer");
    make({model});
    // The tool runtime still runs the early build: its files stay.
    tool->serveNow(early);
    center->tidy();
    EXPECT_TRUE(ModelFiles::isInstalled(early, ModelFiles::hub()));
    // Once the runtime lets go of the early build, the next tidy() removes its files. The late
    // build, being the current one, has to survive both calls.
    tool->stop();
    center->tidy();
    EXPECT_FALSE(ModelFiles::isInstalled(early, ModelFiles::hub()));
    EXPECT_TRUE(ModelFiles::isInstalled(late, ModelFiles::hub()));
}

}  // namespace
}  // namespace moxel::test
