/*
 * Drives ModelDownloads through downloads, refreshes and removals without a network, with a
 * scripted fetch in place of the real one and a main queue the test runs by hand. The fetch works
 * on another thread, where it writes into the test's hub folder and reports fractions, which reach
 * the state when the test runs the queue. The usual order is to fill the folder, call make(),
 * script the fetch, start a download and run the queue until it ends. Two tests cover the relay
 * and the manual queue on their own.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "HubLayout.h"
#include "HubTestSupport.h"
#include "Models/BuiltInModel.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/MainQueue.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

using namespace test::layout;
using Field = ModelDownloads::Field;
using DownloadOutcome = ModelDownloads::Outcome;

const std::string downloadsOwner = "larkspindle/downloads-test";

const BuiltInModel& downloadsCatalogRow(const std::string& id) {
    for (const BuiltInModel& row : BuiltInModel::catalog())
        if (row.id == id) return row;
    throw std::logic_error("no catalogue row " + id);
}

// A model of 1000 bytes with a part of 1000 bytes.
BuiltInModel downloadsModelWithPart() {
    // files() lists the main file first and the part second, hence files()[1] in the tests. The
    // sizes are equal, so each file makes up half of the model's progress: 0.5 of the main file is
    // 500 of 2000 bytes, or 0.25.
    BuiltInModel model = file("main", downloadsOwner, 'a', 1000);
    model.pinnedParts = std::vector<BuiltInModel>{file("part", downloadsOwner, 'b', 1000)};
    return model;
}

// A downloader that does what each file's script says, one step at a time when asked to.
class FakeFetch {
public:
    // run() takes these in a fixed order: partial file, reports, hold, error, install. A hold
    // therefore wins over an error, and a script with neither ends with the file installed.
    struct Script {
        // Fractions to report, in order.
        std::vector<double> fractions = {0.5, 1.0};
        // Bytes of the partial file to leave before the first report.
        std::optional<int64_t> partialBytes;
        // Thrown after the reports instead of installing the file.
        std::exception_ptr error;
        // Waits for cancellation after the reports, then throws it.
        bool holdUntilStopped = false;
    };

    static Script reports(std::vector<double> fractions) {
        Script script;
        script.fractions = std::move(fractions);
        return script;
    }
    static Script holds(std::vector<double> fractions = {}, std::optional<int64_t> partialBytes = std::nullopt) {
        Script script = reports(std::move(fractions));
        script.partialBytes = partialBytes;
        script.holdUntilStopped = true;
        return script;
    }
    static Script fails(std::exception_ptr error, std::vector<double> fractions = {},
                        std::optional<int64_t> partialBytes = std::nullopt) {
        Script script = reports(std::move(fractions));
        script.partialBytes = partialBytes;
        script.error = std::move(error);
        return script;
    }

    FakeFetch(fs::path hub, bool stepwise) : hub_(std::move(hub)), stepwise_(stepwise) {}

    // Scripts are keyed by hash, as builds of one model can share an id. run() copies the script
    // when the fetch starts, so it has to be set before the download reaches that file; a later
    // call affects only the next fetch of it.
    void script(const std::string& sha256, Script script) {
        std::lock_guard lock(mutex_);
        scripts_[sha256] = std::move(script);
    }

    ModelDownloads::Fetch function() {
        // The returned function keeps a bare pointer to this object, so the FakeFetch has to
        // outlive each download that may still call it.
        return [this](const BuiltInModel& file, const fs::path&, const ModelDownloads::Progress& progress,
                      std::stop_token stop) { run(file, progress, stop); };
    }

    // Lets a stepwise fetch go on after its current report.
    void allow() {
        // Permits are counted, so one given before the fetch reaches its wait is kept and not
        // lost.
        std::lock_guard lock(mutex_);
        ++allowed_;
        changed_.notify_all();
    }
    // Blocks until the fetch of some file has started and holds (waits for cancellation).
    void waitUntilHolding() {
        // Waits on a flag and not just the notification, so it also returns when the hold began
        // before this call. It blocks forever if no fetched file has a script that holds.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_; });
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    ModelDownloads::Progress lastProgress() const {
        std::lock_guard lock(mutex_);
        return lastProgress_;
    }

private:
    // Runs on the download's worker thread. The mutex is held only around the shared fields, not
    // while progress is called or files are written, so the test thread can use the other methods
    // meanwhile.
    void run(const BuiltInModel& file, const ModelDownloads::Progress& progress, std::stop_token stop) {
        Script script;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(file.id);
            lastProgress_ = progress;
            if (scripts_.count(file.sha256)) script = scripts_[file.sha256];
        }
        if (script.partialBytes) partial(file, hub_, *script.partialBytes);
        for (double fraction : script.fractions) {
            progress(fraction);
            if (stepwise_) {
                std::unique_lock lock(mutex_);
                // Ends on a permit or on a stop request. After a stop there may be no permit to
                // take, so the check on the next line keeps the count from going below zero.
                changed_.wait(lock, stop, [&] { return allowed_ > 0; });
                if (allowed_ > 0) --allowed_;
            }
        }
        if (script.holdUntilStopped) {
            std::unique_lock lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            // The predicate is never true, so only a stop request ends this wait; notifications
            // from allow() just make it check again.
            changed_.wait(lock, stop, [] { return false; });
            holding_ = false;
            throw HTTPError(HTTPError::Kind::cancelled, "The download was cancelled.");
        }
        if (script.error) std::rethrow_exception(script.error);
        // The partial file goes before the complete one is installed, so a finished file does not
        // also count as partly downloaded. Without a partial file the call does nothing.
        fs::remove(ModelFiles::partialPath(file, hub_));
        install(file, hub_);
    }

    fs::path hub_;
    bool stepwise_;
    mutable std::mutex mutex_;
    // The _any variant is needed because std::condition_variable has no wait that takes a
    // stop_token.
    std::condition_variable_any changed_;
    std::map<std::string, Script> scripts_;
    std::vector<std::string> calls_;
    ModelDownloads::Progress lastProgress_;
    int allowed_ = 0;
    bool holding_ = false;
};

class ModelDownloadsTest : public test::HubFolderTest {
protected:
    // Call it after the hub folder is filled, as create() already reads what is on disk. It may be
    // called again once no download is running, since it destroys the old FakeFetch before it
    // replaces the state that refers to it. The recorded events and changes are not cleared.
    void make(const std::vector<BuiltInModel>& known, bool stepwise = false) {
        known_ = known;
        queue_ = std::make_shared<ManualMainQueue>();
        fetch_ = std::make_unique<FakeFetch>(hub_, stepwise);
        downloads_ = ModelDownloads::create(known, hub_, stamps_, queue_);
        downloads_->setFetch(fetch_->function());
        downloads_->observe([this](Field field) { changes_.push_back(field); });
    }

    // Starts a download that records its callbacks into `events_`.
    void start(const BuiltInModel& model) {
        downloads_->download(
            model, [this] { return known_; }, [this] { events_.push_back("finished"); },
            [this](const DownloadOutcome& outcome) {
                outcomes_.push_back(outcome);
                events_.push_back("ended");
            });
    }

    // Runs the main queue until the running download has ended.
    void runUntilIdle() {
        while (downloads_->downloading()) queue_->runNext();
        queue_->drain();
    }

    std::vector<BuiltInModel> known_;
    std::shared_ptr<ManualMainQueue> queue_;
    std::unique_ptr<FakeFetch> fetch_;
    std::shared_ptr<ModelDownloads> downloads_;
    std::vector<Field> changes_;
    std::vector<std::string> events_;
    std::vector<DownloadOutcome> outcomes_;
};

// Relay ---------------------------------------------------------------------------------------

TEST(DownloadRelay, ManyReportsFromAnotherThreadMakeOneDeliveryOfTheLast) {
    // Nothing runs until the test drains the queue, so all 1000 reports are made while the first
    // delivery is still waiting. The one task then publishes only the last of them, 1000 / 1000.0
    // = 1.0 with the flag set.
    auto queue = std::make_shared<ManualMainQueue>();
    std::vector<std::pair<double, bool>> published;
    auto relay = DownloadRelay::create(queue, [&](double f, bool c) { published.emplace_back(f, c); });
    std::thread reporter([&] {
        for (int i = 1; i <= 1000; ++i) relay->report(i / 1000.0, i == 1000);
    });
    reporter.join();
    EXPECT_EQ(queue->pending(), 1u);
    queue->drain();
    EXPECT_EQ(published, (std::vector<std::pair<double, bool>>{{1.0, true}}));

    relay->report(0.25, false);
    relay->report(0.5, false);
    EXPECT_EQ(queue->drain(), 1u);
    EXPECT_EQ(published.back(), std::make_pair(0.5, false));
    EXPECT_EQ(published.size(), 2u);
}

TEST(ManualMainQueue, RunsInOrderIncludingWorkPostedWhileDraining) {
    ManualMainQueue queue;
    std::vector<int> ran;
    // The first task posts from inside drain(), so its addition goes behind the task already
    // waiting: 1, 2, then 3, and drain() counts all three.
    queue.post([&] {
        ran.push_back(1);
        queue.post([&] { ran.push_back(3); });
    });
    queue.post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue.runOne());
}

// Refresh -------------------------------------------------------------------------------------

TEST_F(ModelDownloadsTest, RefreshChoosesTheBuildToRun) {
    BuiltInModel current = file("m", downloadsOwner, 'c', 100);
    BuiltInModel first = file("m", downloadsOwner, 'd', 90);
    BuiltInModel second = file("m", downloadsOwner, 'e', 80);
    BuiltInModel base = current;
    base.earlier = {buildOf(first), buildOf(second)};

    struct Case {
        const char* what;
        std::vector<const BuiltInModel*> complete;
        bool currentWithdrawn;
        std::set<std::string> refused;
        std::optional<std::string> chosen;
    };
    // The current build is preferred, then earlier ones in list order, skipping withdrawn and
    // refused builds. When that leaves nothing, the limits loosen: with both complete builds
    // refused the first still runs, and with the first refused a withdrawn current build runs.
    const std::vector<Case> cases = {
        {"nothing on disk", {}, false, {}, std::nullopt},
        {"current complete", {&current, &first}, false, {}, current.sha256},
        {"current withdrawn", {&current, &first, &second}, true, {}, first.sha256},
        {"the first complete refused", {&first, &second}, false, {first.sha256}, second.sha256},
        {"every complete build refused", {&first, &second}, false, {first.sha256, second.sha256}, first.sha256},
        {"withdrawn but the only one not refused", {&current, &first}, true, {first.sha256}, current.sha256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hub_);
        BuiltInModel model = base;
        if (c.currentWithdrawn) model.withdrawn.insert(current.sha256);
        for (const BuiltInModel* each : c.complete) install(*each, hub_);
        make({model});
        // The state was created before it knew the refusals, so the refresh has to come after this
        // to choose with them.
        downloads_->setRefused([&](const BuiltInModel& build) { return c.refused.count(build.sha256) > 0; });
        downloads_->refresh({model});
        std::optional<BuiltInModel> running = downloads_->running(model);
        EXPECT_EQ(running ? std::optional<std::string>(running->sha256) : std::nullopt, c.chosen);
        EXPECT_EQ(downloads_->installed().count("m") > 0, c.chosen.has_value());
        EXPECT_EQ(downloads_->isCurrent(model), c.chosen == current.sha256);
        // An empty optional is unequal to every string, so without has_value() the case with
        // nothing on disk would expect behind() to be true.
        EXPECT_EQ(downloads_->behind(model), c.chosen.has_value() && c.chosen != current.sha256);
    }
}

TEST_F(ModelDownloadsTest, AnUpdateHalfDownloadedBesideTheInstalledBuild) {
    // Quenta Pro installed at its earlier build; half of the new main file is on disk and the
    // drafter part is shared.
    const BuiltInModel& pro = downloadsCatalogRow("quenta-pro-q4");
    installAll(pro.builds().at(1), hub_);
    partial(pro, hub_, pro.bytes / 2);
    make({pro});

    EXPECT_EQ(downloads_->installed(), (std::set<std::string>{pro.id}));
    EXPECT_TRUE(downloads_->behind(pro));
    EXPECT_FALSE(downloads_->isCurrent(pro));
    EXPECT_EQ(downloads_->partial(), (std::map<std::string, double>{{pro.id, 0.5}}));
    // The shared part is already installed and counts in neither number. Were it included, the
    // fraction above would be more than 0.5.
    EXPECT_EQ(downloads_->count(pro), (ModelCleanup::Count{pro.bytes / 2, pro.bytes}));

    fetch_->script(pro.sha256, FakeFetch::holds());
    start(pro);
    EXPECT_EQ(downloads_->progress(), 0.5);
    fetch_->waitUntilHolding();
    downloads_->cancel();
    runUntilIdle();
    EXPECT_EQ(fetch_->calls(), (std::vector<std::string>{pro.id}));  // the shared drafter is installed
}

// Downloads -----------------------------------------------------------------------------------

TEST_F(ModelDownloadsTest, ProgressRunsOverTheModelAndItsPartThenFinishes) {
    BuiltInModel model = downloadsModelWithPart();
    // Without stepping, the fetch could send several reports before the queue runs, and the relay
    // would merge them, so the loop below could miss steps.
    make({model}, /*stepwise*/ true);
    fetch_->script(model.sha256, FakeFetch::reports({0.5, 1.0}));
    fetch_->script(model.files()[1].sha256, FakeFetch::reports({0.25, 1.0}));
    start(model);
    EXPECT_EQ(downloads_->downloading(), std::optional<std::string>("main"));
    EXPECT_EQ(downloads_->progress(), 0.0);

    struct Step {
        double progress;
        bool checking;
    };
    // Each file has 1000 of the 2000 bytes. Half of the main file gives 500 / 2000 = 0.25 and all
    // of it 0.5; a quarter of the part adds 250 for 1250 / 2000 = 0.625, and the rest gives 1.0.
    // Checking is expected where a file's own fraction has reached 1.0.
    for (Step step : std::vector<Step>{{0.25, false}, {0.5, true}, {0.625, false}, {1.0, true}}) {
        queue_->runNext();
        EXPECT_EQ(downloads_->progress(), step.progress);
        EXPECT_EQ(downloads_->checking(), step.checking);
        fetch_->allow();
    }
    runUntilIdle();
    EXPECT_EQ(events_, (std::vector<std::string>{"finished", "ended"}));
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].kind, DownloadOutcome::Kind::finished);
    EXPECT_EQ(downloads_->downloading(), std::nullopt);
    EXPECT_FALSE(downloads_->checking());
    EXPECT_EQ(downloads_->progress(), 1.0);
    EXPECT_EQ(downloads_->installed(), (std::set<std::string>{"main"}));
    EXPECT_TRUE(downloads_->partial().empty());
    EXPECT_EQ(fetch_->calls(), (std::vector<std::string>{"main", "part"}));
}

TEST_F(ModelDownloadsTest, AnInstalledModelFinishesWithoutFetching) {
    BuiltInModel model = downloadsModelWithPart();
    installAll(model, hub_);
    make({model});
    changes_.clear();
    start(model);
    runUntilIdle();
    EXPECT_TRUE(fetch_->calls().empty());
    EXPECT_EQ(events_, (std::vector<std::string>{"finished", "ended"}));
    EXPECT_EQ(outcomes_.at(0).kind, DownloadOutcome::Kind::finished);
    EXPECT_EQ(downloads_->downloading(), std::nullopt);
    EXPECT_EQ(std::count(changes_.begin(), changes_.end(), Field::downloading), 2);
    EXPECT_EQ(std::count(changes_.begin(), changes_.end(), Field::installed), 0);  // unchanged
}

TEST_F(ModelDownloadsTest, FailuresLeaveTheirShortTextBesideTheModel) {
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"disk space", std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::diskSpace)),
         "Not enough disk space"},
        {"integrity", std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::integrity)),
         "Failed its check, download again"},
        {"file error",
         std::make_exception_ptr(fs::filesystem_error("cannot write", std::make_error_code(std::errc::read_only_file_system))),
         "Download failed, try again"},
        {"connection", std::make_exception_ptr(HTTPError(HTTPError::Kind::cannotConnect, "refused")),
         "Download failed, try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ends with the model installed, and an installed model would finish
        // without calling the failing fetch.
        fs::remove_all(hub_);
        BuiltInModel model = downloadsModelWithPart();
        make({model});
        // Only the part is scripted, so the main file installs by default. The part then leaves
        // 100 of its 1000 bytes, which makes the model's fraction (1000 + 100) / 2000 = 0.55.
        fetch_->script(model.files()[1].sha256, FakeFetch::fails(c.error, {0.1}, 100));
        start(model);
        runUntilIdle();
        EXPECT_EQ(events_, (std::vector<std::string>{"ended"}));
        ASSERT_EQ(outcomes_.size(), 1u);
        EXPECT_EQ(outcomes_[0].kind, DownloadOutcome::Kind::failed);
        // Two exception_ptr values are equal when they refer to the same exception object, so a
        // new error with the same text would not pass.
        EXPECT_EQ(outcomes_[0].error, c.error);
        EXPECT_EQ(downloads_->problems(), (std::map<std::string, std::string>{{"main", c.problem}}));
        EXPECT_EQ(downloads_->downloading(), std::nullopt);
        // The main file came; the part's partial file stays for the next attempt.
        EXPECT_EQ(downloads_->partial(), (std::map<std::string, double>{{"main", 0.55}}));
        events_.clear();
        outcomes_.clear();

        // The next download clears the text and resumes the part. (Its fetch may begin at once,
        // so it is scripted first.)
        fetch_->script(model.files()[1].sha256, {});
        start(model);
        EXPECT_TRUE(downloads_->problems().empty());
        EXPECT_EQ(downloads_->progress(), 0.55);
        runUntilIdle();
        EXPECT_EQ(outcomes_.at(0).kind, DownloadOutcome::Kind::finished);
        events_.clear();
        outcomes_.clear();
    }
}

TEST_F(ModelDownloadsTest, CancelEndsWithoutAProblemAndKeepsThePartialFile) {
    BuiltInModel model = file("solo", downloadsOwner, 'c', 1000);
    make({model});
    fetch_->script(model.sha256, FakeFetch::holds({0.4}, 400));
    start(model);
    // Cancelling before the hold could stop the download before its 400 bytes are written.
    fetch_->waitUntilHolding();
    downloads_->cancel();
    runUntilIdle();
    EXPECT_EQ(events_, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(outcomes_.at(0).kind, DownloadOutcome::Kind::cancelled);
    EXPECT_TRUE(downloads_->problems().empty());
    EXPECT_TRUE(itemAt(ModelFiles::partialPath(model, hub_)));
    EXPECT_EQ(downloads_->partial(), (std::map<std::string, double>{{"solo", 0.4}}));

    // A report that arrives after the end changes nothing.
    double before = downloads_->progress();
    fetch_->lastProgress()(0.9);
    queue_->drain();
    EXPECT_EQ(downloads_->progress(), before);
}

TEST_F(ModelDownloadsTest, ASecondDownloadWhileOneRunsIsDropped) {
    BuiltInModel first = file("first", downloadsOwner, 'c', 1000);
    BuiltInModel second = file("second", downloadsOwner, 'd', 1000);
    make({first, second});
    fetch_->script(first.sha256, FakeFetch::holds());
    start(first);
    fetch_->waitUntilHolding();
    changes_.clear();
    // A dropped call leaves no trace: no field changes, and neither of its callbacks runs, so the
    // one event at the end belongs to the first download.
    start(second);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(downloads_->downloading(), std::optional<std::string>("first"));
    downloads_->cancel();
    runUntilIdle();
    EXPECT_EQ(events_, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(fetch_->calls(), (std::vector<std::string>{"first"}));
}

TEST_F(ModelDownloadsTest, DroppingTheStateStopsItsDownloadSilently) {
    BuiltInModel model = file("solo", downloadsOwner, 'c', 1000);
    make({model});
    fetch_->script(model.sha256, FakeFetch::holds());
    start(model);
    fetch_->waitUntilHolding();
    downloads_.reset();  // waits for the worker
    // Runs whatever the worker posted before it stopped; those tasks must not reach the callbacks
    // of a state that is gone.
    queue_->drain();
    EXPECT_TRUE(events_.empty());
}

TEST_F(ModelDownloadsTest, RemoveDeletesEveryBuildAndClearsTheProblem) {
    BuiltInModel current = file("m", downloadsOwner, 'c', 100);
    BuiltInModel earlier = file("m", downloadsOwner, 'd', 90);
    BuiltInModel model = current;
    model.earlier = {buildOf(earlier)};
    install(earlier, hub_);
    partial(current, hub_, 30);
    make({model});
    // The script makes no reports and sets no partial bytes, so the 30 bytes placed above are
    // still there for remove() to delete.
    fetch_->script(current.sha256, FakeFetch::fails(std::make_exception_ptr(std::runtime_error("x"))));
    start(model);
    runUntilIdle();
    ASSERT_EQ(downloads_->problems().count("m"), 1u);
    // The failed update leaves the earlier build installed. Checking this first keeps the
    // expectations after remove() from passing on a state that was already empty.
    ASSERT_EQ(downloads_->installed(), (std::set<std::string>{"m"}));

    downloads_->remove(model, {model});
    EXPECT_TRUE(downloads_->problems().empty());
    EXPECT_TRUE(downloads_->installed().empty());
    EXPECT_TRUE(downloads_->newest().empty());
    EXPECT_TRUE(downloads_->partial().empty());
    EXPECT_FALSE(itemAt(ModelFiles::blobPath(earlier, hub_)));
    EXPECT_FALSE(itemAt(ModelFiles::partialPath(current, hub_)));
}

TEST_F(ModelDownloadsTest, ObserversHearOnlyActualChanges) {
    BuiltInModel model = file("m", downloadsOwner, 'c', 100);
    make({model});
    changes_.clear();
    downloads_->refresh({model});
    // The comparison covers order too. With an empty folder only the newest field is heard; once
    // the file is there, it is heard before the installed field.
    EXPECT_EQ(changes_, (std::vector<Field>{Field::newest}));
    install(model, hub_);
    changes_.clear();
    downloads_->refresh({model});
    EXPECT_EQ(changes_, (std::vector<Field>{Field::newest, Field::installed}));
}

}  // namespace
}  // namespace moxel
