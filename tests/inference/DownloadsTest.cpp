// Choosing, downloading, resuming, cancelling and removing built-in models, with a fake center,
// fake runtimes and a file fetch that writes its files at once or when let go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceEngines.h"
#include "Library/ModelBuildFeed.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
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

// The parent folders are made first because an ofstream creates a file but not the folder it
// belongs in. Truncating makes a second write replace the content instead of adding to it.
void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The download of one file: written whole at once, failed, or held until let go.
class FakeFetch {
public:
    // The returned function keeps a pointer to this object, so the fetcher has to outlive the
    // ModelDownloads that calls it. It runs away from the test thread: while it sits in the wait
    // below, the test goes on and calls hold, fail or cancelDownload.
    ModelDownloads::Fetch fetch() {
        return [this](const BuiltInModel& file, const fs::path&, const ModelDownloads::Progress& progress,
                      std::stop_token stop) {
            std::unique_lock lock(mutex_);
            ++calls_;
            // Wakes waitForCalls. The count rises before the hold, so a test can learn that a
            // fetch has begun even though it cannot finish yet.
            changed_.notify_all();
            // Ends when the hold is lifted or a stop is requested, whichever comes first, so a
            // cancelled download never needs hold(false) to get out.
            changed_.wait(lock, stop, [&] { return !holding_; });
            // The stop is looked at before the failure flag, so a cancelled fetch ends as
            // cancelled even when fail(true) is set.
            if (stop.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "The download was cancelled.");
            // Thrown before anything is written, so a failed download leaves no file behind.
            if (failing_) throw ModelDownloadError(ModelDownloadError::Kind::unavailable);
            // The mutex is released before the disk work and the progress callback, so neither
            // keeps the test thread waiting in hold, fail or waitForCalls.
            lock.unlock();
            writeBytes(ModelFiles::snapshotPath(file, hub), std::string(static_cast<size_t>(file.bytes), 'x'));
            progress(1.0);
        };
    }
    // Holding affects only fetches that have not yet passed their wait. Lifting the hold must
    // notify, or a fetch already waiting would not look at the flag again.
    void hold(bool holding) {
        std::lock_guard lock(mutex_);
        holding_ = holding;
        changed_.notify_all();
    }
    // No notification is needed, since the wait does not depend on this flag. A held fetch reads
    // it on release, so the value at that moment decides how it ends.
    void fail(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Counts every fetch since the fetcher was made, across relaunches, because calls_ is never
    // reset. After ten seconds it gives false, so a test fails instead of hanging.
    bool waitForCalls(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= n; });
    }
    // Read by the fetch without the mutex, so it is set in SetUp before the first start() and left
    // alone afterwards.
    fs::path hub;

private:
    std::mutex mutex_;
    // The _any variant is needed for the wait that takes a stop token; std::condition_variable has
    // no such overload.
    std::condition_variable_any changed_;
    int calls_ = 0;
    bool holding_ = false;
    bool failing_ = false;
};

// Fixture that builds the download objects over a temporary hub folder. start() can be called
// again to act as a relaunch: the files, preferences, queue, center and runtimes stay, while
// downloads, engines and subject are made anew.
class DownloadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side in separate
        // processes out of each other's folders.
        root = fs::temp_directory_path() / ("moxel-downloads-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        hub = root / "hub";
        fetcher.hub = hub;

        // The part comes before the writing model because the next lines copy its id and the whole
        // model into chosen. A later change to part would not reach that copy.
        part = fakeModel("w-instr", Purpose::part, 2);
        chosen = fakeModel("w", Purpose::writing, 4);
        chosen.instructionsID = part.id;
        chosen.pinnedParts = std::vector<BuiltInModel>{part};
        other = fakeModel("w2", Purpose::writing, 8);
        tool1 = fakeModel("t1", Purpose::tool);
        center.models = {chosen, part, other, tool1};
        center.chosenID = chosen.id;
        start();
    }
    // Taken down against the order of construction: subject was given a reference to engines, and
    // both were given downloads. The folder goes last, and the error_code overload keeps a failed
    // deletion from throwing.
    void TearDown() override {
        subject.reset();
        engines.reset();
        downloads.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }

    // A launch: fresh downloads, engines and subject over the same files and settings.
    void start(std::shared_ptr<ModelBuildFeed> feed = nullptr) {
        subject.reset();
        engines.reset();
        downloads.reset();
        // The extension's models are joined to the catalogue in a copy. A test that changes
        // center.models or extension therefore has to call start() or installFiles() before
        // downloads is given the new list.
        std::vector<BuiltInModel> known = center.models;
        known.insert(known.end(), extension.begin(), extension.end());
        downloads = ModelDownloads::create(known, hub, root / "stamps", queue);
        // Set before anything can start a download, so no test reaches the network.
        downloads->setFetch(fetcher.fetch());
        InferenceEngines::Setup engineSetup;
        engineSetup.writing = writing;
        engineSetup.instruction = instruction;
        engineSetup.tool = tool;
        engineSetup.downloads = downloads;
        engineSetup.preferences = preferences;
        engineSetup.queue = queue;
        engineSetup.clock = clock;
        // 16 shifted by 30 is 2^34, or 17,179,869,184 bytes (16 GiB). The uint64_t is needed
        // because that does not fit in a 32-bit int. A fixed size keeps the results independent of
        // the machine running the tests.
        engineSetup.memory = uint64_t{16} << 30;
        engines = std::make_unique<InferenceEngines>(center, engineSetup);
        // Reads the fixture's list at the time of the call, unlike downloads, which was given a
        // joined copy above.
        engines->setExtensionModels([this] { return extension; });
        BuiltInDownloads::Setup setup;
        setup.downloads = downloads;
        setup.feed = std::move(feed);
        setup.preferences = preferences;
        setup.queue = queue;
        setup.memory = uint64_t{16} << 30;
        subject = std::make_unique<BuiltInDownloads>(center, *engines, setup);
    }

    // Runs main-queue work until the current download has ended. A held fetch must be let go or
    // cancelled first, since otherwise downloading() never becomes empty and the loop does not
    // end.
    void runUntilIdle() {
        while (downloads->downloading()) queue->runNext();
        // Work may still be queued when downloading() turns empty. Running it here lets the checks
        // that follow see its effects.
        queue->drain();
    }
    std::optional<std::string> remembered() const { return preferences->string("modelDownloading"); }
    // Puts the files where the fake fetch would, without a download. The refresh has to follow the
    // writes, and it passes the current model list, so changes to center.models made since start()
    // count too.
    void installFiles(const BuiltInModel& model) {
        for (const BuiltInModel& file : model.files())
            writeBytes(ModelFiles::snapshotPath(file, hub), std::string(static_cast<size_t>(file.bytes), 'x'));
        std::vector<BuiltInModel> known = center.models;
        known.insert(known.end(), extension.begin(), extension.end());
        downloads->refresh(known);
    }

    fs::path root, hub;
    BuiltInModel part, chosen, other, tool1;
    std::vector<BuiltInModel> extension;
    FakeCenter center;
    FakeFetch fetcher;
    std::shared_ptr<FakeRuntime> writing = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> instruction = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> tool = std::make_shared<FakeRuntime>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Outlives each start(), which is how a download remembered before a relaunch can be found
    // after it.
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    // Declared in order of dependence, so that they are destroyed in the reverse order even
    // without TearDown.
    std::shared_ptr<ModelDownloads> downloads;
    std::unique_ptr<InferenceEngines> engines;
    std::unique_ptr<BuiltInDownloads> subject;
};

// Loading again is enough when the model is already served or loading and the built-in source is
// active. The last row shows that being served does not suffice: with Ollama active the whole
// switch is made and the choice written.
TEST_F(DownloadsTest, UsingABuiltInModel) {
    const std::vector<std::string> fullPath = {"setBuiltInModelID w", "switchToBuiltIn", "loadBuiltIn",
                                               "checkUpdates"};
    struct Case {
        const char* name;
        BuiltInModel model;
        InferenceSource source;
        bool served;        // the writing runtime serves the model
        bool loading;       // the center loads the model
        std::vector<std::string> calls;
        bool written;       // "builtInModel" is written
    };
    const std::vector<Case> cases = {
        {"a tool model", tool1, InferenceSource::builtIn, false, false, {}, false},
        {"a part", part, InferenceSource::builtIn, false, false, {}, false},
        {"already loaded", chosen, InferenceSource::builtIn, true, false, {"loadBuiltIn"}, false},
        {"already loading", chosen, InferenceSource::builtIn, false, true, {"loadBuiltIn"}, false},
        {"chosen, not running", chosen, InferenceSource::builtIn, false, false, fullPath, true},
        {"loaded, another source active", chosen, InferenceSource::ollama, true, false, fullPath, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center.calls.clear();
        center.sourceValue = c.source;
        center.chosenID = chosen.id;
        center.loadingValue = c.loading;
        center.loadingID = c.loading ? std::optional<std::string>(c.model.id) : std::nullopt;
        // Clears what the row before served. Without it, "already loading" would inherit the
        // loaded model of "already loaded" and no longer test loading by itself.
        writing->stop();
        if (c.served) writing->serve(c.model);
        // Removed for each row, so that finding the key afterwards means this very call wrote it.
        preferences->removeObject("builtInModel");

        subject->useBuiltIn(c.model);
        EXPECT_EQ(center.calls, c.calls);
        EXPECT_EQ(preferences->string("builtInModel").has_value(), c.written);
    }
}

// A finished writing model is put to use if the built-in panel is shown, or if it is already the
// chosen model of the active source. So w2 is used in the first row but not in the second, where
// only the panel differs. A tool model is not used even with the panel open.
TEST_F(DownloadsTest, AFinishedFirstDownloadBecomesTheActiveModel) {
    struct Case {
        const char* name;
        BuiltInModel model;
        InferenceSource browser;
        InferenceSource source;
        bool used;
    };
    const std::vector<Case> cases = {
        {"built-in panel shown, Ollama active", other, InferenceSource::builtIn, InferenceSource::ollama, true},
        {"Ollama panel shown, Ollama active", other, InferenceSource::ollama, InferenceSource::ollama, false},
        {"Ollama panel shown, the chosen built-in model", chosen, InferenceSource::ollama, InferenceSource::builtIn,
         true},
        {"a tool model", tool1, InferenceSource::builtIn, InferenceSource::builtIn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an empty hub, the second row would find w2 installed by the first and would not
        // be a first download. The relaunch makes downloads look at the emptied folder.
        fs::remove_all(hub);
        start();
        center.calls.clear();
        center.browserValue = c.browser;
        center.sourceValue = c.source;
        center.chosenID = chosen.id;

        subject->download(c.model);
        // Remembered before any queued work has run, so a quit right after the request can still
        // be resumed.
        EXPECT_EQ(remembered(), c.model.id);
        // Both halves are needed: the first two rows fail on both, the third passes, and the last
        // has the built-in source but another id.
        EXPECT_EQ(subject->downloadingChosen(), c.source == InferenceSource::builtIn && c.model.id == chosen.id);
        runUntilIdle();
        EXPECT_FALSE(remembered());
        EXPECT_TRUE(downloads->installed().count(c.model.id));
        EXPECT_EQ(center.count("switchToBuiltIn"), c.used ? 1 : 0);
        EXPECT_EQ(center.count("setBuiltInModelID " + c.model.id), c.used ? 1 : 0);
        EXPECT_EQ(center.calls.back(), "ended " + c.model.id + " finished first");
    }
}

// The fetch is held, so the calls seen here come from the start of the download and not from its
// end.
TEST_F(DownloadsTest, DownloadingWhileTheSystemModelStandsInSwitchesTheChoiceAtOnce) {
    center.standingInValue = true;
    fetcher.hold(true);
    subject->download(other);
    EXPECT_EQ(center.calls, (std::vector<std::string>{"setBuiltInModelID w2", "standIn w2 -"}));
    EXPECT_EQ(preferences->string("builtInModel"), "w2");
    EXPECT_EQ(remembered(), "w2");

    // Only one download at a time: a second one starts nothing and is not remembered.
    center.standingInValue = false;
    subject->download(tool1);
    EXPECT_EQ(downloads->downloading(), "w2");
    EXPECT_EQ(remembered(), "w2");
    fetcher.hold(false);
    runUntilIdle();
}

// A failure keeps the remembered id, where a cancellation drops it. That is what gives
// resumeDownload something to pick up after the relaunch.
TEST_F(DownloadsTest, AFailedDownloadIsResumedAtTheNextLaunch) {
    fetcher.fail(true);
    subject->download(other);
    runUntilIdle();
    EXPECT_EQ(center.calls.back(), "ended w2 failed first");
    EXPECT_EQ(remembered(), "w2");

    fetcher.fail(false);
    start();
    subject->resumeDownload();
    EXPECT_EQ(downloads->downloading(), "w2");
    runUntilIdle();
    EXPECT_FALSE(remembered());
    EXPECT_TRUE(downloads->installed().count("w2"));
}

TEST_F(DownloadsTest, ResumingDecidesByWhatIsOnDisk) {
    BuiltInModel fromExtension = fakeModel("e1", Purpose::writing);
    BuiltInModel updated = other;
    // The catalogue now offers a newer build of w2 while an older one is installed.
    BuiltInModel older = fakeModel("w2", Purpose::writing, 8, "old");
    // Both builds share the id w2. Naming the old one here lets its files count as an installed
    // model with an update due, instead of as something unknown.
    updated.earlier = {older.build()};

    enum class Prepare { nothing, installTool, installOlderBuild, addExtension };
    struct Case {
        const char* name;
        std::optional<std::string> key;
        Prepare prepare;
        bool downloads;
        // The key is dropped only when the model turns out to be installed and current. An unknown
        // id stays, as does w2 while its update is due, although neither starts a download.
        std::optional<std::string> keyAfter;
    };
    const std::vector<Case> cases = {
        {"nothing remembered", std::nullopt, Prepare::nothing, false, std::nullopt},
        {"an unknown model", "gone", Prepare::nothing, false, "gone"},
        {"finished after all", "t1", Prepare::installTool, false, std::nullopt},
        {"an installed model with an update due", "w2", Prepare::installOlderBuild, false, "w2"},
        {"unfinished", "t1", Prepare::nothing, true, "t1"},
        {"an extension's model", "e1", Prepare::addExtension, true, "e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(hub);
        center.models = {chosen, part, other, tool1};
        extension.clear();
        // The first start is for installFiles, which needs a downloads object that has seen the
        // empty hub. The second, after the switch, is the launch under test and picks up the
        // changed model lists.
        start();
        switch (c.prepare) {
            case Prepare::nothing: break;
            case Prepare::installTool: installFiles(tool1); break;
            case Prepare::installOlderBuild:
                center.models = {chosen, part, updated, tool1};
                installFiles(older);
                break;
            case Prepare::addExtension: extension = {fromExtension}; break;
        }
        start();
        preferences->removeObject("modelDownloading");
        if (c.key) preferences->set(PreferenceValue(*c.key), "modelDownloading");
        // Keeps a resumed download from finishing while its state is checked.
        fetcher.hold(true);
        subject->resumeDownload();
        EXPECT_EQ(downloads->downloading().has_value(), c.downloads);
        EXPECT_EQ(remembered(), c.keyAfter);
        // Cancelled while still held, so the fetch stops without writing files. The next row can
        // then wipe the hub with no download running.
        subject->cancelDownload();
        fetcher.hold(false);
        runUntilIdle();
    }
}

TEST_F(DownloadsTest, CancellingForgetsTheDownloadAndKeepsNothingRunning) {
    fetcher.hold(true);
    subject->download(other);
    // Makes sure the cancellation meets a fetch that is already running, not one that has yet to
    // begin.
    ASSERT_TRUE(fetcher.waitForCalls(1));
    subject->cancelDownload();
    EXPECT_FALSE(remembered());
    runUntilIdle();
    EXPECT_FALSE(downloads->downloading());
    EXPECT_EQ(center.calls.back(), "ended w2 cancelled first");
    EXPECT_EQ(center.count("switchToBuiltIn"), 0);
}

// Adds a model feed whose read the test controls. The base SetUp has already started without a
// feed, so each test starts again with one.
class DownloadsFeedTest : public DownloadsTest {
protected:
    // A feed whose network read waits for the test and then reports the list unchanged.
    std::shared_ptr<ModelBuildFeed> makeFeed() {
        // The read uses the fixture's mutex and flags through this, so the feed must not outlive
        // the fixture. A stop request ends the wait as well, which lets an abandoned read return
        // without openFeed().
        return std::make_shared<ModelBuildFeed>(
            preferences, root / "model-builds.json", std::nullopt, "1.0",
            [this](const std::optional<std::string>&, double, std::stop_token stop) {
                std::unique_lock lock(feedMutex);
                ++feedReads;
                feedChanged.notify_all();
                feedChanged.wait(lock, stop, [&] { return feedOpen; });
                if (stop.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "cancelled");
                return ModelList::Fetched{};
            },
            feedClock);
    }
    // The flag stays true, so any later read returns without waiting.
    void openFeed() {
        std::lock_guard lock(feedMutex);
        feedOpen = true;
        feedChanged.notify_all();
    }
    bool waitForFeedRead() {
        std::unique_lock lock(feedMutex);
        return feedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return feedReads > 0; });
    }

    std::mutex feedMutex;
    std::condition_variable_any feedChanged;
    bool feedOpen = false;
    int feedReads = 0;
    // Separate from the engines' clock, so running out the feed's time limit does not move their
    // time.
    std::shared_ptr<ManualClock> feedClock = std::make_shared<ManualClock>();
};

TEST_F(DownloadsFeedTest, FirstDownloadWaitsForTheFeedOnce) {
    auto feed = makeFeed();
    start(feed);
    int changes = 0;
    QObject::connect(subject.get(), &BuiltInDownloads::preparingChanged, [&] { ++changes; });

    subject->downloadFirst("w2", 4);
    EXPECT_EQ(subject->preparing(), "w2");
    EXPECT_EQ(subject->preparingText(), QString("w2"));
    subject->downloadFirst("w2", 4);  // one preparation at a time
    ASSERT_TRUE(waitForFeedRead());
    EXPECT_FALSE(downloads->downloading());

    openFeed();
    // The answer takes effect through the main queue, so preparing() stays set until this job has
    // run.
    queue->runNext();
    EXPECT_FALSE(subject->preparing());
    // One change for setting w2 and one for clearing it. The repeated request in between added
    // none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(downloads->downloading(), "w2");
    runUntilIdle();
    EXPECT_EQ(center.count("ended w2 finished first"), 1);

    // The feed is read now: the next first download starts at once.
    subject->downloadFirst("t1", 4);
    EXPECT_FALSE(subject->preparing());
    EXPECT_EQ(downloads->downloading(), "t1");
    runUntilIdle();
}

TEST_F(DownloadsFeedTest, AFeedThatDoesNotAnswerInTimeStillLetsTheDownloadGo) {
    start(makeFeed());
    subject->downloadFirst("w2", 4);
    ASSERT_TRUE(waitForFeedRead());
    // The clock may move only once the time limit is being waited for. An earlier jump could pass
    // before the sleep began, leaving it to wait for time that never comes.
    feedClock->waitForSleepers(1);
    feedClock->advance(duration(4));
    queue->runNext();
    EXPECT_FALSE(subject->preparing());
    EXPECT_EQ(downloads->downloading(), "w2");
    // The download went ahead while the read was still blocked; this lets the read return before
    // teardown.
    openFeed();
    runUntilIdle();
}

TEST_F(DownloadsFeedTest, CancellingTheWaitDownloadsNothing) {
    start(makeFeed());
    subject->downloadFirst("w2", 4);
    ASSERT_TRUE(waitForFeedRead());
    subject->cancelDownload();
    EXPECT_FALSE(subject->preparing());
    openFeed();
    // The feed's answer comes back to the main thread and is dropped there.
    feedClock->advance(duration(4));
    // Done before the drain, so whatever the wait still posts is already queued, and the queued
    // job has to cope with the subject being gone.
    subject.reset();  // joins the wait
    queue->drain();
    EXPECT_FALSE(downloads->downloading());
    EXPECT_FALSE(remembered());
}

TEST_F(DownloadsTest, WithoutAFeedTheFirstDownloadStartsAtOnce) {
    subject->downloadFirst("w2", 4);
    EXPECT_FALSE(subject->preparing());
    EXPECT_EQ(downloads->downloading(), "w2");
    runUntilIdle();
    // An id that is not in the catalogue starts nothing.
    subject->downloadFirst("not-in-the-catalogue", 4);
    EXPECT_FALSE(downloads->downloading());
}

TEST_F(DownloadsTest, RemovingTheChosenModelStopsWhatRunsItAndStandsIn) {
    installFiles(chosen);
    // Set by hand to show that removing a model also forgets a download remembered for it.
    preferences->set(PreferenceValue("w"), "modelDownloading");
    writing->serve(chosen);
    instruction->serve(part);

    subject->remove(chosen);
    EXPECT_FALSE(remembered());
    EXPECT_EQ(center.calls, (std::vector<std::string>{"dropChosenModel", "standIn w -"}));
    // The instruction runtime serves w-instr, which belongs to w, so it is stopped as well. The
    // tool runtime has nothing to do with w and is left alone.
    EXPECT_EQ(instruction->stops(), 1);
    EXPECT_EQ(tool->stops(), 0);
    EXPECT_FALSE(downloads->installed().count("w"));
    EXPECT_FALSE(fs::exists(ModelFiles::snapshotPath(chosen, hub)));
    EXPECT_TRUE(center.errors.empty());
}

// The chosen id is w in every row, so for the last two it is the Ollama source that keeps
// dropChosenModel from being called. The last row still stops the instruction runtime, because a
// part of w is starting there.
TEST_F(DownloadsTest, RemovingAnotherModelLeavesTheWritingModelAlone) {
    enum class Uses { nothing, tool, startingInstruction };
    struct Case {
        const char* name;
        BuiltInModel model;
        InferenceSource source;
        Uses uses;
        int toolStops;
        int instructionStops;
    };
    const std::vector<Case> cases = {
        {"the tool model in use", tool1, InferenceSource::builtIn, Uses::tool, 1, 0},
        {"a model nothing runs", other, InferenceSource::builtIn, Uses::nothing, 0, 0},
        {"the chosen id under another source", chosen, InferenceSource::ollama, Uses::nothing, 0, 0},
        {"its instruction part starting", chosen, InferenceSource::ollama, Uses::startingInstruction, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New runtimes begin with a stop count of zero, so the expected numbers hold for each row
        // by itself. They must be in place before start(), which hands them to the engines.
        tool = std::make_shared<FakeRuntime>();
        instruction = std::make_shared<FakeRuntime>();
        start();
        installFiles(c.model);
        center.calls.clear();
        center.sourceValue = c.source;
        if (c.uses == Uses::tool) tool->serve(tool1);
        if (c.uses == Uses::startingInstruction) {
            // Held so that the start is still under way when the model is removed. Afterwards
            // instructionStart() has to be empty: the pending start is given up, not left to
            // finish on deleted files.
            instruction->hold(true);
            engines->instructionEngine();
        }

        subject->remove(c.model);
        EXPECT_EQ(center.count("dropChosenModel"), 0);
        EXPECT_EQ(tool->stops(), c.toolStops);
        EXPECT_EQ(instruction->stops(), c.instructionStops);
        EXPECT_FALSE(engines->instructionStart());
        EXPECT_FALSE(downloads->installed().count(c.model.id));
        instruction->hold(false);
        queue->drain();
    }
}

TEST_F(DownloadsTest, AFailedDeletionIsReportedAfterTheRuntimesStopped) {
    // A folder where the model's link belongs cannot be deleted as a file.
    writeBytes(ModelFiles::snapshotPath(other, hub) / "inside", "x");
    // Serving w2 gives the removal a runtime to stop, which shows that the stop happens even
    // though the deletion then fails.
    tool->serve(other);
    subject->remove(other);
    EXPECT_EQ(tool->stops(), 1);
    ASSERT_EQ(center.errors.size(), 1u);
    EXPECT_FALSE(center.errors[0].empty());
}

TEST_F(DownloadsTest, AnUpdateSwapsOrReleasesWhatRunsTheOldBuild) {
    BuiltInModel toolUpdate = tool1;
    BuiltInModel oldTool = fakeModel("t1", Purpose::tool, 4, "old");
    // Lists the installed build as an earlier one, which makes the download end as "update" and
    // not "first".
    toolUpdate.earlier = {oldTool.build()};
    center.models = {chosen, part, other, toolUpdate};
    start();
    installFiles(oldTool);
    tool->serve(oldTool);
    center.sourceValue = InferenceSource::builtIn;

    subject->download(toolUpdate);
    runUntilIdle();
    // The tool runtime still serves the old build when the update arrives, so its release is
    // marked as pending.
    EXPECT_TRUE(engines->toolReleasePending());
    EXPECT_EQ(center.count("moved t1"), 1);
    EXPECT_EQ(center.count("tidy"), 1);
    EXPECT_EQ(center.calls.back(), "ended t1 finished update");

    // The chosen writing model's update reloads it.
    BuiltInModel writingUpdate = other;
    BuiltInModel oldWriting = fakeModel("w2", Purpose::writing, 8, "old");
    writingUpdate.earlier = {oldWriting.build()};
    center.models = {chosen, part, writingUpdate, toolUpdate};
    center.chosenID = "w2";
    start();
    installFiles(oldWriting);
    // Drops what the first half recorded, since the check below compares the whole list.
    center.calls.clear();
    subject->download(writingUpdate);
    runUntilIdle();
    // The model was chosen already, so it is only loaded again: the choice is not set and the
    // source not switched a second time.
    EXPECT_EQ(center.calls, (std::vector<std::string>{"loadBuiltIn", "ended w2 finished update"}));
}

TEST_F(DownloadsTest, LeftoversListFilesNoModelUses) {
    BuiltInModel updated = other;
    BuiltInModel older = fakeModel("w2", Purpose::writing, 8, "old");
    updated.earlier = {older.build()};
    center.models = {chosen, part, updated, tool1};
    start();
    installFiles(updated);
    installFiles(older);
    // installFiles writes only snapshot files, so this blob and the stray one are the two entries
    // expected. The older build is named in updated.earlier, which makes its blob "earlierBuild";
    // no model names the other, so it is "unrecognised".
    writeBytes(ModelFiles::blobPath(older, hub), std::string(1000, 'x'));
    const std::string stray(64, 'a');
    writeBytes(hub / "models--larkspindle--stray-GGUF" / "blobs" / stray, std::string(50, 'z'));

    int changes = 0;
    QObject::connect(subject.get(), &BuiltInDownloads::leftoversChanged, [&] { ++changes; });
    subject->findLeftovers();
    ASSERT_EQ(subject->leftovers().size(), 2u);
    EXPECT_EQ(changes, 1);
    // A set, because the order of the rows is not part of what is tested.
    std::set<std::string> kinds;
    for (const QVariant& row : subject->leftoverRows()) kinds.insert(row.toMap().value("kind").toString().toStdString());
    EXPECT_EQ(kinds, (std::set<std::string>{"earlierBuild", "unrecognised"}));

    subject->findLeftovers();  // unchanged: nobody is told
    EXPECT_EQ(changes, 1);
}

TEST_F(DownloadsTest, WizardStateStartsFromTheMachine) {
    // The same 16 GiB that start() passes in, so the suggestion follows the given memory and not
    // that of the test machine.
    EXPECT_EQ(subject->wizardModelID(), BuiltInModel::recommendedWritingID(uint64_t{16} << 30));
    EXPECT_FALSE(subject->wizardSystemModel());
    int changes = 0;
    QObject::connect(subject.get(), &BuiltInDownloads::wizardSystemModelChanged, [&] { ++changes; });
    subject->setWizardSystemModel(true);
    // Setting the same value again sends no signal, hence one change in all.
    subject->setWizardSystemModel(true);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace moxel::test
