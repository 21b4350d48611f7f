// The library catalogue's shelves read from both sources over HTTPS (test authority, feeds
// signed by the openssl command line), merged, guarded against rollback, with loading and
// failure shown.
#include <gtest/gtest.h>

#include "Library/LibraryCatalog.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using FeedSource = ExtensionRegistry::Source;
using Change = LibraryCatalog::Change;

// Fixture for a catalogue that reads signed indexes from a local server. A test serves indexes
// with serveIndex(), starts a refresh, then pumps the manual queue until the completion callback
// has run; only after that are the shelves compared. Serving the same source and shelf again puts
// a new index in place of the old one, which is how tests move a shelf forwards or backwards in
// time between refreshes.
class CatalogTest : public test::LibraryServerTest {
protected:
    void SetUp() override {
        // The base goes first because the next line dereferences both keys and make() asks the
        // server for a session, all inherited from it.
        LibraryServerTest::SetUp();
        catalog = make({{FeedSource::library, libraryKey->publicKey}, {FeedSource::community, communityKey->publicKey}});
    }
    void TearDown() override {
        // The catalogue is stopped while the server it reads from is still up. The pointer is null
        // if SetUp ended before assigning it.
        if (catalog) catalog->stop();
        LibraryServerTest::TearDown();
    }

    // Builds a catalogue that accepts only the sources named in `keys`. Catalogues made here share
    // one preferences object and one queue, so a publication date recorded by one is also in force
    // for the next in the same test. The change callback captures the fixture, so a catalogue must
    // not report changes after the fixture is gone.
    std::unique_ptr<LibraryCatalog> make(ExtensionRegistry::Keys keys) {
        LibraryCatalog::Dependencies d;
        d.preferences = preferences;
        d.keys = std::move(keys);
        d.mainQueue = queue;
        auto made = std::make_unique<LibraryCatalog>(std::move(d));
        made->setSession(server.session());
        made->setOnChange([this](Change change) { changes.push_back(change); });
        return made;
    }

    // Serves one shelf's index of one source with these entries (ids), published at `published`.
    void serveIndex(FeedSource source, Shelf shelf, const std::vector<std::string>& ids,
                    const std::string& published = "2026-10-26T12:00:00Z") {
        std::vector<nlohmann::json> packages;
        // The ending has to agree with the shelf: a package "shout" on the extensions shelf is
        // listed as the prefix plus "shout.js", on the other two shelves as "shout.json".
        const std::string ending = shelf == Shelf::extensions ? ".js" : ".json";
        for (const std::string& id : ids)
            packages.push_back(test::listed(id, ExtensionRegistry::packagePrefix(shelf, source) + id + ending));
        nlohmann::json document = test::indexDocument(ExtensionRegistry::rawValue(source), ExtensionRegistry::rawValue(shelf),
                                                      published, packages);
        // Each source signs with its own key, matching the pairs SetUp hands to the catalogue.
        // Signing with the other source's key would make the index unreadable to it.
        const test::FeedKey& key = source == FeedSource::library ? *libraryKey : *communityKey;
        server.serve("/" + ExtensionRegistry::indexPath(shelf, source),
                     {.body = test::envelopeSignedByOpenSSL(key, folder->path(), document.dump())});
    }

    // Blocks until the refresh reports its end, whether it succeeded or failed, so callers check
    // failed() themselves. The callback writes to a local by reference, which is sound because the
    // loop does not leave before the callback has run.
    void refreshAndWait(LibraryCatalog& which) {
        bool ended = false;
        which.refresh([&] { ended = true; });
        while (!ended) queue->runNext();
    }

    // Flattens entries to ids in shelf order and marks community ones with "@c", so a single
    // comparison checks membership, order and source. A community "theirs" becomes "theirs@c",
    // while a library "shout" stays "shout".
    static std::vector<std::string> ids(const std::vector<ExtensionRegistry::Entry>& entries) {
        std::vector<std::string> result;
        for (const auto& e : entries) result.push_back(e.id + (e.source == FeedSource::community ? "@c" : ""));
        return result;
    }

    // Holds the rollback record under "shelfPublished", which outlives any single refresh.
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    // Work posted here waits until a test calls runNext(), which lets tests look at the state
    // between starting a refresh and its end.
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::unique_ptr<LibraryCatalog> catalog;
    std::vector<Change> changes;
};

TEST_F(CatalogTest, BothSourcesMergeWithTheLibraryFirstAndHidingCommunityTwins) {
    serveIndex(FeedSource::library, Shelf::extensions, {"shout", "count"});
    serveIndex(FeedSource::library, Shelf::phrases, {"law"});
    serveIndex(FeedSource::library, Shelf::templates, {"sales"});
    // "shout" is also on the library's extensions shelf, so the community's copy must vanish while
    // "theirs" is appended after the library's entries.
    serveIndex(FeedSource::community, Shelf::extensions, {"theirs", "shout"});
    serveIndex(FeedSource::community, Shelf::phrases, {"sales"});  // the library uses "sales" on another shelf only
    // Served although it is empty, so that each of the six indexes can be read and recorded.
    serveIndex(FeedSource::community, Shelf::templates, {});

    EXPECT_FALSE(catalog->loading());
    int ended = 0;
    catalog->refresh([&] { ++ended; });
    // Already true before the queue has run anything: loading is set by the call itself.
    EXPECT_TRUE(catalog->loading());
    catalog->refresh([&] { ++ended; });  // overlapping refreshes are allowed
    while (ended < 2) queue->runNext();
    // Checked only after both callbacks, since either refresh could still be under way when the
    // first one ends.
    EXPECT_FALSE(catalog->loading());
    EXPECT_FALSE(catalog->failed());
    EXPECT_EQ(ids(catalog->extensions()), (std::vector<std::string>{"shout", "count", "theirs@c"}));
    EXPECT_EQ(ids(catalog->phrases()), (std::vector<std::string>{"law", "sales@c"}));
    EXPECT_EQ(ids(catalog->templates()), (std::vector<std::string>{"sales"}));
    // Only the presence of the notification is checked, because overlapping refreshes leave the
    // number and order of changes open.
    EXPECT_NE(std::find(changes.begin(), changes.end(), Change::extensions), changes.end());
    // Both indexes of each path are recorded by the rollback guard.
    auto record = preferences->dictionary("shelfPublished");
    ASSERT_TRUE(record);
    // Three shelves times two sources gives six. The second refresh meets the dates the first one
    // recorded and still succeeds, as an equal date is not older.
    EXPECT_EQ(record->size(), 6u);
    // Every shelf index was fetched without an entity tag.
    for (const auto& request : server.requests()) EXPECT_EQ(request.header("If-None-Match"), std::nullopt);
}

// With the community's shelves off (the company's policy) its entries leave at once and its
// indexes are not asked for; on again, they come back with a fresh reading.
TEST_F(CatalogTest, CommunityShelvesGoOffAndComeBack) {
    serveIndex(FeedSource::library, Shelf::extensions, {"shout"});
    serveIndex(FeedSource::library, Shelf::phrases, {"law"});
    serveIndex(FeedSource::library, Shelf::templates, {"sales"});
    serveIndex(FeedSource::community, Shelf::extensions, {"theirs"});
    serveIndex(FeedSource::community, Shelf::phrases, {"slang"});
    serveIndex(FeedSource::community, Shelf::templates, {"tips"});
    refreshAndWait(*catalog);
    EXPECT_EQ(ids(catalog->extensions()), (std::vector<std::string>{"shout", "theirs@c"}));

    // The queue is not pumped between this call and the checks below, so the community entries
    // must be gone by the time it returns.
    catalog->allowCommunity(false);
    EXPECT_EQ(ids(catalog->extensions()), std::vector<std::string>{"shout"});
    EXPECT_EQ(ids(catalog->phrases()), std::vector<std::string>{"law"});
    EXPECT_EQ(ids(catalog->templates()), std::vector<std::string>{"sales"});
    // Marks where the earlier requests end. The first refresh did ask for community paths, so only
    // requests from this index on are examined.
    const std::size_t asked = server.requests().size();
    refreshAndWait(*catalog);
    EXPECT_EQ(ids(catalog->extensions()), std::vector<std::string>{"shout"});
    for (std::size_t i = asked; i < server.requests().size(); ++i)
        EXPECT_EQ(server.requests()[i].path.find("community"), std::string::npos) << server.requests()[i].path;

    bool ended = false;
    catalog->allowCommunity(true);
    // The loop below waits for this callback and also for loading() to clear, so a reading begun
    // by allowCommunity(true) itself is finished before the shelves are compared.
    catalog->refresh([&] { ended = true; });
    while (!ended || catalog->loading()) queue->runNext();
    EXPECT_EQ(ids(catalog->templates()), (std::vector<std::string>{"sales", "tips@c"}));
}

TEST_F(CatalogTest, FailuresKeepShownShelvesAndRollbackRefusesOlderIndexes) {
    // A first refresh without any index: failed, empty.
    refreshAndWait(*catalog);
    EXPECT_TRUE(catalog->failed());
    EXPECT_FALSE(catalog->loading());
    EXPECT_TRUE(catalog->extensions().empty());

    serveIndex(FeedSource::library, Shelf::extensions, {"shout"}, "2026-10-26T12:00:00Z");
    serveIndex(FeedSource::library, Shelf::phrases, {}, "2026-10-26T12:00:00Z");
    // The community's templates are the only readable ones. In this test failed() follows the
    // library: one readable library index is enough to clear it, and a community index alone is
    // not.
    serveIndex(FeedSource::community, Shelf::templates, {"theirs"});
    refreshAndWait(*catalog);
    EXPECT_FALSE(catalog->failed());
    EXPECT_EQ(ids(catalog->extensions()), (std::vector<std::string>{"shout"}));
    EXPECT_TRUE(catalog->phrases().empty());  // an empty index is a successful read
    EXPECT_EQ(ids(catalog->templates()), (std::vector<std::string>{"theirs@c"}));  // the library's pack index failed

    // The library goes away: failed, and the shown shelves stay.
    server.remove("/" + ExtensionRegistry::indexPath(Shelf::extensions, FeedSource::library));
    server.remove("/" + ExtensionRegistry::indexPath(Shelf::phrases, FeedSource::library));
    refreshAndWait(*catalog);
    // The community's templates index is still served and readable, yet the refresh counts as
    // failed because no library index could be read. That is also why "shout" stays on its shelf.
    EXPECT_TRUE(catalog->failed());
    EXPECT_EQ(ids(catalog->extensions()), (std::vector<std::string>{"shout"}));

    // An index older than the one recorded is refused as if unread; an equal one is accepted.
    serveIndex(FeedSource::library, Shelf::extensions, {"older"}, "2026-10-25T12:00:00Z");
    // Carries exactly the recorded date and is accepted. Since this library index is read, the
    // refresh as a whole succeeds, and the refused extensions shelf is emptied instead of keeping
    // "shout" as it did after the total failure above.
    serveIndex(FeedSource::library, Shelf::phrases, {"law"}, "2026-10-26T12:00:00Z");
    refreshAndWait(*catalog);
    EXPECT_FALSE(catalog->failed());
    EXPECT_TRUE(catalog->extensions().empty());  // read by neither source after the refusal
    EXPECT_EQ(ids(catalog->phrases()), (std::vector<std::string>{"law"}));
    // A malformed publication date is refused too.
    serveIndex(FeedSource::library, Shelf::phrases, {"law", "medicine"}, "26 October 2026");
    // A date without a time is well formed, and 27 October is later than the recorded noon of the
    // 26th, so this index passes where "26 October 2026" does not.
    serveIndex(FeedSource::library, Shelf::extensions, {"shout"}, "2026-10-27");
    refreshAndWait(*catalog);
    // "law" was shown until now. It goes because the extensions index was read, so the shelf
    // without a readable index is cleared.
    EXPECT_EQ(ids(catalog->phrases()), std::vector<std::string>{});
    EXPECT_EQ(ids(catalog->extensions()), (std::vector<std::string>{"shout"}));
}

TEST_F(CatalogTest, SourcesWithoutKeysNeverContribute) {
    serveIndex(FeedSource::library, Shelf::extensions, {"shout"});
    serveIndex(FeedSource::community, Shelf::extensions, {"theirs"});
    auto onlyCommunity = make({{FeedSource::community, communityKey->publicKey}});
    refreshAndWait(*onlyCommunity);
    // The library's index is on the server, but without its key it cannot count as read, so the
    // refresh fails even though the community's entry is shown.
    EXPECT_TRUE(onlyCommunity->failed());
    EXPECT_EQ(ids(onlyCommunity->extensions()), (std::vector<std::string>{"theirs@c"}));
    // TearDown stops only the fixture's own catalogue, so those made inside a test are stopped
    // here.
    onlyCommunity->stop();

    auto onlyLibrary = make({{FeedSource::library, libraryKey->publicKey}});
    refreshAndWait(*onlyLibrary);
    // A missing community source, unlike a missing library, is no failure.
    EXPECT_FALSE(onlyLibrary->failed());
    EXPECT_EQ(ids(onlyLibrary->extensions()), (std::vector<std::string>{"shout"}));
    onlyLibrary->stop();
}

// Package files listed on a shelf and served beside the index.
struct Listed {
    std::string id;
    // Served unchanged and also hashed for the index entry, so the listed digest matches what is
    // downloaded.
    std::string bytes;
};

TEST_F(CatalogTest, ItemsAreReadOncePerDigestAndCommunityScriptsOnlyByTheirHeader) {
    const std::string throwing = "throw new Error('ran');\n";
    // Writes the header comment first and `before` after it. With `throwing` as `before`, the
    // header can still be read as text while running the script fails, which tells the two ways of
    // reading apart.
    auto scriptOf = [&](const std::string& id, const std::string& before) {
        nlohmann::json header = {{"id", id}, {"name", id}, {"version", "1.0.0"}, {"author", "Ana"}, {"description", "d"}};
        return "// moxel " + header.dump() + "\n" + before + "moxel.define({ id: '" + id + "', name: '" + id +
               "', version: '1.0.0', author: 'Ana', description: 'd', commands: { go: { title: 'Go', run: () => 'x' } } });\n";
    };
    auto serveShelf = [&](FeedSource source, Shelf shelf, const std::vector<Listed>& items) {
        std::vector<nlohmann::json> packages;
        for (const Listed& item : items) {
            std::string path = ExtensionRegistry::packagePrefix(shelf, source) + item.id +
                               (shelf == Shelf::extensions ? ".js" : ".json");
            packages.push_back(test::listed(item.id, path, ExtensionRegistry::sha256(item.bytes), "1.0.0"));
            server.serve("/" + path, {.body = item.bytes});
        }
        nlohmann::json document = test::indexDocument(ExtensionRegistry::rawValue(source),
                                                      ExtensionRegistry::rawValue(shelf), "2026-10-26", packages);
        const test::FeedKey& key = source == FeedSource::library ? *libraryKey : *communityKey;
        server.serve("/" + ExtensionRegistry::indexPath(shelf, source),
                     {.body = test::envelopeSignedByOpenSSL(key, folder->path(), document.dump())});
    };
    std::vector<Listed> phrasebooks;
    for (int i = 0; i < 7; ++i) {
        std::string id = "book." + std::to_string(i);
        phrasebooks.push_back({id, nlohmann::json{{"schemaVersion", 3}, {"id", id}, {"name", id}, {"version", "1.0.0"},
                                                  {"author", "Ana"}, {"description", "Words."}, {"domain", "law"}, {"terms", {"a"}}}
                                       .dump()});
    }
    // Its digest matches the two bytes served; what it lacks is the fields the seven books above
    // carry, such as id and terms.
    phrasebooks.push_back({"book.unreadable", "{}"});
    serveShelf(FeedSource::library, Shelf::extensions, {{"lib.good", scriptOf("lib.good", "")}, {"lib.bad", scriptOf("lib.bad", throwing)}});
    serveShelf(FeedSource::library, Shelf::phrases, phrasebooks);
    serveShelf(FeedSource::community, Shelf::extensions, {{"com.theirs", scriptOf("com.theirs", throwing)}});
    refreshAndWait(*catalog);
    ASSERT_EQ(catalog->extensions().size(), 3u);

    int pending = 0;
    for (const auto& entry : catalog->extensions()) {
        // Counted before the call, because loadDetails may run its callback before returning, as
        // it does for an item already read.
        ++pending;
        catalog->loadDetails(entry, [&] { --pending; });
    }
    while (pending > 0) queue->runNext();
    EXPECT_TRUE(catalog->details().count("lib.good"));
    EXPECT_TRUE(catalog->detailsFailed().count("lib.bad"));  // the maker's script runs (on a worker) and fails
    ASSERT_TRUE(catalog->details().count("com.theirs"));     // never run: read from its header
    EXPECT_EQ(catalog->details().at("com.theirs").name, "com.theirs");
    EXPECT_TRUE(catalog->detailsLoading().empty());

    // Read once per digest: a second read and the install's bytes come from memory.
    const std::string goodPath = "/extensions/library/extensions/lib.good.js";
    EXPECT_EQ(server.requestCount(goodPath), 1u);
    bool ended = false;
    // Entry 0 is "lib.good": library entries come first, in the order they were served.
    catalog->loadDetails(catalog->extensions()[0], [&] { ended = true; });
    EXPECT_TRUE(ended);  // already read: nothing happens
    std::optional<LibraryCatalog::Bytes> bytes;
    catalog->packageData(catalog->extensions()[0], [&](LibraryCatalog::Bytes b) { bytes = std::move(b); });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::get<std::string>(*bytes), scriptOf("lib.good", ""));
    EXPECT_EQ(server.requestCount(goodPath), 1u);

    // Every phrasebook of the shelf, the unreadable one marked and tried again on the next call.
    ended = false;
    catalog->readAllPhrasebooks([&] { ended = true; });
    while (!ended) queue->runNext();
    EXPECT_EQ(catalog->phrasePackages().size(), 7u);
    EXPECT_EQ(catalog->phraseFailed(), (std::set<std::string>{"book.unreadable"}));
    // Forgets the first round's downloads, so the count below covers the second call alone: one
    // request means the seven readable books were not fetched again.
    server.clearRequests();
    ended = false;
    catalog->readAllPhrasebooks([&] { ended = true; });
    while (!ended) queue->runNext();
    EXPECT_EQ(server.requests().size(), 1u);  // only the failed one, whose bytes never verified
}

TEST_F(CatalogTest, UsesComeFromTheShippedFileOnce) {
    test::TemporaryFolder resources;
    // Makes a catalogue with no keys or session, since uses come from the resources folder and not
    // from a server. Each call gives a fresh catalogue that looks at the file as it is at that
    // time.
    auto readWith = [&] {
        LibraryCatalog::Dependencies d;
        d.preferences = preferences;
        d.folders = std::make_shared<test::TestFolders>(resources.path());
        d.mainQueue = queue;
        return std::make_unique<LibraryCatalog>(std::move(d));
    };
    auto absent = readWith();
    EXPECT_TRUE(absent->uses().empty());
    const std::string uses = R"({"shout": {"uses": [{"where": "Mail", "title": "Loud", "text": "Hi [[/shout hi => HI]]"}]}})";
    test::writeWhole(resources.path() / "LibraryUses.json", uses);
    EXPECT_TRUE(absent->uses().empty());  // the file was missing when it was made

    auto present = readWith();
    ASSERT_EQ(present->uses().size(), 1u);
    EXPECT_EQ(present->uses().at("shout").uses[0].title, "Loud");
    // The new content has a "shout" record without its "uses" list. The existing catalogue keeps
    // what it read, while the one made two lines below meets this record and ends up with no uses.
    test::writeWhole(resources.path() / "LibraryUses.json", "{\"shout\": {}}");
    EXPECT_EQ(present->uses().size(), 1u);  // read once
    EXPECT_TRUE(readWith()->uses().empty());  // one record that does not read: none at all
}

}  // namespace
}  // namespace moxel
