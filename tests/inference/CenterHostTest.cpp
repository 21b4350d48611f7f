// The center with real model hosts and the stand-in model server: a built-in model loads and
// answers, a newer build swaps in without a gap, a failing build is refused, the system model
// stands in while the model is missing and loading, and stop() ends every server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CenterTestFakes.h"
#include "HostFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test {
namespace {

using Purpose = BuiltInModel::Purpose;

// The two builds share the model id "host-writer" and differ in revision and weights, so only the
// build tells them apart.
const std::string earlyHostRevision = "3333333333333333333333333333333333333333";
const std::string lateHostRevision = "4444444444444444444444444444444444444444";

// Gives each test its own stamps folder and server folder. No runtime is handed to the center, so
// it makes its own and starts real processes; the main queue stays manual and moves only when a
// test drains it.
class CenterHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path
        // is valid only after the call.
        std::string pattern = (fs::temp_directory_path() / "moxel-center-host-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stamps = pattern;
        early = modelRecord("host-writer", "early host weights", Purpose::writing, earlyHostRevision);
        late = modelRecord("host-writer", "late host weights", Purpose::writing, lateHostRevision);
        // The catalogue gets the late build with the early one attached as its earlier build. No
        // file is placed here; which build can run depends on what each test places.
        model = withEarlier(late, early);
        preferences->set(PreferenceValue("host-writer"), "builtInModel");
    }
    void TearDown() override {
        // The servers are stopped before the center goes away, and the queue is drained after
        // that, so callbacks still posted run while the fixture's members exist. The center is
        // null if a test ended before make().
        if (center) center->stop();
        center.reset();
        queue->drain();
        removeFiles(model);
        std::error_code error;
        fs::remove_all(stamps, error);
    }

    // Builds the center without starting anything; configure() does that. The callbacks are
    // attached first, so those made during configure() are counted as well.
    InferenceCenter& make(bool withSystemModel = false) {
        InferenceCenter::Dependencies d;
        d.preferences = preferences;
        d.mainQueue = queue;
        d.stamps = stamps;
        d.hostFolder = folder.path();
        if (withSystemModel) d.systemModel = system;
        d.catalogue = {model};
        d.version = "1.0 (100)";
        // This is 16 GiB in bytes, 17179869184. The ull suffix is needed because the value does
        // not fit a 32-bit int.
        d.memory = 16ull << 30;
        d.underTests = true;
        center = std::make_unique<InferenceCenter>(std::move(d));
        calls.attach(*center);
        return *center;
    }
    std::optional<pid_t> hostPID() const {
        // Only a BuiltInRuntime has a host process, so another kind of runtime gives no value. The
        // center must exist already.
        auto runtime = std::dynamic_pointer_cast<BuiltInRuntime>(center->builtInRuntime());
        return runtime ? runtime->hostProcessID() : std::nullopt;
    }
    // Real servers start in real time: a longer bound than the fakes need.
    bool settle(const std::function<bool()>& done) {
        // Runs the queue before each check, because results from other threads reach the center
        // only through it. 120000 steps of at least 500 microseconds allow a minute or more.
        for (int step = 0; step < 120000; ++step) {
            queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    // The answered flag is separate because text and error may both be empty in a finished answer.
    struct Served {
        bool answered = false;
        std::optional<std::string> text;
        std::exception_ptr error;
    };
    std::shared_ptr<Served> complete() {
        // The callback shares ownership of the record, so an answer that arrives after a failed
        // assertion has left the test still writes to live memory.
        auto served = std::make_shared<Served>();
        const CompletionRequest request{.context = TextContext("Thanks,", "", "", ""), .remaining = 10};
        center->complete(request, [served](std::optional<std::string> text, std::exception_ptr error) {
            served->answered = true;
            served->text = std::move(text);
            served->error = error;
        });
        return served;
    }

    HostFolder folder{json{{"reply", " for your help."}}};
    fs::path stamps;
    BuiltInModel early, late, model;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeSystemModel> system = std::make_shared<FakeSystemModel>();
    // Members are destroyed in reverse order, so the center goes before the queue, the preferences
    // and the server folder it uses.
    std::unique_ptr<InferenceCenter> center;
    Callbacks calls;
};

TEST_F(CenterHostTest, LoadsAnswersSwapsWithoutAGapAndReleasesAtStop) {
    // Only the early file is on disk, so the early build loads although the catalogue's current
    // build is the late one.
    placeFile(early, "early host weights");
    make();
    center->configure();
    ASSERT_TRUE(settle([&] { return center->ready() && !center->loading(); })) << center->status();
    EXPECT_EQ(center->status(), "Model host-writer is loaded.");
    auto first = complete();
    ASSERT_TRUE(settle([&] { return first->answered; }));
    ASSERT_FALSE(first->error) << errorText(first->error);
    EXPECT_FALSE(first->text->empty());
    const auto oldHost = hostPID();
    ASSERT_TRUE(oldHost);

    int readyChanges = 0;
    // Connected after the first load, so the counter sees only changes made by the swap, and there
    // must be none.
    QObject::connect(center.get(), &InferenceCenter::readyChanged, [&] { ++readyChanges; });
    placeFile(late, "late host weights");
    // A new file on disk is not noticed by itself: refresh() reads the disk again, and
    // loadBuiltIn() then starts the swap. swappingTo() is set before that call returns, so it is
    // checked without waiting.
    center->downloads()->refresh(center->knownModels());
    center->loadBuiltIn();
    ASSERT_TRUE(center->swappingTo());
    // Requests during the swap are served by the old server.
    auto during = complete();
    ASSERT_TRUE(settle([&] { return during->answered; }));
    EXPECT_FALSE(during->error) << errorText(during->error);
    ASSERT_TRUE(settle([&] { return !center->swappingTo(); }));
    EXPECT_EQ(readyChanges, 0);
    EXPECT_TRUE(center->builtInRuntime()->runs(late));
    const auto newHost = hostPID();
    ASSERT_TRUE(newHost);
    // The new build runs in a process of its own, and the old process must end once the swap is
    // done, or two models would stay in memory.
    EXPECT_NE(*newHost, *oldHost);
    EXPECT_TRUE(waitUntilGone(*oldHost));
    EXPECT_EQ(center->status(), "Model host-writer is loaded.");

    center->stop();
    EXPECT_TRUE(waitUntilGone(*newHost));
    EXPECT_FALSE(center->builtInRuntime()->loaded());
}

TEST_F(CenterHostTest, ANewBuildWhoseServerFailsIsRefusedAndTheOldOneKeepsServing) {
    placeFile(early, "early host weights");
    make();
    center->configure();
    ASSERT_TRUE(settle([&] { return center->ready() && !center->loading(); })) << center->status();
    const auto oldHost = hostPID();

    // The early server is running already and keeps the behaviour it started with.
    folder.configure(json{{"exit", 1}});  // every server started from now on exits at once
    placeFile(late, "late host weights");
    center->downloads()->refresh(center->knownModels());
    center->loadBuiltIn();
    ASSERT_TRUE(settle([&] { return !center->swappingTo(); }));
    // The refusal is stored under the key of the build, not the model id, so the early build of
    // the same model stays usable.
    EXPECT_EQ(center->refusedBuilds().count(late.buildKey()), 1u);
    EXPECT_TRUE(center->builtInRuntime()->runs(early));
    // The same process id shows that the old server was kept, not started again.
    EXPECT_EQ(hostPID(), oldHost);
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->downloads()->running(model)->buildKey(), early.buildKey());
}

TEST_F(CenterHostTest, AServerThatExitsLeavesItsSentence) {
    placeFile(late, "late host weights");
    // The server's own reason, reported by the model host, comes after the sentence.
    folder.configure(json{{"exit", 1}, {"say", "loading\nerror: the model file is damaged\n"}});
    make();
    center->configure();
    // Waits for the end of loading only, since readiness never comes here.
    ASSERT_TRUE(settle([&] { return !center->loading(); })) << center->status();
    EXPECT_FALSE(center->ready());
    // Of the two lines the server prints, only the one starting with "error:" is put in the
    // brackets.
    const std::string expected =
        "The built-in model could not start. Try loading it again. (error: the model file is damaged)";
    EXPECT_EQ(center->loadProblem(), expected);
    EXPECT_EQ(center->status(), expected);
    // The record names an earlier build, but its file was never placed. With nothing to fall back
    // on, the late build is not refused and can be tried again.
    EXPECT_TRUE(center->refusedBuilds().empty());
}

TEST_F(CenterHostTest, TheSystemModelStandsInUntilTheDownloadedModelHasLoaded) {
    // No file is placed yet, so there is nothing to load and the system model answers from the
    // start.
    make(true);
    center->configure();
    EXPECT_TRUE(center->standingIn());
    EXPECT_EQ(center->status(), "Sys Model writes until Model host-writer is downloaded.");
    auto standing = complete();
    ASSERT_TRUE(settle([&] { return standing->answered; }));
    EXPECT_EQ(standing->text, "system completes Thanks,");

    placeFile(late, "late host weights");
    center->downloads()->refresh(center->knownModels());
    // Taken just before the load, so the later check counts one reset for the whole handover from
    // the system model to the built-in one.
    const int resets = calls.resets;
    center->loadBuiltIn();
    EXPECT_TRUE(center->ready()) << "the system model goes on answering while the model loads";
    EXPECT_EQ(center->status(), "Sys Model writes while Model host-writer loads\u2026");
    ASSERT_TRUE(settle([&] { return !center->loading(); })) << center->status();
    EXPECT_FALSE(center->standingIn());
    EXPECT_EQ(calls.resets, resets + 1);
    EXPECT_EQ(center->status(), "Model host-writer is loaded.");
    auto built = complete();
    ASSERT_TRUE(settle([&] { return built->answered; }));
    EXPECT_FALSE(built->error) << errorText(built->error);
    // The fake system model's reply is recognisable, so a different text shows that the built-in
    // server answered.
    EXPECT_NE(built->text, "system completes Thanks,");
}

}  // namespace
}  // namespace moxel::test
