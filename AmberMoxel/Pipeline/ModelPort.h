#pragma once
// The road's port to the active model: whether it answers, whether it may serve an application,
// one suggestion request carried whole (text, size, directive, time, target, partial-text sink,
// clock), a warm-up with the very prompt a request will send, and what the road tells the user
// about it.
//
// Called on the main thread; answers come back once, on the main thread. A request's partial
// sink is called on the engine's thread.
#include <optional>
#include <string>

#include "Completion/CompletionRequest.h"
#include "Pipeline/RoadTypes.h"

namespace moxel {

class ModelPort {
public:
    virtual ~ModelPort() = default;

    // A source can answer now.
    virtual bool ready() = 0;
    // Nothing, or why the source may not serve this application.
    virtual std::optional<ModelFailure> admit(const std::optional<std::string>& bundleID) = 0;
    // Runs one suggestion request.
    virtual RoadCancel complete(CompletionRequest request, ModelAnswer done) = 0;
    // Sends the prompt of `request` ahead so that the request finds it ready (the built-in model).
    virtual void warm(const CompletionRequest& request) = 0;
    // Starts the instruction model early.
    virtual void warmInstructions() = 0;
    // Restarts the active model.
    virtual void reload() = 0;

    // The name of the answering model, as the user's notices name it.
    virtual std::string label() = 0;
    // "builtIn", "ollama", "cloud" or "system".
    virtual std::string source() = 0;
    // The active source sends text off this computer.
    virtual bool remote() = 0;
    // The system model answers in place of the built-in one.
    virtual bool systemAnswers() = 0;
};

}  // namespace moxel
