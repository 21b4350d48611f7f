// The next suggestion after the whole one was taken, and more words for a suggestion that has
// grown short.
#include <algorithm>

#include "Completion/CompletionText.h"
#include "Platform/Graphemes.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Text/SentenceCase.h"

namespace moxel {

// Covers the gap after the last words were taken while a top-up is still out. With an accept at
// 10.0 s this holds at 10.4 s and no longer at 10.5 s, so a slow answer can't hold the accept key
// beyond half a second.
bool SuggestionPipeline::waitingOnTopUp() const {
    return topUpTask_ && !session_.suggestion && session_.lastAcceptanceAt &&
           readClock() - *session_.lastAcceptanceAt < 0.5;
}

// One of these is enough, and takesAcceptKey() then claims the key as long as there is an external
// field. The tasks count as well as the visible text: a key pressed between two suggestions is
// still taken.
bool SuggestionPipeline::handlesAcceptance() const {
    return !visibleSuggestion_.empty() || acceptanceInFlight_ || continuationTask_ || waitingOnTopUp() ||
           pendingLine_ || slashTask_ || pendingSnippet_;
}

// ---- Continuation after acceptance

void SuggestionPipeline::scheduleContinuation() {
    // Dropped before the due time is looked at, so an older wait ends even when no new one starts.
    cancelTask(continuationTask_);
    auto due = session_.continuationDue();
    if (!due) return;
    uint64_t revision = session_.revision;
    double last = *session_.lastAcceptanceAt;
    continuationTask_ = startTask();
    auto task = continuationTask_;
    // A due time already past gives 0 rather than a negative wait: due at 12.0 and now 12.3 asks
    // without delay.
    double wait = std::max(*due - readClock(), 0.0);
    after(task, s_.continuous, wait, [this, task, revision, last] {
        if (task->cancelled) return;
        // The wait is over either way: a handle left behind would keep swallowing accept keys.
        if (continuationTask_ == task) continuationTask_ = nullptr;
        // Whatever happened during the wait wins: a changed revision, a new suggestion or a
        // dismissal makes this request stale.
        if (settings().paused || session_.revision != revision || session_.suggestion || session_.dismissed) return;
        if (!external_) {
            auto editor = practiceAsSeen();
            if (!editor) {
                invalidate();
                return;
            }
            requestPractice(editor, last, 0, false);
            return;
        }
        if (!externalField_) {
            invalidate();
            return;
        }
        // The field last seen goes along as the expected one, unlike in askAgain(), which passes
        // none to get a fresh read.
        std::optional<FieldSnapshot> expected = externalField_;
        requestExternal(last, 0, expected, "after-accept");
    });
}

// ---- Top-up

std::string SuggestionPipeline::shownWords(const std::optional<std::string>& suggestion) const {
    // Without a suggestion the result is empty; a phraseWords of 0 or less means no limit, and the
    // whole suggestion is shown.
    if (!suggestion) return {};
    auto set = settings();
    if (set.phraseWords <= 0) return *suggestion;
    return CompletionText::limited(*suggestion, set.phraseWords, set.separatePunctuation);
}

// One top-up runs at a time. An answer that adds nothing closes topUpOpen_, and while that is
// false each call returns here instead of asking the model again.
void SuggestionPipeline::topUp() {
    if (topUpTask_ || !topUpOpen_) return;
    auto set = settings();
    if (set.paused) return;
    if (!s_.model->ready()) return;
    if (session_.dismissed || !session_.suggestion) return;
    const std::string suggestion = *session_.suggestion;
    if (CompletionText::endsSentence(suggestion)) return;
    int phrase = set.phraseWords > 0 ? set.phraseWords : 4;
    // Long enough already. With a phrase of 4 words, 6 words still ask for more and 7 do not.
    if (CompletionText::wordCount(suggestion, set.separatePunctuation) > phrase + 2) return;

    // The text around the caret: the field's, or the own editor's whole text cut at the start
    // of its selection.
    TextContext around;
    if (externalField_) {
        around = externalField_->context;
    } else if (auto editor = practiceView_.lock()) {
        const std::string text = editor->text();
        around = TextContext(std::string_view(text), editor->selection().location);
    } else {
        return;
    }
    // The suggestion is treated as if it had been typed, so the model continues after its last
    // word.
    std::string prefix = around.prefix + suggestion + CompletionText::separator(suggestion, std::nullopt);
    TextContext question(prefix, around.suffix, "", "");
    std::optional<std::string> bundleID;
    if (externalField_) bundleID = externalField_->bundleID;
    // Taken before asking, since words may be accepted while the model works; extend() gets it
    // back together with the answer.
    auto reach = session_.reach();
    if (!reach) return;

    topUpTask_ = startTask();
    auto task = topUpTask_;
    auto answered = [this, task, question, reach = *reach](std::optional<std::string> text) {
        if (task->cancelled) return;
        task->stop = nullptr;
        topUpAnswered(task, question, reach, text.value_or(std::string()));
    };
    // A value from admit() means refusal, not permission.
    if (s_.model->admit(bundleID)) {
        // Refused here: no extra text, answered as the model would, on the main thread.
        std::weak_ptr<bool> life = life_;
        auto post = [life, answered] {
            if (auto alive = life.lock(); alive && *alive) answered(std::nullopt);
        };
        if (s_.main)
            s_.main->post(std::move(post));
        else
            post();
        return;
    }
    std::optional<PromptDirective> directive = s_.prompt->directive(question, bundleID);
    std::string clipboard;
    if (set.useClipboardContext) {
        if (auto contents = s_.prompt->readClipboard()) clipboard = ClipboardContext::usableText(*contents);
    }
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    // Nearby text gets at most 80 ms. If it is late the string is empty and the request goes out
    // without it.
    nearbyWaiting(externalField_, 0.08, task,
                  [this, life, weak, question, clipboard, directive, answered](std::string nearby) {
                      auto t = weak.lock();
                      if (!t || t->cancelled) return;
                      // No timing target and no partial text: a top-up is never shown word by word.
                      CompletionRequest asked = request(TextContext(question.prefix, question.suffix, clipboard, nearby),
                                                        topUpSeconds, std::nullopt, directive);
                      counting_.lastClipboardCharacters = static_cast<int>(graphemes::count(asked.context.clipboard));
                      counting_.lastNearbyCharacters = static_cast<int>(graphemes::count(asked.context.nearby));
                      ++counting_.modelRequests;
                      ++modelRequests_;
                      auto done = [life, answered](std::optional<std::string> text, std::optional<ModelFailure> failure) {
                          auto alive = life.lock();
                          if (!alive || !*alive) return;
                          // A failure counts as no text, which reaches topUpAnswered() as an empty
                          // answer and takes the same path as a useless one.
                          answered(failure ? std::nullopt : std::move(text));
                      };
                      Cancel stop = s_.model->complete(std::move(asked), std::move(done));
                      if (!t->cancelled && stop) t->stop = std::move(stop);
                  });
}

void SuggestionPipeline::topUpAnswered(const std::shared_ptr<Task>& task, const TextContext& question,
                                       const SuggestionSession::Reach& reach, const std::string& answer) {
    if (task->cancelled || session_.dismissed) return;
    topUpTask_ = nullptr;
    std::optional<std::string> extra;
    std::string prepared = CompletionText::prepared(answer);
    // An answer holding pieces of the prompt leaves extra unset, so it ends like an answer without
    // words.
    if (!CompletionText::containsPromptArtifact(prepared)) {
        if (auto kept = CompletionText::avoidingRepeatedSuffix(prepared, question)) {
            std::string text = CompletionText::prepared(*kept);
            // The separator already stands at the end of the question's prefix, so " and then"
            // becomes "and then"; an answer of blanks only becomes empty.
            std::size_t lead = text.find_first_not_of(" \t");
            text = lead == std::string::npos ? std::string() : text.substr(lead);
            text = SentenceCase::fit(text, question.prefix);
            extra = CompletionText::following(text, reach.text);
        }
    }
    // Read before extend() changes the suggestion, to tell below whether the visible part differs.
    std::string before = shownWords(session_.suggestion);
    if (extra && session_.extend(*extra, reach)) {
        // The suggestion has words again, so the planned request for a next one is no longer
        // needed.
        cancelTask(continuationTask_);
        if (acceptanceInFlight_) return;
        // With a limit of 3 words, growing from 5 to 8 leaves the visible words as they were, and
        // nothing is drawn again.
        if (shownWords(session_.suggestion) != before) renderRemainder();
        return;
    }
    // No words were gained. If the suggestion was used up in the meantime, the usual continuation
    // takes over.
    topUpOpen_ = false;
    if (!session_.suggestion) scheduleContinuation();
}

}  // namespace moxel
