// Dropping the shown suggestion together with everything on its way to becoming one.
#include "App/AppModel.h"

namespace moxel {

namespace {

void cancel(PipelineTaskHandle& task) {
    if (task && task->cancel) task->cancel();
    task.reset();
}

}  // namespace

void AppModel::setVisibleSuggestion(std::string value) {
    if (visibleSuggestion_ == value) return;
    visibleSuggestion_ = std::move(value);
    emit visibleSuggestionChanged();
}

void AppModel::invalidate(bool keepSlashMenu) {
    manualSuggestionPending = false;
    if (latencyOpen) call(services_.endLatencyRecords);
    cancel(confirmTask);
    throughActive = false;
    cancel(speculationTask);
    speculationActive = false;
    if (keptTrace) {
        if (latencyOpen) call(services_.finishKeptTrace, *keptTrace);
        keptTrace.reset();
    }
    session.cancel();
    emit sessionChanged();
    cancel(generation);
    cancel(deadlineTask);
    cancel(continuationTask);
    cancel(topUpTask);
    topUpOpen = false;
    setVisibleSuggestion({});
    cancel(slashTask);
    caretLoads.fetch_add(1);
    caretLoadingOpen = false;
    call(services_.setCaretLoading, false);
    expansionReplaceUTF16 = 0;
    pendingSnippet = false;
    pendingOffer = false;
    pendingLine = false;
    if (tabWaiting) {
        // The accept key was swallowed while the field was read: give it back rather than lose it.
        tabWaiting = false;
        call(services_.replayAcceptKey, pendingReplay);
    }
    call(services_.forgetHeldCaret);
    if (!keepSlashMenu) heldLine = false;
    acceptanceInFlight = false;
    queuedAcceptances.clear();
    call(services_.hideGuess);
    externalField = false;
    practiceView = false;
    practiceText.reset();
    practiceSelection.reset();
    if (!keepSlashMenu) {
        call(services_.closeSlashMenu);
        call(services_.closeEmojiMenu);
    }
    call(services_.closeSelectionMenu);
    call(services_.closeFillCard);
    if (pipeline_) pipeline_->invalidate(keepSlashMenu);
}

}  // namespace moxel
