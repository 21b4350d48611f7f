// The script's serial worker, the guard that ends runaway script code, and the owner's settings.
#include "Extensions/ScriptRuntime.h"
#include "Platform/ThreadName.h"

#include <nlohmann/json.hpp>

namespace moxel {

// perform reads the clock from the caller's thread and sets it again on the worker, so both
// measure one deadline with the same clock. Without a value set, the continuous clock applies.
const TaskLocal<std::shared_ptr<Clock>> ExtensionScript::callerClock(Clock::continuous());

ExtensionScript::Runtime::~Runtime() {
    // Destroying a std::thread that is still joinable ends the process, so a worker not yet joined
    // or let go is waited for here without a limit.
    if (worker_.joinable()) close(std::chrono::milliseconds::max());
}

bool ExtensionScript::Runtime::close(std::chrono::milliseconds wait) {
    std::unique_lock guard(queueLock_);
    // closing_ stops new jobs and ends the loop after its current job; terminate_ makes the
    // guard's next poll end script code inside that job. Both are needed, since the loop does not
    // look at its queue while a job runs.
    closing_ = true;
    terminate_ = true;
    if (!worker_.joinable()) return true;  // never started, or already joined
    queueChanged_.notify_all();
    // The maximum means waiting without a limit. It has a branch of its own because adding it to
    // the current time in wait_for would overflow.
    bool ended = wait == std::chrono::milliseconds::max()
                     ? (queueChanged_.wait(guard, [this] { return finished_; }), true)
                     : queueChanged_.wait_for(guard, wait, [this] { return finished_; });
    guard.unlock();
    if (!worker_.joinable()) return ended;
    if (ended) {
        worker_.join();
    } else {
        worker_.detach();
    }
    return ended;
}

void ExtensionScript::Runtime::post(std::function<void()> job) {
    {
        std::lock_guard guard(queueLock_);
        // A job posted after closing is dropped without a sign. A perform waiting for it is ended
        // by its own timer or by the caller's stop.
        if (closing_) return;
        jobs_.push_back(std::move(job));
        // Started under the lock, so two threads posting at once cannot start two workers.
        if (!worker_.joinable()) worker_ = std::thread([this] { nameThisThread("script"); loop(); });
    }
    queueChanged_.notify_one();
}

bool ExtensionScript::Runtime::working() {
    std::lock_guard guard(queueLock_);
    return worker_.joinable();
}

void ExtensionScript::Runtime::loop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock guard(queueLock_);
            queueChanged_.wait(guard, [this] { return closing_ || !jobs_.empty(); });
            // Closing goes before waiting jobs: they are dropped, not run. Since post adds nothing
            // once closing_ is set, the queue can be cleared below without the lock.
            if (closing_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run without the lock, so others can post meanwhile. An exception leaving a job would end
        // the process, which is why perform's job catches what its body throws.
        job();
    }
    // Script values belong to the worker: release them here, the context last.
    jobs_.clear();
    analyzer.reset();
    commands.clear();
    compiled.clear();
    barLabels.clear();
    // The interrupt callback holds this runtime by plain pointer, so it is taken out before the
    // context is released.
    if (context) {
        context->setInterrupt({});
        context->setExceptionHandler({});
    }
    context.reset();
    {
        // Set last and under the lock: close cannot miss the change, and once it sees it the
        // script's values are already gone.
        std::lock_guard guard(queueLock_);
        finished_ = true;
    }
    queueChanged_.notify_all();
}

void ExtensionScript::Runtime::beginCall(std::shared_ptr<Clock> clock, Clock::Instant deadline, std::function<bool()> over) {
    callClock_ = std::move(clock);
    callDeadline_ = deadline;
    callOver = std::move(over);
    // A stop kept from the previous call would otherwise make this one look ended by the guard.
    stopped = Stopped::no;
}

void ExtensionScript::Runtime::endCall() {
    // Between calls there is no deadline, so the guard then looks at closing and memory alone. The
    // stop reason stays until the next beginCall.
    callClock_.reset();
    callOver = {};
}

bool ExtensionScript::Runtime::overrun() {
    // Native work asks often; the memory is measured about as often as script code's poll does.
    auto now = std::chrono::steady_clock::now();
    // With asks 20 and 60 milliseconds after a measurement, only the second measures again.
    // Closing and the deadline are checked at both.
    bool measure = now - memoryMeasured_ >= std::chrono::milliseconds(50);
    if (measure) memoryMeasured_ = now;
    return interrupt(measure);
}

bool ExtensionScript::Runtime::interrupt(bool memory) {
    // The order decides which reason is kept when several hold: closing, then time, then memory.
    // The two cheap tests also spare the heap walk when they already end the call.
    if (terminate_) {
        stopped = Stopped::closing;
        return true;
    }
    if (callClock_ && callClock_->now() >= callDeadline_) {
        stopped = Stopped::time;
        return true;
    }
    if (memory && context && context->memoryInUse() > memoryLimit) {
        stopped = Stopped::memory;
        return true;
    }
    return false;
}

std::optional<std::string> ExtensionScript::Runtime::stopSentence() const {
    switch (stopped) {
    case Stopped::no:
        return std::nullopt;
    case Stopped::memory:
        return package.name + " used too much memory.";
    case Stopped::time:
    case Stopped::closing:
        return package.name + " did not answer in time.";
    }
    return std::nullopt;
}

void ExtensionScript::Runtime::installGuard() {
    // The engine ends the running script when this answers true. Called with the default, it
    // measures the memory at each poll.
    context->setInterrupt([this] { return interrupt(); });
}

std::string ExtensionScript::Runtime::reason(const std::shared_ptr<ScriptValue>& value) {
    if (!value) return "error";
    if (value->isObject()) {
        auto message = value->forProperty("message");
        if (message && message->isString()) {
            auto text = message->toStringWithin(resultUnits);
            if (!text) return "error";  // too long to read, and so would be the object's own text
            // An Error with the message "no date" gives "no date". One with an empty message falls
            // through to the text of the object itself, as a thrown string does.
            if (!text->empty()) return *text;
        }
    }
    if (auto text = value->toStringWithin(resultUnits)) return *text;
    return "error";
}

// Turns stored option values into plain script data: texts, numbers as doubles, booleans, lists of
// strings, and rows as lists of objects with string cells.
ScriptAny ExtensionScript::Runtime::plainValues(const ExtensionPackage::Values& values) {
    ScriptAny::Dictionary out;
    for (const auto& [key, value] : values) {
        switch (value.kind()) {
        case SettingValue::Case::text:
            out[key] = *value.textValue();
            break;
        case SettingValue::Case::number:
            out[key] = static_cast<double>(*value.numberValue());
            break;
        case SettingValue::Case::flag:
            out[key] = *value.flagValue();
            break;
        case SettingValue::Case::choices: {
            ScriptAny::List list;
            for (const auto& entry : value.choicesValue().value_or(SettingValue::Choices{})) list.emplace_back(entry);
            out[key] = std::move(list);
            break;
        }
        case SettingValue::Case::rows: {
            ScriptAny::List list;
            for (const auto& row : value.rowsValue().value_or(SettingValue::Rows{})) {
                ScriptAny::Dictionary cells;
                for (const auto& [column, cell] : row) cells[column] = cell;
                list.emplace_back(std::move(cells));
            }
            out[key] = std::move(list);
            break;
        }
        }
    }
    return out;
}

// MARK: The handle

ExtensionScript::ExtensionScript(std::shared_ptr<Runtime> runtime) : runtime_(std::move(runtime)) {}

// The heap-made pointer is left undeleted on purpose: it keeps the runtime's memory in place while
// the worker that was let go still uses it.
ExtensionScript::~ExtensionScript() {
    // A script whose code the engine could not stop must not hold up its owner (a quit, say):
    // its worker is let go with the runtime it uses.
    if (runtime_ && !runtime_->close(closeWait)) new std::shared_ptr<Runtime>(std::move(runtime_));
}

const ExtensionPackage& ExtensionScript::package() const { return runtime_->package; }

Clock::Duration ExtensionScript::analysisLimit() const {
    std::lock_guard guard(runtime_->settingsLock);
    return runtime_->analysisLimit;
}

void ExtensionScript::setAnalysisLimit(Clock::Duration limit) {
    std::lock_guard guard(runtime_->settingsLock);
    runtime_->analysisLimit = limit;
}

bool ExtensionScript::networkAllowed() const {
    std::lock_guard guard(runtime_->settingsLock);
    return runtime_->networkAllowed;
}

// Read again at each fetch, so a change reaches a command that is already running from its next
// fetch on.
void ExtensionScript::setNetworkAllowed(bool allowed) {
    std::lock_guard guard(runtime_->settingsLock);
    runtime_->networkAllowed = allowed;
}

std::optional<std::string> ExtensionScript::region() const {
    std::lock_guard guard(runtime_->settingsLock);
    return runtime_->region;
}

void ExtensionScript::setRegion(std::optional<std::string> region) {
    std::lock_guard guard(runtime_->settingsLock);
    runtime_->region = std::move(region);
}

void ExtensionScript::setFetchTransport(FetchTransport transport) {
    std::lock_guard guard(runtime_->settingsLock);
    runtime_->fetchTransport = std::move(transport);
}

// The callback is called on the worker thread, after settingsLock is released, so it may use these
// setters itself.
void ExtensionScript::setOnLoading(OnLoading onLoading) {
    std::lock_guard guard(runtime_->settingsLock);
    runtime_->onLoading = std::move(onLoading);
}

std::optional<std::string> ExtensionScript::barLabel(int64_t label, int64_t remaining, std::stop_token stop) {
    Runtime* rt = runtime_.get();
    // A timeout, a stop, a failed load and an unknown label all end as no text, so the caller
    // needs no error handling for a label.
    try {
        return rt->perform<std::optional<std::string>>(
            labelLimit, rt->package.name + " did not answer in time.", stop,
            [rt, label, remaining](const std::function<bool()>&) { return rt->renderBar(label, remaining); });
    } catch (...) {
        return std::nullopt;
    }
}

void ExtensionScript::releaseBars(const std::vector<ExtensionBar>& bars) {
    std::vector<int64_t> labels;
    for (const ExtensionBar& bar : bars) {
        if (bar.label >= 0) labels.push_back(bar.label);
    }
    Runtime* rt = runtime_.get();
    if (labels.empty() || !rt->working()) return;  // a script that never ran made no labels
    // barLabels belongs to the worker, so the erasing is posted there and this call does not wait
    // for it.
    rt->post([rt, labels] {
        for (int64_t label : labels) rt->barLabels.erase(label);
    });
}

void ExtensionScript::releaseLabel(int64_t label) {
    Runtime* rt = runtime_.get();
    // Fixed-text bars carry -1 and own no function. Asking working() first keeps a release from
    // starting a worker just to erase nothing.
    if (label < 0 || !rt->working()) return;
    rt->post([rt, label] { rt->barLabels.erase(label); });
}

}  // namespace moxel
