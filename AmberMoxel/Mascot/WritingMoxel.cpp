/*
 * Keeps two things for the figure, the closed eyes and the last reaction. Both `typed()` and
 * `took()` drop the pending opening, so at most one delayed item is held at a time.
 */
#include "Mascot/WritingMoxel.h"

#include <chrono>

#include "Platform/Clock.h"

namespace moxel {

WritingMoxel::WritingMoxel(std::shared_ptr<DelayedWork> work, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), work_(std::move(work)), clock_(std::move(clock)) {}

WritingMoxel::~WritingMoxel() {
    *alive_ = false;
    cancelOpening();
}

void WritingMoxel::setEyesClosed(bool closed) {
    if (eyesClosed_ == closed) return;
    eyesClosed_ = closed;
    emit eyesClosedChanged();
}

void WritingMoxel::cancelOpening() {
    if (opening_) opening_->cancel();
    opening_.reset();
}

void WritingMoxel::typed() {
    setEyesClosed(true);
    cancelOpening();
    // The eyes open 2 s after the last change; a later change starts the wait again.
    opening_ = work_->after(openingDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
        // The flag is held weakly: a callback that still runs after destruction finds it gone or
        // false and returns before it touches `this`.
        const auto living = alive.lock();
        if (!living || !*living) return;
        opening_.reset();
        setEyesClosed(false);
    });
}

void WritingMoxel::took(bool all) {
    cancelOpening();
    setEyesClosed(false);
    reactionKind_ = all ? QStringLiteral("tookAll") : QStringLiteral("tookWord");
    reactionStart_ = std::chrono::duration<double, std::milli>(clock_->now()).count();
    emit reactionChanged();
}

}  // namespace moxel
