// The model port the app model gives the suggestion road: the engine runs on the inference
// center's worker with the request whole (its timing target and, for a streamed request, its
// partial-text sink); the answer comes back on the main thread after every partial.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "App/AppModel.h"
#include "App/Ports/InferenceModelPort.h"
#include "Inference/InferenceCenter.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/MemoryPreferences.h"
#include "Completion/ModelErrors.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"

using namespace moxel;

namespace {

// A built-in model that answers at once, telling each partial text to the request's sink.
class StreamingRuntime final : public LocalInferenceRuntime {
public:
    std::vector<std::string> partials;
    std::string reply;
    bool fails = false;

    // What the last request carried, and the thread it ran on.
    std::optional<double> target;
    bool partialBound = false;
    std::thread::id thread;

    std::optional<BuiltInModel> loaded() const override { return std::nullopt; }
    std::optional<std::string> base() const override { return std::nullopt; }
    std::string key() const override { return {}; }
    bool runs(const BuiltInModel&) const override { return false; }
    void start(const BuiltInModel&, std::stop_token) override {}
    void replace(const BuiltInModel&, std::stop_token) override {}
    void stop() override {}
    std::string completion(const CompletionRequest& request, std::stop_token) override {
        {
            std::lock_guard lock(mutex_);
            target = request.target;
            partialBound = bool(request.partial);
            thread = std::this_thread::get_id();
        }
        if (request.partial)
            for (const auto& text : partials) request.partial(text);
        if (fails) throw InferenceError::deadline();
        return reply;
    }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return {};
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

private:
    std::mutex mutex_;
};

struct Answer {
    std::optional<std::string> text;
    std::optional<SuggestionPipeline::ModelFailure> failure;
    std::vector<std::string> partialsBefore;  // partials the main thread had when it came
};

struct StreamingRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<StreamingRuntime> runtime = std::make_shared<StreamingRuntime>();
    SuggestionPipeline::Ports ports;
    std::unique_ptr<AppModel> model;

    // Partials as the pipeline's callback receives them, with the thread each came on.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> partials;
    std::optional<Answer> answer;

    StreamingRig() {
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options, [this](SuggestionPipeline::Ports& p) { ports = p; });
        options.seams.inference = fakes.center(runtime);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }

    CompletionRequest::PartialText partialSink() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            partials.emplace_back(std::move(text), std::this_thread::get_id());
        };
    }
    ModelAnswer answerSink() {
        return [this](std::optional<std::string> text, std::optional<SuggestionPipeline::ModelFailure> failure) {
            std::lock_guard lock(mutex);
            Answer a{std::move(text), std::move(failure), {}};
            for (const auto& [partial, thread] : partials) a.partialsBefore.push_back(partial);
            answer = std::move(a);
        };
    }
    // Runs the main queue until the answer has come.
    void awaitAnswer() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (answer) return;
            }
            fakes.queue->runNext();
        }
    }
};

// The request with a time target and, when streamed, the sink of its partial texts.
CompletionRequest request(std::optional<double> target, CompletionRequest::PartialText partial = {}) {
    return CompletionRequest{.context = moxel::TextContext("Thanks for the", "", "", ""),
                             .remaining = 2.0,
                             .target = target,
                             .partial = std::move(partial)};
}

}  // namespace

TEST(AppModelStreaming, PartialsComeFromTheEnginesThreadBeforeTheAnswerWithTheTargetCarried) {
    StreamingRig rig;
    rig.runtime->partials = {" lovely", " lovely dinner"};
    rig.runtime->reply = " lovely dinner tonight";
    auto cancel = rig.ports.model->complete(request(0.4, rig.partialSink()), rig.answerSink());
    EXPECT_TRUE(cancel);
    rig.awaitAnswer();

    ASSERT_TRUE(rig.answer->text);
    EXPECT_EQ(*rig.answer->text, " lovely dinner tonight");
    EXPECT_FALSE(rig.answer->failure);
    EXPECT_EQ(rig.answer->partialsBefore, (std::vector<std::string>{" lovely", " lovely dinner"}));
    ASSERT_EQ(rig.partials.size(), 2u);
    for (const auto& [text, thread] : rig.partials) {
        EXPECT_EQ(thread, rig.runtime->thread) << "called where the engine runs: " << text;
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(rig.runtime->partialBound);
    EXPECT_EQ(rig.runtime->target, 0.4);
}

TEST(AppModelStreaming, PlainRequestsCarryTheTargetAloneAndFailuresReadAsThePipelineNeeds) {
    struct Case {
        const char* name;
        bool streamed;
        std::optional<double> target;
        bool fails;
    };
    for (const Case& c : {Case{"completion with a target", false, 0.3, false},
                          Case{"completion without a target", false, std::nullopt, false},
                          Case{"streamed request that times out", true, std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        StreamingRig rig;
        rig.runtime->partials = {" lovely"};
        rig.runtime->reply = " lovely dinner";
        rig.runtime->fails = c.fails;
        rig.ports.model->complete(request(c.target, c.streamed ? rig.partialSink() : nullptr), rig.answerSink());
        rig.awaitAnswer();
        EXPECT_EQ(rig.runtime->target, c.target);
        EXPECT_EQ(rig.runtime->partialBound, c.streamed);
        EXPECT_EQ(rig.partials.size(), c.streamed ? 1u : 0u);
        if (c.fails) {
            EXPECT_FALSE(rig.answer->text);
            ASSERT_TRUE(rig.answer->failure);
            EXPECT_TRUE(rig.answer->failure->timedOut);
        } else {
            EXPECT_EQ(rig.answer->text, std::optional<std::string>(" lovely dinner"));
            EXPECT_FALSE(rig.answer->failure);
        }
    }
}

// What the road makes of each error of a model request: a source that is not running is not
// "nothing to tell" (the road tells it where the writer starts the server), an empty reply is.
TEST(AppModelStreaming, ErrorsOfARequestReadAsTheFailuresTheRoadTellsApart) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool timedOut, noFailure, unavailable, denied;
    };
    const Case cases[] = {
        {"no text", std::make_exception_ptr(InferenceError::empty()), false, true, false, false},
        {"no server answering", std::make_exception_ptr(InferenceError::serviceUnavailable()), false, false, true, false},
        {"out of time", std::make_exception_ptr(InferenceError::deadline()), true, false, false, false},
        {"model not loaded", std::make_exception_ptr(InferenceCenter::ModelNotReady("loading")), false, true, false, false},
        {"cloud not allowed here", std::make_exception_ptr(ProviderError::denied()), false, false, false, true},
    };
    for (const Case& c : cases) {
        const ModelFailure failure = InferenceModelPort::failureOf(c.error);
        EXPECT_EQ(failure.timedOut, c.timedOut) << c.name;
        EXPECT_EQ(failure.noFailure, c.noFailure) << c.name;
        EXPECT_EQ(failure.unavailable, c.unavailable) << c.name;
        EXPECT_EQ(failure.denied, c.denied) << c.name;
    }
}
