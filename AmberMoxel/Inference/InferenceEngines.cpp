/*
 * Picks the runtime for each instruction or fill request, starts it on a worker thread when it
 * must load another model, and stops idle runtimes. A request gets a PendingEngine at once and
 * blocks on its shared handle elsewhere, so the main thread never waits for a model to load.
 * Workers touch only what they captured; changes to members are posted to the main queue and run
 * there only while alive_ exists. A new start first calls off the idle countdown, and a successful
 * one sets it going again.
 */
#include "Inference/InferenceEngines.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "Models/SystemMemory.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

HTTPError cancelled() { return HTTPError(HTTPError::Kind::cancelled, "The model start was cancelled."); }

}  // namespace

// ---- EngineStart

void EngineStart::wait(std::stop_token stop) const {
    std::unique_lock lock(mutex_);
    // The wait gives false only when a stop arrives before the end. A start that has already ended
    // passes straight through, so its own error wins over the caller's cancellation.
    if (!changed_.wait(lock, stop, [this] { return ended_; })) throw cancelled();
    if (error_) std::rethrow_exception(error_);
    // The start goes on for the others; a caller cancelled meanwhile gets its own cancellation.
    if (stop.stop_requested()) throw cancelled();
}

bool EngineStart::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

// The first outcome stays. The lock is dropped before the notification, so woken waiters don't run
// straight into a held mutex.
void EngineStart::finish(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

std::shared_ptr<LocalInferenceRuntime> PendingEngine::wait(std::stop_token stop) const {
    // Without a start there is nothing to wait for. A failed start leaves by exception, so the
    // runtime is returned only after a successful one.
    if (start) start->wait(stop);
    return runtime;
}

// ---- Threads

struct InferenceEngines::Release {
    // Lets work already posted to the main queue tell whether its slot still holds the release
    // that posted it.
    uint64_t serial = 0;
    std::jthread thread;
};

struct InferenceEngines::Start {
    std::shared_ptr<EngineStart> handle;
    // Shared with the worker, which sets it as its last step; a join after that is brief.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
};

namespace {
std::atomic<uint64_t> releaseSerial{0};
}

InferenceEngines::InferenceEngines(InferenceCenterLink& center, Setup setup, QObject* parent)
    : QObject(parent),
      center_(center),
      setup_(std::move(setup)),
      extensionModels_([] { return std::vector<BuiltInModel>{}; }),
      alive_(std::make_shared<int>(0)) {
    if (!setup_.clock) setup_.clock = Clock::continuous();
    // With the same object in both places separateInstruction() is false, and every instruction
    // and fill request goes to the writing runtime.
    if (!setup_.instruction) setup_.instruction = setup_.writing;
    toolModelID_ = BuiltInModel::defaultToolID;
    if (setup_.preferences) {
        if (auto stored = AppSettings::toolModel(*setup_.preferences)) toolModelID_ = *stored;
    }
}

InferenceEngines::~InferenceEngines() {
    // Goes first: work still in the main queue then finds its weak pointer expired and leaves the
    // members alone.
    alive_.reset();
    // Every thread is asked to stop before the first join, so they wind down side by side instead
    // of one after another.
    for (auto* slot : {&toolRelease_, &instructionRelease_}) {
        if (*slot) (*slot)->thread.request_stop();
    }
    for (auto& start : starts_) start->thread.request_stop();
    // Destroying a Release joins its jthread.
    toolRelease_.reset();
    instructionRelease_.reset();
    for (auto& start : starts_) {
        if (start->thread.joinable()) start->thread.join();
        // Changes nothing when the worker has reported its own outcome; otherwise it frees callers
        // still blocked on the handle.
        start->handle->finish(std::make_exception_ptr(cancelled()));
    }
    starts_.clear();
}

std::optional<BuiltInModel> InferenceEngines::served(const LocalInferenceRuntime& runtime) {
    auto model = runtime.loaded();
    // A loaded model alone is not enough; the runtime must also confirm that it runs it.
    if (model && runtime.runs(*model)) return model;
    return std::nullopt;
}

void InferenceEngines::setExtensionModels(std::function<std::vector<BuiltInModel>()> models) {
    // An empty function is replaced by one that returns no models, because extensionModels() calls
    // it unchecked and an empty std::function throws.
    if (models) extensionModels_ = std::move(models);
    else extensionModels_ = [] { return std::vector<BuiltInModel>{}; };
}

std::vector<BuiltInModel> InferenceEngines::extensionModels() const { return extensionModels_(); }

uint64_t InferenceEngines::memory() const { return setup_.memory ? setup_.memory : SystemMemory::physical(); }

std::optional<BuiltInModel> InferenceEngines::chosenWritingModel() const {
    const std::string id = center_.builtInModelID();
    for (const BuiltInModel& model : center_.catalogue()) {
        if (model.id != id) continue;
        if (setup_.downloads) {
            if (auto build = setup_.downloads->running(model)) return build;
        }
        return model;
    }
    return std::nullopt;
}

// ---- Tool models

void InferenceEngines::setToolModelID(const std::string& id) {
    if (toolModelID_ == id) return;
    toolModelID_ = id;
    emit toolModelIDChanged();
}

std::vector<BuiltInModel> InferenceEngines::toolModels() const {
    std::vector<BuiltInModel> answer;
    for (const BuiltInModel& model : center_.catalogue()) {
        if (model.purpose == BuiltInModel::Purpose::tool) answer.push_back(model);
    }
    // Fixed before the loop, so extension models are compared with the catalogue's entries only,
    // not with each other.
    const std::size_t fromCatalogue = answer.size();
    for (const BuiltInModel& model : extensionModels()) {
        // Worked out anew on each pass, since push_back may reallocate and invalidate earlier
        // iterators.
        const auto end = answer.begin() + static_cast<std::ptrdiff_t>(fromCatalogue);
        if (std::none_of(answer.begin(), end, [&](const BuiltInModel& m) { return m.id == model.id; }))
            answer.push_back(model);
    }
    return answer;
}

std::optional<BuiltInModel> InferenceEngines::toolModel(const std::optional<std::string>& named) const {
    const std::vector<BuiltInModel> tools = toolModels();
    std::vector<BuiltInModel> installed;
    if (setup_.downloads) {
        for (const BuiltInModel& model : tools) {
            if (auto build = setup_.downloads->running(model)) installed.push_back(*build);
        }
    }
    for (const BuiltInModel& build : installed) {
        if (build.id == toolModelID_) return build;
    }
    // An installed model goes before the chosen one that is not installed: with "b" chosen and
    // only "a" installed, "a" is returned.
    if (!installed.empty()) return installed.front();
    for (const BuiltInModel& model : tools) {
        if (model.id == toolModelID_) return model;
    }
    if (named) {
        for (const BuiltInModel& model : tools) {
            if (model.id == *named) return model;
        }
    }
    return std::nullopt;
}

void InferenceEngines::useToolModel(const BuiltInModel& model) {
    if (model.purpose != BuiltInModel::Purpose::tool) return;
    setToolModelID(model.id);
    if (setup_.preferences) AppSettings::setToolModel(*setup_.preferences, model.id);
    center_.checkUpdates();
}

// ---- Instruction and fill models

std::optional<BuiltInModel> InferenceEngines::instructionModel() const {
    if (center_.systemModelAnswers() || center_.source() != InferenceSource::builtIn) return std::nullopt;
    auto chosen = chosenWritingModel();
    if (!chosen) return std::nullopt;
    return chosen->instructions();
}

std::optional<std::string> InferenceEngines::fillModelID() const {
    if (center_.systemModelAnswers()) return center_.systemModelID();
    if (center_.source() != InferenceSource::builtIn) return std::nullopt;
    auto chosen = chosenWritingModel();
    if (!chosen) return std::nullopt;
    auto downloads = setup_.downloads;
    return chosen
        ->fill(memory(), center_.catalogue(),
               [downloads](const BuiltInModel& m) { return downloads && downloads->installed().count(m.id) > 0; })
        .id;
}

PendingEngine InferenceEngines::instructionEngine() {
    PendingEngine writing{setup_.writing, nullptr, true};
    if (!separateInstruction()) return writing;
    auto chosen = chosenWritingModel();
    if (!chosen || !chosen->instructionsID) return writing;
    auto start = startInstructionEngine(chosen->instructions(), "Loading " + chosen->name + "’s instruction model…");
    return PendingEngine{setup_.instruction, std::move(start), false};
}

PendingEngine InferenceEngines::fillEngine() {
    PendingEngine writing{setup_.writing, nullptr, true};
    if (!separateInstruction()) return writing;
    auto chosen = chosenWritingModel();
    if (!chosen) return writing;
    auto downloads = setup_.downloads;
    const BuiltInModel fill =
        chosen->fill(memory(), center_.catalogue(),
                     [downloads](const BuiltInModel& m) { return downloads && downloads->installed().count(m.id) > 0; });
    // The writing runtime already has this model as its own, so no second one is loaded.
    if (fill.id == chosen->id) return writing;
    // Taking the instruction path gives both kinds of request the same model and build, so they
    // share one start.
    if (fill.id == chosen->instructions().id) return instructionEngine();
    BuiltInModel build = fill;
    if (downloads) {
        if (auto installed = downloads->running(fill)) build = *installed;
    }
    auto start = startInstructionEngine(build, "Loading " + build.name + " to fill in the blanks…");
    return PendingEngine{setup_.instruction, std::move(start), false};
}

void InferenceEngines::warmInstructionEngine() {
    if (center_.source() != InferenceSource::builtIn || !center_.ready() || center_.systemModelAnswers()) return;
    if (!separateInstruction()) return;
    auto chosen = chosenWritingModel();
    if (!chosen || !chosen->instructionsID) return;
    const BuiltInModel instructions = chosen->instructions();
    // Already serving: warming only begins the idle countdown again.
    if (setup_.instruction->runs(instructions)) {
        releaseInstructionModelLater();
        return;
    }
    // The start under way sets the countdown itself when it ends.
    if (instructionStart_) return;
    if (!setup_.downloads || setup_.downloads->installed().count(chosen->id) == 0) return;
    startInstructionEngine(instructions, "Loading " + chosen->name + "’s instruction model…");
}

// ---- The shared start

std::shared_ptr<EngineStart> InferenceEngines::startInstructionEngine(const BuiltInModel& model,
                                                                      const std::string& text) {
    reap();
    // Done before the check below, so a runtime that already serves is not stopped by an old
    // countdown while the new request uses it. Whoever uses the runtime must schedule the release
    // again afterwards.
    cancelInstructionRelease();
    // Null tells the caller that there is nothing to wait for.
    if (setup_.instruction->runs(model)) return nullptr;
    const std::string build = model.engineKey();
    // Both id and build must match; a new build of the same model needs its own start.
    if (instructionStart_ && instructionStart_->id() == model.id && instructionStart_->build() == build)
        return instructionStart_;

    if (instructionStart_) {
        // A start for another model replaces the one under way.
        for (auto& start : starts_) {
            if (start->handle == instructionStart_) start->thread.request_stop();
        }
    }
    center_.onLoading(text);

    auto handle = std::make_shared<EngineStart>(model.id, build);
    auto start = std::make_unique<Start>();
    start->handle = handle;
    std::weak_ptr<int> alive = alive_;
    // The worker owns its runtime, queue and handle through shared pointers. It passes `this` on
    // but uses it only in the posted work, after the check of `alive`.
    start->thread = std::jthread([runtime = setup_.instruction, queue = setup_.queue, model, handle,
                                  done = start->done, alive, this](std::stop_token stop) {
        nameThisThread("engine start");
        std::exception_ptr error;
        try {
            runtime->start(model, stop);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) Log::info("MODEL", "The instruction model " + model.id + " did not start.");
        // Waiters are freed here, before the main thread does its bookkeeping, so they don't
        // depend on the main queue.
        handle->finish(error);
        queue->post([alive, this, handle] {
            if (alive.lock()) instructionStartEnded(handle);
        });
        // Set after the post, so the reap() in instructionStartEnded may still find it false. The
        // thread then stays in starts_ until a later reap() or the destructor.
        done->store(true);
    });
    starts_.push_back(std::move(start));
    instructionStart_ = handle;
    return handle;
}

void InferenceEngines::instructionStartEnded(const std::shared_ptr<EngineStart>& start) {
    // Only the record of this very start is cleared: an older start of the same model but
    // another build must not end the newer one.
    if (!instructionStart_ || instructionStart_ != start) return;
    instructionStart_ = nullptr;
    center_.onLoading(std::nullopt);
    auto served = InferenceEngines::served(*setup_.instruction);
    // The countdown begins only when the runtime really serves this model; after a failed start
    // there is nothing to release.
    if (served && served->id == start->id()) releaseInstructionModelLater();
    reap();
}

void InferenceEngines::cancelInstructionStart() {
    if (!instructionStart_) return;
    for (auto& start : starts_) {
        if (start->handle == instructionStart_) start->thread.request_stop();
    }
    instructionStart_ = nullptr;
    // Its end will find no record; withdraw its loading text now.
    center_.onLoading(std::nullopt);
}

void InferenceEngines::reap() {
    std::erase_if(starts_, [](const std::unique_ptr<Start>& start) {
        // Unfinished starts are kept, because joining one would block the main thread until its
        // load ended.
        if (!start->done->load()) return false;
        if (start->thread.joinable()) start->thread.join();
        return true;
    });
}

// ---- Idle release

void InferenceEngines::releaseToolLater() { schedule(toolRelease_, true); }
void InferenceEngines::releaseInstructionModelLater() { schedule(instructionRelease_, false); }
void InferenceEngines::cancelToolRelease() { cancel(toolRelease_); }
void InferenceEngines::cancelInstructionRelease() { cancel(instructionRelease_); }

void InferenceEngines::cancel(std::unique_ptr<Release>& slot) {
    if (!slot) return;
    // Wakes the sleeping worker, so that the join in reset() is short.
    slot->thread.request_stop();
    slot.reset();
}

void InferenceEngines::schedule(std::unique_ptr<Release>& slot, bool tool) {
    cancel(slot);
    auto release = std::make_unique<Release>();
    release->serial = ++releaseSerial;
    // Taken before the thread exists, so its start-up adds no time. Scheduled at second 0 and
    // again at second 50, the runtime stops at second 170, not 120.
    const Clock::Instant deadline = setup_.clock->now() + duration(idleSeconds);
    std::weak_ptr<int> alive = alive_;
    release->thread = std::jthread([clock = setup_.clock, queue = setup_.queue, deadline, serial = release->serial,
                                    alive, tool, this](std::stop_token stop) {
        nameThisThread("engine release");
        if (!clock->sleepUntil(deadline, stop) || stop.stop_requested()) return;
        queue->post([alive, tool, serial, this] {
            if (!alive.lock()) return;
            // The slot is looked up only after the check of `alive`, as it is a member. If release
            // 7 was replaced by 8, the work posted by 7 sees another serial and leaves.
            std::unique_ptr<Release>& slot = tool ? toolRelease_ : instructionRelease_;
            // Cancelled or replaced after the time came: nothing to do.
            if (!slot || slot->serial != serial) return;
            // Emptied before the runtime stops, so the release no longer counts as pending.
            slot.reset();
            Log::info("MODEL", tool ? "Releasing the tool model after idle time."
                                    : "Releasing the instruction model after idle time.");
            if (tool) setup_.tool->stop();
            else setup_.instruction->stop();
            // Comes after the stop, when the runtime no longer holds on to files of a superseded
            // build.
            center_.tidy();
        });
    });
    slot = std::move(release);
}

void InferenceEngines::stop() {
    // The start is told to give up before its runtime is stopped.
    cancelInstructionStart();
    if (setup_.tool) setup_.tool->stop();
    // When one runtime serves both, stopping it here would also end the writing model.
    if (separateInstruction()) setup_.instruction->stop();
}

}  // namespace moxel
