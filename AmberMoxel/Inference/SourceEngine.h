#pragma once
// One kind of engine that answers the user: the built-in models, an Ollama server, a cloud
// provider, the platform's system model, or any other source made by a `SourceMaker`. The
// inference center keeps one engine per source and routes every request and every lifecycle step
// to the one the user chose; the answering state they share (ready, loading, status, the load
// task) stays in the center.
//
// Lives on the main thread. The jobs a source hands out run on worker threads.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Providers/InferenceSource.h"

namespace moxel {

struct CompletionRequest;
struct ComposePrompt;
class CenterTask;
class InferenceCenter;
struct CompanyPolicy;

class SourceEngine {
public:
    // A request read at its start: run it on any thread; it throws the engine's errors.
    using Job = std::function<std::string(std::stop_token)>;
    // What a request hands back on the main thread: the text, or the error.
    using Answer = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;

    virtual ~SourceEngine() = default;
    // The source this engine stands for.
    virtual InferenceSource kind() const = 0;

    // ---- Lifecycle
    // Brings the source up once the center has dropped what the previous one left.
    virtual void start() = 0;
    // Restarts the source's model; nothing where there is none to restart.
    virtual void reload() {}
    // The model browser turned to this source.
    virtual void browsed() {}
    // A completion found no server while this source still answered.
    virtual void connectionLost() {}

    // ---- Requests
    // The inline completion's engine call, with the source's settings read now.
    virtual Job completion(const CompletionRequest& request) const = 0;
    // The instruction request; `done` runs on the main thread; cancelling `task` stops it.
    virtual void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt, int maxTokens,
                          double seconds, bool fill, Answer done) = 0;
    // What a completion that found no server says: the source by name and what to do.
    virtual std::optional<std::string> unreachableSentence() const { return std::nullopt; }

    // ---- What the user is told
    // The answering model's name.
    virtual std::string activeName() const = 0;
    // The id of the model that serves.
    virtual std::string servingModel() const = 0;

    // Whether the company policy in force lets this source answer.
    virtual bool allowedBy(const CompanyPolicy& policy) const {
        (void)policy;
        return true;
    }
    // What the user is told when it does not.
    virtual std::string turnedOffByCompany() const { return "Your company has turned off this model on this computer."; }

    // ---- Text that leaves the machine
    virtual bool usesRemote() const { return false; }
    // Who receives it.
    virtual std::optional<std::string> remoteRecipient() const { return std::nullopt; }
    // The settings key of the applications allowed to send it. The cloud and Ollama sources name a
    // member of the settings table's `cloudApps` or `ollamaCloudApps` family, the lists the
    // center reads back at start.
    virtual std::optional<std::string> allowListKey() const { return std::nullopt; }
    // The user's consent to send it; nothing: the configured cloud provider's consent stands.
    virtual std::optional<bool> remoteConsent() const { return std::nullopt; }
};

// A job that fails with `error`.
template <class Error>
SourceEngine::Job failingJob(Error error) {
    return [error](std::stop_token) -> std::string { throw error; };
}

// Makes the engine of one source for the center that will own it.
using SourceMaker = std::function<std::unique_ptr<SourceEngine>(InferenceCenter& center)>;

// The application's sources, in the order the center keeps them: the built-in models, Ollama,
// the cloud providers and the system model (Inference/Sources.cpp; each engine in its own file).
std::vector<SourceMaker> standardSources();

}  // namespace moxel
