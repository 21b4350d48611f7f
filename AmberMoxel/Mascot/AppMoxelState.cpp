/*
 * Turns the readings and the accepted reactions into the properties that the mascot's view binds
 * to. update() looks for the end of a load, and refresh() then picks the mood and signals it if it
 * changed. reacted() runs beside this and leaves the mood alone. Both start delayed work that may
 * outlive the object, so those callbacks check `alive_` before touching a member.
 */
#include "Mascot/AppMoxelState.h"

#include <chrono>

#include "AppIcon/AppIconChoice.h"
#include "Platform/Clock.h"

namespace moxel {

namespace {

// MoxelPictures.cpp reads the same four words back into a reaction, so the two lists must stay
// alike.
const char* reactionName(MoxelReaction kind) {
    switch (kind.value) {
        case MoxelReaction::expanded: return "expanded";
        case MoxelReaction::refused: return "refused";
        case MoxelReaction::tookWord: return "tookWord";
        case MoxelReaction::tookAll: return "tookAll";
    }
    return "";
}

}  // namespace

// `paused` and `loading` are called at once, so they must be set by now; `ready` is first called
// when a load ends.
AppMoxelState::AppMoxelState(Readings readings, AppIconChoice* choice, std::shared_ptr<DelayedWork> work,
                             std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), readings_(std::move(readings)), choice_(choice), work_(std::move(work)), clock_(std::move(clock)) {
    // The state met at the start is no change: a load under way shows working, never done.
    loading_ = readings_.loading();
    if (choice_) connect(choice_, &AppIconChoice::pickedChanged, this, &AppMoxelState::wearingChanged);
    refresh();
}

AppMoxelState::~AppMoxelState() { *alive_ = false; }

QString AppMoxelState::moodName() const { return QString::fromStdString(MoxelNames::mood(mood_)); }

QString AppMoxelState::reactionKind() const { return reaction_ ? QString::fromLatin1(reactionName(*reaction_)) : QString(); }

QString AppMoxelState::wearing() const {
    return choice_ ? choice_->wearingId() : QString::fromStdString(AppIconPick::standard().id);
}

void AppMoxelState::update() {
    const bool loading = readings_.loading();
    // Only a step from loading to not loading counts, so repeated calls while idle do not show
    // done again.
    const bool ended = loading_ && !loading;
    loading_ = loading;
    if (ended && readings_.ready()) {
        // Set before the refresh() below, which would otherwise go straight from working to ready.
        finished_ = true;
        // Not kept: a second load that ends within the 2 s starts a wait of its own.
        work_->after(doneFor, [this, alive = std::weak_ptr<bool>(alive_)] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            finished_ = false;
            refresh();
        });
    }
    refresh();
}

void AppMoxelState::refresh() {
    // The order decides: a pause hides a load or a finish. A pause lifted within the 2 s still
    // shows done, because `finished_` is kept meanwhile.
    const MoxelMood mood = readings_.paused()    ? MoxelMood::paused
                           : readings_.loading() ? MoxelMood::working
                           : finished_           ? MoxelMood::done
                                                 : MoxelMood::ready;
    if (mood == mood_) return;
    mood_ = mood;
    emit moodChanged();
}

void AppMoxelState::reacted(MoxelReaction kind) {
    const double start = std::chrono::duration<double, std::milli>(clock_->now()).count();
    reaction_ = kind;
    // Kind and start share one signal, so both are stored before it is sent.
    reactionStart_ = start;
    emit reactionChanged();
    // Forgotten once played, unless a newer reaction took its place.
    work_->after(kind.duration(), [this, start, alive = std::weak_ptr<bool>(alive_)] {
        const auto living = alive.lock();
        // The start time tells reactions apart: if one began at 1000 ms and another at 1400, the
        // first one's callback finds 1400 and leaves the newer alone.
        if (!living || !*living || !reaction_ || reactionStart_ != start) return;
        reaction_.reset();
        reactionStart_ = -1;
        emit reactionChanged();
    });
}

}  // namespace moxel
