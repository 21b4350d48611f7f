// A catalogue model from first download to removal, against stand-ins on loopback: the signed
// list of model builds moves the shipped Quenta row to small test builds served by a stand-in
// gateway (HTTPS with the test certificate, a download token, a redirect to a file store), and
// the real download, state, update, clean-up and server command line work on that row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FeedKeys.h"
#include "HubTestSupport.h"
#include "Linux/CurlFileTransfer.h"
#include "Library/ModelBuildFeed.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelDownloads.h"
#include "Library/ModelList.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Outcome = ModelDownloads::Outcome;
using ServerArguments = std::vector<std::string>;

const std::string quentaID = BuiltInModel::defaultWritingID;
const std::string derureID = "derure-8b-q1";
const std::string token = "end-to-end-token";

const BuiltInModel& endToEndRow(const std::vector<BuiltInModel>& catalogue, const std::string& id) {
    for (const BuiltInModel& model : catalogue)
        if (model.id == id) return model;
    throw std::runtime_error("no row " + id);
}

// One test file of a build as the list names it.
struct Published {
    std::string file;
    HubFile content;

    ModelList::Part part() const {
        return {content.sha256().substr(0, 40), file, content.size(), content.sha256(), ModelList::gateway};
    }
};

ModelList::Build endToEndBuild(const Published& model, const Published& instructions) {
    return ModelList::Build(model.content.sha256().substr(0, 40), model.file, model.content.size(),
                            model.content.sha256(), ModelList::gateway, {{derureID, instructions.part()}}, "1.0");
}

// Collects one whole answer of the file transport.
class Collected final : public FileTransferDelegate {
public:
    std::optional<FileTransferRequest> redirect(const FileTransferRequest&, int, const HTTPHeaders&) override {
        return std::nullopt;
    }
    bool response(int answered, const HTTPHeaders& answeredHeaders) override {
        status = answered;
        headers = answeredHeaders;
        return true;
    }
    bool data(const char* bytes, size_t size) override {
        body.append(bytes, size);
        return true;
    }

    int status = 0;
    HTTPHeaders headers;
    std::string body;
};

class CatalogueModelEndToEnd : public HubFolderTest {
protected:
    void SetUp() override {
        HubFolderTest::SetUp();
        // Gateway rows made from now on, the list's builds among them, come from the stand-in.
        previousBase_ = ModelGateway::base();
        ModelGateway::setBase(gateway_.url("/gw/"));
        gateway_.requireToken(token);

        options_.clock = clock_;
        options_.configuration.transport = std::make_shared<CurlFileTransfer>();
        options_.configuration.certificates = HubStandIn::certificates();
        options_.configuration.token = [](const std::string& base) -> std::optional<std::string> {
            return base == ModelGateway::base() ? std::optional(token) : std::nullopt;
        };
        options_.configuration.forgetToken = [](const std::string&) {};
    }
    void TearDown() override {
        ModelGateway::setBase(previousBase_);
        HubFolderTest::TearDown();
    }

    // The library's signed list over HTTPS from the stand-in library.
    ModelBuildFeed::Fetch libraryFetch() {
        return [this](const std::optional<std::string>& etag, double timeout, std::stop_token stop) {
            FileTransferRequest request;
            request.url = library_.url(std::string("/") + ModelList::feed);
            request.timeout = timeout;
            request.certificates = HubStandIn::certificates();
            if (etag) request.headers.push_back({"If-None-Match", *etag});
            Collected answer;
            CurlFileTransfer().run(request, answer, stop);
            if (answer.status != 200) throw std::runtime_error("the library answered " + std::to_string(answer.status));
            return ModelList::Fetched{answer.body, findHeader(answer.headers, "ETag")};
        };
    }

    // Serves the list signed with the library's key; answers the entity tag it is served with.
    std::string publish(const ModelList& list) {
        HubFile envelope = HubFile::literal(SignedFile::seal(ModelList::json(list).dump(), "models", key_.key));
        library_.serve(std::string("/") + ModelList::feed, envelope);
        return "\"" + envelope.sha256() + "\"";
    }

    // Serves a file at its gateway address; through the file store when `stored`.
    void serveFile(const BuiltInModel& file, const HubFile& content, bool stored) {
        EXPECT_EQ(file.sha256, content.sha256());
        const std::string path = gatewayPath(file);
        if (!stored) {
            gateway_.serve(path, content);
            return;
        }
        const std::string storePath = "/store/" + file.sha256;
        store_.serve(storePath, content);
        HubStandIn::Behaviour redirect;
        redirect.redirect = store_.url(storePath);
        gateway_.serve(path, content, redirect);
    }
    static std::string gatewayPath(const BuiltInModel& file) { return "/gw/m/" + file.sha256 + "/" + file.file; }

    std::vector<RecordedRequest> requestsFor(const HubStandIn& server, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    void expectInstalled(const BuiltInModel& file, const HubFile& content) {
        const fs::path blob = ModelFiles::blobPath(file, hub_);
        EXPECT_TRUE(readFile(blob) == content.bytes()) << file.file << " holds other bytes";
        EXPECT_EQ(fs::read_symlink(ModelFiles::snapshotPath(file, hub_)), fs::path("../../blobs") / file.sha256);
        EXPECT_FALSE(fs::exists(ModelFiles::partialPath(file, hub_)));
        EXPECT_EQ(readFile(stamps_ / (file.sha256 + ".stamp")), ModelFiles::stamp(blob));
    }

    // The writing model's and its instruction model's server command lines.
    static ServerArguments quentaArguments(const fs::path& model) {
        return {"--model", model.string(), "--alias", "moxel-local", "--host", "127.0.0.1", "--port", "40123",
                "--ctx-size", "16384", "--parallel", "2", "--n-gpu-layers", "99", "--threads", "6", "--no-webui",
                "--reasoning", "off", "--chat-template-kwargs", "{\"enable_thinking\":false}",
                "--cache-ram", "512", "--no-cache-idle-slots", "--swa-full"};
    }
    static ServerArguments derureArguments(const fs::path& model) {
        return {"--model", model.string(), "--alias", "moxel-local", "--host", "127.0.0.1", "--port", "40124",
                "--ctx-size", "8192", "--parallel", "1", "--n-gpu-layers", "99", "--threads", "6", "--no-webui",
                "--reasoning", "off", "--chat-template-kwargs", "{\"enable_thinking\":false}",
                "--cache-ram", "512", "--cache-type-k", "q8_0", "--cache-type-v", "q8_0"};
    }

    // Declared first: the stand-ins outlive everything that talks to them.
    HubStandIn gateway_{HubStandIn::Security::tls};
    HubStandIn store_{HubStandIn::Security::tls, "localhost"};
    HubStandIn library_{HubStandIn::Security::tls};
    TemporaryFolder keys_;
    FeedKey key_ = FeedKey::make(keys_.path(), "library");
    std::shared_ptr<RecordingClock> clock_ = std::make_shared<RecordingClock>();
    ModelFiles::DownloadOptions options_;
    std::string previousBase_;
};

TEST_F(CatalogueModelEndToEnd, DownloadsResumesVerifiesUpdatesCleansUpAndRemovesTheWritingModel) {
    const BuiltInModel shipped = endToEndRow(BuiltInModel::catalog(), quentaID);
    const Published quentaA{"quenta-1b-test-a.gguf", HubFile::generated(1'500'000, 101)};
    const Published derureA{"derure-test-a.gguf", HubFile::generated(700'000, 102)};
    const Published quentaB{"quenta-1b-test-b.gguf", HubFile::generated(1'200'000, 103)};
    const Published derureB{"derure-test-b.gguf", HubFile::generated(600'000, 104)};

    // The first signed list puts a small build before the shipped one.
    const ModelList first("2026-12-01T00:00:00Z",
                          {{quentaID, {{endToEndBuild(quentaA, derureA), ModelList::Build(shipped)}, {}}}});
    const std::string firstTag = publish(first);
    auto preferences = std::make_shared<MemoryPreferences>();
    ModelBuildFeed feed(preferences, root_ / "storage" / ModelBuildFeed::fileName, key_.publicKey, "1.0",
                        libraryFetch(), std::make_shared<ManualClock>());
    feed.refresh(20);
    ASSERT_EQ(feed.list(), first);
    ASSERT_EQ(requestsFor(library_, std::string("/") + ModelList::feed).size(), 1u);

    std::vector<BuiltInModel> catalogue = feed.catalogue(BuiltInModel::catalog());
    const BuiltInModel quenta = endToEndRow(catalogue, quentaID);
    ASSERT_EQ(quenta.sha256, quentaA.content.sha256());
    ASSERT_EQ(quenta.parts().size(), 1u);
    const BuiltInModel derure = quenta.parts()[0];
    EXPECT_EQ(derure.sha256, derureA.content.sha256());
    EXPECT_EQ(endToEndRow(catalogue, derureID).sha256, derureA.content.sha256());
    EXPECT_EQ(quenta.downloadURL(), gateway_.url(gatewayPath(quenta)));
    EXPECT_EQ(quenta.downloadBytes(), quentaA.content.size() + derureA.content.size());
    ASSERT_EQ(quenta.builds().size(), 2u);
    EXPECT_EQ(quenta.builds()[1].buildKey(), shipped.buildKey());

    serveFile(quenta, quentaA.content, false);
    serveFile(derure, derureA.content, false);
    // The connection to the writing model's file is cut part-way; the first answer of the
    // instruction model's file has a wrong byte.
    HubStandIn::Behaviour cut;
    cut.dropAfter = 400'000;
    gateway_.once(gatewayPath(quenta), cut);
    HubStandIn::Behaviour wrongByte;
    wrongByte.corruptAt = 350'000;
    gateway_.once(gatewayPath(derure), wrongByte);

    auto queue = std::make_shared<ManualMainQueue>();
    auto downloads = ModelDownloads::create(catalogue, hub_, stamps_, queue);
    downloads->setFetch([this](const BuiltInModel& file, const fs::path& stamps, const ModelDownloads::Progress& progress,
                               std::stop_token stop) {
        ModelFiles::download(file, hub_, stamps, options_, progress, stop);
    });
    std::vector<Outcome::Kind> outcomes;
    std::vector<std::string> failures;
    int finished = 0;
    auto download = [&](const BuiltInModel& model, const std::vector<BuiltInModel>& known) {
        downloads->download(
            model, [known] { return known; }, [&] { ++finished; },
            [&](const Outcome& outcome) {
                outcomes.push_back(outcome.kind);
                failures.push_back(outcome.description());
            });
        // The worker posts its end whatever happens, and every transfer has its time-outs.
        while (downloads->downloading()) queue->runNext();
        queue->drain();
    };

    // First try: the writing model's file resumes after the cut and lands; the instruction
    // model's wrong bytes fail their check and leave nothing half-written.
    download(quenta, catalogue);
    ASSERT_EQ(outcomes, (std::vector<Outcome::Kind>{Outcome::Kind::failed}));
    EXPECT_EQ(failures[0], ModelDownloadError::description(ModelDownloadError::Kind::integrity));
    EXPECT_EQ(downloads->problems().count(quentaID), 1u);
    EXPECT_EQ(finished, 0);
    expectInstalled(quenta, quentaA.content);
    EXPECT_FALSE(ModelCleanup::present(derure, hub_));
    std::vector<RecordedRequest> quentaRequests = requestsFor(gateway_, gatewayPath(quenta));
    ASSERT_EQ(quentaRequests.size(), 2u);
    EXPECT_EQ(quentaRequests[0].header("Range"), std::nullopt);
    EXPECT_EQ(quentaRequests[1].header("Range"), "bytes=400000-");
    for (const RecordedRequest& request : gateway_.requests())
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token) << request.path;
    EXPECT_TRUE(downloads->installed().empty());

    // Second try: the whole, verified model is installed and current.
    download(quenta, catalogue);
    EXPECT_EQ(outcomes, (std::vector<Outcome::Kind>{Outcome::Kind::failed, Outcome::Kind::finished}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(requestsFor(gateway_, gatewayPath(quenta)).size(), 2u) << "an installed file is fetched again";
    expectInstalled(quenta, quentaA.content);
    expectInstalled(derure, derureA.content);
    EXPECT_TRUE(downloads->problems().empty());
    // The instruction model's row, moved to the same build by the list, is installed with it.
    EXPECT_EQ(downloads->installed(), (std::set<std::string>{quentaID, derureID}));
    EXPECT_TRUE(downloads->isCurrent(quenta));
    EXPECT_TRUE(clock_->pauses().empty());

    // The model servers load the installed files.
    EXPECT_EQ(quenta.serverArguments(40123, 6, {}, hub_),
              quentaArguments(fs::canonical(ModelFiles::blobPath(quenta, hub_))));
    EXPECT_EQ(quenta.instructions().serverArguments(40124, 6, {}, hub_),
              derureArguments(fs::canonical(ModelFiles::blobPath(derure, hub_))));

    // A newer signed list brings build B (both files new); build A stays listed behind it.
    const ModelList second("2026-12-08T00:00:00Z",
                           {{quentaID,
                             {{endToEndBuild(quentaB, derureB), endToEndBuild(quentaA, derureA), ModelList::Build(shipped)},
                              {}}}});
    publish(second);
    feed.refresh(20);
    ASSERT_EQ(feed.list(), second);
    std::vector<RecordedRequest> listRequests = requestsFor(library_, std::string("/") + ModelList::feed);
    ASSERT_EQ(listRequests.size(), 2u);
    EXPECT_EQ(listRequests[1].header("If-None-Match"), firstTag);
    const std::vector<BuiltInModel> updated = feed.catalogue(BuiltInModel::catalog());
    const BuiltInModel next = endToEndRow(updated, quentaID);
    ASSERT_EQ(next.sha256, quentaB.content.sha256());
    ASSERT_EQ(next.parts().size(), 1u);
    const BuiltInModel nextDerure = next.parts()[0];
    EXPECT_EQ(nextDerure.sha256, derureB.content.sha256());
    ASSERT_EQ(next.builds().size(), 3u);
    EXPECT_EQ(next.builds()[1].buildKey(), quenta.buildKey());

    downloads->refresh(updated);
    EXPECT_TRUE(downloads->behind(next));
    ASSERT_TRUE(downloads->running(next));
    EXPECT_EQ(downloads->running(next)->buildKey(), quenta.buildKey());
    EXPECT_EQ(downloads->count(next), (ModelCleanup::Count{0, quentaB.content.size() + derureB.content.size()}));

    // Build B comes through the gateway's redirect to its file store.
    serveFile(next, quentaB.content, true);
    serveFile(nextDerure, derureB.content, true);
    download(next, updated);
    EXPECT_EQ(outcomes.back(), Outcome::Kind::finished);
    EXPECT_EQ(finished, 2);
    expectInstalled(next, quentaB.content);
    expectInstalled(nextDerure, derureB.content);
    EXPECT_EQ(requestsFor(store_, "/store/" + next.sha256).size(), 1u);
    EXPECT_EQ(requestsFor(store_, "/store/" + nextDerure.sha256).size(), 1u);
    EXPECT_TRUE(downloads->isCurrent(next));
    EXPECT_FALSE(downloads->behind(next));
    EXPECT_EQ(downloads->running(next)->buildKey(), next.buildKey());
    EXPECT_EQ(next.serverArguments(40123, 6, {}, hub_),
              quentaArguments(fs::canonical(ModelFiles::blobPath(next, hub_))));
    EXPECT_EQ(next.instructions().serverArguments(40124, 6, {}, hub_),
              derureArguments(fs::canonical(ModelFiles::blobPath(nextDerure, hub_))));

    // The superseded build goes from the maker's own folder; the instruction model's old file
    // lives in another owner's folder and stays.
    std::optional<BuiltInModel> newest = ModelCleanup::newest(next, hub_);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->buildKey(), next.buildKey());
    std::vector<BuiltInModel> deleted = ModelCleanup::removeSuperseded(next, *newest, false, hub_);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].sha256, quentaA.content.sha256());
    EXPECT_FALSE(ModelCleanup::present(quenta, hub_));
    EXPECT_TRUE(ModelFiles::isInstalled(derure, hub_));
    expectInstalled(next, quentaB.content);
    expectInstalled(nextDerure, derureB.content);

    // What is left of build A is offered as a leftover in a shared folder, and goes when removed.
    std::vector<ModelCleanup::Leftover> leftovers = ModelCleanup::leftovers(updated, {next}, hub_);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].kind, ModelCleanup::Leftover::Kind::earlierBuild);
    EXPECT_EQ(leftovers[0].blob, derureA.content.sha256());
    EXPECT_EQ(leftovers[0].bytes, derureA.content.size());
    EXPECT_TRUE(leftovers[0].shared());
    ModelCleanup::remove(leftovers[0], hub_);
    EXPECT_FALSE(ModelCleanup::present(derure, hub_));
    EXPECT_TRUE(ModelCleanup::leftovers(updated, {next}, hub_).empty());

    // Removing the model deletes every file of it.
    downloads->remove(next, updated);
    EXPECT_TRUE(downloads->installed().empty());
    EXPECT_FALSE(downloads->running(next));
    for (const BuiltInModel& file : {quenta, derure, next, nextDerure})
        EXPECT_FALSE(ModelCleanup::present(file, hub_)) << file.file;
    EXPECT_EQ(ModelCleanup::bytesToFetch(next, hub_), quentaB.content.size() + derureB.content.size());
}

}  // namespace
}  // namespace moxel::test
