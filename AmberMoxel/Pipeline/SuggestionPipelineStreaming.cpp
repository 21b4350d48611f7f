// First words of a streamed reply, the typing hold before drawing, and the bookkeeping of a
// shown suggestion.
#include <algorithm>
#include <cmath>

#include "Completion/CompletionText.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

std::optional<double> SuggestionPipeline::holdWait() const {
    if (!displayNotBefore_) return std::nullopt;
    double wait = std::min(*displayNotBefore_ - readClock(), longestHold);
    if (!(wait > shortestHold)) return std::nullopt;
    return wait;
}

void SuggestionPipeline::streamModel(std::shared_ptr<Task> task, const TextContext& context,
                                     const TextContext& request, uint64_t r, double started, double remaining,
                                     std::optional<double> target, bool verified) {
    auto draft = std::make_shared<SuggestionDraft>(r, context, started);
    draft->open = verified;
    draft_ = draft;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto partial = [this, life, weak, draft](std::string text) {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled) return;
        partialArrived(draft, std::move(text));
    };
    auto done = [this, life, weak, context, r, verified](std::optional<std::string> text,
                                                         std::optional<ModelFailure> failure) {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled) return;
        t->stop = nullptr;
        if (failure || !text) {
            modelFailed(t, r, failure.value_or(ModelFailure{.noFailure = true}));
            return;
        }
        textArrived(t, context, r, *text, verified);
    };
    auto stop = s_.stream(request, remaining, target, std::move(partial), std::move(done));
    if (!task->cancelled && stop) task->stop = std::move(stop);
    if (!task->cancelled && draft->open && draft_ == draft) openFirstWords(draft);
}

void SuggestionPipeline::partialArrived(const std::shared_ptr<SuggestionDraft>& draft, std::string text) {
    draft->first->mark(readClock());
    draft->arrived(std::move(text));
    showFirstWords(draft);
}

void SuggestionPipeline::openFirstWords(const std::shared_ptr<SuggestionDraft>& draft) {
    // The field's style is measured by the plan service on demand; nothing to wait for here.
    showFirstWords(draft);
}

void SuggestionPipeline::showFirstWords(const std::shared_ptr<SuggestionDraft>& draft) {
    if (!draft->open || draft->drawn || !draft->latest) return;
    if (session_.revision != draft->revision || session_.dismissed || session_.suggestion) return;
    auto offered = CompletionText::offered(*draft->latest, draft->context);
    if (offered.failure) return;
    auto set = settings();
    if (CompletionText::wordCount(offered.text, set.separatePunctuation) <= 0) return;
    // Early words are drawn only where they land right: a measured field with the caret at the
    // end of its line.
    if (!externalField_ || externalField_->canvas || !externalField_->isAtLineEnd()) return;
    if (!s_.plan || !s_.plan(*externalField_)) return;
    if (!draft->holdElapsed) {
        if (auto wait = holdWait()) {
            if (!holdTask_) {
                holdTask_ = startTask();
                std::weak_ptr<SuggestionDraft> weakDraft = draft;
                after(holdTask_, s_.continuous, *wait, [this, weakDraft] {
                    holdTask_ = nullptr;
                    auto d = weakDraft.lock();
                    if (!d) return;
                    d->holdElapsed = true;
                    showFirstWords(d);
                });
            }
            return;
        }
    }
    uint64_t r = draft->revision;
    if (!session_.receive(offered.text, r, readClock())) return;
    topUpOpen_ = true;
    if (!renderRemainder()) return;
    draft->draw(offered.text);
    endRecord(r, "shown");
    suggestionShown(draft->started);
}

void SuggestionPipeline::pauseForTyping(std::shared_ptr<Task> task, uint64_t r, bool modelWrote,
                                        std::function<void()> then) {
    auto wait = modelWrote ? holdWait() : std::nullopt;
    if (!wait) {
        then();
        return;
    }
    after(task, s_.continuous, *wait, [this, task, r, then = std::move(then)] {
        if (task->cancelled || session_.revision != r) return;
        then();
    });
}

void SuggestionPipeline::suggestionShown(double started) {
    if (deadlineTask_) {
        deadlineTask_->cancelled = true;
        for (auto id : deadlineTask_->timers) timers_.cancel(id);
        deadlineTask_->timers.clear();
    }
    engineMisses_ = 0;
    slowMisses_ = 0;
    int latency = static_cast<int>(std::trunc((readClock() - started) * 1000.0));
    counting_.lastLatency = latency;
    if (automaticRequest_ && latency > SuggestionStats::slowDisplayMilliseconds) {
        ++counting_.deadlineMisses;
        publishStats();
    }
    if (externalField_ && s_.worked) s_.worked(externalField_->bundleID, externalField_->canvas);
    ++counting_.displayed;
    publishStats();
}

void SuggestionPipeline::publishStats() {
    if (stats_ != counting_) stats_ = counting_;
}

}  // namespace moxel
