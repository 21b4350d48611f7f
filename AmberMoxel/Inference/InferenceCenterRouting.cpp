// Admitting applications and routing requests to the source that answers: the system model while
// it answers, else the active source's engine.
#include "Inference/InferenceCenter.h"
#include "Platform/HTTPStreaming.h"
#include "Completion/ModelErrors.h"

namespace moxel {

namespace {

HTTPError cancellation() { return HTTPError(HTTPError::Kind::cancelled, "The request was cancelled."); }

// The time a request is given: what is left, or the shortest time when nothing (or no number) is.
double givenSeconds(double seconds) {
    return seconds > InferenceCenter::shortestSeconds ? seconds : InferenceCenter::shortestSeconds;
}

}  // namespace

bool InferenceCenter::sourceAllowed() const { return activeEngine().allowedBy(policy()); }

void InferenceCenter::admit(const std::optional<std::string>& bundleID) const {
    if (!ready_) throw InferenceError::serviceUnavailable();
    // No request while the company's policy does not allow the active source: told as such.
    if (!sourceAllowed()) throw TurnedOffByCompany(activeEngine().turnedOffByCompany());
    // Text leaves the machine once the user consented, for the applications they allowed by
    // name and for the program's own requests, which name none (the template editor's line).
    if (usesRemote() && !remoteAccessPolicy().allows(bundleID)) throw ProviderError::denied();
}

InferenceCenter::Job InferenceCenter::completionJob(const CompletionRequest& request) const {
    if (systemModelAnswers()) {
        auto model = systemModel_;
        return [model, request](std::stop_token stop) { return model->completion(request, std::move(stop)); };
    }
    return activeEngine().completion(request);
}

std::optional<std::string> InferenceCenter::unreachableSentence() const {
    if (systemModelAnswers()) return std::nullopt;
    return activeEngine().unreachableSentence();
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
        return [this, done, text = std::move(text), error, lost, source, revision, unreachable] {
            if (source_ == source && revision == connectionRevision()) {
                if (lost) setLostConnection(unreachable.value_or("Could not connect to the model."));
                else if (text) setLostConnection(std::nullopt);
            }
            if (lost && source_ == source && revision == connectionRevision()) sourceEngine(source).connectionLost();
            if (done) done(text, error);
        };
    });
}

std::shared_ptr<CenterTask> InferenceCenter::send(const ComposePrompt& prompt, int maxTokens, double seconds,
                                                  bool fill, Answer done) {
    const double limit = givenSeconds(seconds);
    auto task = std::make_shared<CenterTask>();
    if (systemModelAnswers()) {
        auto model = systemModel_;
        std::vector<SystemModel::Turn> turns;
        for (const auto& example : prompt.examples) turns.push_back({example.user, example.reply});
        runRequest(task,
                   [model, prompt, turns, maxTokens, limit, fill](std::stop_token stop) {
                       return model->transform(prompt.system, prompt.user, turns, maxTokens, limit, fill,
                                               std::move(stop));
                   },
                   std::move(done));
        return task;
    }
    activeEngine().instruct(task, prompt, maxTokens, limit, fill, std::move(done));
    return task;
}

void InferenceCenter::runRequest(const std::shared_ptr<CenterTask>& task, Job job, Answer done) {
    spawn(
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
