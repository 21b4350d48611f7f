/*
 * Lets a test decide when and how model work ends and then look at what the center did with it.
 * Calls into the runtime block on worker threads until the test grants a permit, take a scripted
 * outcome and leave a text record. The test meanwhile runs the center's main queue through
 * settle(), so callbacks land in plain fields on the test's own thread. Model records and the
 * files placed for them should be built from the same content, since size and hash are taken from
 * it.
 */
#pragma once
// Fakes of the inference center tests: a runtime whose starts wait for the test's word, a system
// model with a settable availability, model files placed in the test hub, and a center on a
// manual main queue and clock.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Inference/InferenceCenter.h"
#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "support/HubStandIn.h"

namespace moxel::test {

// A runtime that records what it is asked. Starts and replaces wait for allow() (one each)
// unless `gated` is false; each takes the next scripted outcome (success when none is left).
class FakeRuntime final : public LocalInferenceRuntime {
public:
    explicit FakeRuntime(bool gated = true) : gated_(gated) {}

    std::optional<BuiltInModel> loaded() const override {
        std::lock_guard lock(mutex_);
        // While nothing runs, loaded(), base() and key() all answer empty, even though base_ and
        // key_ keep their last values for the next start.
        return running_ ? loaded_ : std::nullopt;
    }
    std::optional<std::string> base() const override {
        std::lock_guard lock(mutex_);
        return running_ ? std::optional<std::string>(base_) : std::nullopt;
    }
    std::string key() const override {
        std::lock_guard lock(mutex_);
        return running_ ? key_ : std::string();
    }
    bool runs(const BuiltInModel& model) const override {
        std::lock_guard lock(mutex_);
        // Both the id and the engine key must match, so the same model with another engine key
        // does not count as running.
        return running_ && loaded_ && loaded_->id == model.id && loaded_->engineKey() == model.engineKey();
    }
    void start(const BuiltInModel& model, std::stop_token stop) override { serve("start", model, stop, true); }
    void replace(const BuiltInModel& model, std::stop_token stop) override { serve("replace", model, stop, false); }
    void stop() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("stop");
        running_ = false;
        loaded_.reset();
    }
    std::string completion(const CompletionRequest& request, std::stop_token) override {
        std::lock_guard lock(mutex_);
        // The call is recorded before the running check, so a completion that fails still shows up
        // in calls().
        calls_.push_back("completion:" + request.context.prefix);
        lastSeconds_ = request.remaining;
        if (!running_) throw BuiltInRuntime::RuntimeError::failed();
        return reply_;
    }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int,
                          double, std::stop_token) override {
        return reply_;
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

    // Lets one waiting start or replace go on.
    void allow(int n = 1) {
        {
            std::lock_guard lock(mutex_);
            // Permits add up and may come early: after allow(2), the next two starts or replaces
            // pass the gate without waiting.
            permits_ += n;
        }
        // The gate and waitForWaiting() share this condition variable, so waking a single thread
        // could pick the wrong one.
        changed_.notify_all();
    }
    void script(std::exception_ptr outcome) {
        std::lock_guard lock(mutex_);
        // A null pointer scripts a success. With script(nullptr) and then script(e), the first
        // start succeeds and the second throws e.
        outcomes_.push_back(std::move(outcome));
    }
    // Serves the model at once, as if started earlier.
    void serveNow(const BuiltInModel& model, std::string base = "http://127.0.0.1:9", std::string key = "fake-key") {
        // Bypasses the gate: no call is recorded, and neither a permit nor a scripted outcome is
        // used up.
        std::lock_guard lock(mutex_);
        running_ = true;
        loaded_ = model;
        base_ = std::move(base);
        key_ = std::move(key);
    }
    // Waits (bounded) until `n` starts or replaces wait at the gate.
    bool waitForWaiting(int n = 1) {
        std::unique_lock lock(mutex_);
        // Returns false when ten seconds pass first, so a test can fail here instead of hanging.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= n; });
    }
    int waitingNow() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // Goes through the copy from calls(), which takes the lock itself; mutex_ is not recursive
        // and must not be held here. The match is on the beginning of the entry, so "start:m1"
        // also counts "start:m10:...".
        for (const auto& call : calls())
            if (call.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    void setReply(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    double lastSeconds() const {
        std::lock_guard lock(mutex_);
        return lastSeconds_;
    }

private:
    // Common path of start and replace. A fresh start gives up the running model before it waits,
    // while a replace leaves the old one serving until the new one takes over. A replace that is
    // cancelled or throws therefore keeps the old model, and a failed start leaves none.
    void serve(const std::string& what, const BuiltInModel& model, std::stop_token stop, bool fresh) {
        std::unique_lock lock(mutex_);
        calls_.push_back(what + ":" + model.id + ":" + model.revision);
        if (fresh) {
            running_ = false;
            loaded_.reset();
        }
        if (gated_) {
            ++waiting_;
            changed_.notify_all();
            std::stop_callback wake(stop, [this] { changed_.notify_all(); });
            changed_.wait(lock, [&] { return permits_ > 0 || stop.stop_requested(); });
            --waiting_;
            // A permit wins over a stop: with both present the call uses the permit and goes on. A
            // cancelled call throws before it reaches the scripted outcomes, so the next call
            // finds them untouched.
            if (permits_ > 0) --permits_;
            else throw HTTPError(HTTPError::Kind::cancelled, "cancelled");
        }
        std::exception_ptr outcome;
        if (!outcomes_.empty()) {
            outcome = outcomes_.front();
            outcomes_.pop_front();
        }
        if (outcome) std::rethrow_exception(outcome);
        running_ = true;
        loaded_ = model;
    }

    bool gated_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
    int waiting_ = 0;
    std::deque<std::exception_ptr> outcomes_;
    bool running_ = false;
    std::optional<BuiltInModel> loaded_;
    std::string base_ = "http://127.0.0.1:9";
    std::string key_ = "fake-key";
    std::string reply_ = " you for the help";
    double lastSeconds_ = 0;
    // Entries in call order, such as "start:id:revision", "completion:prefix" and a bare "stop".
    std::vector<std::string> calls_;
};

// Answers with its own input, so a test can tell from the text alone which source replied and what
// it was given. The time limit and exact flag of the latest call are kept for checking.
class FakeSystemModel final : public SystemModel {
public:
    std::string name() const override { return "Sys Model"; }
    std::string id() const override { return "system.model"; }
    SystemModelAvailability availability() const override { return availability_; }
    std::string transform(const std::string& instruction, const std::string& text, const std::vector<Turn>&, int,
                          double seconds, bool exact, std::stop_token) override {
        std::lock_guard lock(mutex_);
        lastSeconds = seconds;
        lastExact = exact;
        return "system: " + instruction + " / " + text;
    }
    std::string completion(const CompletionRequest& request, std::stop_token) override {
        std::lock_guard lock(mutex_);
        lastSeconds = request.remaining;
        return "system completes " + request.context.prefix;
    }

    SystemModelAvailability availability_ = SystemModelAvailability::available;
    std::mutex mutex_;
    double lastSeconds = 0;
    bool lastExact = false;
};


// A writing or tool model record whose file holds `content` at `revision` (not yet on disk).
inline BuiltInModel modelRecord(const std::string& id, const std::string& content,
                                BuiltInModel::Purpose purpose = BuiltInModel::Purpose::writing,
                                const std::string& revision = "1111111111111111111111111111111111111111") {
    BuiltInModel model;
    model.id = id;
    model.name = "Model " + id;
    model.repository = "larkspindle/" + id + "-GGUF";
    model.revision = revision;
    model.file = id + ".gguf";
    // Size and hash come from the content, so a file placed with other content does not match its
    // record.
    model.bytes = static_cast<int64_t>(content.size());
    model.sha256 = sha256Hex(content);
    model.purpose = purpose;
    return model;
}

// Writes the model's file into the test hub.
inline void placeFile(const BuiltInModel& model, const std::string& content) {
    const auto file = ModelFiles::snapshotPath(model, ModelFiles::hub());
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the whole file is written out
    // before the function returns.
    std::ofstream(file, std::ios::binary) << content;
}

inline void removeFiles(const BuiltInModel& model) {
    std::error_code error;
    // Removes the whole repository folder, not just one file. The error code keeps a folder that
    // was never made from throwing.
    std::filesystem::remove_all(ModelFiles::repositoryFolder(model, ModelFiles::hub()), error);
}

// The model at an earlier build with other content.
inline BuiltInModel withEarlier(BuiltInModel model, const BuiltInModel& earlier) {
    // The model came in by value, so the caller's record keeps its own list of earlier builds.
    model.earlier.push_back(earlier.build());
    return model;
}

// Runs the main queue until `done` holds (bounded: the work comes from worker threads).
template <class Predicate>
bool settle(ManualMainQueue& queue, Predicate done) {
    // 20,000 rounds of at least 500 microseconds give the workers ten seconds or more. Each round
    // drains first, so `done` sees the effects of tasks already queued.
    for (int step = 0; step < 20000; ++step) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    queue.drain();
    return done();
}

// What the callbacks of the center saw.
struct Callbacks {
    int resets = 0;
    std::vector<InferenceSource> readies;
    std::vector<std::optional<std::string>> loadings;
    std::vector<std::string> errors;

    // The handlers hold a pointer to this object, so it must stay in place and outlive every
    // callback from the center.
    void attach(InferenceCenter& center) {
        center.onReset = [this] { ++resets; };
        center.onReady = [this](InferenceSource source) { readies.push_back(source); };
        center.onLoading = [this](std::optional<std::string> text) { loadings.push_back(std::move(text)); };
        center.onError = [this](const std::string& text) { errors.push_back(text); };
    }
};

inline std::string errorText(const std::exception_ptr& error) {
    try {
        // A null pointer gives the empty text. An exception not derived from std::exception passes
        // through to the caller.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace moxel::test
