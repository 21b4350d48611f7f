#pragma once
// Test doubles for the remote inference sources (header only; used by the inference tests,
// which link the application library):
//   RecordingHost   the center's side of RemoteSources: source, ready, loading, status, the load
//                   task and the callbacks, recorded for checks.
//   Script<T>       a blocking call answered by the test, call by call: the n-th call waits
//                   until answer(n, ...) or fail(n, ...) and ends early when its stop is requested.
//   FailingSecretStore  a key store whose reads, saves or removals fail with a sentence.
//   RemoteBed       all of the above around one RemoteSources on a manual main queue and clock;
//                   the Ollama listing and warm-up and the cloud completion are scripted.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Inference/RemoteSources.h"
#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/SecretStore.h"

namespace moxel::test {

class RecordingHost : public RemoteSources::Host {
public:
    InferenceSource currentSource = InferenceSource::builtIn;
    bool isReady = false;
    bool isLoading = false;
    std::string status = "Checking local models";
    std::function<void()> modelLoad;

    std::vector<InferenceSource> sourceAssignments;
    std::vector<InferenceSource> readies;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
    int resets = 0;
    int modelLoadCancels = 0;
    int builtInStops = 0;

    InferenceSource source() const override { return currentSource; }
    void setSource(InferenceSource source) override {
        currentSource = source;
        sourceAssignments.push_back(source);
    }
    bool ready() const override { return isReady; }
    void setReady(bool ready) override { isReady = ready; }
    bool loading() const override { return isLoading; }
    void setLoading(bool loading) override { isLoading = loading; }
    void setStatus(const std::string& text) override {
        status = text;
        statuses.push_back(text);
    }
    void cancelModelLoad() override {
        ++modelLoadCancels;
        if (modelLoad) modelLoad();
    }
    void setModelLoad(std::function<void()> cancel) override { modelLoad = std::move(cancel); }
    void stopBuiltInWriting() override { ++builtInStops; }
    void onReset() override { ++resets; }
    void onReady(InferenceSource source) override { readies.push_back(source); }
    void onError(const std::string& sentence) override { errors.push_back(sentence); }
};

template <class T>
class Script {
public:
    // The next call's answer; blocks until the test gives it or `stop` is requested (then throws
    // HTTPError cancelled, as the real transports do).
    T call(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        const int index = calls_++;
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return answers_.count(index) > 0; });
        if (!answers_.count(index)) throw HTTPError(HTTPError::Kind::cancelled, "The request was cancelled.");
        auto answer = answers_.at(index);
        if (answer.error) std::rethrow_exception(answer.error);
        return *answer.value;
    }

    void answer(int index, T value) {
        std::lock_guard lock(mutex_);
        answers_[index] = Answer{std::move(value), nullptr};
        changed_.notify_all();
    }
    template <class E>
    void fail(int index, E error) {
        std::lock_guard lock(mutex_);
        answers_[index] = Answer{std::nullopt, std::make_exception_ptr(std::move(error))};
        changed_.notify_all();
    }
    // Every call from now on gets this answer at once.
    void answerAll(T value) {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < 1000; ++i) answers_.try_emplace(i, Answer{value, nullptr});
        changed_.notify_all();
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Blocks until at least `n` calls were made (or ten seconds pass).
    bool waitForCalls(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= n; });
    }

private:
    struct Answer {
        std::optional<T> value;
        std::exception_ptr error;
    };
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<int, Answer> answers_;
    int calls_ = 0;
};

// A key store over MemorySecretStore whose operations can be made to fail.
class FailingSecretStore : public MemorySecretStore {
public:
    bool failReads = false;
    bool failSaves = false;
    bool failRemovals = false;
    static constexpr const char* sentence = "The keyring is locked. Unlock it and try again.";

    std::optional<std::string> read(const Secret& secret) override {
        if (failReads) throw std::runtime_error(sentence);
        return MemorySecretStore::read(secret);
    }
    void save(const std::string& value, const Secret& secret) override {
        if (failSaves) throw std::runtime_error(sentence);
        MemorySecretStore::save(value, secret);
    }
    void remove(const Secret& secret) override {
        if (failRemovals) throw std::runtime_error(sentence);
        MemorySecretStore::remove(secret);
    }
};

// One cloud completion as the bed saw it.
struct CompletionCall {
    CloudConfiguration configuration;
    std::string key;
    double seconds = 0;
    std::string prefix;
};

struct RemoteBed {
    RecordingHost host;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FailingSecretStore> keys = std::make_shared<FailingSecretStore>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RemoteSources::Environment environment;         // at construction
    RemoteSources::Environment currentEnvironment;  // at a rescan

    Script<std::vector<LocalModel>> listing;
    Script<bool> warming;
    Script<std::string> completion;
    std::mutex mutex;
    std::vector<std::string> warmed;  // model names, in order
    std::vector<CompletionCall> completions;

    std::unique_ptr<RemoteSources> sources;  // last: destroyed (and its workers stopped) first

    RemoteSources::Dependencies dependencies() {
        RemoteSources::Dependencies d;
        d.preferences = preferences;
        d.keyStore = keys;
        d.mainQueue = queue;
        d.environment = environment;
        d.uptime = clock;
        d.currentEnvironment = [this] { return currentEnvironment; };
        d.listOllama = [this](const OllamaClient&, std::stop_token stop) { return listing.call(stop); };
        d.warmOllama = [this](const OllamaClient&, const std::string& model, bool, std::stop_token stop) {
            {
                std::lock_guard lock(mutex);
                warmed.push_back(model);
            }
            warming.call(stop);
        };
        d.cloudCompletion = [this](const CloudConfiguration& configuration, const CompletionRequest& request,
                                   const std::string& key, std::stop_token stop) {
            {
                std::lock_guard lock(mutex);
                completions.push_back(CompletionCall{configuration, key, request.remaining, request.context.prefix});
            }
            return completion.call(stop);
        };
        return d;
    }

    RemoteSources& make() {
        sources = std::make_unique<RemoteSources>(host, dependencies());
        return *sources;
    }
    RemoteSources& make(RemoteSources::Dependencies d) {
        sources = std::make_unique<RemoteSources>(host, std::move(d));
        return *sources;
    }

    std::vector<CompletionCall> completionCalls() {
        std::lock_guard lock(mutex);
        return completions;
    }
    std::vector<std::string> warmedModels() {
        std::lock_guard lock(mutex);
        return warmed;
    }
};

}  // namespace moxel::test
