#include "Typing/TakeBackTyping.h"

namespace moxel {

TakeBackTyping::TakeBackTyping(TypeNow typeNow, std::shared_ptr<DelayedWork> timers, MayType mayType)
    : typeNow_(std::move(typeNow)), mayType_(std::move(mayType)), timers_(timers ? std::move(timers) : DelayedWork::qt()) {}

TakeBackTyping::~TakeBackTyping() {
    if (deadline_) deadline_->cancel();
}

bool TakeBackTyping::type(std::string_view text, int64_t deleting, pid_t pid) {
    if (!typeNow_) return false;
    flush();
    if (mayType_ && !mayType_(text, deleting, pid)) return false;
    pending_ = [typeNow = typeNow_, text = std::string(text), deleting, pid] { typeNow(text, deleting, pid); };
    deadline_ = timers_->after(longestWait, [this] { flush(); });
    return true;
}

void TakeBackTyping::released(uint16_t keyCode) {
    if (keyCode == KeyCode::deleteKey) flush();
}

void TakeBackTyping::flush() {
    if (deadline_) deadline_->cancel();
    deadline_.reset();
    if (auto work = std::exchange(pending_, nullptr)) work();
}

}  // namespace moxel
