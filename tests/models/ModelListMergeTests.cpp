/*
 * Checks how a list of model builds changes the built-in catalogue, how that list is fetched and
 * kept, and how version texts compare. The merge tests build lists in memory and pass them to
 * merged together with an app version, with no network involved. The fetch tests send real
 * requests to a loopback server through a transport installed in Platform, with the registry's
 * base address pointing at it. Both settings are shared by the whole program, so they are saved
 * before and put back after each test. The feed test joins the halves: a sealed list goes from the
 * server into a feed's storage, and a second feed reads it from there.
 */
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "FeedKeys.h"
#include "Library/ModelBuildFeed.h"
#include "Platform/MemoryPreferences.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Library/ModelList.h"
#include "Platform/Platform.h"
#include "support/LoopbackServer.h"

namespace moxel {
namespace {

// Gives 64 equal characters with the second replaced by a hex digit of n, so ('a', 1) starts with
// "a1aa". The helpers below cut names and revisions from the front, so different arguments also
// give different files. n must not be negative, or the index would be.
std::string mergeDigest(char c, int n) {
    std::string text(64, c);
    text[1] = "0123456789abcdef"[n % 16];
    return text;
}

// The first 40 characters of the digest serve as the revision and the first four name the file:
// ('d', 4) gives "part-d4dd.gguf".
ModelList::Part listPart(const std::string& sha256) {
    return ModelList::Part{sha256.substr(0, 40), "part-" + sha256.substr(0, 4) + ".gguf", 500, sha256, "gateway"};
}

// By default a build asks for app version 1.0, the one most tests run as, and has no parts. It
// therefore fits a model without parts; for one with parts the map must be filled.
ModelList::Build mergeBuild(const std::string& sha256, std::string minApp = "1.0",
                           std::map<std::string, ModelList::Part> parts = {}) {
    return ModelList::Build(sha256.substr(0, 40), "b-" + sha256.substr(0, 4) + ".gguf", 1000, sha256, "gateway",
                            std::move(parts), std::move(minApp));
}

ModelList listOf(std::map<std::string, ModelList::Model> models) {
    return ModelList("2026-10-26T12:00:00Z", std::move(models));
}

// The reference points into the vector passed in, so it must not outlive it. An id that is missing
// throws, which fails the test with the id in the message.
const BuiltInModel& mergeRow(const std::vector<BuiltInModel>& catalogue, const std::string& id) {
    for (const BuiltInModel& model : catalogue) {
        if (model.id == id) return model;
    }
    throw std::runtime_error("no row " + id);
}

// Keeps the order of the earlier builds, which the tests compare, and leaves out the model's own
// present build.
std::vector<std::string> earlierDigests(const BuiltInModel& model) {
    std::vector<std::string> digests;
    for (const ModelBuild& build : model.earlier) digests.push_back(build.sha256);
    return digests;
}

// Both ids must exist in the built-in catalogue; without the first, the fixture below cannot even
// be constructed.
const std::string mergeTorkID = "translategemma-4b-q4";
const std::string mergeProID = "quenta-pro-q4";

class ModelListMergeTest : public ::testing::Test {
protected:
    // The order of these members matters: tork is looked up in catalogue, and current is made from
    // tork.
    std::vector<BuiltInModel> catalogue = BuiltInModel::catalog();
    BuiltInModel tork = mergeRow(catalogue, mergeTorkID);
    // The catalogue's own build in the form a list uses. Its digest is what ties a list to the row
    // the app already has.
    ModelList::Build current = ModelList::Build(tork);
    std::string n = mergeDigest('a', 1);
    std::string o = mergeDigest('b', 2);

    // An empty over stands for the whole catalogue. The row is returned as a copy because the
    // merged vector is a temporary that ends with this statement.
    BuiltInModel mergedTork(const ModelList& list, const std::string& app, std::vector<BuiltInModel> over = {}) {
        if (over.empty()) over = catalogue;
        return mergeRow(list.merged(over, app), mergeTorkID);
    }
};

TEST_F(ModelListMergeTest, NewerAndOlderBuildsAroundTheCurrentOne) {
    // Builds stand newest first. What comes before the current build is newer than it, and what
    // comes after it is older.
    ModelList list = listOf({{mergeTorkID, {{mergeBuild(n), current, mergeBuild(o)}, {}}}});
    BuiltInModel merged = mergedTork(list, "1.0");
    EXPECT_EQ(merged.sha256, n);
    EXPECT_EQ(merged.revision, n.substr(0, 40));
    EXPECT_EQ(merged.source, ModelSource::gateway(ModelGateway::base()));
    // The builds after the new head keep their list order, so the former current build comes first
    // and the older one follows.
    EXPECT_EQ(earlierDigests(merged), (std::vector<std::string>{tork.sha256, o}));
    EXPECT_TRUE(merged.withdrawn.empty());
}

TEST_F(ModelListMergeTest, LowestAppVersionDecides) {
    ModelList list = listOf({{mergeTorkID, {{mergeBuild(n, "1.1"), current}, {}}}});
    // A build that needs a newer app is left out entirely and does not appear among the earlier
    // ones either: the row equals the original.
    EXPECT_EQ(mergedTork(list, "1.0"), tork);
    EXPECT_EQ(mergedTork(list, "1.0.9"), tork);
    EXPECT_EQ(mergedTork(list, "1.1").sha256, n);
    // 1.0.0 is newer than 1.0.
    ModelList strict = listOf({{mergeTorkID, {{mergeBuild(n, "1.0.0"), current}, {}}}});
    EXPECT_EQ(mergedTork(strict, "1.0"), tork);
}

TEST_F(ModelListMergeTest, WithdrawnBuildsMoveLast) {
    // The current build withdrawn with a newer one usable: the newer heads, the current goes last.
    ModelList list = listOf({{mergeTorkID, {{mergeBuild(n), current, mergeBuild(o)}, {tork.sha256}}}});
    BuiltInModel merged = mergedTork(list, "1.0");
    EXPECT_EQ(merged.sha256, n);
    // The list order is n, current, o. n heads the row and o moves ahead of the current build,
    // which is withdrawn and so goes last, but is not dropped.
    EXPECT_EQ(earlierDigests(merged), (std::vector<std::string>{o, tork.sha256}));
    EXPECT_EQ(merged.withdrawn, std::set<std::string>{tork.sha256});

    // No usable new build, but an earlier one: back to it.
    BuiltInModel withEarlier = tork;
    // A copy of the current build with another digest and revision, so the row gets an earlier
    // build that the list below does not name.
    ModelBuild earlier = tork.build();
    earlier.sha256 = o;
    earlier.revision = o.substr(0, 40);
    withEarlier.earlier = {earlier};
    std::vector<BuiltInModel> over = catalogue;
    for (BuiltInModel& model : over) {
        if (model.id == mergeTorkID) model = withEarlier;
    }
    // n asks for app 9.0 and the current build is withdrawn. What remains usable is o, which comes
    // from the catalogue row itself.
    ModelList back = listOf({{mergeTorkID, {{mergeBuild(n, "9.0"), current}, {tork.sha256}}}});
    BuiltInModel moved = mergedTork(back, "1.0", over);
    EXPECT_EQ(moved.sha256, o);
    EXPECT_EQ(earlierDigests(moved), (std::vector<std::string>{tork.sha256}));

    // Nothing usable at all: unchanged.
    EXPECT_EQ(mergedTork(back, "1.0"), tork);

    // A list naming no build the app knows adds nothing, but its withdrawn digests still count.
    ModelList stranger = listOf({{mergeTorkID, {{mergeBuild(n)}, {o}}}});
    // n stays out although app 1.0 could run it: with no known build in the list, nothing says
    // whether it is newer or older. The digest o is flagged as withdrawn and still kept as an
    // earlier build.
    BuiltInModel flagged = mergedTork(stranger, "1.0", over);
    EXPECT_EQ(flagged.sha256, tork.sha256);
    EXPECT_EQ(earlierDigests(flagged), (std::vector<std::string>{o}));
    EXPECT_EQ(flagged.withdrawn, std::set<std::string>{o});
    // The same list without withdrawn digests leaves the row as it was.
    EXPECT_EQ(mergedTork(listOf({{mergeTorkID, {{mergeBuild(n)}, {}}}}), "1.0", over), withEarlier);
}

TEST_F(ModelListMergeTest, ListRepeatingTheCatalogueChangesNothing) {
    std::vector<BuiltInModel> over = catalogue;
    for (BuiltInModel& model : over) {
        // The row already has a withdrawn digest that the list does not mention. The result must
        // equal over, so merging may not clear it.
        if (model.id == mergeTorkID) model.withdrawn = {mergeDigest('c', 3)};
    }
    ModelList list = listOf({{mergeTorkID, {{current}, {}}}});
    EXPECT_EQ(list.merged(over, "1.0"), over);
    EXPECT_EQ(listOf({}).merged(catalogue, "1.0"), catalogue);
    // An unknown id is ignored and adds no row.
    EXPECT_EQ(listOf({{"unknown-model", {{mergeBuild(n)}, {}}}}).merged(catalogue, "1.0"), catalogue);
}

TEST_F(ModelListMergeTest, PartsFollowTheBuildTheirModelNames) {
    const BuiltInModel& pro = mergeRow(catalogue, mergeProID);
    std::vector<BuiltInModel> proParts = pro.parts();
    ASSERT_EQ(proParts.size(), 1u);
    // A copy, so it can be compared with the merged rows independently of proParts.
    const BuiltInModel drafter = proParts[0];
    // Built from a model with parts, the list form takes them along, keyed by the id of each part.
    ModelList::Build proCurrent(pro);
    ASSERT_EQ(proCurrent.parts.size(), 1u);
    EXPECT_EQ(proCurrent.parts.at(drafter.id).sha256, drafter.sha256);
    EXPECT_EQ(proCurrent.parts.at(drafter.id).source, "gateway");
    EXPECT_EQ(proCurrent.source, "gateway");
    // A build taken from the catalogue gets the lowest version, so the app version 1.0 used here
    // does not hold it back.
    EXPECT_EQ(proCurrent.minApp, "0.0");

    // Only the drafter's digest is withdrawn: every build using it counts as withdrawn.
    std::string newDraft = mergeDigest('d', 4);
    ModelList list = listOf(
        {{mergeProID, {{mergeBuild(n, "1.0", {{drafter.id, listPart(newDraft)}}), proCurrent}, {drafter.sha256}}}});
    std::vector<BuiltInModel> merged = list.merged(catalogue, "1.0");
    const BuiltInModel& movedPro = mergeRow(merged, mergeProID);
    EXPECT_EQ(movedPro.sha256, n);
    EXPECT_EQ(movedPro.parts().at(0).sha256, newDraft);
    std::vector<std::string> earlier = earlierDigests(movedPro);
    // The former build is put in front of the earlier ones the row already had, hence one more
    // than before.
    ASSERT_EQ(earlier.size(), 1 + pro.earlier.size());
    EXPECT_EQ(earlier.front(), pro.sha256);
    const BuiltInModel& movedDrafter = mergeRow(merged, drafter.id);
    // The part has a row of its own in the catalogue. It moves with the model, although the list
    // has no entry for it.
    EXPECT_EQ(movedDrafter.sha256, newDraft);
    EXPECT_EQ(movedDrafter.file, listPart(newDraft).file);
    EXPECT_TRUE(movedDrafter.earlier.empty());

    // A build whose parts do not fit the model is skipped.
    ModelList misfit = listOf({{mergeProID, {{mergeBuild(o), proCurrent}, {}}}});
    EXPECT_EQ(mergeRow(misfit.merged(catalogue, "1.0"), mergeProID), pro);
    // Every other row is unchanged.
    EXPECT_EQ(mergeRow(merged, mergeTorkID), mergeRow(catalogue, mergeTorkID));
}

// Fetching goes over HTTPS; the stand-in library speaks plain HTTP on loopback, so the test
// transport carries "https://127.0.0.1" requests to it unchanged otherwise.
class LoopbackTLSStandIn final : public HTTPStreaming {
public:
    HTTPLinesReply lines(const HTTPRequest& request, const HTTPSession& session, std::stop_token stop) override {
        return inner_.lines(plain(request), session, stop);
    }
    HTTPDataReply data(const HTTPRequest& request, const HTTPSession& session, std::stop_token stop) override {
        // The session is noted before the request goes out, so it can be inspected even when the
        // call fails. Calls to lines are not recorded.
        sessions.push_back(session);
        return inner_.data(plain(request), session, stop);
    }
    std::vector<HTTPSession> sessions;

private:
    static HTTPRequest plain(HTTPRequest request) {
        if (request.url.rfind("https://127.0.0.1:", 0) == 0) request.url = "http://" + request.url.substr(8);
        return request;
    }
    CurlHTTPStreaming inner_;
};

class ModelListFetchTest : public ::testing::Test {
protected:
    // The old transport and base are saved before either is replaced. The server is a member, so
    // its port is known here and it outlives TearDown.
    void SetUp() override {
        previousHttp = Platform::http();
        previousBase = ExtensionRegistry::base();
        transport = std::make_shared<LoopbackTLSStandIn>();
        Platform::setHttp(transport);
        ExtensionRegistry::setBase("https://127.0.0.1:" + std::to_string(server.port()) + "/");
    }
    // This also runs after a failed ASSERT, so later tests do not inherit the loopback transport
    // or a base that a test changed.
    void TearDown() override {
        Platform::setHttp(previousHttp);
        ExtensionRegistry::setBase(previousBase);
    }
    // Turns a refusal into its text for comparison. "no error" makes a call that wrongly succeeds
    // show up as a mismatch, and exceptions of other types pass through and fail the test.
    static std::string refusal(const std::function<void()>& call) {
        try {
            call();
            return "no error";
        } catch (const ExtensionError& error) {
            return error.what();
        }
    }

    test::LoopbackServer server;
    std::shared_ptr<LoopbackTLSStandIn> transport;
    std::shared_ptr<HTTPStreaming> previousHttp;
    std::string previousBase;
    const std::string path = "/feeds/library/models/index.json";
};

TEST_F(ModelListFetchTest, BodyAndEntityTag) {
    test::Reply reply = test::Reply::json(200, "{\"envelope\": true}");
    reply.headers = {{"ETag", "\"v1\""}};
    server.on("GET", path, reply);
    ModelList::Fetched fetched = ModelList::fetch(std::nullopt, 20);
    EXPECT_EQ(fetched.data, "{\"envelope\": true}");
    EXPECT_EQ(fetched.etag, "\"v1\"");
    ASSERT_EQ(server.requestCount(), 1u);
    // Without a known entity tag the request carries no condition, so the server has to send the
    // whole list.
    EXPECT_EQ(server.requests()[0].header("If-None-Match"), std::nullopt);
    ASSERT_EQ(transport->sessions.size(), 1u);
    // Redirects are switched off in the session, which is why a 302 reaches fetch as an answer of
    // its own.
    EXPECT_FALSE(transport->sessions[0].followRedirects);
}

TEST_F(ModelListFetchTest, UnchangedOnlyWithAnEntityTag) {
    test::Reply unchanged = test::Reply::text(304, "");
    unchanged.headers = {{"ETag", "\"v2\""}};
    server.on("GET", path, unchanged);
    ModelList::Fetched fetched = ModelList::fetch("\"v1\"", 20);
    // On a 304 there is no data, and the tag comes from the reply, not from the request.
    EXPECT_EQ(fetched, (ModelList::Fetched{std::nullopt, "\"v2\""}));
    EXPECT_EQ(server.requests().at(0).header("If-None-Match"), "\"v1\"");
    // Without a tag there is no earlier copy that could be unchanged, so the same 304 counts as a
    // failed fetch.
    EXPECT_EQ(refusal([] { ModelList::fetch(std::nullopt, 20); }), "Couldn't reach the extension library.");

    server.on("GET", path, test::Reply::text(304, ""));
    // A 304 without a tag gives none back. A caller that wants to go on using "v1" has to keep it
    // itself.
    EXPECT_EQ(ModelList::fetch("\"v1\"", 20), (ModelList::Fetched{std::nullopt, std::nullopt}));
}

TEST_F(ModelListFetchTest, RefusedAnswers) {
    server.on("GET", path, test::Reply::text(500, "busy"));
    EXPECT_EQ(refusal([] { ModelList::fetch(std::nullopt, 20); }), "Couldn't reach the extension library.");

    test::Reply moved = test::Reply::text(302, "");
    moved.headers = {{"Location", server.url("/elsewhere")}};
    server.on("GET", path, moved);
    // The target would answer with 200, so a followed redirect would show as "no error".
    server.on("GET", "/elsewhere", test::Reply::text(200, "{}"));
    EXPECT_EQ(refusal([] { ModelList::fetch(std::nullopt, 20); }), "Couldn't reach the extension library.");

    // The limit of 200'000 bytes is inclusive: one byte more is refused, and exactly 200'000
    // passes below.
    server.on("GET", path, test::Reply::text(200, std::string(200'001, 'x')));
    EXPECT_EQ(refusal([] { ModelList::fetch(std::nullopt, 20); }), "The library file is larger than allowed.");
    server.on("GET", path, test::Reply::text(200, std::string(200'000, 'x')));
    EXPECT_EQ(ModelList::fetch(std::nullopt, 20).data->size(), 200'000u);

    size_t before = server.requestCount();
    // This base is plain HTTP. The unchanged request count shows that the refusal comes before
    // anything is sent.
    ExtensionRegistry::setBase(server.url("/"));
    EXPECT_EQ(refusal([] { ModelList::fetch(std::nullopt, 20); }), "The extension library must use HTTPS.");
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(ModelListFetchTest, FeedOverTheNetworkKeepsItsStoredListWhenUnchanged) {
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "library");
    ModelList list("2026-10-26T12:00:00Z", {{mergeTorkID, {{mergeBuild(mergeDigest('a', 1))}, {}}}});
    // The list is sealed with the private half of the key pair whose public half both feeds
    // receive.
    std::string envelope = SignedFile::seal(ModelList::json(list).dump(), "models", key.key);
    // The handler refers to envelope, a local of this test, so no request may arrive after the
    // test has ended. It sends the whole list unless the request names "v1".
    server.on("GET", path, [&](const test::RecordedRequest& request) {
        if (request.header("If-None-Match") == "\"v1\"") {
            test::Reply unchanged = test::Reply::text(304, "");
            unchanged.headers = {{"ETag", "\"v1\""}};
            return unchanged;
        }
        test::Reply whole = test::Reply::json(200, envelope);
        whole.headers = {{"ETag", "\"v1\""}};
        return whole;
    });
    // Preferences and file are handed to both feeds and are the only way anything passes from the
    // first to the second.
    auto preferences = std::make_shared<MemoryPreferences>();
    const std::filesystem::path file = folder.path() / "model-builds.json";
    {
        // The inner block ends this feed before the next one is made, as if the app had been
        // restarted.
        ModelBuildFeed feed(preferences, file, key.publicKey, "1.0", ModelBuildFeed::libraryFetch());
        feed.refresh(20);
        EXPECT_EQ(feed.list(), list);
    }
    ModelBuildFeed next(preferences, file, key.publicKey, "1.0", ModelBuildFeed::libraryFetch());
    // The server answers this request with a 304 and no body, so the list checked below must come
    // from storage.
    next.refresh(20);
    EXPECT_TRUE(next.hasRead());
    EXPECT_EQ(next.list(), list);
    // The file holds the envelope byte for byte, still sealed, and not the list taken out of it.
    EXPECT_EQ(test::readWhole(file), envelope);
    std::vector<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("If-None-Match"), std::nullopt);
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"v1\"");
}

TEST(ExtensionRegistryVersions, NewerByNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts compare as numbers, so 1.10 is above 1.9 and 2 is below 10. With equal beginnings the
    // longer text is newer, as 1.0.0 is to 1.0. An empty part is passed over: 1..2 counts as 1.2,
    // whereas 1.0.2 would not be above 1.1. A part that is no number does not rank above 0.
    for (const Case& c : std::vector<Case>{{"1.1", "1.0", true},
                                           {"1.0", "1.0", false},
                                           {"1.0.0", "1.0", true},
                                           {"1.0", "1.0.0", false},
                                           {"1.10", "1.9", true},
                                           {"0.9.9", "1.0", false},
                                           {"1..2", "1.1", true},
                                           {"1.x", "1.0", false},
                                           {"2", "10", false}}) {
        EXPECT_EQ(ExtensionRegistry::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace moxel
