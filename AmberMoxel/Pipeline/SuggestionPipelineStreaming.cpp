// First words of a streamed reply, the typing hold before drawing, and the bookkeeping of a
// shown suggestion.
#include <algorithm>
#include <cmath>

#include "Completion/CompletionText.h"
#include "Latency/LatencyRecorder.h"
#include "Pipeline/GuessDrawing.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

std::optional<double> SuggestionPipeline::holdWait() const {
    if (!displayNotBefore_) return std::nullopt;
    double wait = std::min(*displayNotBefore_ - readClock(), longestHold);
    if (!(wait > shortestHold)) return std::nullopt;
    return wait;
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
    if (!external_) {
        if (!practiceAsSeen()) return;
    } else {
        if (!externalField_ || externalField_->canvas || !externalField_->isAtLineEnd()) return;
        if (!s_.display->plan(*externalField_)) return;
    }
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
                    mark(LatencyStage::held, d->revision);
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
    mark(LatencyStage::first, r);
    // The request's own record counts as shown once the words are on screen; the timing record
    // waits for the whole reply.
    const double started = draft->started;
    auto shown = [this, r, started] {
        endTrace(r, "shown");
        suggestionShown(started);
    };
    if (external_) {
        shown();
        return;
    }
    firstWordsUndrawn_ = r;
    afterGuessDrawn(
        practiceView_.lock(), life_,
        [this, r, shown] {
            if (firstWordsUndrawn_ == r) firstWordsUndrawn_.reset();
            if (open_.count(r)) shown();
        },
        [this, r] {
            if (firstWordsUndrawn_ != r) return;
            firstWordsUndrawn_.reset();
            endTrace(r, "abandoned");
        });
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
        mark(LatencyStage::held, r);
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
    manualPending_ = false;
    int latency = static_cast<int>(std::trunc((readClock() - started) * 1000.0));
    counting_.lastLatency = latency;
    if (automaticRequest_ && latency > SuggestionStats::slowDisplayMilliseconds) {
        ++counting_.deadlineMisses;
        publishStats();
    }
    if (externalField_) s_.records->worked(externalField_->bundleID, externalField_->canvas);
    ++counting_.displayed;
    publishStats();
}

void SuggestionPipeline::publishStats() {
    if (stats_ == counting_) return;
    stats_ = counting_;
    s_.records->statsPublished();
}

void SuggestionPipeline::clearContextCounts(bool clipboard, bool nearby) {
    if (clipboard) counting_.lastClipboardCharacters = 0;
    if (nearby) {
        counting_.lastNearbyCharacters = 0;
        nearby_.reset();
    }
    publishStats();
}

}  // namespace moxel
