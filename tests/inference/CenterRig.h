#pragma once
// A center over fake runtimes, a manual main queue and a manual clock, with its settings in
// memory and its model files in the test hub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "CenterTestFakes.h"

namespace moxel::test {

class CenterRig : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-center-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stamps = pattern;
    }
    void TearDown() override {
        center.reset();
        queue->drain();
        for (const auto& model : placed) removeFiles(model);
        std::error_code error;
        std::filesystem::remove_all(stamps, error);
    }

    // Makes the center. `separateInstruction`: the instruction runtime is a runtime of its own.
    InferenceCenter& make(std::vector<BuiltInModel> catalogue, bool withSystemModel = false,
                          bool separateInstruction = false) {
        InferenceCenter::Dependencies d;
        d.preferences = preferences;
        d.mainQueue = queue;
        d.clock = clock;
        d.stamps = stamps;
        d.builtInRuntime = writing;
        if (separateInstruction) d.instructionRuntime = instruction;
        d.makeRuntime = [this](const std::filesystem::path&) -> std::shared_ptr<LocalInferenceRuntime> { return tool; };
        if (withSystemModel) d.systemModel = system;
        d.catalogue = std::move(catalogue);
        d.version = "1.0 (100)";
        d.memory = 16ull << 30;
        d.underTests = true;
        d.networkConditions = networkConditions;
        d.policy = [this] { return policy; };
        d.sources = sources;
        d.cloudCompletion = [this](const CloudConfiguration&, const CompletionRequest& request, const std::string& key,
                                   std::stop_token) {
            cloudKeys.push_back(key);
            cloudSeconds = request.remaining;
            return "cloud completes " + request.context.prefix;
        };
        d.remote.makeConfiguration = [](CloudProvider provider, std::string model, std::string base) {
            return CloudConfiguration::forLoopbackTesting(provider, std::move(model), std::move(base));
        };
        center = std::make_unique<InferenceCenter>(std::move(d));
        calls.attach(*center);
        return *center;
    }

    // A model record with its file on disk.
    BuiltInModel installed(const std::string& id, const std::string& content,
                           BuiltInModel::Purpose purpose = BuiltInModel::Purpose::writing,
                           const std::string& revision = "1111111111111111111111111111111111111111") {
        BuiltInModel model = modelRecord(id, content, purpose, revision);
        placeFile(model, content);
        placed.push_back(model);
        return model;
    }
    BuiltInModel missing(const std::string& id, BuiltInModel::Purpose purpose = BuiltInModel::Purpose::writing) {
        BuiltInModel model = modelRecord(id, "never written " + id, purpose);
        placed.push_back(model);
        return model;
    }

    bool settle(const std::function<bool()>& done) { return moxel::test::settle(*queue, done); }

    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeRuntime> writing = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> instruction = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeRuntime> tool = std::make_shared<FakeRuntime>();
    std::shared_ptr<FakeSystemModel> system = std::make_shared<FakeSystemModel>();
    // What the center's update keeper asks of the network; nothing holds when absent.
    std::shared_ptr<UpdateConditions> networkConditions;
    // The company policy in force.
    CompanyPolicy policy = CompanyPolicy::open();
    // The center's sources; the application's own when empty.
    std::vector<SourceMaker> sources;
    std::filesystem::path stamps;
    std::vector<BuiltInModel> placed;
    std::unique_ptr<InferenceCenter> center;
    Callbacks calls;
    std::vector<std::string> cloudKeys;
    double cloudSeconds = 0;
};

}  // namespace moxel::test
