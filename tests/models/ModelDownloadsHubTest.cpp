// The download state over the real hub download, against a stand-in gateway on loopback.
#include <gtest/gtest.h>

#include "HubTestSupport.h"
#include "Models/ModelDownloads.h"
#include "Platform/MainQueue.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Outcome = ModelDownloads::Outcome;

class ModelDownloadsHub : public HubFolderTest {};

// The three stages share one state object, one gateway and one hub folder, and each relies on what
// the stage before left on disk. The outcomes are not reset, so later expectations include the
// cancelled first attempt.
TEST_F(ModelDownloadsHub, DownloadsResumesVerifiesAndRemovesAModel) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(2 * 1'048'576, 41);
    BuiltInModel model = modelFor(content, gateway.url("/gw/"));
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    auto gate = std::make_shared<Gate>();
    gateway.serve(path, content);
    // Stops the first transfer at 600,000 of 2,097,152 bytes until the gate opens, which gives the
    // cancellation a fixed point to land on.
    HubStandIn::Behaviour held;
    held.holdAfter = 600'000;
    held.gate = gate;
    gateway.once(path, held);

    auto queue = std::make_shared<ManualMainQueue>();
    std::vector<BuiltInModel> known{model};
    auto downloads = ModelDownloads::create(known, hub_, stamps_, queue);
    std::vector<Outcome::Kind> outcomes;
    int finished = 0;
    auto start = [&] {
        downloads->download(
            model, [&] { return known; }, [&] { ++finished; },
            [&](const Outcome& outcome) { outcomes.push_back(outcome.kind); });
    };
    // The end of a download arrives through the queue, so this thread must run tasks until
    // downloading() is empty; drain() then takes whatever was posted behind the last one.
    auto runUntilIdle = [&] {
        while (downloads->downloading()) queue->runNext();
        queue->drain();
    };

    // The first attempt stops part-way and is cancelled: what arrived stays.
    start();
    ASSERT_TRUE(gate->waitUntilReached());
    // Once the progress shows the bytes before the hold, they are on disk.
    const double heldFraction = 600'000.0 / static_cast<double>(content.size());
    while (downloads->progress() < heldFraction - 1e-9) queue->runNext();
    // The gate is still closed here, so no byte past 600,000 can arrive before the worker has
    // stopped. Opening it earlier could let the partial file grow and break the exact fraction
    // below.
    downloads->cancel();
    runUntilIdle();
    gate->open();
    EXPECT_EQ(outcomes, (std::vector<Outcome::Kind>{Outcome::Kind::cancelled}));
    EXPECT_TRUE(downloads->problems().empty());
    ASSERT_EQ(downloads->partial().count(model.id), 1u);
    EXPECT_DOUBLE_EQ(downloads->partial().at(model.id), 600'000.0 / static_cast<double>(content.size()));

    // The second resumes from there, verifies and links the file.
    start();
    // Read before the queue has run anything, so this value, about 0.286, cannot come from a
    // report of the new attempt.
    EXPECT_DOUBLE_EQ(downloads->progress(), 600'000.0 / static_cast<double>(content.size()));
    runUntilIdle();
    EXPECT_EQ(outcomes, (std::vector<Outcome::Kind>{Outcome::Kind::cancelled, Outcome::Kind::finished}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(downloads->progress(), 1.0);
    EXPECT_EQ(downloads->installed(), (std::set<std::string>{model.id}));
    EXPECT_TRUE(downloads->isCurrent(model));
    EXPECT_TRUE(downloads->partial().empty());
    EXPECT_TRUE(readFile(ModelFiles::blobPath(model, hub_)) == content.bytes());
    EXPECT_TRUE(fs::exists(stamps_ / (model.sha256 + ".stamp")));
    std::vector<RecordedRequest> files;
    for (const RecordedRequest& request : gateway.requests())
        if (request.path == path) files.push_back(request);
    ASSERT_EQ(files.size(), 2u);
    // The 600,000 bytes on disk cover offsets 0 to 599,999, so the first missing one is 600000.
    EXPECT_EQ(files[1].header("Range"), "bytes=600000-");

    // Removing it deletes its files.
    downloads->remove(model, known);
    EXPECT_TRUE(downloads->installed().empty());
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
    EXPECT_FALSE(ModelFiles::isInstalled(model, hub_));
}

}  // namespace
}  // namespace moxel::test
