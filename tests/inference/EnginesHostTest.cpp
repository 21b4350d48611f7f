// The instruction and tool runtimes as real model hosts with the stand-in model server: started
// on demand beside the writing runtime, stopped after idle time passed on a hand-driven clock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "HostFixture.h"
#include "Inference/InferenceEngines.h"
#include "Models/ModelDownloads.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Runtime/BuiltInRuntime.h"
#include "support/EngineFakes.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using engine_fakes::FakeCenter;
using engine_fakes::FakeRuntime;
using engine_fakes::fakeModel;

using Purpose = BuiltInModel::Purpose;

class EnginesHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "moxel-engines-host-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        part = installedModel("standin-instr", Purpose::part, "instruction model weights");
        toolModel = installedModel("standin-tool", Purpose::tool, "tool model weights");
        writingModel = fakeModel("standin-writing", Purpose::writing);
        writingModel.instructionsID = part.id;
        writingModel.pinnedParts = std::vector<BuiltInModel>{part};
        center.models = {writingModel, part, toolModel};
        center.chosenID = writingModel.id;
    }
    void TearDown() override {
        removeModelFile(part);
        removeModelFile(toolModel);
        std::error_code error;
        fs::remove_all(root, error);
    }

    std::shared_ptr<BuiltInRuntime> runtime(const HostFolder& folder) {
        const fs::path host = folder.host();
        return std::make_shared<BuiltInRuntime>(root / "stamps", [host] { return std::optional<fs::path>(host); });
    }

    fs::path root;
    BuiltInModel part, toolModel, writingModel;
    FakeCenter center;
};

TEST_F(EnginesHostTest, SecondAndThirdServersStartOnDemandAndStopWhenIdle) {
    HostFolder folder;
    auto queue = std::make_shared<ManualMainQueue>();
    auto clock = std::make_shared<ManualClock>();
    auto instruction = runtime(folder);
    auto tool = runtime(folder);

    InferenceEngines::Setup setup;
    setup.writing = std::make_shared<FakeRuntime>();
    setup.instruction = instruction;
    setup.tool = tool;
    setup.downloads = ModelDownloads::create(center.models, root / "hub", root / "stamps", queue);
    setup.preferences = std::make_shared<MemoryPreferences>();
    setup.queue = queue;
    setup.clock = clock;
    setup.memory = uint64_t{8} << 30;
    InferenceEngines engines(center, setup);

    // An instruction request starts the instruction part in a server of its own.
    PendingEngine pending = engines.instructionEngine();
    ASSERT_FALSE(pending.writing);
    EXPECT_EQ(pending.wait(), std::shared_ptr<LocalInferenceRuntime>(instruction));
    EXPECT_TRUE(instruction->runs(part));
    const pid_t instructionHost = *instruction->hostProcessID();
    queue->runNext();  // the start's end begins the idle count
    EXPECT_EQ(center.loadingTexts, (std::vector<std::optional<std::string>>{
                                       "Loading Model standin-writing’s instruction model…", std::nullopt}));

    // A tool transform starts the tool runtime as a third server, 60 s later.
    clock->waitForSleepers(1);
    clock->advance(duration(60));
    engines.cancelToolRelease();
    tool->start(toolModel);
    engines.releaseToolLater();
    const pid_t toolHost = *tool->hostProcessID();
    EXPECT_NE(toolHost, instructionHost);
    ASSERT_TRUE(folder.waitForServer(2));

    // 120 s after its start the instruction server stops; the tool server runs on.
    clock->waitForSleepers(2);
    clock->advance(duration(60));
    queue->runNext();
    EXPECT_TRUE(waitUntilGone(instructionHost));
    EXPECT_FALSE(instruction->loaded());
    EXPECT_TRUE(tool->runs(toolModel));
    EXPECT_EQ(center.count("tidy"), 1);

    clock->waitForSleepers(1);
    clock->advance(duration(60));
    queue->runNext();
    EXPECT_TRUE(waitUntilGone(toolHost));
    EXPECT_FALSE(tool->loaded());
    EXPECT_EQ(center.count("tidy"), 2);

    for (const nlohmann::json& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

}  // namespace
}  // namespace moxel::test
