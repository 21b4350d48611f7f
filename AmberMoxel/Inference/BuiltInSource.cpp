// The built-in models as a source: the writing runtime answers inline completions, the
// instruction (or fill) engine answers instructions. Loading the writing model is the center's
// (InferenceCenterLoading.cpp).
#include <nlohmann/json.hpp>

#include "Completion/BuiltInRequestBodies.h"
#include "Inference/InferenceCenter.h"
#include "Inference/SourceEngine.h"
#include "Platform/HTTPStreaming.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

// Reads the runtimes through the center on each call instead of holding them, so a replaced engine
// or model is picked up by the next request. An instruction goes through three steps under one
// CenterTask: pick the engine on the main thread, await its start on a worker, then build the
// request on the main thread and stream it on a second worker.
class BuiltInSource final : public SourceEngine {
public:
    explicit BuiltInSource(InferenceCenter& center) : center_(center) {}

    InferenceSource kind() const override { return InferenceSource::builtIn; }

    void start() override { center_.loadBuiltIn(); }

    // The runtime is stopped before the load, so the load begins from a stopped server and not
    // from the one already serving.
    void reload() override {
        center_.builtInRuntime()->stop();
        center_.loadBuiltIn();
    }

    // The job holds the runtime and the request itself and does not touch this object, so it can
    // run on another thread.
    Job completion(const CompletionRequest& request) const override {
        auto runtime = center_.builtInRuntime();
        return [runtime, request](std::stop_token stop) { return runtime->completion(request, std::move(stop)); };
    }

    // A false `fill` takes the instruction engine, a true one the fill engine. `done` may be empty
    // and is tested before each call.
    void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt, int maxTokens, double seconds,
                  bool fill, Answer done) override {
        PendingEngine pending;
        try {
            pending = fill ? center_.engines().fillEngine() : center_.engines().instructionEngine();
        } catch (...) {
            // The failure is posted instead of reported in place, so `done` does not run before
            // instruct() has returned.
            const std::exception_ptr error = std::current_exception();
            center_.onMain([done, error] {
                if (done) done(std::nullopt, error);
            });
            return;
        }
        // The engine's start is awaited off the main thread; the request is then built on it.
        center_.spawn(
            [this, pending, task, prompt, maxTokens, seconds, fill,
             done](std::stop_token stop) -> std::function<void()> {
                std::shared_ptr<LocalInferenceRuntime> engine;
                std::exception_ptr error;
                try {
                    engine = pending.wait(stop);
                } catch (...) {
                    // The error is carried to the main thread by hand: spawn() merely logs what
                    // escapes a worker, and `done` would then not run.
                    error = std::current_exception();
                }
                return [this, engine, error, task, prompt, maxTokens, seconds, fill, done] {
                    // A wait that ends with neither an error nor an engine counts as a failed
                    // runtime, so the caller still gets an answer.
                    if (error || !engine) {
                        if (done)
                            done(std::nullopt,
                                 error ? error : std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
                        return;
                    }
                    request(task, engine, prompt, maxTokens, seconds, fill, done);
                };
            },
            task);
    }

    std::optional<std::string> unreachableSentence() const override {
        return std::string("Could not connect to the built-in model. Choose it again in Models to restart it.");
    }

    std::string activeName() const override {
        const auto chosen = center_.chosenModel();
        return chosen ? chosen->name : std::string("On this computer");
    }

    // The loaded model goes before the chosen one: with "a" loaded and "b" chosen the answer is
    // "a", and "b" is named once nothing is loaded.
    std::string servingModel() const override {
        const auto loaded = center_.builtInRuntime()->loaded();
        return loaded ? loaded->id : center_.builtInModelID();
    }

private:
    // Sends the instruction to a started engine.
    void request(const std::shared_ptr<CenterTask>& task, const std::shared_ptr<LocalInferenceRuntime>& engine,
                 const ComposePrompt& prompt, int maxTokens, double seconds, bool fill, Answer done) {
        // The instruction engine can be the writing runtime itself. In that case it must stay
        // loaded for completions, so its release is not asked for.
        const bool separate = engine != center_.builtInRuntime();
        InferenceCenter& center = center_;
        // The exits of request() go through here, so a separate engine is released after success,
        // failure and cancellation alike. It runs on the main thread.
        auto finish = [&center, separate, done](std::optional<std::string> text, std::exception_ptr failure) {
            if (separate) center.engines().releaseInstructionModelLater();
            if (done) done(std::move(text), failure);
        };
        // The task may have been cancelled while the engine started. Nothing is sent then, but the
        // engine is still released.
        if (task->cancelled()) {
            finish(std::nullopt,
                   std::make_exception_ptr(HTTPError(HTTPError::Kind::cancelled, "The request was cancelled.")));
            return;
        }
        // The server may have ended since the wait was over, so address and model are read again
        // here.
        const auto base = engine->base();
        const auto loaded = InferenceCenter::serving(*engine);
        if (!base || !loaded) {
            finish(std::nullopt, std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
            return;
        }
        HTTPRequest request;
        // Building the body can throw. Without this catch neither the release nor `done` would
        // follow.
        try {
            std::vector<BuiltInRequest::Shot> shots;
            for (const auto& example : prompt.examples) shots.push_back({example.user, example.reply});
            const nlohmann::json body = BuiltInRequest::transformBody(
                prompt.system, prompt.user, shots, maxTokens, &*loaded, true,
                fill ? std::optional<double>(0.0) : std::nullopt);
            request.method = "POST";
            // Puts one slash between base and path: a base that ends in a slash gets none added.
            // The empty test comes first because back() on an empty string is undefined.
            request.url = *base + (base->empty() || base->back() != '/' ? "/" : "") + "v1/chat/completions";
            request.timeout = seconds;
            request.setHeader("Authorization", "Bearer " + engine->key());
            request.setHeader("Content-Type", "application/json");
            request.body = JSONText::print(body);
        } catch (...) {
            finish(std::nullopt, std::current_exception());
            return;
        }
        // Passing the same task lets one cancel() reach both the wait for the engine and this
        // stream.
        center_.spawn(
            [request, seconds, finish](std::stop_token stop) -> std::function<void()> {
                std::optional<std::string> text;
                std::exception_ptr failure;
                try {
                    text = StreamingCompletionClient::local().rawText(request, StreamFormat::chat, seconds,
                                                                      InferenceCenter::instructionLimit, stop);
                } catch (...) {
                    failure = std::current_exception();
                }
                return [finish, text = std::move(text), failure] { finish(text, failure); };
            },
            task);
    }

    InferenceCenter& center_;
};

}  // namespace

std::unique_ptr<SourceEngine> makeBuiltInSource(InferenceCenter& center) {
    return std::make_unique<BuiltInSource>(center);
}

}  // namespace moxel
