// Keeping built-in models at their newest build: the words of each status and leftover, and the
// keeper's decisions over real model downloads whose files a fake fetch brings in (held until
// let go), with network conditions and disk room set by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "Inference/ModelUpdates.h"
#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"

namespace moxel {
namespace {

using Kind = ModelUpdateStatus::Kind;

// The name "Quill" goes only to line(); shortText() gets the status alone, so its sentences never
// carry a model name.
TEST(ModelUpdateWords, SentencesAndShortWordsOfEveryStatus) {
    struct Case {
        ModelUpdateStatus status;
        std::string line;
        std::string shortText;
    };
    const std::vector<Case> cases = {
        {ModelUpdateStatus::waiting(UpdateHold::offline), "Waiting for a connection.",
         "A newer build waits for a connection."},
        {ModelUpdateStatus::noSpace(12'300'000'000, 0),
         "Not enough space to update: it needs 12.3\u00A0GB free and this computer has Zero\u00A0KB. Quill keeps "
         "writing with the build it has.",
         "Not enough space for a newer build: 12.3\u00A0GB needed, Zero\u00A0KB free."},
        {ModelUpdateStatus::failed("Connection lost"),
         "Couldn\u2019t update: connection lost. It tries again when Amber Moxel next starts.",
         "Couldn\u2019t download the newer build. It tries again when Amber\u00A0Moxel next starts."},
        {ModelUpdateStatus::failed("\u00C9chec"), "Couldn\u2019t update: \u00E9chec. It tries again when Amber Moxel next starts.",
         "Couldn\u2019t download the newer build. It tries again when Amber\u00A0Moxel next starts."},
        {ModelUpdateStatus::failed("3 parts missing"),
         "Couldn\u2019t update: 3 parts missing. It tries again when Amber Moxel next starts.",
         "Couldn\u2019t download the newer build. It tries again when Amber\u00A0Moxel next starts."},
        {ModelUpdateStatus::of(Kind::updating), "Updating. Quill keeps writing meanwhile.", "A newer build is coming down"},
        {ModelUpdateStatus::of(Kind::available), "A newer build is ready to download.",
         "A newer build is ready to download."},
        {ModelUpdateStatus::of(Kind::paused), "The update is paused. Quill keeps writing with the build it has.",
         "A newer build\u2019s download is paused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelUpdateWords::line(c.status, "Quill"), c.line);
        EXPECT_EQ(ModelUpdateWords::shortText(c.status), c.shortText);
    }
}

TEST(ModelUpdateWords, FileSizesInDecimalUnits) {
    // Units step by 1000, not 1024. Kilobytes come out whole (1'499 gives "1 KB"), megabytes have
    // at most one decimal and gigabytes at most two, with trailing zeros dropped. 1'250'000 lies
    // exactly between 1.2 and 1.3 and must give 1.2.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1'000, "1 KB"}, {1'499, "1 KB"},
        {340'000'000, "340 MB"}, {1'250'000, "1.2 MB"}, {2'500'000'000, "2.5 GB"}, {1'234'567'890, "1.23 GB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ModelUpdateWords::fileSize(bytes), text) << bytes;
}

TEST(ModelUpdateWords, LeftoverTitlesDetailsAndConfirmations) {
    using Leftover = ModelCleanup::Leftover;
    // The sizes are picked to come out round in the sentences below: 2'000'000'000 bytes reads "2
    // GB".
    Leftover retired{"Old Quill", Leftover::Kind::retired, "models--larkspindle--old", std::string(64, 'a'), 2'000'000'000};
    Leftover earlier{"Quill", Leftover::Kind::earlierBuild, "models--larkspindle--quill", std::string(64, 'b'), 900'000'000};
    Leftover stray{"Quill", Leftover::Kind::unrecognised, "models--someone--quill", std::string(64, 'c'), 5'000'000};
    EXPECT_EQ(ModelUpdateWords::title(retired), "Old Quill");
    EXPECT_EQ(ModelUpdateWords::title(earlier), "Quill, an earlier build");
    // An unrecognised leftover has the same title as an earlier build; only the detail line tells
    // the two apart.
    EXPECT_EQ(ModelUpdateWords::title(stray), "Quill, an earlier build");
    EXPECT_EQ(ModelUpdateWords::detail(retired), "No longer offered. 2 GB, in the Hugging Face cache.");
    EXPECT_EQ(ModelUpdateWords::detail(earlier), "900 MB. A newer build replaced it.");
    EXPECT_EQ(ModelUpdateWords::detail(stray), "5 MB. No build of the model uses it.");
    EXPECT_EQ(ModelUpdateWords::confirmation(earlier), "This frees 900 MB. It can\u2019t be undone.");
    // The warning about other tools belongs to shared leftovers, so the test makes sure this one
    // is shared before it compares the longer text.
    ASSERT_TRUE(stray.shared());
    EXPECT_EQ(ModelUpdateWords::confirmation(stray),
              "This frees 5 MB. It is in the Hugging Face cache, where other tools on this computer can use it too. "
              "It can\u2019t be undone.");
}

// Stands in for the network watcher. Assigning held directly changes the answer silently, while
// set() also announces it; tests use the first when another call is meant to cause the keeper's
// next look.
class HandConditions final : public UpdateConditions {
public:
    std::optional<UpdateHold> hold() const override { return held; }
    void set(std::optional<UpdateHold> value) {
        // The value is stored before onChange runs, because a listener that asks hold() from
        // inside the callback must get the new answer.
        held = value;
        if (onChange) onChange();
    }
    std::optional<UpdateHold> held;
};

// Real downloads over a fake disk: a build is "on disk" once its key is in `present`; the fetch
// of a file waits while `holding` and then puts the current build on disk (or fails).
class Keeper : public ::testing::Test {
protected:
    // Both models start with only their earlier build on disk, so both are behind. The old builds
    // need different digests as well as file names, or the two models' old files could not be told
    // apart in `present`.
    void SetUp() override {
        quill = model("quill", "Quill", 'n');
        ModelBuild old;
        old.revision = std::string(40, '1');
        old.file = "quill-old.gguf";
        old.bytes = 100;
        old.sha256 = std::string(64, 'o');
        quill.earlier = {old};
        pen = model("pen", "Pen", 'p');
        ModelBuild penOld = old;
        penOld.file = "pen-old.gguf";
        penOld.sha256 = std::string(64, 'q');
        pen.earlier = {penOld};
        for (const auto& m : {quill, pen}) present.insert(m.at(m.earlier.front())->buildKey());
        // Pen is known and behind but not wanted, so the keeper leaves it alone until a test adds
        // it.
        wanted = {quill};
        // Comes last because relaunch() refreshes the downloads, which ask at once what is on
        // disk.
        relaunch();
    }
    void TearDown() override {
        // A fetch may still be waiting on `changed`; it is let go before the objects it reports to
        // are dropped.
        release();
        updates.reset();
        downloads.reset();
        // The error code overload keeps a folder that can't be removed from throwing out of the
        // teardown.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    static BuiltInModel model(const std::string& id, const std::string& name, char digest) {
        BuiltInModel m;
        m.id = id;
        m.name = name;
        m.repository = "larkspindle/" + id;
        m.revision = std::string(40, '2');
        m.file = id + ".gguf";
        m.bytes = 100;
        m.sha256 = std::string(64, digest);
        return m;
    }

    // Plays a new start of the app: the downloads and the keeper are made afresh, while
    // preferences, folder, disk contents, conditions and clock carry over. What a test still sees
    // afterwards was therefore stored, not remembered. Hooks set on the old keeper, such as
    // `refused`, are gone too.
    void relaunch() {
        // The keeper shares ownership of the downloads, so it goes first; otherwise resetting
        // `downloads` would leave the old object alive.
        updates.reset();
        downloads.reset();
        downloads = ModelDownloads::create({}, folder / "hub", folder / "stamps", queue);
        downloads->setOnDisk([this](const BuiltInModel& build) {
            std::lock_guard lock(mutex);
            return present.count(build.buildKey()) > 0;
        });
        downloads->setFetch([this](const BuiltInModel& file, const std::filesystem::path&,
                                   const ModelDownloads::Progress&, std::stop_token stop) {
            std::unique_lock lock(mutex);
            // Counted before any waiting or failing, so cancelled and failed attempts count as
            // well.
            ++fetches;
            changed.notify_all();
            // Wakes either when the test lets go or when the download is cancelled. Without the
            // stop token a cancelled download would wait here until release().
            changed.wait(lock, stop, [&] { return !holding; });
            // The stop is looked at before `failure` and before the disk changes, so a cancelled
            // fetch reports a cancel and leaves no build behind.
            if (stop.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "The download was cancelled.");
            if (failure) std::rethrow_exception(failure);
            // Matched by id, and the key added is that of the fixture's current build, which is
            // what ends behind() for that model.
            for (const auto& m : {quill, pen})
                if (m.id == file.id) present.insert(m.buildKey());
        });
        downloads->refresh({quill, pen});
        updates = std::make_unique<ModelUpdates>(preferences, downloads, conditions);
        // These hooks read the fixture's fields when called, so a test can change wanted, room or
        // now between two looks without a relaunch.
        updates->wanted = [this] { return wanted; };
        updates->room = [this](const BuiltInModel&) { return room; };
        updates->now = [this] { return now; };
        updates->begin = [this](const BuiltInModel& m) {
            // Has to be read before the download starts: once it succeeds the model is no longer
            // behind, and ended() could not tell an update from a first download.
            const bool wasUpdate = downloads->behind(m);
            downloads->download(
                m, [this] { return std::vector<BuiltInModel>{quill, pen}; }, [this, m] { updates->moved(m); },
                [this, m, wasUpdate](const ModelDownloads::Outcome& outcome) { updates->ended(m, outcome, wasUpdate); });
        };
    }

    // Nothing sets `holding` back to true, so after this call later fetches run straight through
    // as well, even past a relaunch.
    void release() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
    // Waits for the running download to end and hands its end to the keeper.
    void settle() {
        while (downloads->downloading()) queue->runNext();
        // The loop stops once nothing is downloading; draining then runs whatever is still queued,
        // so that the checks after settle() see the final state.
        queue->drain();
    }
    std::optional<ModelUpdateStatus> statusOf(const BuiltInModel& m) { return updates->status(m); }

    // The process id keeps test processes that run side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("moxel-updates-" + std::to_string(::getpid()));
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<HandConditions> conditions = std::make_shared<HandConditions>();
    std::shared_ptr<ModelDownloads> downloads;
    std::unique_ptr<ModelUpdates> updates;
    BuiltInModel quill, pen;
    std::vector<BuiltInModel> wanted;
    // In order: bytes needed, bytes free if known, and whether that is enough. Left as it is made,
    // it lets an update start.
    ModelCleanup::Room room;
    // A fixed time, moved only by hand, so the seven-day limit can be tested exactly.
    ModelUpdates::Clock::time_point now = ModelUpdates::Clock::time_point(std::chrono::seconds(1'800'000'000));
    // The fetch runs while the test goes on, so it shares `present`, `holding`, `fetches` and
    // `failure` under this lock. Tests touch those fields directly only at points where no fetch
    // is running.
    std::mutex mutex;
    std::condition_variable_any changed;
    std::set<std::string> present;
    // Held from the start, so a download that has begun stays visible as running until the test
    // lets go.
    bool holding = true;
    int fetches = 0;
    std::exception_ptr failure;
};

TEST_F(Keeper, DecidesEachLookInOrder) {
    ASSERT_TRUE(downloads->behind(quill));
    // Automatic off: offered.
    updates->setAutomatic(false);
    EXPECT_EQ(preferences->object(AppSettings::modelUpdatesAutomaticKey), PreferenceValue(false));
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::available));
    // On, but the network holds: waiting with that hold.
    conditions->held = UpdateHold::expensive;
    // `held` was assigned silently, so it is the switch itself that has to make the keeper look
    // again.
    updates->setAutomatic(true);
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::waiting(UpdateHold::expensive));
    // The hold clears but the disk is full: no space, free unknown counts as 0.
    room = {5'000, std::nullopt, false};
    // Announced through onChange, so the keeper looks again without a check().
    conditions->set(std::nullopt);
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::noSpace(5'000, 0));
    // Room enough: the update starts in the background.
    room = {5'000, 9'000, true};
    // Nothing announces a change in disk room, so this look has to be asked for.
    updates->check();
    EXPECT_EQ(downloads->downloading(), quill.id);
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::updating));
    release();
    settle();
    EXPECT_FALSE(downloads->behind(quill));
    // A finished update leaves no status; the news that the model was updated comes from saying()
    // instead.
    EXPECT_EQ(statusOf(quill), std::nullopt);
    ASSERT_TRUE(updates->saying(quill));
    EXPECT_TRUE(updates->saying(quill)->updated);
    // Seven days later the model no longer says it was updated; a relaunch keeps the date.
    relaunch();
    EXPECT_TRUE(updates->wasUpdated(quill));
    // 604'800 is 7 × 24 × 3600, exactly seven days, and the answer is already no: the limit itself
    // is outside the span.
    now += std::chrono::seconds(604'800);
    EXPECT_FALSE(updates->wasUpdated(quill));
}

TEST_F(Keeper, HoldsInterruptAutomaticUpdatesButNotTheUsers) {
    // No preference is stored yet and the update starts all the same, so automatic updating is on
    // unless switched off.
    updates->check();
    ASSERT_EQ(downloads->downloading(), quill.id);
    // A metered network cancels the automatic update and keeps it waiting.
    conditions->set(UpdateHold::expensive);
    // The fetch is still held, so this returns only because the new hold cancelled the download.
    settle();
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::waiting(UpdateHold::expensive));
    // Download Now starts it anyway, and a later hold leaves it running.
    updates->update(quill);
    EXPECT_EQ(downloads->downloading(), quill.id);
    conditions->set(UpdateHold::offline);
    EXPECT_EQ(downloads->downloading(), quill.id);
    // Cancelled by the user: paused until Resume.
    downloads->cancel();
    // The keeper did not ask for this cancel, which is why it ends as paused and not as waiting,
    // although the network hold is still set.
    settle();
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::paused));
    conditions->set(std::nullopt);
    // Clearing the hold makes the keeper look again, and that look must not restart what the user
    // stopped.
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::paused));
    EXPECT_FALSE(downloads->downloading());
}

TEST_F(Keeper, TurningAutomaticOffPausesOnlyAnAutomaticUpdate) {
    updates->check();
    ASSERT_EQ(downloads->downloading(), quill.id);
    updates->setAutomatic(false);
    settle();
    // Paused and not merely available, because a download was under way when the switch went off.
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::paused));
    // Setting the same value writes nothing.
    preferences->removeObject(AppSettings::modelUpdatesAutomaticKey);
    // The key was removed behind the keeper's back. A missing key means on, so a keeper that read
    // the store here would write false again; it compares with the value it holds.
    updates->setAutomatic(false);
    EXPECT_FALSE(preferences->object(AppSettings::modelUpdatesAutomaticKey));

    updates->update(quill);
    ASSERT_EQ(downloads->downloading(), quill.id);
    // Off, on and off again would stop an automatic update; one the user started has to survive
    // both switches.
    updates->setAutomatic(true);
    updates->setAutomatic(false);
    EXPECT_EQ(downloads->downloading(), quill.id);
}

TEST_F(Keeper, FailuresAreNotRetriedUntilTheUserAsks) {
    failure = std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::unavailable));
    release();
    updates->check();
    settle();
    const auto failed = statusOf(quill);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, Kind::failed);
    EXPECT_EQ(failed->brief, ModelDownloadError::brief(ModelDownloadError::Kind::unavailable));
    // A plain check must not fetch again after a failure, so the count has to stay where it is.
    const int tried = fetches;
    updates->check();
    EXPECT_EQ(fetches, tried);
    // Out of room: no space with the room measured now.
    failure = std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::diskSpace));
    updates->update(quill);
    room = {7'000, 1'000, false};
    // The room was changed after the update began, so 7'000 and 1'000 can only come from a
    // measurement made when it ended.
    settle();
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::noSpace(7'000, 1'000));
    // Any other error is "Download failed"; a refused build says so whatever failed.
    failure = std::make_exception_ptr(std::runtime_error("boom"));
    room = {};
    updates->update(quill);
    settle();
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::failed("Download failed"));
    updates->refused = [this](const BuiltInModel& m) { return m.id == quill.id; };
    // A refusal is taken up at the next look and outranks the failure that is still remembered.
    updates->check();
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::wouldNotStart));
    // A new launch forgets the failure and tries again.
    failure = nullptr;
    relaunch();
    updates->check();
    // Fetches are no longer held here, but the end of a download arrives through the queue, which
    // nobody has run, so it still counts as running.
    EXPECT_EQ(downloads->downloading(), quill.id);
}

TEST_F(Keeper, OneUpdateAtATimeInWantedOrder) {
    wanted = {quill, pen};
    updates->check();
    EXPECT_EQ(downloads->downloading(), quill.id);
    // Pen is behind too, but gets no status while another model's update is running.
    EXPECT_EQ(statusOf(pen), std::nullopt);
    release();
    settle();
    // The look after the first ended started and finished the second.
    EXPECT_FALSE(downloads->behind(quill));
    EXPECT_FALSE(downloads->behind(pen));
    // A model no longer wanted loses its status.
    present.clear();
    // Puts only Quill's earlier build back, as if the update had never come; the refresh below is
    // what makes the downloads notice.
    present.insert(quill.at(quill.earlier.front())->buildKey());
    downloads->refresh({quill, pen});
    updates->setAutomatic(false);
    EXPECT_EQ(statusOf(quill), ModelUpdateStatus::of(Kind::available));
    wanted = {};
    updates->check();
    // The model is still behind, so the status goes only because nobody wants the model any more.
    EXPECT_EQ(statusOf(quill), std::nullopt);
}

}  // namespace
}  // namespace moxel
