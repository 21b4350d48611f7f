/*
 * Tests ModelBuildFeed, which fetches a signed list of model builds, checks it, stores it and
 * applies it to the shipped catalogue. The fixture gives it in-memory preferences, a file in a
 * temporary folder, a scripted fetch function and two times: a manual clock for waiting and
 * `wallNow` for the recorded read time. Answers are scripted before the call that fetches them,
 * because a fetch with nothing scripted throws. A second feed built over the same preferences and
 * file plays the next launch.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "FeedKeys.h"
#include "Library/ModelBuildFeed.h"
#include "Platform/MemoryPreferences.h"

namespace moxel {
namespace {

using std::chrono::seconds;
using Time = std::chrono::system_clock::time_point;

// Has to be the id of a row in the shipped catalogue, or feedRow throws.
const std::string torkID = "translategemma-4b-q4";
const std::string feedProID = "quenta-pro-q4";

// Has the length of a SHA-256 digest in hexadecimal; the letter tells one build from another in
// the checks.
std::string feedDigest(char c) { return std::string(64, c); }

// Revision and file name are cut from the digest, so feedDigest('a') gives forty a's and
// "next-aaaa.gguf". The closing "1.0" equals the app version makeFeed uses unless told otherwise.
ModelList::Build gatewayBuild(const std::string& sha256, std::map<std::string, ModelList::Part> parts = {}) {
    return ModelList::Build(sha256.substr(0, 40), "next-" + sha256.substr(0, 4) + ".gguf", 2000, sha256, "gateway",
                            std::move(parts), "1.0");
}

// The result refers into `catalogue`. When that is a temporary, copy the row or read its field
// within the same expression, as the callers here do.
const BuiltInModel& feedRow(const std::vector<BuiltInModel>& catalogue, const std::string& id) {
    for (const BuiltInModel& model : catalogue) {
        if (model.id == id) return model;
    }
    throw std::runtime_error("no row " + id);
}

// A list moving tork to a new build, published at `published`.
ModelList torkList(const std::string& published, char newDigest = 'a') {
    BuiltInModel tork = feedRow(BuiltInModel::catalog(), torkID);
    // The shipped build stays in the list behind the new one. That known build is what lets the
    // feed move tork on; a list without it leaves the shipped build current, as the held builds
    // test shows.
    return ModelList(published, {{torkID, {{gatewayBuild(feedDigest(newDigest)), ModelList::Build(tork)}, {}}}});
}

// The library as the feed's fetch function sees it: scripted answers, recorded calls.
class ScriptedLibrary {
public:
    using Answer = std::function<ModelList::Fetched()>;

    // Answers are used up in the order they were added, one for each fetch.
    void answer(Answer answer) {
        std::lock_guard guard(lock_);
        answers_.push_back(std::move(answer));
    }
    // An answer without a file means the list is unchanged on the server.
    void answer(std::optional<std::string> file, std::optional<std::string> etag) {
        answer([=] { return ModelList::Fetched{file, etag}; });
    }
    void fail() {
        answer([]() -> ModelList::Fetched { throw HTTPError(HTTPError::Kind::cannotConnect, "no connection"); });
    }

    // The returned function keeps a pointer to this object, so the library must outlive every feed
    // made with it. The fixture holds the library as a member and the tests hold their feeds as
    // locals, which go first.
    ModelBuildFeed::Fetch fetch() {
        return [this](const std::optional<std::string>& etag, double timeout, std::stop_token) {
            Answer next;
            {
                std::lock_guard guard(lock_);
                // Recorded before the check for an answer, so an unscripted fetch is counted too.
                calls.push_back({etag, timeout});
                if (answers_.empty()) throw std::runtime_error("nothing scripted");
                next = std::move(answers_.front());
                answers_.pop_front();
            }
            // Runs after the lock is released, because an answer may block until the test lets it
            // go; holding the lock would stall further scripting and fetches meanwhile.
            return next();
        };
    }

    struct Call {
        std::optional<std::string> etag;
        double timeout;
    };
    // Tests read this without the lock, so they must first know that the fetch got past its
    // recording, either because refresh returned or because the scripted answer has signalled.
    std::vector<Call> calls;

private:
    std::mutex lock_;
    std::deque<Answer> answers_;
};

class ModelBuildFeedTest : public ::testing::Test {
protected:
    // Both keys are made once and shared by the whole suite; tests only read them.
    static void SetUpTestSuite() {
        keys = new test::TemporaryFolder();
        key = new test::FeedKey(test::FeedKey::make(keys->path(), "library"));
        other = new test::FeedKey(test::FeedKey::make(keys->path(), "other"));
    }
    static void TearDownTestSuite() {
        delete key;
        delete other;
        // The folder goes last, since both keys were made under its path.
        delete keys;
    }

    // Feeds from makeFeed know only the public half of `key`, so sealing with `other` yields a
    // well-formed envelope that they refuse.
    std::string signedList(const ModelList& list, const test::FeedKey* with = nullptr) {
        return SignedFile::seal(ModelList::json(list).dump(), "models", (with ? with : key)->key);
    }

    // Uses `file` as it is at the call, so a test that wants another path must change it first.
    // `wallNow` is read through `this` each time, so moving it later also affects feeds that
    // already exist.
    std::unique_ptr<ModelBuildFeed> makeFeed(std::string app = "1.0") {
        return std::make_unique<ModelBuildFeed>(preferences, file, key->publicKey, std::move(app), library.fetch(),
                                                clock, [this] { return wallNow; });
    }

    // One dictionary holds the entity tags of several feeds. Nothing comes back when the
    // dictionary or this feed's entry is absent.
    std::optional<std::string> storedTag() const {
        auto tags = preferences->dictionary("shelfETags");
        if (!tags || !tags->count(ModelList::feed)) return std::nullopt;
        return *tags->at(ModelList::feed).text();
    }

    static inline test::TemporaryFolder* keys = nullptr;
    static inline test::FeedKey* key = nullptr;
    static inline test::FeedKey* other = nullptr;

    test::TemporaryFolder folder;
    // Initialised from `folder`, which must therefore stay declared above it. The "storage" folder
    // does not exist at first, so storing a list also has to create it.
    std::filesystem::path file = folder.path() / "storage" / "model-builds.json";
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Time wallNow = Time(seconds(1'800'000'000));
    ScriptedLibrary library;
};

TEST_F(ModelBuildFeedTest, FirstLaunchDownloadsStoresAndAppliesTheList) {
    auto feed = makeFeed();
    EXPECT_FALSE(feed->list());
    EXPECT_FALSE(feed->hasRead());
    int changes = 0;
    feed->setOnChange([&] { ++changes; });

    ModelList list = torkList("2026-10-26T12:00:00Z");
    std::string envelope = signedList(list);
    library.answer(envelope, "\"v1\"");
    feed->refresh(20);

    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].etag, std::nullopt);
    EXPECT_EQ(library.calls[0].timeout, 20);
    EXPECT_EQ(feed->list(), list);
    EXPECT_TRUE(feed->hasRead());
    EXPECT_EQ(changes, 1);
    // Stored byte for byte with its signature, so the next launch can check it again before using
    // it.
    EXPECT_EQ(test::readWhole(file), envelope);
    EXPECT_EQ(storedTag(), "\"v1\"");
    EXPECT_EQ(preferences->doubleValue("modelListRead"), 1'800'000'000.0);
    EXPECT_EQ(feedRow(feed->catalogue(BuiltInModel::catalog()), torkID).sha256, feedDigest('a'));

    // The next launch starts from the stored copy and asks with the entity tag.
    auto next = makeFeed();
    EXPECT_EQ(next->list(), list);
    // A stored list alone does not count as read: the flag is set by a completed read in this feed
    // object.
    EXPECT_FALSE(next->hasRead());
    library.answer(std::nullopt, "\"v1\"");
    next->refresh(5);
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[1].etag, "\"v1\"");
    // The answer carried no file, yet it completes a read.
    EXPECT_TRUE(next->hasRead());
}

TEST_F(ModelBuildFeedTest, StoredCopiesThatDoNotOpenAreIgnored) {
    std::filesystem::create_directories(file.parent_path());
    ModelList list = torkList("2026-10-26T12:00:00Z");
    struct Case {
        const char* name;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"signed with another key", signedList(list, other)},
        {"not signed", ModelList::json(list).dump()},
        {"invalid list", signedList(ModelList("yesterday", {}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeWhole(file, c.stored);
        // A fresh feed for each row, because the stored copy is opened on construction.
        EXPECT_FALSE(makeFeed()->list());
    }
    // Older than a list already accepted.
    preferences->set(PreferenceValue(PreferenceTable{{ModelList::feed, PreferenceValue("2026-11-01T00:00:00Z")}}),
                     "shelfPublished");
    // Signed with the right key this time. Its date, 26 October, lies before the 1 November
    // recorded as accepted, so age alone rules it out.
    test::writeWhole(file, signedList(list));
    EXPECT_FALSE(makeFeed()->list());
    // Without a key nothing opens.
    ModelBuildFeed keyless(preferences, file, std::nullopt, "1.0", library.fetch(), clock);
    EXPECT_FALSE(keyless.list());
}

TEST_F(ModelBuildFeedTest, UnchangedRefusedAndFailedReads) {
    auto feed = makeFeed();
    int changes = 0;
    feed->setOnChange([&] { ++changes; });
    ModelList first = torkList("2026-10-26T12:00:00Z");
    library.answer(signedList(first), "\"v1\"");
    feed->refresh(20);
    ASSERT_EQ(feed->list(), first);
    test::writeWhole(file, "stored copy");  // lets the test see whether the file is written again

    // A failed fetch changes nothing, not even the read time.
    wallNow += seconds(100);
    library.fail();
    feed->refresh(20);
    // Still the time of the first read, although `wallNow` has moved on by 100 seconds.
    EXPECT_EQ(preferences->doubleValue("modelListRead"), 1'800'000'000.0);

    // Unchanged on the server: read time moves, nothing else.
    library.answer(std::nullopt, "\"v2\"");
    feed->refresh(20);
    EXPECT_EQ(preferences->doubleValue("modelListRead"), 1'800'000'100.0);
    EXPECT_EQ(test::readWhole(file), "stored copy");
    // An unchanged answer does not replace the tag, even when it brings a different one.
    EXPECT_EQ(storedTag(), "\"v1\"");

    // Older, unsigned, wrongly signed and invalid lists: only the read time moves.
    struct Case {
        const char* name;
        std::string envelope;
    };
    // All rows offer build 'b', so taking any of them would change the list. Only the first is
    // older than the accepted list; the others carry a later date and are refused for their
    // signature or content.
    const std::vector<Case> refused = {
        {"older", signedList(torkList("2026-10-01T00:00:00Z", 'b'))},
        {"unsigned", ModelList::json(torkList("2026-12-01T00:00:00Z", 'b')).dump()},
        {"another key", signedList(torkList("2026-12-01T00:00:00Z", 'b'), other)},
        {"invalid", signedList(ModelList("2026-12-01T00:00:00Z", {{"Bad Id", {{gatewayBuild(feedDigest('b'))}, {}}}}))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // One second per row gives each refusal its own read time, so a row that failed to record
        // it would be noticed.
        wallNow += seconds(1);
        library.answer(c.envelope, "\"v3\"");
        feed->refresh(20);
        EXPECT_EQ(preferences->doubleValue("modelListRead"),
                  std::chrono::duration<double>(wallNow.time_since_epoch()).count());
        EXPECT_EQ(feed->list(), first);
        EXPECT_EQ(test::readWhole(file), "stored copy");
        // A refused list must not leave its tag behind: later requests would send it, and the
        // library could answer "unchanged" for a list the feed never took.
        EXPECT_EQ(storedTag(), "\"v1\"");
    }

    // The same list again: its tag is kept, the file and the listeners are left alone.
    library.answer(signedList(first), "\"v4\"");
    feed->refresh(20);
    EXPECT_EQ(storedTag(), "\"v4\"");
    EXPECT_EQ(test::readWhole(file), "stored copy");
    EXPECT_EQ(changes, 1);

    // A later list replaces it.
    ModelList later = torkList("2026-12-01T00:00:00Z", 'c');
    std::string envelope = signedList(later);
    library.answer(envelope, std::nullopt);
    feed->refresh(20);
    EXPECT_EQ(feed->list(), later);
    EXPECT_EQ(test::readWhole(file), envelope);
    // The new list came without a tag. Keeping "v4" would tie the earlier list's tag to this one.
    EXPECT_EQ(storedTag(), std::nullopt);
    EXPECT_EQ(changes, 2);
}

TEST_F(ModelBuildFeedTest, UnwritableStoreForgetsTheTagButTakesTheList) {
    // A plain file takes the place of the parent folder, so neither the folder nor the list file
    // can be created beneath it.
    test::writeWhole(folder.path() / "blocked", "a file where a folder should be");
    file = folder.path() / "blocked" / "model-builds.json";
    preferences->set(PreferenceValue(PreferenceTable{{ModelList::feed, PreferenceValue("\"old\"")},
                                                     {"feeds/library/extensions/index.json", PreferenceValue("\"x\"")}}),
                     "shelfETags");
    auto feed = makeFeed();
    int changes = 0;
    feed->setOnChange([&] { ++changes; });
    ModelList list = torkList("2026-10-26T12:00:00Z");
    library.answer(signedList(list), "\"v1\"");
    feed->refresh(20);
    EXPECT_EQ(feed->list(), list);
    EXPECT_EQ(changes, 1);
    // With a tag but no stored list, the next launch could be told "unchanged" and have nothing to
    // show, so the old tag goes and the new one is not kept.
    EXPECT_EQ(storedTag(), std::nullopt);
    // Other feeds' tags stay.
    EXPECT_EQ(preferences->dictionary("shelfETags")->size(), 1u);
}

TEST_F(ModelBuildFeedTest, RefreshWhenDue) {
    struct Case {
        const char* name;
        std::optional<double> lastRead;  // seconds before now; negative: in the future
        bool refreshes;
    };
    // A read is due again after a full day: 86,400 seconds counts, one second less does not. A
    // read time in the future is due at once, or a clock set back could hold off reads for a long
    // while.
    const std::vector<Case> cases = {
        {"never read", std::nullopt, true},
        {"86,399 seconds old", 86'399, false},
        {"86,400 seconds old", 86'400, true},
        {"read just now", 0, false},
        {"read 10 seconds in the future", -10, true},
    };
    auto feed = makeFeed();
    const double now = 1'800'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lastRead) preferences->set(PreferenceValue(now - *c.lastRead), "modelListRead");
        else preferences->removeObject("modelListRead");
        size_t before = library.calls.size();
        // Rows that do not fetch leave their answer queued. This does no harm, as every row
        // scripts the same one.
        library.answer(std::nullopt, std::nullopt);
        feed->refreshIfDue(Time(seconds(static_cast<int64_t>(now))));
        EXPECT_EQ(library.calls.size() - before, c.refreshes ? 1u : 0u);
        if (c.refreshes) { EXPECT_EQ(library.calls.back().timeout, 20); }
    }
}

TEST_F(ModelBuildFeedTest, ReadBeforeDownloadWaitsAtMostItsTime) {
    auto feed = makeFeed();
    // The library answers only when the test lets it.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool entered = false;
    bool open = false;
    ModelList list = torkList("2026-10-26T12:00:00Z");
    std::string envelope = signedList(list);
    // Blocks inside the fetch until `open` is set, which keeps the read in flight while the
    // waiting time runs out.
    library.answer([&] {
        std::unique_lock guard(gateLock);
        entered = true;
        gateChanged.notify_all();
        gateChanged.wait(guard, [&] { return open; });
        return ModelList::Fetched{envelope, "\"v1\""};
    });

    // Needs a thread of its own, since the call sleeps on a clock that only this test moves.
    std::thread waiter([&] { feed->readBeforeDownload(3); });
    // The waiter must be asleep before the clock moves. Advancing earlier could leave it with a
    // deadline counted from the new time, which nothing would ever reach.
    clock->waitForSleepers(1);
    {
        std::unique_lock guard(gateLock);
        // Once the answer has been entered its call is recorded, so reading `calls` below does not
        // race with the fetch.
        gateChanged.wait(guard, [&] { return entered; });
    }
    clock->advance(std::chrono::seconds(3));  // the waiting time passes; the read goes on
    waiter.join();
    // The waiter has returned while the gate is still shut, so there is no list yet.
    EXPECT_FALSE(feed->list());
    // The fetch gets one second more than the wait: 3 becomes 4.
    EXPECT_EQ(library.calls.at(0).timeout, 4);

    // The read still in flight ends in the background and updates the feed.
    std::mutex changedLock;
    std::condition_variable changed;
    bool updated = false;
    // Set while the gate is still shut, so the change cannot happen before anyone listens.
    feed->setOnChange([&] {
        std::lock_guard guard(changedLock);
        updated = true;
        changed.notify_all();
    });
    {
        std::lock_guard guard(gateLock);
        open = true;
    }
    gateChanged.notify_all();
    {
        std::unique_lock guard(changedLock);
        changed.wait(guard, [&] { return updated; });
    }
    EXPECT_EQ(feed->list(), list);
    EXPECT_TRUE(feed->hasRead());
    EXPECT_EQ(library.calls.size(), 1u);

    // After a read in this launch, no wait and no fetch.
    feed->readBeforeDownload(3);
    // Had the call slept, the test would hang here, because the clock is no longer moved.
    EXPECT_EQ(library.calls.size(), 1u);
}

TEST_F(ModelBuildFeedTest, ReadBeforeDownloadReturnsWhenTheReadEnds) {
    auto feed = makeFeed();
    // An unchanged answer ends the wait as well, even though the feed has no list.
    library.answer(std::nullopt, std::nullopt);
    feed->readBeforeDownload(1000);  // the clock never moves: only the read's end can wake it
    EXPECT_EQ(library.calls.size(), 1u);
}

TEST_F(ModelBuildFeedTest, HeldBuildsOfRunningModels) {
    const std::vector<BuiltInModel> shipped = BuiltInModel::catalog();
    const BuiltInModel tork = feedRow(shipped, torkID);
    auto feed = makeFeed();
    library.answer(signedList(torkList("2026-10-26T12:00:00Z")), std::nullopt);
    feed->refresh(20);
    std::vector<BuiltInModel> catalogue = feed->catalogue(shipped);
    ASSERT_EQ(feedRow(catalogue, torkID).sha256, feedDigest('a'));

    // Running at a build the catalogue still offers: nothing held.
    feed->hold({tork}, catalogue);
    EXPECT_TRUE(feed->held().empty());
    EXPECT_FALSE(preferences->data("modelBuildsHeld"));

    // A new list drops the running build: it is held and stays among the model's builds.
    ModelList dropping("2026-11-01T00:00:00Z", {{torkID, {{gatewayBuild(feedDigest('b'))}, {}}}});
    // Copied before the refresh, because `catalogue` is about to be replaced by one that no longer
    // offers build 'a'.
    BuiltInModel running = feedRow(catalogue, torkID);  // at build 'a'
    library.answer(signedList(dropping), std::nullopt);
    feed->refresh(20);
    // The list names no build the app knows, so the shipped build stays current...
    catalogue = feed->catalogue(shipped);
    feed->hold({running}, catalogue);
    ASSERT_EQ(feed->held().size(), 1u);
    EXPECT_EQ(feed->held().at(torkID), ModelList::Build(running));
    std::vector<BuiltInModel> withHeld = feed->catalogue(shipped);
    std::vector<ModelBuild> earlier = feedRow(withHeld, torkID).earlier;
    ASSERT_FALSE(earlier.empty());
    // The held build is added at the end of the earlier ones, so the running model's files still
    // belong to a known build.
    EXPECT_EQ(earlier.back().sha256, feedDigest('a'));

    // Held builds survive a restart; invalid stored entries are dropped.
    nlohmann::json stored = nlohmann::json::parse(
        [&] { auto bytes = *preferences->data("modelBuildsHeld"); return std::string(bytes.begin(), bytes.end()); }());
    EXPECT_EQ(stored[torkID]["source"], "gateway");
    // A build made from a running model gets the lowest app version, not the "1.0" its list entry
    // had.
    EXPECT_EQ(stored[torkID]["minApp"], "0.0");
    stored["broken"] = ModelList::json(gatewayBuild(feedDigest('c')));
    // Zero bytes spoils the build, whereas the entry below has a sound build under an unacceptable
    // id. Each must be dropped on its own without losing tork's.
    stored["broken"]["bytes"] = 0;
    stored["Bad Id"] = ModelList::json(gatewayBuild(feedDigest('c')));
    std::string text = stored.dump();
    preferences->set(PreferenceValue(PreferenceBytes(text.begin(), text.end())), "modelBuildsHeld");
    auto restarted = makeFeed();
    EXPECT_EQ(restarted->held().size(), 1u);
    EXPECT_EQ(restarted->held().count(torkID), 1u);

    // Hub models and parts are never held; stopping the model releases its build.
    BuiltInModel hub = running;
    // Still at build 'a', which the catalogue does not offer, so its source is the only thing that
    // keeps it from being held.
    hub.source = ModelSource::huggingFace();
    BuiltInModel part = feedRow(shipped, "gemma-4-e2b-mtp");
    // A digest the catalogue does not know, so the part is left out for being a part and not for
    // being current.
    part.sha256 = feedDigest('d');
    // Each call replaces the whole held set. Tork's gateway build is no longer among the running
    // models, so it is let go.
    feed->hold({hub, part}, catalogue);
    EXPECT_TRUE(feed->held().empty());
    // Releasing the last build writes an empty object; the key is absent only while nothing has
    // ever been held.
    EXPECT_EQ(preferences->data("modelBuildsHeld"), PreferenceBytes({'{', '}'}));
    EXPECT_EQ(feed->catalogue(shipped), catalogue);
}

}  // namespace
}  // namespace moxel
