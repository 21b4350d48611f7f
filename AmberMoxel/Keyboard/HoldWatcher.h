#pragma once
// Watching the hold-to-show key (Keys/ShowKey.h): `HoldMachine` decides, `HoldWatcher` feeds
// it from the keyboard tap and keeps a chord key held back from the application.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Keys/ShowKey.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class Clock;

class HoldMachine {
public:
    enum class Output { show, hide, giveBackChord };
    enum class Phase { idle, armed, pending, lit, spoiled };
    struct State {
        Phase phase = Phase::idle;
        double since = 0;  // for armed and pending
        bool operator==(const State&) const = default;
    };
    struct ChordAnswer {
        bool swallow = false;
        std::vector<Output> outputs;
    };

    HoldMachine(ShowKey key = ShowKey::standard(), ShowDelay delay = ShowDelay::half)
        : key(std::move(key)), delay(delay) {}

    std::vector<Output> modifiers(ShowKey::Modifiers down, double t);
    ChordAnswer chordDown(bool autorepeat, double t);
    std::vector<Output> advance(double t);
    std::vector<Output> anotherKeyDown();
    std::vector<Output> chordKeyUp();
    std::vector<Output> reset();

    const State& state() const { return state_; }

    ShowKey key;
    ShowDelay delay;

private:
    double seconds() const { return rawValue(delay); }
    State state_;
};

class HoldWatcher {
public:
    struct HeldChord {
        uint16_t keyCode = 0;
        KeyFlags flags = 0;
        std::optional<KeyEvent> down;
        // The process the key was typed into (nothing when unknown); it is given back only there.
        std::optional<int> pid;
        bool operator==(const HeldChord&) const = default;
    };
    // The process in front when a chord is held (nothing when unknown).
    using FrontPID = std::function<std::optional<int>()>;

    // The delay runs on `clock` (default: uptime) and `timers` (default: Qt's event loop); without
    // `frontPID` a held chord's process is unknown.
    explicit HoldWatcher(std::shared_ptr<Clock> clock = nullptr, std::shared_ptr<DelayedWork> timers = nullptr,
                         FrontPID frontPID = {});
    ~HoldWatcher();

    void configure(const ShowKey& key, ShowDelay delay);
    // The tap's hooks: true swallows.
    bool keyDown(uint16_t keyCode, KeyFlags flags, bool autorepeat, const KeyEvent* event);
    void modifiersChanged(KeyFlags flags, uint16_t keyCode);
    bool keyUp(uint16_t keyCode);

    const HoldMachine& machine() const { return machine_; }
    const std::optional<HeldChord>& held() const { return held_; }

    std::function<void()> onShow;
    std::function<void()> onHide;
    std::function<void(const HeldChord&)> onGiveBack;
    std::function<void()> onGlobe;

private:
    void apply(const std::vector<HoldMachine::Output>& outputs);
    double now() const;

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<DelayedWork> timers_;
    FrontPID frontPID_;

    HoldMachine machine_;
    std::optional<HeldChord> held_;
    std::shared_ptr<DelayedWork::Item> pending_;
    std::optional<uint16_t> repeating_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
