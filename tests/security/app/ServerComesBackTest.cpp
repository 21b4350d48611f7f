// The app's inference center loads the built-in model again when its server ended by itself,
// as it does a fresh load.
#include <gtest/gtest.h>

#include <thread>

#include "inference/CenterRig.h"

namespace moxel::test {
namespace {

// The center's writing runtime, telling the center when its server ends.
class EndingRuntime final : public LocalInferenceRuntime {
public:
    // Shares the given fake rather than copying it, so what the test allows and counts on writing
    // applies to the very runtime the center uses.
    explicit EndingRuntime(std::shared_ptr<FakeRuntime> inner) : inner(std::move(inner)) {}
    std::optional<BuiltInModel> loaded() const override { return inner->loaded(); }
    std::optional<std::string> base() const override { return inner->base(); }
    std::string key() const override { return inner->key(); }
    bool runs(const BuiltInModel& model) const override { return inner->runs(model); }
    void start(const BuiltInModel& model, std::stop_token stop) override { inner->start(model, stop); }
    void replace(const BuiltInModel& model, std::stop_token stop) override { inner->replace(model, stop); }
    void stop() override { inner->stop(); }
    std::string completion(const CompletionRequest& request, std::stop_token stop) override {
        return inner->completion(request, stop);
    }
    std::string transform(std::string_view a, std::string_view b, const std::vector<BuiltInRequest::Shot>& c, int d,
                          double e, std::stop_token stop) override {
        return inner->transform(a, b, c, d, e, stop);
    }
    void warm(const CompletionRequest& request, std::stop_token stop) override { inner->warm(request, stop); }
    // Kept here instead of passed to inner, so that the test can play the server's end by calling
    // ended itself.
    void whenServerEnds(std::function<void(const BuiltInModel&)> listener) override { ended = std::move(listener); }

    std::shared_ptr<FakeRuntime> inner;
    std::function<void(const BuiltInModel&)> ended;
};

class ServerComesBack : public CenterRig {};

TEST_F(ServerComesBack, AServerThatEndedIsLoadedAgain) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue(std::string("writer")), "builtInModel");
    auto ending = std::make_shared<EndingRuntime>(writing);
    InferenceCenter::Dependencies d;
    d.preferences = preferences;
    d.mainQueue = queue;
    d.clock = clock;
    d.stamps = stamps;
    d.builtInRuntime = ending;
    // A runtime the center asks for through this factory is the rig's tool, while the built-in one
    // is ending, which forwards to writing.
    d.makeRuntime = [this](const std::filesystem::path&) -> std::shared_ptr<LocalInferenceRuntime> { return tool; };
    d.catalogue = {model};
    d.version = "1.0 (100)";
    d.memory = 16ull << 30;
    d.underTests = true;
    // d is moved from here; ending stays usable because the test keeps its own share of the
    // runtime.
    center = std::make_unique<InferenceCenter>(std::move(d));
    // Calling an empty std::function throws std::bad_function_call, so the test stops here if no
    // listener was set.
    ASSERT_TRUE(ending->ended) << "the center does not listen for its server's end";
    center->configure();
    writing->allow();
    ASSERT_TRUE(settle([&] { return center->ready(); }));
    EXPECT_EQ(writing->count("start"), 1);

    // The server dies: the runtime serves nothing and says so from a thread of its own.
    writing->stop();
    // join waits until the listener has returned, so the captured references outlive the thread
    // and the call is over before the next load is allowed.
    std::thread([&] { ending->ended(model); }).join();
    writing->allow();
    // The count is needed beside ready(), which was already true after the first load: one start
    // then and one now make 2.
    ASSERT_TRUE(settle([&] { return writing->count("start") == 2 && center->ready(); }));
    EXPECT_TRUE(writing->runs(model));
    EXPECT_EQ(center->status(), "Model writer is loaded.");
}

}  // namespace
}  // namespace moxel::test
