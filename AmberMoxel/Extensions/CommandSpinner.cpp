/*
 * Shows a spinner for the command holding the current epoch and ignores requests tied to an older
 * one. open() takes an epoch and records where to draw, close() ends it, and hook() carries a
 * script's request to the main queue.
 */
#include "Extensions/CommandSpinner.h"

#include "Suggestion/CaretSpinner.h"

namespace moxel {

CommandSpinner::CommandSpinner(std::shared_ptr<MainQueue> main)
    : main_(std::move(main)), epoch_(std::make_shared<CaretLoadEpoch>()) {}

CommandSpinner::~CommandSpinner() { *alive_ = false; }

int CommandSpinner::open(const std::optional<Rect>& caret) { return open(nullptr, caret); }

int CommandSpinner::open(QQuickItem* view, const std::optional<Rect>& caret) {
    anchor_ = caret;
    view_ = view;
    open_ = true;
    return epoch_->raise();
}

void CommandSpinner::close(int epoch) {
    if (epoch != epoch_->value()) return;
    // Raised on closing too, so requests still queued from the ended command no longer match.
    epoch_->raise();
    open_ = false;
    set(false);
}

void CommandSpinner::set(bool on) {
    if (on && open_ && (view_ || anchor_)) {
        if (!spinner_) spinner_ = std::make_unique<CaretSpinner>();
        // The view is tried first; the caret position serves when the view is gone or cannot show
        // the spinner.
        if (!(view_ && spinner_->show(view_.data()))) {
            if (!anchor_) return set(false);
            spinner_->show(*anchor_);
        }
        loading_ = true;
        return;
    }
    loading_ = false;
    if (spinner_) spinner_->hide();
}

std::function<void(bool)> CommandSpinner::hook() {
    std::weak_ptr<bool> alive = alive_;
    auto epoch = epoch_;
    auto main = main_;
    return [this, alive, epoch, main](bool on) {
        const int seen = epoch->value();
        main->post([this, alive, epoch, seen, on] {
            auto live = alive.lock();
            if (!live || !*live) return;
            if (seen != 0 && seen == epoch->value() && open_) set(on);
        });
    };
}

}  // namespace moxel
