// Installing package bytes into the store, and updating the maker's library packages from the
// signed indexes over HTTPS (test authority, feeds signed by the openssl command line).
#include <gtest/gtest.h>

#include "Library/LibraryCatalog.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using test::StoreBench;
using Origin = ExtensionStore::Origin;
using Shelf = ExtensionRegistry::Shelf;
using FeedSource = ExtensionRegistry::Source;

std::string fileOf(const std::filesystem::path& file) { return test::readWhole(file); }

TEST(ExtensionInstall, KindsFoldersRefusalsAndUpdates) {
    StoreBench bench;
    bench.builtIn("own.js", test::script("moxel.own", "1.0.0", "commands: { go: { title: 'Go', run: () => 'done' } }",
                                         {{"withApp", true}}));
    bench.load();

    EXPECT_EQ(test::outcome(bench.install(test::phrasebook("test.law"), Origin::community)), "installed");
    EXPECT_TRUE(std::filesystem::exists(bench.root / "Phrases" / "test.law.json"));
    EXPECT_TRUE(bench.asked.empty());  // a phrasebook from the community asks nothing
    // An extension described as a JSON document carries no script, so its install ends in a
    // refusal sentence even though every member is filled in.
    nlohmann::json extension = {{"schemaVersion", 4}, {"id", "test.json-ext"}, {"name", "JSON"}, {"version", "1.0.0"},
                                {"author", "Ana"}, {"description", "A JSON extension."},
                                {"commands", {{{"name", "go"}, {"title", "Go"}}}}};
    EXPECT_EQ(test::outcome(bench.install(extension.dump(), Origin::file)), "Extensions are JavaScript files.");
    // The origin makes no difference here: a package with a built-in's id is refused even when it
    // comes from the maker's library, so the application's own extension cannot be replaced by an
    // install.
    EXPECT_EQ(test::outcome(bench.install(test::script("moxel.own"), Origin::library)),
              "moxel.own name comes with Amber Moxel.");

    // The result is a variant around an optional. The outcome is asserted first because the line
    // after it takes the optional out and dereferences it, which works only after an install that
    // succeeded.
    ExtensionStore::InstallResult first = bench.install(test::script("test.shout", "1.0.0"), Origin::library);
    ASSERT_EQ(test::outcome(first), "installed");
    EXPECT_FALSE(std::get<std::optional<ExtensionStore::Installed>>(first)->updated);
    // The same id installed again replaces the package and reports it as updated: 1.0.0 is there,
    // 1.1.0 arrives, and the flag turns from false to true.
    ExtensionStore::InstallResult second = bench.install(test::script("test.shout", "1.1.0"), Origin::library);
    EXPECT_TRUE(std::get<std::optional<ExtensionStore::Installed>>(second)->updated);
    EXPECT_EQ(std::get<std::optional<ExtensionStore::Installed>>(second)->package.version, "1.1.0");
    // The file is named after the package's id and holds the installed bytes unchanged. The second
    // install overwrote the first, so the 1.1.0 text is expected here.
    EXPECT_EQ(fileOf(bench.root / "Extensions" / "test.shout.js"), test::script("test.shout", "1.1.0"));
    EXPECT_TRUE(bench.asked.empty());  // the maker's library asks nothing
}

TEST(ExtensionInstall, ScriptsByOtherPeopleAskFirstAndRunNothingBeforeTheAnswer) {
    StoreBench bench;
    bench.load();
    // Top-level code that throws: had it run before the question, the install would fail with
    // the script's error instead of asking.
    const std::string throwing = test::script("test.theirs", "1.0.0", "", {}, "throw new Error('ran too early');\n");
    // The bench gives this answer to each question the store asks. A refusal must end as
    // "declined" with nothing on disk, which the missing file below shows.
    bench.answer = false;
    EXPECT_EQ(test::outcome(bench.install(throwing, Origin::community)), "declined");
    // Asserted rather than expected, since the next line reads the first element and an empty list
    // would make that undefined.
    ASSERT_EQ(bench.asked.size(), 1u);
    EXPECT_EQ(bench.asked[0].title, "Allow extensions from other people?");
    EXPECT_FALSE(std::filesystem::exists(bench.root / "Extensions" / "test.theirs.js"));

    bench.answer = true;
    // The permission covers other people's extensions as a whole: it is given here for a script
    // from a file, and it then also serves the community install further down.
    EXPECT_EQ(test::outcome(bench.install(test::script("test.theirs"), Origin::file)), "installed");
    // The yes has to reach both the store's own state and the preferences; with the first alone it
    // would be lost when a new store is made.
    EXPECT_TRUE(bench.store->allowThirdParty());
    EXPECT_TRUE(bench.preferences->boolValue("allowThirdPartyExtensions"));
    // Allowed once, the next asks nothing; the script's own failure now comes through.
    EXPECT_NE(test::outcome(bench.install(throwing, Origin::community)), "installed");
    // Two questions for three installs: one that was refused, one that was allowed, and none for
    // the last.
    EXPECT_EQ(bench.asked.size(), 2u);
}

TEST(ExtensionInstall, TheCompanyPolicyDecidesBeforeTheUser) {
    StoreBench bench;
    bench.load();
    // Both rules are set together so that the installs below can tell them apart: the switch for
    // the community shelf, and the list of ids that may be installed.
    bench.policy = CompanyPolicy{.communityExtensions = false, .allowedExtensions = std::vector<std::string>{"allowed.one"}};
    // Being on the list does not help a package from the community shelf while that shelf is
    // turned off. The same id from a file passes on the next line.
    EXPECT_EQ(test::outcome(bench.install(test::script("allowed.one"), Origin::community)),
              "Your company has turned off extensions from other people.");
    EXPECT_EQ(test::outcome(bench.install(test::script("allowed.one"), Origin::file)), "installed");
    // The id is not on the list, so the origin that was accepted a line earlier is refused here,
    // with the same sentence as for the shelf.
    EXPECT_EQ(test::outcome(bench.install(test::script("other.one"), Origin::file)),
              "Your company has turned off extensions from other people.");
    // Even the accepted install asked nothing. The user never gave permission in this bench, so it
    // was the company's list that decided.
    EXPECT_TRUE(bench.asked.empty());
}

// Refusing the network does not undo an install. The package stays on disk and is switched off, so
// the outcome is still "installed" although the answer is no.
TEST(ExtensionInstall, NetworkQuestionComesAfterTheFileIsWritten) {
    StoreBench bench;
    bench.load();
    bench.answer = false;
    const std::string fetcher =
        test::script("test.fetcher", "1.0.0", "network: true, commands: { go: { title: 'Go', run: () => 'done' } }");
    EXPECT_EQ(test::outcome(bench.install(fetcher, Origin::library)), "installed");
    // The script comes from the maker's library, so there is no question about other people's
    // extensions and the single one asked must be about the network.
    ASSERT_EQ(bench.asked.size(), 1u);
    EXPECT_EQ(bench.asked[0].kind, Consent::Kind::network("test.fetcher"));
    EXPECT_TRUE(std::filesystem::exists(bench.root / "Extensions" / "test.fetcher.js"));
    EXPECT_TRUE(bench.store->disabled().count("test.fetcher"));
}

// ---- Library updates over HTTPS

class LibraryUpdateTest : public test::LibraryServerTest {
protected:
    // The base class goes first because the key and the session used below come from it. The
    // catalogue shares the bench's preferences and queue, which lets the tests read the entity
    // tags it stores and wait for its callbacks.
    void SetUp() override {
        LibraryServerTest::SetUp();
        LibraryCatalog::Dependencies d;
        d.preferences = bench.preferences;
        // Only the maker's key is given, so this catalogue can open the library's indexes but none
        // from the community.
        d.keys = {{FeedSource::library, libraryKey->publicKey}};
        d.mainQueue = bench.queue;
        catalog = std::make_unique<LibraryCatalog>(std::move(d));
        catalog->setSession(server.session());
    }
    // The reverse of SetUp: the catalogue and the store stop first, and only then does the base
    // class clear up what they were using.
    void TearDown() override {
        catalog->stop();
        bench.store->stop();
        LibraryServerTest::TearDown();
    }

    // Lists the packages on the maker's extensions shelf and serves their files.
    // `files` gives the bytes of some ids in place of a plain script.
    void publish(const std::vector<std::pair<std::string, std::string>>& scripts, const std::string& published,
                 const std::string& etag, const std::map<std::string, std::string>& files = {}) {
        std::vector<nlohmann::json> entries;
        for (const auto& [id, version] : scripts) {
            auto file = files.find(id);
            // When `files` replaces the bytes, the index still announces the version from
            // `scripts`, so a test can list 2.0.0 and serve whatever it likes under that number.
            std::string bytes = file != files.end() ? file->second : test::script(id, version);
            std::string path = ExtensionRegistry::packagePrefix(Shelf::extensions, FeedSource::library) + id + ".js";
            // The listed hash is taken from the very bytes served below, so a package that is
            // turned down in these tests is not turned down for a wrong checksum.
            entries.push_back(test::listed(id, path, ExtensionRegistry::sha256(bytes), version));
            server.serve("/" + path, {.body = bytes});
        }
        nlohmann::json document = test::indexDocument("library", "extensions", published, entries);
        // The entity tag goes with the index alone; package files are served without one.
        server.serve("/" + index, {.body = signedIndex(*libraryKey, document), .etag = etag});
    }

    // Turns the asynchronous update into a plain call. The optional marks whether the callback has
    // run, since an empty list is a valid result. The callback writes to a local variable, so this
    // must not return before it has been called.
    std::vector<std::string> update() {
        std::optional<std::vector<std::string>> ids;
        bench.store->updateLibraryPackages(*catalog, [&](std::vector<std::string> updated, bool failing) {
            ids = updated;
            failed = failing;
        });
        bench.wait([&] { return ids.has_value(); });
        return *ids;
    }

    // Kept without a leading slash, because in this form it is also the key under which the
    // preferences hold the shelf's entity tag and its newest accepted date.
    const std::string index = ExtensionRegistry::indexPath(Shelf::extensions, FeedSource::library);
    bool failed = false;  // what the last update reported
    // Declared before the catalogue and therefore destroyed after it, as the catalogue was handed
    // this bench's preferences and queue.
    StoreBench bench;
    std::unique_ptr<LibraryCatalog> catalog;
};

TEST_F(LibraryUpdateTest, NewerVersionsReplaceLibraryPackagesWithEntityTags) {
    bench.load();
    EXPECT_TRUE(update().empty());
    EXPECT_EQ(server.requestCount("/" + index), 0u);  // nothing from the library: no request

    // The pair 1.9.0 and 1.10.0 is chosen because comparing them as text would call 1.10.0 the
    // older one. Read as numbers, 10 is above 9 and the update goes ahead.
    bench.user("test.shout.js", test::script("test.shout", "1.9.0"));
    bench.user("test.count.js", test::script("test.count", "1.2.0"));
    bench.user("test.mine.js", test::script("test.mine", "1.0.0"));
    // This file has a header with an id and nothing more, so it does not load and has no version
    // to compare. The library's copy is still expected to replace it.
    bench.user("test.broken.js", "// moxel {\"id\":\"test.broken\"}\n");
    bench.load();
    // The script test.mine is left out on purpose. It has no library origin, so the 9.0.0 offered
    // under its id below must not touch the user's own file.
    for (const char* id : {"test.shout", "test.count", "test.broken"}) bench.store->noteInstalled(id, Origin::library);

    publish({{"test.shout", "1.10.0"}, {"test.count", "1.2.0"}, {"test.mine", "9.0.0"}, {"test.broken", "1.0.0"}}, "2026-10-26T12:00:00Z", "\"v1\"");
    const int editsBefore = bench.edits;
    // The result is in alphabetical order, not the order of the index, where test.shout comes
    // first. The script test.count is missing because 1.2.0 is not newer than 1.2.0.
    EXPECT_EQ(update(), (std::vector<std::string>{"test.broken", "test.shout"}));
    EXPECT_FALSE(failed);
    EXPECT_EQ(test::readWhole(bench.root / "Extensions" / "test.shout.js"), test::script("test.shout", "1.10.0"));
    EXPECT_EQ(test::readWhole(bench.root / "Extensions" / "test.count.js"), test::script("test.count", "1.2.0"));
    EXPECT_EQ(test::readWhole(bench.root / "Extensions" / "test.mine.js"), test::script("test.mine", "1.0.0"));
    EXPECT_GT(bench.edits, editsBefore);
    EXPECT_EQ(bench.preferences->dictionary("shelfETags")->at(index), PreferenceValue("\"v1\""));
    EXPECT_EQ(bench.store->scripts().at("test.shout")->package().version, "1.10.0");  // reloaded

    // Unchanged: the tag is sent, nothing more is asked of that shelf and the tag stays.
    server.clearRequests();
    EXPECT_TRUE(update().empty());
    EXPECT_FALSE(failed);  // unchanged is not a failure
    auto requests = server.requests();
    // One request means that only the index was asked for and no package was downloaded. The
    // assertion also guards the access to the first element below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(bench.preferences->dictionary("shelfETags")->at(index), PreferenceValue("\"v1\""));
}

TEST_F(LibraryUpdateTest, RefusedRollbacksAndFailedDownloadsSkipWithoutStoppingTheRest) {
    bench.user("test.shout.js", test::script("test.shout", "1.0.0"));
    bench.user("test.count.js", test::script("test.count", "1.0.0"));
    bench.load();
    for (const char* id : {"test.shout", "test.count"}) bench.store->noteInstalled(id, Origin::library);
    // This call does more than check: it records 2026-11-01 as the newest date seen for this
    // index, and the first index published below is measured against it.
    ASSERT_TRUE(SignedFile::accepts("2026-11-01", index, *bench.preferences));

    // Both versions are higher than the installed ones, so the only reason left to refuse is the
    // date: 2026-10-26 lies before the recorded 2026-11-01.
    publish({{"test.shout", "2.0.0"}, {"test.count", "2.0.0"}}, "2026-10-26T12:00:00Z", "\"old\"");
    EXPECT_TRUE(update().empty());  // older than the record: refused, though its tag is kept
    EXPECT_TRUE(failed);
    EXPECT_EQ(bench.preferences->dictionary("shelfETags")->at(index), PreferenceValue("\"old\""));

    // The date now passes the record. The tag must change as well: "old" was kept, so serving the
    // same tag again would be answered as unchanged.
    publish({{"test.shout", "2.0.0"}, {"test.count", "2.0.0"}}, "2026-11-02", "\"new\"");
    // The index still lists test.count, but its file is gone, so one of two updates fails and the
    // other must still be carried out.
    server.remove("/" + ExtensionRegistry::packagePrefix(Shelf::extensions, FeedSource::library) + "test.count.js");
    EXPECT_EQ(update(), (std::vector<std::string>{"test.shout"}));
    EXPECT_TRUE(failed);  // the missing download

    server.remove("/" + index);
    EXPECT_TRUE(update().empty());
    EXPECT_TRUE(failed);  // the index itself
}

// The new file is listed, signed, hashed and numbered correctly, so it gets through each check
// made before loading. Only its declaration, nested 20000 levels deep, makes it fail.
TEST_F(LibraryUpdateTest, AnUpdateThatDoesNotLoadLeavesTheWorkingPackage) {
    const std::string working = test::script("test.shout", "1.0.0");
    bench.user("test.shout.js", working);
    bench.load();
    bench.store->noteInstalled("test.shout", Origin::library);
    const std::string deep = test::script("test.shout", "2.0.0", "compose: deep", {},
                                          "var deep = {}; for (var i = 0; i < 20000; i++) deep = { a: deep };\n");
    publish({{"test.shout", "2.0.0"}}, "2026-10-26T12:00:00Z", "\"v1\"", {{"test.shout", deep}});
    EXPECT_TRUE(update().empty());
    EXPECT_TRUE(failed);
    EXPECT_EQ(test::readWhole(bench.root / "Extensions" / "test.shout.js"), working);
    // Reading the folders again shows that the old package works from disk and was not merely left
    // in memory.
    bench.load();
    EXPECT_EQ(bench.store->scripts().at("test.shout")->package().version, "1.0.0");
    EXPECT_TRUE(bench.store->unloadable().empty());
}

}  // namespace
}  // namespace moxel
