/*
 * Gets text from the model for three kinds of line command and hands it back through a callback on
 * the main thread. Each entry point makes a shared Writing, waits for the source through
 * requireReady, and goes on in a callback that checks wanted and admits the application before
 * anything is sent. complete sends its one request straight from there. compose and rewrite move
 * to a worker, because the code they call asks the model in a blocking way; askFromWorker carries
 * each such request to the main queue and waits for its answer. The worker's outcome is posted
 * back, and wanted is read once more just before the caller is told.
 */
#include "Extensions/CommandWriting.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Library/BackgroundWork.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/SelectionRewrite.h"
#include "Extensions/WrittenText.h"
#include "Inference/InferenceCenter.h"
#include "Completion/ModelErrors.h"

namespace moxel {

namespace {

// One writing under way: the step the center runs now, and whether the caller still wants it.
struct Writing {
    // Touched on the main thread only: the workers carry the Writing along but read this flag
    // inside what they post back, so it needs no lock.
    bool wanted = true;
    // First the wait for the source; in complete the request takes its place once it is sent.
    // Requests made from a worker are cancelled through its stop token instead.
    std::shared_ptr<CenterTask> step;
    // The flag goes down before the step is cancelled, so an answer that arrives from within
    // cancel() already finds itself unwanted.
    void cancel() {
        wanted = false;
        if (step) step->cancel();
    }
};

// One model request made from a worker: sent by the center on the main thread, its answer
// awaited on the worker.
struct Asked {
    // Guards the fields below, which the answer fills in and the worker reads. The struct is
    // shared because the worker may give up first; a late answer then still has somewhere to
    // write.
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    std::optional<std::string> text;
    std::exception_ptr error;
};

// Blocks until the answer is in, so it must not be called on the main thread: the request is sent
// by a post that this same thread would have to run.
std::string askFromWorker(const std::weak_ptr<InferenceCenter>& center, const std::shared_ptr<MainQueue>& main,
                          const ComposeRequest::Prompt& prompt, int maxTokens, double seconds,
                          const std::stop_token& stop) {
    auto asked = std::make_shared<Asked>();
    // A slot made before the task exists. The first post fills it and the cancelling post reads
    // it, both on the main thread, so it needs no lock.
    auto task = std::make_shared<std::shared_ptr<CenterTask>>();  // main thread only
    auto answer = [asked](std::optional<std::string> text, std::exception_ptr error) {
        std::lock_guard guard(asked->lock);
        asked->done = true;
        asked->text = std::move(text);
        asked->error = error;
        asked->answered.notify_all();
    };
    ComposePrompt sent;
    sent.system = prompt.system;
    for (const auto& turn : prompt.examples) sent.examples.push_back({turn.user, turn.reply});
    sent.user = prompt.user;
    // The prompt goes along as a copy: when a stop ends the wait early, the caller's prompt may be
    // gone before this runs.
    main->post([center, task, sent, maxTokens, seconds, answer] {
        auto inference = center.lock();
        // Answering here, rather than just returning, releases the worker that waits below.
        if (!inference) return answer(std::nullopt, std::make_exception_ptr(CancellationError()));
        *task = inference->send(sent, maxTokens, seconds, false, answer);
    });
    std::unique_lock guard(asked->lock);
    while (!asked->done) {
        if (stop.stop_requested()) {
            main->post([task] {
                if (*task) (*task)->cancel();
            });
            throw CancellationError();
        }
        // A stop request does not wake this condition variable, so the wait is cut into steps of
        // 10 ms to notice one soon. The loop tests done itself, which also covers a wake-up
        // without an answer.
        asked->answered.wait_for(guard, std::chrono::milliseconds(10));
    }
    // Thrown again on the worker, so a failed request unwinds through the code that asked. An
    // answer with neither text nor error counts as empty text.
    if (asked->error) std::rethrow_exception(asked->error);
    return asked->text.value_or("");
}

}  // namespace

RoadCancel CommandWriting::compose(Note note, std::weak_ptr<BackgroundWork> work, std::shared_ptr<MainQueue> main,
                                   Written done) {
    auto writing = std::make_shared<Writing>();
    std::weak_ptr<InferenceCenter> center = inference_;
    auto fail = [writing, done](std::exception_ptr error) {
        if (writing->wanted && done) done(std::nullopt, error);
    };
    auto start = [writing, center, note = std::move(note), work, main, done, fail](std::exception_ptr notReady) {
        auto inference = center.lock();
        if (!writing->wanted || !inference) return;
        if (notReady) return fail(notReady);
        // admit refuses by throwing, and its exception becomes the error the caller gets. An empty
        // bundleID is passed on as no application.
        try {
            inference->admit(note.bundleID.empty() ? std::nullopt : std::optional<std::string>(note.bundleID));
        } catch (...) {
            return fail(std::current_exception());
        }
        // The user's name stays on this computer; the instruction model may want the language
        // named in the message.
        const bool remote = inference->usesRemote();
        // Stays false unless the built-in source has a chosen model with instructions of its own
        // that puts the system text into the first turn.
        bool languageInMessage = false;
        if (!remote && inference->source() == InferenceSource::builtIn) {
            auto chosen = inference->engines().chosenWritingModel();
            if (chosen && chosen->instructionsID) languageInMessage = chosen->instructions().systemInFirstTurn;
        }
        std::optional<std::string> writer = remote ? std::nullopt : note.writer;
        auto worker = work.lock();
        // The worker is held weakly until now, so waiting for the source does not keep it alive.
        // If it is gone or takes no more work, started is false and the caller is told of a
        // cancellation below.
        bool started = worker && worker->run([writing, center, main, note, writer, languageInMessage, done](std::stop_token stop) {
            std::optional<std::string> text;
            std::exception_ptr error;
            try {
                auto check = [&](const ComposeRequest::Prompt& prompt) {
                    return askFromWorker(center, main, prompt, checkTokens, checkSeconds, stop);
                };
                // The kind must be known before the writing, and finding it may itself cost a
                // model request, kept to checkTokens and checkSeconds.
                ComposeRequest::Kind kind = ComposeRequest::kind(note.note, check);
                auto ask = [&](const ComposeRequest::Prompt& prompt, double seconds) {
                    return askFromWorker(center, main, prompt, composeTokens, seconds, stop);
                };
                text = ComposeRequest::write(kind, note.note, note.before, note.around, note.tone, writer,
                                             languageInMessage, composeSeconds, ask);
                // Thrown inside the try so that it takes the path of other failures: the catch
                // below clears the text, and the caller gets either a text or an error, not an
                // empty string.
                if (text->empty()) throw InferenceError::empty();
            } catch (const CancellationError&) {
                // A cancelled writing ends here without a word to the caller.
                return;
            } catch (...) {
                text.reset();
                error = std::current_exception();
            }
            if (stop.stop_requested()) return;
            main->post([writing, done, text, error] {
                if (writing->wanted && done) done(text, error);
            });
        });
        if (!started) fail(std::make_exception_ptr(CancellationError()));
    };
    writing->step = inference_->requireReady(readyWait, std::move(start));
    return [writing] { writing->cancel(); };
}

// Needs no worker: there is one request, and its reply is handled in a callback. The script's
// result and the text before the command travel in the closures until the reply can be merged into
// them.
RoadCancel CommandWriting::complete(const ModelAsk& ask, CommandResult script, std::string before,
                                    std::string bundleID, Done done) {
    auto writing = std::make_shared<Writing>();
    std::weak_ptr<InferenceCenter> center = inference_;
    auto fail = [writing, done](std::exception_ptr error) {
        if (writing->wanted && done) done(std::nullopt, error);
    };
    auto send = [writing, center, ask, script = std::move(script), before = std::move(before),
                 bundleID = std::move(bundleID), done, fail](std::exception_ptr notReady) {
        auto inference = center.lock();
        if (!writing->wanted || !inference) return;
        if (notReady) return fail(notReady);
        try {
            inference->admit(bundleID.empty() ? std::nullopt : std::optional<std::string>(bundleID));
        } catch (...) {
            return fail(std::current_exception());
        }
        ComposePrompt prompt;
        prompt.system = ask.instruction;
        for (const auto& turn : ask.examples) prompt.examples.push_back({turn.user, turn.reply});
        prompt.user = ask.text;
        // Replaces the finished wait as the step, so a cancel from here on reaches the request
        // itself.
        writing->step = inference->send(
            prompt, int(ask.maxTokens), askSeconds, false,
            [writing, ask, script, before, done, fail](std::optional<std::string> reply, std::exception_ptr error) {
                if (!writing->wanted) return;
                // A reply missing without an error is reported as an empty one, so the caller has
                // an error to tell.
                if (error || !reply) return fail(error ? error : std::make_exception_ptr(InferenceError::empty()));
                std::optional<CommandResult> result;
                try {
                    // Cleaning the reply may throw too; that counts as a failure of the whole
                    // command and the script's own result is not delivered.
                    result = WrittenText::result(ask, *reply, script, before);
                } catch (...) {
                    return fail(std::current_exception());
                }
                if (done) done(std::move(result), nullptr);
            });
    };
    writing->step = inference_->requireReady(readyWait, std::move(send));
    return [writing] { writing->cancel(); };
}

// Follows the path of compose but has no kind to find out, and takes its time limit from the
// rewrite instead of a constant. What makes a rewrite unusable is decided by
// SelectionRewrite::run, which reports it by throwing.
RoadCancel CommandWriting::rewrite(Rewrite rewrite, std::weak_ptr<BackgroundWork> work, std::shared_ptr<MainQueue> main,
                                   Written done) {
    auto writing = std::make_shared<Writing>();
    std::weak_ptr<InferenceCenter> center = inference_;
    auto fail = [writing, done](std::exception_ptr error) {
        if (writing->wanted && done) done(std::nullopt, error);
    };
    auto start = [writing, center, rewrite = std::move(rewrite), work, main, done, fail](std::exception_ptr notReady) {
        auto inference = center.lock();
        if (!writing->wanted || !inference) return;
        if (notReady) return fail(notReady);
        try {
            inference->admit(rewrite.bundleID.empty() ? std::nullopt : std::optional<std::string>(rewrite.bundleID));
        } catch (...) {
            return fail(std::current_exception());
        }
        auto worker = work.lock();
        bool started = worker && worker->run([writing, center, main, rewrite, done](std::stop_token stop) {
            std::optional<std::string> text;
            std::exception_ptr error;
            try {
                auto ask = [&](const ComposeRequest::Prompt& prompt, double seconds) {
                    return askFromWorker(center, main, prompt, composeTokens, seconds, stop);
                };
                text = SelectionRewrite::run(rewrite.instruction, rewrite.note, rewrite.text, rewrite.seconds, ask);
            } catch (const CancellationError&) {
                return;
            } catch (...) {
                text.reset();
                error = std::current_exception();
            }
            if (stop.stop_requested()) return;
            main->post([writing, done, text, error] {
                if (writing->wanted && done) done(text, error);
            });
        });
        if (!started) fail(std::make_exception_ptr(CancellationError()));
    };
    writing->step = inference_->requireReady(readyWait, std::move(start));
    return [writing] { writing->cancel(); };
}

}  // namespace moxel
