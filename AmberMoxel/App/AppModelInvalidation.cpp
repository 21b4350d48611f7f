// Dropping the shown suggestion together with everything on its way to becoming one, and what
// the model shows of the road: the grey text, the statistics, the action notice and the menu
// bar's status line.
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

const std::string& AppModel::visibleSuggestion() const { return d_->pipeline_->visibleSuggestion(); }

const SuggestionStats& AppModel::stats() const { return d_->pipeline_->stats(); }

// The road owns the request and its tasks: it drops them, gives a held-back accept key back,
// and tells the host, which closes the caret menus and cards.
void AppModel::invalidate(bool keepSlashMenu) { d_->pipeline_->invalidate(keepSlashMenu); }

void AppModel::setActionNotice(std::optional<ActionNotice> value) {
    if (d_->actionNotice_ == value) return;
    d_->actionNotice_ = std::move(value);
    emit actionNoticeChanged();
    emit menuBarChanged();
}

void AppModel::showActionFailure(const std::string& message) {
    ActionNotice failure{message, false};
    setActionNotice(failure);
    // Gone after 8 seconds on the continuous clock, unless a newer notice took its place.
    std::weak_ptr<bool> alive = d_->alive_;
    d_->pipeline_->timers().after(d_->continuous_, 8.0, [this, alive, failure] {
        auto a = alive.lock();
        if (a && *a && d_->actionNotice_ == failure) setActionNotice(std::nullopt);
    });
}

void AppModel::showLoading(const std::optional<std::string>& text) {
    const bool running = d_->actionNotice_ && d_->actionNotice_->busy;
    if (text) {
        // Only a running action's notice gives way, and only to the first line of a load.
        if (!running || d_->noticeBeforeLoading_) return;
        d_->noticeBeforeLoading_ = ActionNotice{d_->actionNotice_->text, true};
        setActionNotice(ActionNotice{*text + " The first time takes a little longer.", true});
        return;
    }
    if (!d_->noticeBeforeLoading_) return;
    if (running) setActionNotice(*d_->noticeBeforeLoading_);
    d_->noticeBeforeLoading_.reset();
}

std::string AppModel::noticeLine() const {
    if (const auto& card = d_->notices_->shown())
        return card->message.empty() ? card->title : card->title + ": " + card->message;
    if (d_->actionNotice_) return d_->actionNotice_->text;
    return {};
}

}  // namespace moxel
