// The inference center: the time from "load" to the first served completion through a real model
// host with the stand-in model server, and the center's own cost per routed request with a
// runtime that answers at once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Inference/InferenceCenter.h"
#include "Models/ModelFiles.h"
#include "Platform/MemoryPreferences.h"
#include "support/HubStandIn.h"

using namespace moxel;
namespace fs = std::filesystem;

namespace {

// Model files go to a private hub.
const bool privateHub = ::setenv("MOXEL_UNDER_TESTS", "1", 0) == 0;


BuiltInModel benchModel() {
    static const std::string content = "bench writing weights";
    BuiltInModel model;
    model.id = "bench-writer";
    model.name = "Bench writer";
    model.repository = "larkspindle/bench-writer-GGUF";
    model.revision = "5555555555555555555555555555555555555555";
    model.file = "bench-writer.gguf";
    model.bytes = static_cast<int64_t>(content.size());
    model.sha256 = test::sha256Hex(content);
    const fs::path file = ModelFiles::snapshotPath(model, ModelFiles::hub());
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return model;
}

fs::path temporaryFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / name).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    return pattern;
}

// A copy of the model host with the stand-in server beside it, both from this build.
fs::path hostFolder() {
    static const fs::path folder = [] {
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        const fs::path made = temporaryFolder("moxel-bench-host-XXXXXX");
        fs::copy_file(build / "model-host" / "moxel-model-host", made / "moxel-model-host");
        fs::create_symlink(build / "tests" / "modelhost-standin" / "llama-server", made / "llama-server");
        std::ofstream(made / "standin.json") << R"({"reply": " for your help."})";
        return made;
    }();
    return folder;
}

template <class Predicate>
void settle(ManualMainQueue& queue, Predicate done) {
    while (!done()) {
        if (!queue.runOne()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Answers every request at once.
class InstantRuntime final : public LocalInferenceRuntime {
public:
    explicit InstantRuntime(BuiltInModel model) : model_(std::move(model)) {}
    std::optional<BuiltInModel> loaded() const override { return model_; }
    std::optional<std::string> base() const override { return std::string("http://127.0.0.1:9"); }
    std::string key() const override { return "key"; }
    bool runs(const BuiltInModel& model) const override { return model.id == model_.id; }
    void start(const BuiltInModel&, std::stop_token) override {}
    void replace(const BuiltInModel&, std::stop_token) override {}
    void stop() override {}
    std::string completion(const CompletionRequest&, std::stop_token) override { return " you"; }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return "done";
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

private:
    BuiltInModel model_;
};

InferenceCenter::Dependencies dependencies(const std::shared_ptr<ManualMainQueue>& queue, const BuiltInModel& model,
                                           const fs::path& stamps) {
    InferenceCenter::Dependencies d;
    auto preferences = std::make_shared<MemoryPreferences>();
    preferences->set(PreferenceValue(model.id), "builtInModel");
    d.preferences = preferences;
    d.mainQueue = queue;
    d.stamps = stamps;
    d.catalogue = {model};
    d.version = "bench";
    d.memory = 16ull << 30;
    d.underTests = true;
    return d;
}

// From configure() to the first completion's text, with a fresh model host each time.
void BM_LoadToFirstCompletion(benchmark::State& state) {
    const BuiltInModel model = benchModel();
    const fs::path stamps = temporaryFolder("moxel-bench-stamps-XXXXXX");
    for (auto _ : state) {
        auto queue = std::make_shared<ManualMainQueue>();
        auto d = dependencies(queue, model, stamps);
        d.hostFolder = hostFolder();
        InferenceCenter center(std::move(d));
        bool answered = false;
        std::exception_ptr failure;
        center.configure();
        settle(*queue, [&] { return center.ready() && !center.loading(); });
        center.complete(CompletionRequest{.context = TextContext("Thanks,", "", "", ""), .remaining = 10},
                        [&](std::optional<std::string>, std::exception_ptr error) {
                            answered = true;
                            failure = error;
                        });
        settle(*queue, [&] { return answered; });
        state.PauseTiming();
        if (failure) state.SkipWithError("the completion failed");
        center.stop();
        queue->drain();
        state.ResumeTiming();
    }
    std::error_code error;
    fs::remove_all(stamps, error);
}
BENCHMARK(BM_LoadToFirstCompletion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// One routed completion through complete(): the routing, a worker, the hand-back.
void BM_RoutedCompletion(benchmark::State& state) {
    const BuiltInModel model = benchModel();
    auto queue = std::make_shared<ManualMainQueue>();
    auto d = dependencies(queue, model, temporaryFolder("moxel-bench-stamps-XXXXXX"));
    d.builtInRuntime = std::make_shared<InstantRuntime>(model);
    InferenceCenter center(std::move(d));
    center.configure();
    const CompletionRequest request{.context = TextContext("Thanks,", "", "", ""), .remaining = 1};
    for (auto _ : state) {
        bool answered = false;
        center.complete(request, [&](std::optional<std::string>, std::exception_ptr) { answered = true; });
        settle(*queue, [&] { return answered; });
    }
}
BENCHMARK(BM_RoutedCompletion)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The routing alone: reading the state once and calling the engine on the same thread.
void BM_RouteOnly(benchmark::State& state) {
    const BuiltInModel model = benchModel();
    auto queue = std::make_shared<ManualMainQueue>();
    auto d = dependencies(queue, model, temporaryFolder("moxel-bench-stamps-XXXXXX"));
    d.builtInRuntime = std::make_shared<InstantRuntime>(model);
    InferenceCenter center(std::move(d));
    center.configure();
    const CompletionRequest request{.context = TextContext("Thanks,", "", "", ""), .remaining = 1};
    for (auto _ : state) {
        center.admit(std::string("org.example.mail"));
        benchmark::DoNotOptimize(center.completionJob(request)({}));
    }
}
BENCHMARK(BM_RouteOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
