// Dropping the shown suggestion together with everything on its way to becoming one, and what
// the model shows of the road: the grey text, the statistics, the action notice and the menu
// bar's status line.
#include "App/AppModel.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

const std::string& AppModel::visibleSuggestion() const { return pipeline_->visibleSuggestion(); }

const SuggestionStats& AppModel::stats() const { return pipeline_->stats(); }

// The road owns the request and its tasks: it drops them, gives a held-back accept key back,
// and tells the host, which closes the caret menus and cards.
void AppModel::invalidate(bool keepSlashMenu) { pipeline_->invalidate(keepSlashMenu); }

void AppModel::setActionNotice(std::optional<ActionNotice> value) {
    if (actionNotice_ == value) return;
    actionNotice_ = std::move(value);
    emit actionNoticeChanged();
    emit menuBarChanged();
}

void AppModel::showActionFailure(const std::string& message) {
    ActionNotice failure{message, false};
    setActionNotice(failure);
    // Gone after 8 seconds on the continuous clock, unless a newer notice took its place.
    std::weak_ptr<bool> alive = alive_;
    pipeline_->timers().after(continuous_, 8.0, [this, alive, failure] {
        auto a = alive.lock();
        if (a && *a && actionNotice_ == failure) setActionNotice(std::nullopt);
    });
}

std::string AppModel::noticeLine() const {
    if (const auto& card = notices_->shown())
        return card->message.empty() ? card->title : card->title + ": " + card->message;
    if (actionNotice_) return actionNotice_->text;
    return {};
}

}  // namespace moxel
