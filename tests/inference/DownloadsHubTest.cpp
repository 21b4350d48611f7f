// Built-in model downloads over the real file download, against a stand-in model gateway on
// loopback: cancelled, taken up again, interrupted by a quit, resumed at the next launch where
// it stopped, then removed; leftover files listed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceEngines.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "support/EngineFakes.h"
#include "support/HubStandIn.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using engine_fakes::FakeCenter;
using engine_fakes::FakeRuntime;

class DownloadsHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("moxel-downloads-hub-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        hub = root / "hub";
    }
    void TearDown() override {
        quit();
        std::error_code error;
        fs::remove_all(root, error);
    }

    void launch() {
        quit();
        downloads = ModelDownloads::create(center.models, hub, root / "stamps", queue);
        InferenceEngines::Setup engineSetup;
        engineSetup.writing = std::make_shared<FakeRuntime>();
        engineSetup.tool = std::make_shared<FakeRuntime>();
        engineSetup.instruction = std::make_shared<FakeRuntime>();
        engineSetup.downloads = downloads;
        engineSetup.preferences = preferences;
        engineSetup.queue = queue;
        engineSetup.clock = std::make_shared<ManualClock>();
        engines = std::make_unique<InferenceEngines>(center, engineSetup);
        BuiltInDownloads::Setup setup;
        setup.downloads = downloads;
        setup.preferences = preferences;
        setup.queue = queue;
        subject = std::make_unique<BuiltInDownloads>(center, *engines, setup);
    }
    // The application ends: the running download stops where it is.
    void quit() {
        subject.reset();
        engines.reset();
        downloads.reset();
        queue->drain();
    }
    void runUntilIdle() {
        while (downloads->downloading()) queue->runNext();
        queue->drain();
    }
    void waitForProgress(double fraction) {
        while (downloads->progress() < fraction - 1e-9) queue->runNext();
    }

    fs::path root, hub;
    FakeCenter center;
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ModelDownloads> downloads;
    std::unique_ptr<InferenceEngines> engines;
    std::unique_ptr<BuiltInDownloads> subject;
};

TEST_F(DownloadsHubTest, CancelledInterruptedResumedAndRemoved) {
    HubStandIn gateway;
    // Progress is reported in steps of half a percent; with 2,000,000 bytes the holds at 600,000
    // and 1,200,000 fall on step boundaries, so the reported fraction reaches the hold exactly
    // when its last byte has arrived.
    const HubFile content = HubFile::generated(2'000'000, 23);
    BuiltInModel model;
    model.id = "hub-writing";
    model.name = "Hub Writing";
    model.repository = "larkspindle/hub-writing-GGUF";
    model.sha256 = content.sha256();
    model.revision = model.sha256.substr(0, 40);
    model.file = "hub-writing-Q4_K_M.gguf";
    model.bytes = content.size();
    model.source = ModelSource::gateway(gateway.url("/gw/"));
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    gateway.serve(path, content);
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    HubStandIn::Behaviour held;
    held.holdAfter = 600'000;
    held.gate = first;
    gateway.once(path, held);
    held.gate = second;
    gateway.once(path, held);

    center.models = {model};
    center.chosenID = model.id;
    launch();
    const double size = static_cast<double>(content.size());

    // Cancelled part-way: forgotten, but what arrived stays on disk.
    subject->download(model);
    EXPECT_TRUE(subject->downloadingChosen());
    EXPECT_EQ(preferences->string("modelDownloading"), model.id);
    ASSERT_TRUE(first->waitUntilReached());
    waitForProgress(600'000 / size);
    subject->cancelDownload();
    runUntilIdle();
    first->open();
    EXPECT_FALSE(preferences->object("modelDownloading"));
    EXPECT_EQ(center.calls.back(), "ended hub-writing cancelled first");
    EXPECT_EQ(ModelFiles::partialBytes(model, hub), 600'000);

    // Taken up again, then the application quits in the middle.
    subject->download(model);
    ASSERT_TRUE(second->waitUntilReached());
    waitForProgress(1'200'000 / size);
    quit();
    second->open();
    EXPECT_EQ(preferences->string("modelDownloading"), model.id);
    const int64_t kept = ModelFiles::partialBytes(model, hub);
    EXPECT_EQ(kept, 1'200'000);

    // The next launch resumes where it stopped, and the finished model becomes the active one.
    launch();
    center.calls.clear();
    subject->resumeDownload();
    EXPECT_EQ(downloads->downloading(), model.id);
    runUntilIdle();
    EXPECT_FALSE(preferences->object("modelDownloading"));
    EXPECT_TRUE(downloads->installed().count(model.id));
    EXPECT_EQ(center.calls, (std::vector<std::string>{"setBuiltInModelID hub-writing", "switchToBuiltIn",
                                                      "loadBuiltIn", "checkUpdates",
                                                      "ended hub-writing finished first"}));
    std::vector<RecordedRequest> files;
    for (const RecordedRequest& request : gateway.requests())
        if (request.path == path && request.method == "GET") files.push_back(request);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].header("Range"), "bytes=600000-");
    EXPECT_EQ(files[2].header("Range"), "bytes=" + std::to_string(kept) + "-");

    // A blob nobody names is a leftover; the model's own file is not.
    const std::string stray(64, 'b');
    fs::create_directories(hub / "models--larkspindle--gone-GGUF" / "blobs");
    std::ofstream(hub / "models--larkspindle--gone-GGUF" / "blobs" / stray) << "old weights";
    subject->findLeftovers();
    ASSERT_EQ(subject->leftovers().size(), 1u);
    EXPECT_EQ(subject->leftovers()[0].blob, stray);
    EXPECT_EQ(subject->leftovers()[0].kind, ModelCleanup::Leftover::Kind::unrecognised);

    // Removing the chosen model deletes its files and lets the system model stand in.
    center.calls.clear();
    subject->remove(model);
    EXPECT_EQ(center.calls, (std::vector<std::string>{"dropChosenModel", "standIn hub-writing -"}));
    EXPECT_FALSE(ModelFiles::isInstalled(model, hub));
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub)));
    EXPECT_TRUE(downloads->installed().empty());
    EXPECT_TRUE(center.errors.empty());
}

}  // namespace
}  // namespace moxel::test
