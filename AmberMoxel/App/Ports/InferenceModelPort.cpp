/*
 * Connects the road to the inference center and turns exceptions into `ModelFailure` values, so
 * the road sees one kind of failure from both admission and completion. A request's life belongs
 * to the center, with only a weak handle kept for cancelling it. Warm-ups are different: their
 * threads are owned here in `warming_`, which has no lock, so `warm` and `stop` must not run at
 * the same time.
 */
#include "App/Ports/InferenceModelPort.h"

#include "Inference/InferenceCenter.h"
#include "Platform/Log.h"
#include "Completion/ModelErrors.h"
#include "Platform/ThreadName.h"

namespace moxel {

InferenceModelPort::~InferenceModelPort() { stop(); }

void InferenceModelPort::stop() {
    // Every thread is asked to stop before the first join, so they wind down together instead of
    // one after another.
    for (auto& w : warming_) w.thread.request_stop();
    warming_.clear();  // joins
}

ModelFailure InferenceModelPort::failureOf(std::exception_ptr error) {
    ModelFailure failure;
    try {
        // Rethrowing lets the catch clauses sort the error by type, the specific ones ahead of
        // `std::exception`. The pointer must not be null: `admit` passes the exception it has just
        // caught and `complete` tests it first. Something that is no `std::exception` leaves the
        // failure at its defaults, without a message.
        std::rethrow_exception(error);
    } catch (const InferenceError& e) {
        failure.timedOut = e.kind() == InferenceError::Kind::deadline;
        failure.noFailure = e.kind() == InferenceError::Kind::empty;
        failure.unavailable = e.kind() == InferenceError::Kind::serviceUnavailable;
        failure.message = e.what();
    } catch (const ProviderError& e) {
        failure.denied = e.kind() == ProviderError::Kind::denied;
        failure.message = e.what();
    } catch (const InferenceCenter::ModelNotReady& e) {
        failure.noFailure = true;
        failure.message = e.what();
    } catch (const std::exception& e) {
        failure.message = e.what();
    } catch (...) {
    }
    return failure;
}

bool InferenceModelPort::ready() { return inference_->ready(); }

std::optional<ModelFailure> InferenceModelPort::admit(const std::optional<std::string>& bundleID) {
    try {
        inference_->admit(bundleID);
        return std::nullopt;
    } catch (...) {
        return failureOf(std::current_exception());
    }
}

// The center runs the request on its worker; the engines call the request's partial sink on
// their own threads, and the answer comes back on the main thread.
RoadCancel InferenceModelPort::complete(CompletionRequest request, ModelAnswer done) {
    auto answer = [done = std::move(done)](std::optional<std::string> text, std::exception_ptr error) {
        if (!done) return;
        // An error wins over text: `done` gets either a failure or an answer, not both.
        if (error) done(std::nullopt, failureOf(error));
        else done(std::move(text), std::nullopt);
    };
    std::weak_ptr<CenterTask> task = inference_->complete(request, std::move(answer));
    return [task] {
        // Cancelling after the task is gone does nothing, so the road may keep this function as
        // long as it likes.
        if (auto t = task.lock()) t->cancel();
    };
}

void InferenceModelPort::warm(const CompletionRequest& request) {
    auto runtime = inference_->builtInRuntime();
    if (!runtime) return;
    // Erasing joins the thread, which is brief here because `done` is set as its last step. One
    // still running stays in the list so that this call does not wait for it: with A under way,
    // warming B only asks A to stop, and a later call removes A once it has finished.
    std::erase_if(warming_, [](const Warming& w) { return w.done->load(); });
    // The field moved on: an earlier warm-up is no longer worth finishing.
    for (auto& w : warming_) w.thread.request_stop();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own shares of the runtime and the flag and a copy of the request, so
    // neither the caller's request nor a move of the `Warming` entry can leave it with a dangling
    // reference.
    warming_.push_back(Warming{std::jthread([runtime, request, done](std::stop_token stop) {
                                   nameThisThread("model warm-up");
                                   // An exception leaving the thread would end the program, and
                                   // one skipping the flag below would keep the entry from being
                                   // cleared by later warm-ups.
                                   try {
                                       runtime->warm(request, stop);
                                   } catch (const std::exception& error) {
                                       Log::debug("PIPELINE", std::string("warm-up not sent: ") + error.what());
                                   } catch (...) {
                                   }
                                   *done = true;
                               }),
                               done});
}

void InferenceModelPort::warmInstructions() { inference_->engines().warmInstructionEngine(); }

void InferenceModelPort::reload() { inference_->reload(); }

std::string InferenceModelPort::label() { return inference_->activeName(); }

std::string InferenceModelPort::source() { return std::string(inference_->source().rawValue()); }

bool InferenceModelPort::remote() { return inference_->usesRemote(); }

bool InferenceModelPort::systemAnswers() { return inference_->systemModelAnswers(); }

}  // namespace moxel
