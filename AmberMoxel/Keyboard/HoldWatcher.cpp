#include "Keyboard/HoldWatcher.h"

#include <algorithm>

#include "Platform/Clock.h"

namespace moxel {

// MARK: - HoldMachine

using Output = HoldMachine::Output;
using Phase = HoldMachine::Phase;

std::vector<Output> HoldMachine::modifiers(ShowKey::Modifiers d, double t) {
    Phase p = state_.phase;
    if (!key.isChord()) {
        ShowKey::Modifiers k = key.mods;
        bool exact = d == k;
        bool within = d.isSubset(k);
        switch (p) {
        case Phase::idle:
            if (exact) {
                if (seconds() == 0) {
                    state_ = {Phase::lit, 0};
                    return {Output::show};
                }
                state_ = {Phase::armed, t};
            } else if (!within) {
                state_ = {Phase::spoiled, 0};
            }
            return {};
        case Phase::armed:
            if (!exact) state_ = {within ? Phase::idle : Phase::spoiled, 0};
            return {};
        case Phase::pending:
            state_ = {Phase::idle, 0};
            return {};
        case Phase::lit:
            if (exact) return {};
            state_ = {within ? Phase::idle : Phase::spoiled, 0};
            return {Output::hide};
        case Phase::spoiled:
            if (d.empty()) state_ = {Phase::idle, 0};
            return {};
        }
        return {};
    }
    ShowKey::Modifiers c = ShowKey::down(key.chord.modifiers);
    bool held = c.isSubset(d);
    if (p == Phase::pending && !held) {
        state_ = {Phase::idle, 0};
        return {Output::giveBackChord};
    }
    if (p == Phase::lit && !held) {
        state_ = {Phase::idle, 0};
        return {Output::hide};
    }
    return {};
}

HoldMachine::ChordAnswer HoldMachine::chordDown(bool autorepeat, double t) {
    if (!key.isChord()) return {};
    switch (state_.phase) {
    case Phase::pending:
    case Phase::lit:
        return {true, {}};
    default:
        if (autorepeat) return {};
        if (seconds() == 0) {
            state_ = {Phase::lit, 0};
            return {true, {Output::show}};
        }
        state_ = {Phase::pending, t};
        return {true, {}};
    }
}

std::vector<Output> HoldMachine::advance(double t) {
    if ((state_.phase == Phase::armed || state_.phase == Phase::pending) && t >= state_.since + seconds()) {
        state_ = {Phase::lit, 0};
        return {Output::show};
    }
    return {};
}

std::vector<Output> HoldMachine::anotherKeyDown() {
    switch (state_.phase) {
    case Phase::armed:
        state_ = {Phase::spoiled, 0};
        return {};
    case Phase::pending:
        state_ = {Phase::idle, 0};
        return {Output::giveBackChord};
    case Phase::lit:
        if (key.isChord()) return {};
        state_ = {Phase::spoiled, 0};
        return {Output::hide};
    default:
        return {};
    }
}

std::vector<Output> HoldMachine::chordKeyUp() {
    switch (state_.phase) {
    case Phase::pending:
        state_ = {Phase::idle, 0};
        return {Output::giveBackChord};
    case Phase::lit:
        state_ = {Phase::idle, 0};
        return {Output::hide};
    default:
        return {};
    }
}

std::vector<Output> HoldMachine::reset() {
    Phase p = state_.phase;
    state_ = {Phase::idle, 0};
    if (p == Phase::pending) return {Output::giveBackChord};
    if (p == Phase::lit) return {Output::hide};
    return {};
}

// MARK: - HoldWatcher

HoldWatcher::HoldWatcher(std::shared_ptr<Clock> clock, std::shared_ptr<DelayedWork> timers, FrontPID frontPID)
    : clock_(clock ? std::move(clock) : Clock::uptime()), timers_(timers ? std::move(timers) : DelayedWork::qt()),
      frontPID_(std::move(frontPID)) {}

HoldWatcher::~HoldWatcher() {
    *alive_ = false;
    if (pending_) pending_->cancel();
}

double HoldWatcher::now() const { return seconds(clock_->now()); }

void HoldWatcher::configure(const ShowKey& key, ShowDelay delay) {
    if (key == machine_.key && delay == machine_.delay) return;
    apply(machine_.reset());
    machine_.key = key;
    machine_.delay = delay;
}

bool HoldWatcher::keyDown(uint16_t keyCode, KeyFlags flags, bool autorepeat, const KeyEvent* event) {
    if (repeating_) {
        if (*repeating_ == keyCode && autorepeat) return true;
        if (*repeating_ != keyCode || !autorepeat) repeating_.reset();
    }
    double t = now();
    bool swallow = false;
    std::vector<Output> outputs;
    const ShowKey& key = machine_.key;
    // A chord the application already has (its claim was not in place yet) is held by no one:
    // it is another key, never given back a second time.
    const bool passedOn = event && event->passedOn;
    if (key.isChord() && keyCode == key.chord.keyCode && KeyFlag::set(flags) == key.chord.modifiers && !passedOn) {
        auto answer = machine_.chordDown(autorepeat, t);
        swallow = answer.swallow;
        outputs = std::move(answer.outputs);
        if (swallow && !autorepeat) {
            repeating_ = keyCode;
            if (!held_) {
                HeldChord h{keyCode, flags, event ? std::optional<KeyEvent>(*event) : std::nullopt, std::nullopt};
                if (frontPID_) h.pid = frontPID_();
                held_ = std::move(h);
            }
        }
    } else if (!(machine_.state().phase == Phase::lit && !autorepeat &&
                 (keyCode == KeyCode::returnKey || keyCode == KeyCode::keypadEnter))) {
        // Return while lit fixes what the lights show; they stay on until the show key goes up.
        outputs = machine_.anotherKeyDown();
    }
    apply(outputs);
    return swallow;
}

void HoldWatcher::modifiersChanged(KeyFlags flags, uint16_t keyCode) {
    if (keyCode == KeyCode::function && (flags & KeyFlag::function) && onGlobe) onGlobe();
    apply(machine_.modifiers(ShowKey::down(flags), now()));
}

bool HoldWatcher::keyUp(uint16_t keyCode) {
    bool answer = false;
    if (repeating_ && *repeating_ == keyCode) {
        repeating_.reset();
        answer = true;
    }
    if (machine_.key.isChord() && keyCode == machine_.key.chord.keyCode) apply(machine_.chordKeyUp());
    return answer;
}

void HoldWatcher::apply(const std::vector<Output>& outputs) {
    for (Output o : outputs) {
        switch (o) {
        case Output::show:
            held_.reset();
            if (onShow) onShow();
            break;
        case Output::hide:
            held_.reset();
            if (onHide) onHide();
            break;
        case Output::giveBackChord:
            if (held_) {
                HeldChord h = std::move(*held_);
                held_.reset();
                if (onGiveBack) onGiveBack(h);
            }
            break;
        }
    }
    Phase p = machine_.state().phase;
    if (p == Phase::idle || p == Phase::spoiled) held_.reset();
    if (pending_) {
        auto item = std::move(pending_);
        pending_ = nullptr;
        item->cancel();
    }
    if (p == Phase::armed || p == Phase::pending) {
        double remaining = std::max(0.0, machine_.state().since + rawValue(machine_.delay) - now());
        std::weak_ptr<bool> alive = alive_;
        pending_ = timers_->after(remaining, [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            pending_ = nullptr;
            apply(machine_.advance(now()));
        });
    }
}

}  // namespace moxel
