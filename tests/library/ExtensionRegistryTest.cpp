// The library's index and downloads through the real libcurl transport against an HTTPS
// stand-in whose certificate a test authority issued, with feeds signed by the openssl command
// line.
#include <gtest/gtest.h>

#include <functional>

#include "Library/ExtensionRegistry.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using FeedSource = ExtensionRegistry::Source;

// Gives the error's sentence as a value, so that tables of cases can compare it. A call that
// throws nothing yields "no error", which the tests that accept any sentence check against.
// Exceptions not derived from std::exception pass through.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
        return "no error";
    } catch (const std::exception& error) {
        return error.what();
    }
}

class RegistryTest : public test::LibraryServerTest {
protected:
    // The stand-in under the name the other tests of this file use.
    test::LibraryStandIn& library = server;
    // The keys are reached through pointers of the base class, so these two work only inside a
    // running test, after its SetUp.
    const test::FeedKey& key() const { return *libraryKey; }
    // The community's key also serves as the wrong one wherever a test needs a document signed by
    // somebody else.
    const test::FeedKey& other() const { return *communityKey; }
};

// Source comes before shelf in both layouts: indexes lie in feeds/source/shelf/index.json and
// packages under extensions/source/shelf/. The prefix ends in a slash, so a file name can be
// appended directly.
TEST(RegistryPaths, FeedsAndPackagePrefixes) {
    EXPECT_EQ(ExtensionRegistry::indexPath(Shelf::phrases, FeedSource::library), "feeds/library/phrases/index.json");
    EXPECT_EQ(ExtensionRegistry::indexPath(Shelf::templates, FeedSource::community), "feeds/community/templates/index.json");
    EXPECT_EQ(ExtensionRegistry::packagePrefix(Shelf::templates, FeedSource::community), "extensions/community/templates/");
    EXPECT_EQ(ExtensionRegistry::packagePrefix(Shelf::phrases, FeedSource::library), "extensions/library/phrases/");
    EXPECT_EQ(ExtensionRegistry::shelf("phrases"), Shelf::phrases);
    // Shelf names are matched exactly. Another case gives no shelf instead of a near match.
    EXPECT_EQ(ExtensionRegistry::shelf("Phrases"), std::nullopt);
}

TEST(RegistryPaths, PackageAddresses) {
    // The base address is shared by the whole process, so the old one is kept here and put back at
    // the end for the tests that run afterwards.
    const std::string saved = ExtensionRegistry::base();
    // The base ends in a slash and the paths must not begin with one, so an accepted address is
    // simply the two joined.
    ExtensionRegistry::setBase("https://library.example/");
    struct Case {
        const char* path;
        FeedSource source;
        std::optional<std::string> url;
    };
    // An address is given only for a plain path under the entry's own prefix, with the file ending
    // of a package. Dot segments, empty segments, a leading slash, a query and percent signs each
    // lead to no address at all; the path is never tidied up and then used.
    const std::vector<Case> cases = {
        {"extensions/library/extensions/shout.js", FeedSource::library, "https://library.example/extensions/library/extensions/shout.js"},
        {"extensions/community/phrases/law.json", FeedSource::community, "https://library.example/extensions/community/phrases/law.json"},
        {"extensions/library/extensions/../../secret.js", FeedSource::library, std::nullopt},
        {"extensions/library/extensions/./shout.js", FeedSource::library, std::nullopt},
        {"extensions/library/extensions//shout.js", FeedSource::library, std::nullopt},
        {"/extensions/library/extensions/shout.js", FeedSource::library, std::nullopt},
        {"extensions/library/extensions/shout.txt", FeedSource::library, std::nullopt},
        {"extensions/library/extensions/shout.js?x=1", FeedSource::library, std::nullopt},
        {"extensions/library/extensions/sh%2Fout.js", FeedSource::library, std::nullopt},
        {"extensions/library/extensions/shout.js", FeedSource::community, std::nullopt},  // another source's prefix
        {"elsewhere/shout.js", FeedSource::library, std::nullopt},
    };
    // Only the path and the source are filled in, as they are what these results turn on. The
    // eighth case has the same path as the first and differs in its source alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExtensionRegistry::Entry entry;
        entry.path = c.path;
        entry.source = c.source;
        EXPECT_EQ(ExtensionRegistry::url(entry), c.url);
    }
    // A failed EXPECT still lets the test run on to this line. An ASSERT in the loop would return
    // early and leave the example address in place.
    ExtensionRegistry::setBase(saved);
}

TEST(RegistryVersions, NumbersBetweenFullStops) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts are compared as numbers from the left, so 1.10 beats 1.9 because 10 is above 9. If one
    // version runs out first, the longer is newer, even when the extra part is 0. Versions with an
    // empty part, letters or a number too large for 64 bits never count as newer here.
    for (const Case& c : std::vector<Case>{{"1.10", "1.9", true},
                                           {"1.2.0", "1.2", true},
                                           {"1.2", "1.2.0", false},
                                           {"1.0", "1.0", false},
                                           {"1.0-beta", "1.0", false},
                                           {"2", "1.99.99", true},
                                           {"1..2", "1.2", false},
                                           {"99999999999999999999", "1", false}}) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(ExtensionRegistry::isNewer(c.a, c.b), c.newer);
    }
}

TEST(RegistrySearch, EveryWordIgnoringCaseAndAccents) {
    // Name and author are the same in all entries, so what tells the results apart is the
    // description, the tags and the id.
    auto entry = [](std::string id, std::string description, std::optional<std::vector<std::string>> tags = {}) {
        ExtensionRegistry::Entry e;
        e.id = std::move(id);
        e.name = "Name";
        e.description = std::move(description);
        e.author = "Someone";
        e.tags = std::move(tags);
        return e;
    };
    // The accented word stands in a description for the first entry and without its accent in a
    // tag for the second. One query therefore tests both the folding and the fields that are
    // searched.
    const std::vector<ExtensionRegistry::Entry> entries = {entry("a", "CAFÉ notes"), entry("b", "Tea", {{"writing", "Cafe"}}),
                                                           entry("c", "Nothing")};
    auto ids = [](const std::vector<ExtensionRegistry::Entry>& found) {
        std::vector<std::string> result;
        for (const auto& e : found) result.push_back(e.id);
        return result;
    };
    EXPECT_EQ(ids(ExtensionRegistry::search("cafe", entries)), (std::vector<std::string>{"a", "b"}));
    // Words are split at any run of spaces and each has to be found. The second entry has the café
    // but no "notes", so it drops out.
    EXPECT_EQ(ids(ExtensionRegistry::search("  café   NOTES ", entries)), (std::vector<std::string>{"a"}));
    // The words may be spread over fields: "writing" is a tag of the second entry and "someone"
    // its author. All three share that author, so one matching word is not enough.
    EXPECT_EQ(ids(ExtensionRegistry::search("writing someone", entries)), (std::vector<std::string>{"b"}));
    // A query of nothing but white space contains no words, which leaves no condition to fail, so
    // the whole list comes back in its order.
    EXPECT_EQ(ids(ExtensionRegistry::search(" \t\n", entries)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(ExtensionRegistry::search("", entries)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RegistryJSON, EntriesWriteTheirMembersAndReadBack) {
    ExtensionRegistry::Entry entry;
    entry.id = "shout";
    entry.path = "extensions/library/extensions/shout.js";
    entry.capabilities = {"network"};
    entry.icon = "megaphone";
    nlohmann::json json = ExtensionRegistry::json(entry);
    // Optional members without a value are left out of the JSON instead of being written as null.
    // The source is not written either: it follows from the feed an entry was read from.
    EXPECT_FALSE(json.contains("tags"));
    EXPECT_FALSE(json.contains("phrasebook"));
    EXPECT_FALSE(json.contains("source"));
    EXPECT_EQ(json["icon"], "megaphone");
    // Equality covers the entry as a whole, so a member lost on the way out or back would show
    // here.
    EXPECT_EQ(ExtensionRegistry::entry(json), entry);
    json["tags"] = nullptr;  // a null optional reads as absent
    EXPECT_EQ(ExtensionRegistry::entry(json), entry);
    // The array now holds a number where text belongs. Unlike the null optional above, a wrong
    // type is refused and not skipped.
    json["capabilities"] = {1};
    EXPECT_NE(refusal([&] { ExtensionRegistry::entry(json); }), "no error");
    // The capabilities are required: leaving them out is an error, while missing tags are not.
    json.erase("capabilities");
    EXPECT_NE(refusal([&] { ExtensionRegistry::entry(json); }), "no error");
}

TEST_F(RegistryTest, OpeningChecksSignatureSourceShelfAndPrefixes) {
    const std::string path = "extensions/library/extensions/shout.js";
    // Three entries under one signature, but only the first lies under
    // extensions/library/extensions/. The second has the right source and the wrong shelf, the
    // third the right shelf and the wrong source.
    nlohmann::json document = test::indexDocument(
        "library", "extensions", "2026-10-26T12:00:00Z",
        {test::listed("shout", path), test::listed("law", "extensions/library/phrases/law.json"),
         test::listed("theirs", "extensions/community/extensions/theirs.js")});
    // The caller says which shelf and source it expects, and the document must agree. The entries
    // then get their source from this call, as the JSON carries none.
    ExtensionRegistry::Index index =
        ExtensionRegistry::open(signedIndex(key(), document), Shelf::extensions, FeedSource::library, key().publicKey);
    ASSERT_EQ(index.packages.size(), 1u);  // entries under other prefixes are dropped
    EXPECT_EQ(index.packages[0].id, "shout");
    EXPECT_EQ(index.packages[0].source, FeedSource::library);
    EXPECT_EQ(index.published, "2026-10-26T12:00:00Z");

    // The date comes without a time here, so both forms of the published member are accepted.
    nlohmann::json community = test::indexDocument("community", "extensions", "2026-10-26", {
        test::listed("theirs", "extensions/community/extensions/theirs.js")});
    ExtensionRegistry::Index theirs =
        ExtensionRegistry::open(signedIndex(other(), community), Shelf::extensions, FeedSource::community, other().publicKey);
    ASSERT_EQ(theirs.packages.size(), 1u);
    EXPECT_EQ(theirs.packages[0].source, FeedSource::community);

    // A copy with one member changed. The entries still fit the extensions shelf, so the refusal
    // below can only come from the shelf's name.
    nlohmann::json phrases = document;
    phrases["shelf"] = "phrases";
    nlohmann::json version3 = document;
    version3["schemaVersion"] = 3;
    // Each case names what it opens, how it asks for it and the exact sentence expected. The key
    // is optional because a build may have none for a source.
    struct Case {
        const char* name;
        std::string data;
        Shelf shelf;
        FeedSource source;
        std::optional<P256PublicKey> key;
        std::string sentence;
    };
    // The first three documents are signed with the key they are opened with, so they pass the
    // signature and fail on their content. The later ones fail on the key: a missing key has its
    // own sentence, while a wrong signature and data that is no envelope share one.
    const std::vector<Case> cases = {
        {"community document opened as the library's", signedIndex(key(), community), Shelf::extensions, FeedSource::library,
         key().publicKey, "The library sent the index of another shelf."},
        {"phrases document opened as extensions", signedIndex(key(), phrases), Shelf::extensions, FeedSource::library,
         key().publicKey, "The library sent the index of another shelf."},
        {"version 3", signedIndex(key(), version3), Shelf::extensions, FeedSource::library, key().publicKey,
         "This version of Amber Moxel cannot read the library."},
        {"no community key", signedIndex(other(), community), Shelf::extensions, FeedSource::community, std::nullopt,
         "This version of Amber Moxel has no key for the community library."},
        {"no library key", signedIndex(key(), document), Shelf::extensions, FeedSource::library, std::nullopt,
         "This version of Amber Moxel has no key for the library."},
        {"community signed with the wrong key", signedIndex(key(), community), Shelf::extensions, FeedSource::community,
         other().publicKey, "The community library's index is not signed by Amber Moxel's key."},
        {"library signed with the wrong key", signedIndex(other(), document), Shelf::extensions, FeedSource::library,
         key().publicKey, "The library's index is not signed by Amber Moxel's key."},
        {"not an envelope", "{}", Shelf::extensions, FeedSource::library, key().publicKey,
         "The library's index is not signed by Amber Moxel's key."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { ExtensionRegistry::open(c.data, c.shelf, c.source, c.key); }), c.sentence);
    }
    // A signed document that is no index passes the reader's refusal on.
    std::string notAnIndex = refusal([&] {
        // The envelope is signed correctly around a JSON array, so the signature holds and the
        // failure comes from reading the index. That sentence is handed on as it is, without the
        // library's own wording.
        ExtensionRegistry::open(test::envelopeSignedByOpenSSL(key(), folder->path(), "[1]"), Shelf::extensions,
                                FeedSource::library, key().publicKey);
    });
    EXPECT_EQ(notAnIndex, "The data couldn’t be read because “the value” has the wrong type.");
}

TEST_F(RegistryTest, FetchOverHTTPSWithEntityTags) {
    const std::string path = "/feeds/library/extensions/index.json";
    // The quotation marks are part of an HTTP entity tag, so the tag is served, kept and sent back
    // with them.
    library.serve(path, {.body = "envelope", .etag = "\"v1\""});
    // The base already ends in a slash, so the one at the start of the path is cut off to avoid a
    // double slash.
    const std::string url = library.base() + path.substr(1);

    // The second argument is the size limit in bytes, far above the eight of this body. The fourth
    // is the known tag; without one, no If-None-Match header goes out.
    ExtensionRegistry::Fetched fetched = ExtensionRegistry::fetch(url, 100, library.session(), std::nullopt, 20);
    EXPECT_EQ(fetched, (ExtensionRegistry::Fetched{"envelope", "\"v1\""}));
    EXPECT_EQ(library.requests().back().header("If-None-Match"), std::nullopt);

    // Unchanged: no data and the server's tag.
    EXPECT_EQ(ExtensionRegistry::fetch(url, 100, library.session(), "\"v1\"", 20),
              (ExtensionRegistry::Fetched{std::nullopt, "\"v1\""}));
    // The tag has to go out exactly as it was received, quotes included, or the server would not
    // recognise it and would send the whole file.
    EXPECT_EQ(library.requests().back().header("If-None-Match"), "\"v1\"");
    // A changed file with an old tag comes whole.
    EXPECT_EQ(ExtensionRegistry::fetch(url, 100, library.session(), "\"v0\"", 20).data, "envelope");

    // 304 without a sent tag, redirections and other statuses are failures; redirects are not followed.
    library.serve("/moved", {.body = "", .status = 301, .location = url});
    library.serve("/gone", {.body = "", .status = 404});
    library.serve("/unchanged", {.body = "", .status = 304});
    // All three answers end in the same sentence. The third is a 304 although no tag was sent, so
    // there is no earlier copy it could refer to.
    for (const char* other : {"moved", "gone", "unchanged"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(refusal([&] { ExtensionRegistry::fetch(library.base() + other, 100, library.session(), std::nullopt, 20); }),
                  "Couldn't reach the extension library.");
    }
    // Three requests reached the index: without a tag, with the current one and with an old one.
    // Following the redirection from "moved" would have made a fourth.
    EXPECT_EQ(library.requestCount(path), 3u);

    library.clearRequests();
    EXPECT_EQ(refusal([&] { ExtensionRegistry::fetch("http://127.0.0.1:" + std::to_string(library.port()) + path, 100,
                                                     library.session(), std::nullopt, 20); }),
              "The extension library must use HTTPS.");
    EXPECT_EQ(refusal([&] { ExtensionRegistry::fetch("library/index.json", 100, library.session(), std::nullopt, 20); }),
              "The extension library must use HTTPS.");
    // The refusal comes before anything is sent: after clearing, not one request has arrived.
    EXPECT_TRUE(library.requests().empty());
}

TEST_F(RegistryTest, TheSystemAuthoritiesDoNotTrustTheStandIn) {
    library.serve("/a.json", {.body = "{}"});
    // Without a session the system's authorities apply, and they do not know the one that issued
    // this certificate. The connection fails, although the file itself is there.
    EXPECT_THROW(ExtensionRegistry::fetch(library.base() + "a.json", 100, std::nullopt, std::nullopt, 20), HTTPError);
}

TEST_F(RegistryTest, BodiesAreCutOneByteOverTheLimitAsTheyArrive) {
    // The limit is 256,000 bytes, not 262,144, and it is inclusive: a body of exactly that size is
    // accepted, and one byte more is refused.
    library.serve("/exact.js", {.body = std::string(256'000, 'a')});
    library.serve("/over.js", {.body = std::string(256'001, 'a')});
    EXPECT_EQ(ExtensionRegistry::fetch(library.base() + "exact.js", ExtensionRegistry::packageLimit, library.session(),
                                       std::nullopt, 20)
                  .data->size(),
              256'000u);
    EXPECT_EQ(refusal([&] { ExtensionRegistry::fetch(library.base() + "over.js", ExtensionRegistry::packageLimit,
                                                     library.session(), std::nullopt, 20); }),
              "The library file is larger than allowed.");

    // A body far over the limit is not received whole: the client hangs up early.
    const size_t huge = 64u << 20;
    // The body of 67,108,864 bytes goes out in 4096 pieces of 16 KB, so the server can notice part
    // of the way through that the client has gone.
    library.serve("/huge.json", {.body = std::string(huge, 'b'), .piece = 16 * 1024});
    EXPECT_EQ(refusal([&] { ExtensionRegistry::fetch(library.base() + "huge.json", ExtensionRegistry::indexLimit,
                                                     library.session(), std::nullopt, 20); }),
              "The library file is larger than allowed.");
    // Half the body is a generous bound. Some data is already on its way in buffers when the
    // client hangs up, so the exact count varies from run to run.
    EXPECT_LT(library.bytesSent("/huge.json"), huge / 2);
}

TEST_F(RegistryTest, IndexesAreFetchedAndOpenedWithTheSourcesKey) {
    const std::string path = "/" + ExtensionRegistry::indexPath(Shelf::phrases, FeedSource::library);
    nlohmann::json document = test::indexDocument("library", "phrases", "2026-10-26",
                                                  {test::listed("law", "extensions/library/phrases/law.json")});
    library.serve(path, {.body = signedIndex(key(), document), .etag = "\"p1\""});
    // Keys are held per source, and a source without an entry counts as having no key. The empty
    // map used further down relies on this.
    const ExtensionRegistry::Keys keys = {{FeedSource::library, key().publicKey}};

    // This form takes no tag and returns the index itself, while the one below takes an optional
    // tag and returns a reply whose index may be missing. The extra argument before the session
    // selects between them.
    ExtensionRegistry::Index index = ExtensionRegistry::index(Shelf::phrases, FeedSource::library, keys, library.session());
    ASSERT_EQ(index.packages.size(), 1u);
    EXPECT_EQ(index.packages[0].id, "law");

    ExtensionRegistry::IndexReply reply =
        ExtensionRegistry::index(Shelf::phrases, FeedSource::library, keys, std::nullopt, library.session());
    // Both forms must read the same file to an equal index; the reply only adds the tag to keep
    // for next time.
    EXPECT_EQ(reply.index, index);
    EXPECT_EQ(reply.etag, "\"p1\"");
    // When the tag still matches, the reply has no index but does carry the tag, so a caller can
    // tell "unchanged" from a failure, which throws.
    EXPECT_EQ(ExtensionRegistry::index(Shelf::phrases, FeedSource::library, keys, "\"p1\"", library.session()),
              (ExtensionRegistry::IndexReply{std::nullopt, "\"p1\""}));

    // Without a key for the source nothing opens.
    EXPECT_EQ(refusal([&] { ExtensionRegistry::index(Shelf::phrases, FeedSource::library, {}, library.session()); }),
              "This version of Amber Moxel has no key for the library.");
    // The plain index read treats "unchanged" as unreachable: it sends no tag, so only a
    // misbehaving server answers 304.
    library.serve(path, {.body = "", .status = 304});
    // The first form has no way to report an index as missing, so a 304 must become an error
    // there.
    EXPECT_EQ(refusal([&] { ExtensionRegistry::index(Shelf::phrases, FeedSource::library, keys, library.session()); }),
              "Couldn't reach the extension library.");
}

}  // namespace
}  // namespace moxel
