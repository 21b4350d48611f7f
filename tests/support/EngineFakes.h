#pragma once
// Fakes for the engines and the built-in downloads: a model runtime without a process (whose
// starts can be held or made to fail), an inference center that records what it was asked, and
// model records with made-up digests.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Inference/InferenceEngines.h"
#include "Models/BuiltInModel.h"
#include "Platform/HTTPStreaming.h"
#include "Runtime/BuiltInRuntime.h"
#include "support/HubStandIn.h"

namespace moxel::test::engine_fakes {

// A model record whose file digest is made from its id and `build`.
inline BuiltInModel fakeModel(const std::string& id, BuiltInModel::Purpose purpose, int memoryGB = 4,
                              const std::string& build = "1") {
    BuiltInModel model;
    model.id = id;
    model.name = "Model " + id;
    model.repository = "larkspindle/" + id + "-GGUF";
    model.file = id + ".gguf";
    model.sha256 = sha256Hex(id + "@" + build);
    model.revision = model.sha256.substr(0, 40);
    model.bytes = 1000;
    model.purpose = purpose;
    model.memoryGB = memoryGB;
    return model;
}

// A runtime that serves any model at once, or holds its starts until released. stop() ends a
// held start with RuntimeError::failed, as the real runtime does when its child is stopped.
class FakeRuntime final : public LocalInferenceRuntime {
public:
    std::optional<BuiltInModel> loaded() const override {
        std::lock_guard lock(mutex_);
        return loaded_;
    }
    std::optional<std::string> base() const override {
        std::lock_guard lock(mutex_);
        if (!loaded_) return std::nullopt;
        return std::string("http://127.0.0.1:9");
    }
    std::string key() const override { return "fake-key"; }
    bool runs(const BuiltInModel& model) const override {
        std::lock_guard lock(mutex_);
        return loaded_ && loaded_->id == model.id && loaded_->engineKey() == model.engineKey();
    }
    void start(const BuiltInModel& model, std::stop_token stop = {}) override {
        std::unique_lock lock(mutex_);
        const int generation = ++generation_;
        loaded_.reset();
        started_.push_back(model.id);
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return !holding_ || generation_ != generation; });
        if (stop.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "The model start was cancelled.");
        if (generation_ != generation) throw BuiltInRuntime::RuntimeError::failed();
        if (failing_) throw BuiltInRuntime::RuntimeError::failed();
        loaded_ = model;
    }
    void replace(const BuiltInModel& model, std::stop_token stop = {}) override { start(model, stop); }
    void stop() override {
        std::lock_guard lock(mutex_);
        ++stops_;
        ++generation_;
        loaded_.reset();
        changed_.notify_all();
    }
    std::string completion(const CompletionRequest&, std::stop_token) override { return ""; }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return "";
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

    // Test controls.
    void hold(bool holding) {
        std::lock_guard lock(mutex_);
        holding_ = holding;
        changed_.notify_all();
    }
    void fail(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Serves the model as if a start had ended (no start is recorded).
    void serve(const BuiltInModel& model) {
        std::lock_guard lock(mutex_);
        loaded_ = model;
    }
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }
    // Blocks until `n` starts have begun (bounded).
    bool waitForStarts(std::size_t n) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= n; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::optional<BuiltInModel> loaded_;
    std::vector<std::string> started_;
    int stops_ = 0;
    int generation_ = 0;
    bool holding_ = false;
    bool failing_ = false;
};

// An inference center reduced to the state the engines and downloads read, recording what
// they ask of it.
class FakeCenter final : public InferenceCenterLink {
public:
    InferenceSource sourceValue = InferenceSource::builtIn;
    InferenceSource browserValue = InferenceSource::builtIn;
    bool readyValue = true;
    bool loadingValue = false;
    std::optional<std::string> loadingID;
    bool standingInValue = false;
    bool systemAnswers = false;
    std::optional<std::string> systemID;
    std::string chosenID;
    std::vector<BuiltInModel> models;

    std::vector<std::optional<std::string>> loadingTexts;
    std::vector<std::string> errors;
    // "setBuiltInModelID <id>", "switchToBuiltIn", "loadBuiltIn", "standIn <id or -> <failed or ->",
    // "dropChosenModel", "tidy", "checkUpdates", "ended <id> <kind> <update>", "moved <id>".
    std::vector<std::string> calls;

    InferenceSource source() const override { return sourceValue; }
    InferenceSource browserSource() const override { return browserValue; }
    bool ready() const override { return readyValue; }
    bool loading() const override { return loadingValue; }
    std::optional<std::string> loadingBuiltInModelID() const override { return loadingID; }
    bool standingIn() const override { return standingInValue; }
    bool systemModelAnswers() const override { return systemAnswers; }
    std::optional<std::string> systemModelID() const override { return systemID; }
    std::string builtInModelID() const override { return chosenID; }
    std::vector<BuiltInModel> catalogue() const override { return models; }

    void setBuiltInModelID(const std::string& id) override {
        chosenID = id;
        calls.push_back("setBuiltInModelID " + id);
    }
    void switchToBuiltIn() override {
        sourceValue = InferenceSource::builtIn;
        calls.push_back("switchToBuiltIn");
    }
    void loadBuiltIn() override { calls.push_back("loadBuiltIn"); }
    void standIn(const std::optional<BuiltInModel>& model, const std::optional<std::string>& failed) override {
        calls.push_back("standIn " + (model ? model->id : std::string("-")) + " " + failed.value_or("-"));
    }
    void dropChosenModel() override {
        readyValue = false;
        loadingValue = false;
        standingInValue = false;
        calls.push_back("dropChosenModel");
    }
    void tidy() override { calls.push_back("tidy"); }
    void onLoading(const std::optional<std::string>& text) override { loadingTexts.push_back(text); }
    void onError(const std::string& text) override { errors.push_back(text); }
    void checkUpdates() override { calls.push_back("checkUpdates"); }
    void updateEnded(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) override {
        const char* kind = outcome.kind == ModelDownloads::Outcome::Kind::finished    ? "finished"
                           : outcome.kind == ModelDownloads::Outcome::Kind::cancelled ? "cancelled"
                                                                                      : "failed";
        calls.push_back("ended " + model.id + " " + kind + " " + (wasUpdate ? "update" : "first"));
    }
    void updateMoved(const BuiltInModel& build) override { calls.push_back("moved " + build.id); }

    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& each : calls) n += each == call;
        return n;
    }
};

}  // namespace moxel::test::engine_fakes
