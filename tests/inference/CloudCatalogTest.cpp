// The cloud model catalogue: the cached list against the built-in one, the weekly refresh, and
// what a failed fetch or a failed write leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Inference/CloudModelCatalog.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Providers/CloudModelList.h"
#include "Providers/CloudReasoning.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using WallTime = CloudModelCatalog::WallTime;

constexpr double day = 86'400;

// The built-in list with another date and, when `renamed`, another name for its first model.
CloudModelList dated(const std::string& updated, bool renamed = true) {
    // Works on a copy. The rename makes the content differ independently of the date, so a test
    // can tell a list with the same date from the same list.
    CloudModelList list = CloudModelList::builtIn();
    list.updated = updated;
    if (renamed) {
        for (auto& [provider, models] : list.providers) {
            if (models.empty()) continue;
            models.front().name = "Renamed model";
            break;
        }
    }
    return list;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as the empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

WallTime at(double seconds) {
    // The clock counts in whole ticks, so the cast is needed to turn fractional seconds into its
    // duration.
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds)));
}

// Gives each test its own folder, preferences and manual queue. These outlive a single catalogue,
// so calling make() a second time stands for the next launch of the app.
class CloudCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("moxel-cloud-catalog-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        file = CloudModelCatalog::file(folder / "storage");
    }
    void TearDown() override {
        // The catalogue must go first. Its fetch uses the mutex, condition and answer of this
        // fixture, which are declared after it and would otherwise be destroyed before it.
        catalog.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // A catalogue whose fetch answers `answer` (or throws when it holds nothing), counting fetches.
    CloudModelCatalog& make() {
        // Assigning destroys the previous catalogue, so a reference from an earlier make() must
        // not be used afterwards.
        catalog = std::make_unique<CloudModelCatalog>(
            preferences, file,
            [this](std::stop_token stop) {
                std::unique_lock lock(mutex);
                ++fetches;
                changed.notify_all();
                // Wakes on hold(false) or on a stop. The result is ignored, so even a stopped
                // fetch goes on to return its answer or throw, and dropping that is left to the
                // catalogue.
                changed.wait(lock, stop, [&] { return !holding; });
                if (!answer) throw CloudModelListError::unreachable(503);
                return *answer;
            },
            queue);
        return *catalog;
    }
    // Runs refreshIfDue to its end on the manual queue.
    void refresh(double now) {
        bool done = false;
        // The handler writes to a local variable, so the loop below must not leave before it has
        // run. A refresh that is not due also has to call it, or the loop would not end.
        catalog->refreshIfDue(at(now), [&] { done = true; });
        while (!done) queue->runNext();
    }
    void hold(bool value) {
        std::lock_guard lock(mutex);
        holding = value;
        changed.notify_all();
    }
    bool waitForFetches(int n) {
        std::unique_lock lock(mutex);
        // Counts fetches that have begun, not ended. With hold(true) set beforehand, true means
        // the fetch is under way and cannot finish yet.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return fetches >= n; });
    }

    fs::path folder, file;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::unique_ptr<CloudModelCatalog> catalog;
    std::mutex mutex;
    // The _any variant is needed for the wait that takes a stop token.
    std::condition_variable_any changed;
    // What the next fetch returns; while empty, the fetch throws instead. Tests set it before they
    // start a fetch.
    std::optional<CloudModelList> answer;
    bool holding = false;
    int fetches = 0;
};

TEST_F(CloudCatalogTest, StartsWithTheNewerOfTheCachedAndTheBuiltInList) {
    const CloudModelList& builtIn = CloudModelList::builtIn();
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        bool cachedWins;
    };
    // The cached list wins only with a strictly later date. At the same date the built-in list
    // stays, even if the models differ, and damaged content counts like a missing file.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, false},
        {"not JSON", std::string("{\"updated\": \"2099-01-0"), false},
        {"a bare number", std::string("5"), false},
        {"a list that fails its checks", std::string(R"({"updated":"soon","providers":{}})"), false},
        {"the same date with other models", dated(builtIn.updated).encode(), false},
        {"an older list", dated("2000-01-01").encode(), false},
        {"a newer list", dated("2099-01-01").encode(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote; otherwise "no file" would only hold for the first
        // case.
        fs::remove_all(folder);
        if (c.content) {
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << *c.content;
        }
        CloudModelCatalog& subject = make();
        if (c.cachedWins) EXPECT_EQ(subject.list(), dated("2099-01-01"));
        else EXPECT_EQ(subject.list(), builtIn);
        // Building a catalogue reads the cache but starts no fetch.
        EXPECT_FALSE(subject.refreshing());
    }
}

TEST_F(CloudCatalogTest, RefreshesOnceAWeek) {
    const double now = 2'000'000'000;
    struct Case {
        const char* name;
        std::optional<double> last;  // nothing: never read
        bool fetches;
    };
    // The week is 604,800 seconds and its end is included: a read 604,799 seconds ago is still
    // fresh, one 604,800 seconds ago is due. A time in the future is due as well, so a clock that
    // was set back cannot hold off the refresh.
    const std::vector<Case> cases = {
        {"never read", std::nullopt, true},
        {"three days ago", now - 3 * day, false},
        {"a second short of a week", now - 7 * day + 1, false},
        {"a week ago to the second", now - 7 * day, true},
        {"an hour in the future", now + 3600, true},
    };
    answer = dated("2099-01-01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences are shared by all cases, so the previous case's read time has to go
        // first.
        preferences->removeObject("cloudModelsRead");
        if (c.last) preferences->set(PreferenceValue(*c.last), "cloudModelsRead");
        fetches = 0;
        make();
        refresh(now);
        EXPECT_EQ(fetches, c.fetches ? 1 : 0);
        // A fetch moves the read time to now; a skipped one must leave the old value, or the week
        // would start over at every launch.
        EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), c.fetches ? now : c.last.value_or(0));
    }
}

TEST_F(CloudCatalogTest, ANewerListIsUsedAndCached) {
    CloudModelCatalog& subject = make();
    int changes = 0;
    QObject::connect(&subject, &CloudModelCatalog::listChanged, [&] { ++changes; });
    answer = dated("2099-01-01");
    refresh(1'000'000);
    EXPECT_EQ(subject.list(), *answer);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(subject.listMap().value("updated").toString(), QString("2099-01-01"));
    // The cache holds exactly the encoded list, so comparing text is enough.
    EXPECT_EQ(readFile(file), answer->encode());
    // Nothing but the cache file is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // The next launch starts from the cache.
    make();
    // Reads through the fixture's pointer, because `subject` referred to the catalogue that make()
    // has just replaced.
    EXPECT_EQ(catalog->list(), *answer);
}

// OpenRouter models the list marks as reasoning without an off switch reach the cloud requests,
// from the list the catalogue starts with and from every newer one it takes.
TEST_F(CloudCatalogTest, MandatoryReasoningMarksReachTheCloudRequests) {
    // The marks are reached through static calls and outlive both a catalogue and a test, so the
    // test clears them at the start and again at its end.
    CloudReasoning::forgetLearned();
    make();
    EXPECT_TRUE(CloudReasoning::mandatory("moonshotai/kimi-k3"));  // the built-in list's mark
    EXPECT_FALSE(CloudReasoning::mandatory("qwen/qwen3.7-flash"));

    // The names stay as they are, so apart from the date only the marks differ.
    answer = dated("2099-01-01", false);
    // Sets the mark on one model and clears it on all others of the provider. The checks after the
    // refresh thus show that a newer list replaces the earlier marks and does not add to them.
    for (auto& model : answer->providers.at("openrouter")) model.reasoningMandatory = model.id == "qwen/qwen3.7-flash";
    refresh(1'000'000);
    EXPECT_TRUE(CloudReasoning::mandatory("qwen/qwen3.7-flash"));
    EXPECT_FALSE(CloudReasoning::mandatory("moonshotai/kimi-k3"));
    EXPECT_NE(readFile(file).find(R"("reasoning":{"mandatory":true})"), std::string::npos);

    // The next launch reads the marks from the cache.
    CloudReasoning::setListed({});
    make();
    EXPECT_TRUE(CloudReasoning::mandatory("qwen/qwen3.7-flash"));
    CloudReasoning::setListed({});
}

TEST_F(CloudCatalogTest, OlderOrIdenticalListsChangeNothingButTheReadTime) {
    CloudModelCatalog& subject = make();
    int changes = 0;
    QObject::connect(&subject, &CloudModelCatalog::listChanged, [&] { ++changes; });

    answer = dated("2000-01-01");
    refresh(1'000'000);
    EXPECT_EQ(subject.list(), CloudModelList::builtIn());
    EXPECT_FALSE(fs::exists(file));
    // The fetch itself succeeded, so the week starts again although the list was not taken.
    EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), 1'000'000);
    // No further fetch for a week.
    refresh(1'000'000 + 6 * day);
    EXPECT_EQ(fetches, 1);

    answer = CloudModelList::builtIn();
    refresh(1'000'000 + 7 * day);
    EXPECT_EQ(fetches, 2);
    EXPECT_FALSE(fs::exists(file));
    // Checked once for both refreshes: neither the older nor the identical list may signal a
    // change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), 1'000'000 + 7 * day);
}

TEST_F(CloudCatalogTest, AFailedFetchIsTriedAgainNextTime) {
    // A stored time of 1 is long past due at 1,000,000 and differs from the 0 of a missing value,
    // so the check below shows that the failure left it alone.
    preferences->set(PreferenceValue(1.0), "cloudModelsRead");
    CloudModelCatalog& subject = make();
    refresh(1'000'000);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), 1.0);
    EXPECT_FALSE(subject.refreshing());
    EXPECT_EQ(subject.list(), CloudModelList::builtIn());

    answer = dated("2099-01-01");
    // Only one second later, yet due, because the failed fetch did not move the read time.
    refresh(1'000'001);
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(subject.list(), *answer);
}

TEST_F(CloudCatalogTest, TwoCallsInQuickSuccessionFetchOnce) {
    CloudModelCatalog& subject = make();
    answer = dated("2099-01-01");
    // Must come before the first call, or the fetch could end before the second call is made.
    hold(true);
    int ended = 0;
    subject.refreshIfDue(at(1'000'000), [&] { ++ended; });
    ASSERT_TRUE(waitForFetches(1));
    EXPECT_TRUE(subject.refreshing());
    subject.refreshIfDue(at(1'000'000), [&] { ++ended; });
    EXPECT_EQ(ended, 1);  // the second call ends at once
    hold(false);
    // Runs the task that carries the first fetch's result, which calls the first handler.
    queue->runNext();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(subject.refreshing());
}

// A cancelled fetch ends its call at once and leaves everything as it was, also when its answer
// was already on its way; the next call fetches again.
TEST_F(CloudCatalogTest, ACancelledFetchEndsAtOnceAndLeavesEverythingAsItWas) {
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "its answer on its way" : "still fetching");
        fetches = 0;
        // The refresh at the end of the first pass stored a read time and a cache file. Both must
        // go before make(), or the second pass would start from the newer list and not be due.
        preferences->removeObject("cloudModelsRead");
        fs::remove(file);
        CloudModelCatalog& subject = make();
        answer = dated("2099-01-01");
        hold(true);
        int ended = 0;
        subject.refreshIfDue(at(1'000'000), [&] { ++ended; });
        ASSERT_TRUE(waitForFetches(1));
        if (answered) {
            // Lets the fetch answer and waits until its result is queued but not yet run, which is
            // the moment the cancel has to cover.
            hold(false);
            while (queue->pending() == 0) std::this_thread::yield();
        }
        subject.cancel();
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(subject.refreshing());
        hold(false);
        // Runs whatever the cancelled fetch still queued; it must neither call the handler a
        // second time nor store anything.
        queue->drain();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(subject.list(), CloudModelList::builtIn());
        EXPECT_FALSE(preferences->object("cloudModelsRead"));
        EXPECT_FALSE(fs::exists(file));
        subject.cancel();  // nothing under way: nothing happens
        EXPECT_EQ(ended, 1);

        refresh(1'000'000);
        // One for the cancelled fetch and one for this refresh, which was due because the cancel
        // left no read time.
        EXPECT_EQ(fetches, 2);
        EXPECT_EQ(subject.list(), *answer);
    }
}

TEST_F(CloudCatalogTest, AListThatCannotBeWrittenServesUntilTheEnd) {
    // The storage folder's place is taken by a file.
    fs::create_directories(folder);
    // With a plain file at this path, the folder for the cache cannot be created and the write
    // fails.
    std::ofstream(folder / "storage") << "not a folder";
    CloudModelCatalog& subject = make();
    answer = dated("2099-01-01");
    refresh(1'000'000);
    EXPECT_EQ(subject.list(), *answer);
    // The read time moves even though nothing was cached, so a failed write does not cause a fetch
    // at every launch.
    EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), 1'000'000);
    make();
    // Nothing reached the disk, so the next launch is back at the built-in list.
    EXPECT_EQ(catalog->list(), CloudModelList::builtIn());
}

TEST_F(CloudCatalogTest, DestroyingTheCatalogueDuringAFetchDropsItsResult) {
    make();
    answer = dated("2099-01-01");
    hold(true);
    catalog->refreshIfDue(at(1'000'000));
    ASSERT_TRUE(waitForFetches(1));
    // The hold is still on, so it is the stop that wakes the fetch and lets this return.
    catalog.reset();  // stops the fetch and waits for it
    // A task queued before the end must do nothing now that its catalogue is gone.
    queue->drain();
    EXPECT_FALSE(preferences->object("cloudModelsRead"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(CloudCatalogTest, FetchesThePublishedListOverHTTP) {
    LoopbackServer site;
    const CloudModelList fresh = dated("2099-01-01");
    site.on("GET", std::string(CloudModelList::feedPath), Reply::json(200, fresh.encode()));
    const std::string address = CloudModelList::feed(site.url(""));
    // Built by hand because make() would put in the scripted fetch. The address is captured by
    // value, so the fetch does not depend on a local variable of the test.
    catalog = std::make_unique<CloudModelCatalog>(
        preferences, file,
        [address](std::stop_token stop) { return CloudModelList::fetch(address, std::nullopt, stop); }, queue);
    refresh(1'000'000);
    EXPECT_EQ(catalog->list(), fresh);
    EXPECT_EQ(site.requestCount(), 1u);

    // A server that fails leaves everything as it was.
    site.on("GET", std::string(CloudModelList::feedPath), Reply::text(500, "down"));
    // Eight days after the first read, so the refresh is due and really asks the server, as the
    // request count of two confirms.
    refresh(1'000'000 + 8 * day);
    EXPECT_EQ(catalog->list(), fresh);
    // A failed answer leaves the earlier read time, so the next call is due again.
    EXPECT_EQ(preferences->doubleValue("cloudModelsRead"), 1'000'000);
    EXPECT_EQ(site.requestCount(), 2u);
}

}  // namespace
}  // namespace moxel::test
