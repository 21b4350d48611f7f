// Admitting applications and routing requests to the source that answers.
#include <nlohmann/json.hpp>

#include "Completion/BuiltInRequestBodies.h"
#include "Inference/InferenceCenter.h"
#include "Platform/HTTPStreaming.h"
#include "Completion/ModelErrors.h"
#include "Providers/OllamaEndpoint.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"

namespace moxel {

namespace {

HTTPError cancellation() { return HTTPError(HTTPError::Kind::cancelled, "The request was cancelled."); }

// The time a request is given: what is left, or the shortest time when nothing (or no number) is.
double givenSeconds(double seconds) {
    return seconds > InferenceCenter::shortestSeconds ? seconds : InferenceCenter::shortestSeconds;
}

std::shared_ptr<const OllamaClient> clientOf(const InferenceCenter::RemoteReadings& readings) {
    if (readings.client) return readings.client;
    return std::make_shared<OllamaClient>(OllamaEndpoint::defaultEndpoint());
}

template <class Error>
InferenceCenter::Job failing(Error error) {
    return [error](std::stop_token) -> std::string { throw error; };
}

}  // namespace

void InferenceCenter::admit(const std::optional<std::string>& bundleID) const {
    if (!ready_) throw InferenceError::serviceUnavailable();
    if (!usesRemote()) return;
    const CloudAccessPolicy policy = remoteAccessPolicy();
    // Text leaves the machine only for an application the user allowed by name: a request that
    // does not say which application it comes from is refused.
    if (!bundleID || bundleID->empty() || !policy.allows(bundleID)) throw ProviderError::denied();
}

InferenceCenter::Job InferenceCenter::completionJob(const CompletionRequest& request) const {
    if (systemModelAnswers()) {
        auto model = systemModel_;
        return [model, request](std::stop_token stop) { return model->completion(request, std::move(stop)); };
    }
    const RemoteReadings readings = remote();
    switch (source_) {
        case InferenceSource::cloud: {
            if (!readings.configuredCloud || !readings.activeCloudKey) return failing(ProviderError::configuration());
            auto run = cloudCompletion_;
            const CloudConfiguration configuration = *readings.configuredCloud;
            const std::string key = *readings.activeCloudKey;
            return [run, configuration, key, request](std::stop_token stop) {
                return run(configuration, request, key, std::move(stop));
            };
        }
        case InferenceSource::system:
            return failing(SystemModelError::unavailable(
                systemModel_ ? systemModel_->availability() : SystemModelAvailability::olderSystem));
        case InferenceSource::ollama: {
            auto client = clientOf(readings);
            const std::string model = readings.ollamaModel;
            const bool cloud = readings.activeOllamaCloud;
            return [client, model, cloud, request](std::stop_token stop) {
                return client->completion(request, model, cloud, std::move(stop));
            };
        }
        case InferenceSource::builtIn: {
            auto runtime = builtInRuntime_;
            return [runtime, request](std::stop_token stop) { return runtime->completion(request, std::move(stop)); };
        }
    }
    return failing(ProviderError::configuration());
}

std::optional<std::string> InferenceCenter::unreachableSentence() const {
    if (systemModelAnswers()) return std::nullopt;
    switch (source_) {
        case InferenceSource::ollama:
            return "Could not connect to Ollama at " + clientOf(remote())->endpoint().url() +
                   ". Open Ollama on this computer, check the address, then try again.";
        case InferenceSource::builtIn:
            return std::string("Could not connect to the built-in model. Choose it again in Models to restart it.");
        case InferenceSource::cloud:
            if (const auto configuration = remote().configuredCloud)
                return "Could not connect to " + std::string(configuration->provider().title()) +
                       ". Check this computer\u2019s connection, then try again.";
            return std::nullopt;
        case InferenceSource::system: return std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<CenterTask> InferenceCenter::complete(const CompletionRequest& request, Answer done) {
    Job job = completionJob(request);
    // A connection refused or a host not found is told with the source's name and its repair.
    const std::optional<std::string> unreachable = unreachableSentence();
    const InferenceSource source = source_;
    const uint64_t revision = connectionRevision();
    return spawn([this, job = std::move(job), done = std::move(done), unreachable, source,
                  revision](std::stop_token stop) -> std::function<void()> {
        std::optional<std::string> text;
        std::exception_ptr error;
        bool lost = false;
        try {
            text = job(stop);
        } catch (const HTTPError& failure) {
            error = std::current_exception();
            lost = failure.kind() == HTTPError::Kind::cannotConnect || failure.kind() == HTTPError::Kind::hostNotFound;
            if (lost && unreachable) error = std::make_exception_ptr(HTTPError(failure.kind(), *unreachable));
        } catch (...) {
            error = std::current_exception();
        }
        return [this, done, text = std::move(text), error, lost, source, revision] {
            // Ollama gone: its listing runs again, so readiness follows what the server says.
            if (lost && source == InferenceSource::ollama && source_ == source && revision == connectionRevision() &&
                !remoteSources_->ollamaConnecting())
                remoteSources_->startOllamaRefresh(true);
            if (done) done(text, error);
        };
    });
}

std::shared_ptr<CenterTask> InferenceCenter::send(const ComposePrompt& prompt, int maxTokens, double seconds,
                                                  bool fill, Answer done) {
    const double limit = givenSeconds(seconds);
    auto task = std::make_shared<CenterTask>();
    Job job;
    if (systemModelAnswers()) {
        auto model = systemModel_;
        std::vector<SystemModel::Turn> turns;
        for (const auto& example : prompt.examples) turns.push_back({example.user, example.reply});
        job = [model, prompt, turns, maxTokens, limit, fill](std::stop_token stop) {
            return model->transform(prompt.system, prompt.user, turns, maxTokens, limit, fill, std::move(stop));
        };
    } else {
        const RemoteReadings readings = remote();
        switch (source_) {
            case InferenceSource::cloud: {
                if (!readings.configuredCloud || !readings.activeCloudKey) {
                    job = failing(ProviderError::configuration());
                    break;
                }
                const CloudConfiguration configuration = *readings.configuredCloud;
                const std::string key = *readings.activeCloudKey;
                std::vector<CloudExample> examples;
                for (const auto& example : prompt.examples) examples.push_back({example.user, example.reply});
                job = [configuration, key, prompt, examples, maxTokens, limit](std::stop_token stop) {
                    return configuration.transform(prompt.system, prompt.user, examples, maxTokens, key, limit,
                                                   std::move(stop));
                };
                break;
            }
            case InferenceSource::system:
                job = failing(SystemModelError::unavailable(
                    systemModel_ ? systemModel_->availability() : SystemModelAvailability::olderSystem));
                break;
            case InferenceSource::ollama: {
                auto client = clientOf(readings);
                const std::string model = readings.ollamaModel;
                std::vector<OllamaClient::Example> examples;
                for (const auto& example : prompt.examples) examples.push_back({example.user, example.reply});
                job = [client, model, prompt, examples, maxTokens, limit](std::stop_token stop) {
                    return client->transform(prompt.system, prompt.user, examples, maxTokens, model, limit,
                                             std::move(stop));
                };
                break;
            }
            case InferenceSource::builtIn:
                sendBuiltIn(task, prompt, maxTokens, limit, fill, std::move(done));
                return task;
        }
    }
    return spawn(
        [job = std::move(job), done = std::move(done)](std::stop_token stop) -> std::function<void()> {
            std::optional<std::string> text;
            std::exception_ptr error;
            try {
                text = job(stop);
            } catch (...) {
                error = std::current_exception();
            }
            return [done, text = std::move(text), error] {
                if (done) done(text, error);
            };
        },
        task);
}

void InferenceCenter::sendBuiltIn(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt,
                                  int maxTokens, double seconds, bool fill, Answer done) {
    PendingEngine pending;
    try {
        pending = fill ? engines_->fillEngine() : engines_->instructionEngine();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        onMain([done, error] {
            if (done) done(std::nullopt, error);
        });
        return;
    }
    // The engine's start is awaited off the main thread; the request is then built on it.
    spawn(
        [this, pending, task, prompt, maxTokens, seconds, fill, done](std::stop_token stop) -> std::function<void()> {
            std::shared_ptr<LocalInferenceRuntime> engine;
            std::exception_ptr error;
            try {
                engine = pending.wait(stop);
            } catch (...) {
                error = std::current_exception();
            }
            return [this, engine, error, task, prompt, maxTokens, seconds, fill, done] {
                if (error || !engine) {
                    if (done)
                        done(std::nullopt,
                             error ? error : std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
                    return;
                }
                requestEngine(task, engine, prompt, maxTokens, seconds, fill, done);
            };
        },
        task);
}

void InferenceCenter::requestEngine(const std::shared_ptr<CenterTask>& task,
                                    const std::shared_ptr<LocalInferenceRuntime>& engine, const ComposePrompt& prompt,
                                    int maxTokens, double seconds, bool fill, Answer done) {
    const bool separate = engine != builtInRuntime_;
    auto finish = [this, separate, done](std::optional<std::string> text, std::exception_ptr failure) {
        if (separate) engines_->releaseInstructionModelLater();
        if (done) done(std::move(text), failure);
    };
    if (task->cancelled()) {
        finish(std::nullopt, std::make_exception_ptr(cancellation()));
        return;
    }
    const auto base = engine->base();
    const auto loaded = serving(*engine);
    if (!base || !loaded) {
        finish(std::nullopt, std::make_exception_ptr(BuiltInRuntime::RuntimeError::failed()));
        return;
    }
    HTTPRequest request;
    try {
        std::vector<BuiltInRequest::Shot> shots;
        for (const auto& example : prompt.examples) shots.push_back({example.user, example.reply});
        const nlohmann::json body = BuiltInRequest::transformBody(prompt.system, prompt.user, shots, maxTokens,
                                                                  &*loaded, true,
                                                                  fill ? std::optional<double>(0.0) : std::nullopt);
        request.method = "POST";
        request.url = *base + (base->empty() || base->back() != '/' ? "/" : "") + "v1/chat/completions";
        request.timeout = seconds;
        request.setHeader("Authorization", "Bearer " + engine->key());
        request.setHeader("Content-Type", "application/json");
        request.body = body.dump();
    } catch (...) {
        finish(std::nullopt, std::current_exception());
        return;
    }
    spawn(
        [request, seconds, finish](std::stop_token stop) -> std::function<void()> {
            std::optional<std::string> text;
            std::exception_ptr failure;
            try {
                text = StreamingCompletionClient::local().rawText(request, StreamFormat::chat, seconds,
                                                                  instructionLimit, stop);
            } catch (...) {
                failure = std::current_exception();
            }
            return [finish, text = std::move(text), failure] { finish(text, failure); };
        },
        task);
}

// ---- Waiting for the active source

std::shared_ptr<CenterTask> InferenceCenter::requireReady(double seconds, std::function<void(std::exception_ptr)> done) {
    auto task = std::make_shared<CenterTask>();
    if (ready_) {
        onMain([done] {
            if (done) done(nullptr);
        });
        return task;
    }
    if (!loading_ || !(seconds > 0)) {
        const std::string reason = loading_ ? std::string(stillLoading) : status_;
        onMain([done, reason] {
            if (done) done(std::make_exception_ptr(ModelNotReady(reason)));
        });
        return task;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->task = task;
    waiter->done = std::move(done);
    waiters_.push_back(waiter);
    auto clock = clock_;
    const Clock::Instant deadline = clock->now() + duration(seconds);
    spawn(
        [this, clock, deadline, waiter](std::stop_token stop) -> std::function<void()> {
            clock->sleepUntil(deadline, stop);
            return [this, waiter] {
                if (waiter->answered) return;
                if (waiter->task->cancelled()) answer(waiter, std::make_exception_ptr(cancellation()));
                else if (ready_) answer(waiter, nullptr);
                else answer(waiter, std::make_exception_ptr(ModelNotReady(loading_ ? stillLoading : status_)));
            };
        },
        task);
    return task;
}

void InferenceCenter::answer(const std::shared_ptr<Waiter>& waiter, std::exception_ptr error) {
    if (waiter->answered) return;
    waiter->answered = true;
    std::erase(waiters_, waiter);
    // Wakes the deadline's worker; its hand-back finds the waiter answered.
    waiter->task->cancel();
    if (waiter->done) waiter->done(error);
}

void InferenceCenter::answerWaiters() {
    if (waiters_.empty() || waitersCheck_) return;
    waitersCheck_ = true;
    // Looked at once the current change of state is complete, not in the middle of it.
    onMain([this] { checkWaiters(); });
}

void InferenceCenter::checkWaiters() {
    waitersCheck_ = false;
    const auto waiting = waiters_;
    for (const auto& waiter : waiting) {
        if (ready_) answer(waiter, nullptr);
        else if (!loading_) answer(waiter, std::make_exception_ptr(ModelNotReady(status_)));
    }
}

}  // namespace moxel
