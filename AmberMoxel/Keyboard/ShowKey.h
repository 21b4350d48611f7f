#pragma once
// The hold-to-show key: modifier keys held alone, or a chord (a key with modifiers), held for
// a chosen delay to light up what was fixed and noticed; `HoldMachine` decides, `HoldWatcher`
// feeds it from the keyboard tap and keeps a chord key held back from the application.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Keys/AcceptKey.h"

namespace moxel {

class ShowKeyDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ShowKey {
    enum class Modifier : uint8_t { globe, control, option, shift, command };
    // A set of modifiers, one bit per case in case order.
    struct Modifiers {
        uint8_t bits = 0;
        static Modifiers of(std::initializer_list<Modifier> list);
        bool contains(Modifier m) const { return bits & (1u << unsigned(m)); }
        void insert(Modifier m) { bits |= uint8_t(1u << unsigned(m)); }
        bool empty() const { return bits == 0; }
        int count() const { return __builtin_popcount(bits); }
        bool isSubset(Modifiers of) const { return (bits & ~of.bits) == 0; }
        Modifiers operator|(Modifiers o) const { return {uint8_t(bits | o.bits)}; }
        bool operator==(const Modifiers&) const = default;
    };
    static const char* rawValue(Modifier m);
    static std::optional<Modifier> modifier(std::string_view raw);
    static const char* glyph(Modifier m);
    // The modifiers held in event flags (Function → globe, ...).
    static Modifiers down(KeyFlags flags);

    enum class Kind { modifiers, chord };
    Kind kind = Kind::modifiers;
    Modifiers mods;     // for `modifiers`
    KeyShortcut chord;  // for `chord`

    static ShowKey ofModifiers(Modifiers m) { return ShowKey{Kind::modifiers, m, {}}; }
    static ShowKey ofChord(KeyShortcut c) { return ShowKey{Kind::chord, {}, std::move(c)}; }
    // The Globe key alone.
    static ShowKey standard() { return ofModifiers(Modifiers::of({Modifier::globe})); }

    bool isChord() const { return kind == Kind::chord; }
    std::string display() const;

    // {"modifiers":{"_0":[…]}} or {"chord":{"_0":{…}}}.
    nlohmann::json toJSON() const;
    // Throws ShowKeyDecodingError ("Invalid number of keys found, expected one." when the
    // object has not exactly one of the two keys).
    static ShowKey fromJSON(const nlohmann::json& json);

    bool operator==(const ShowKey& o) const {
        return kind == o.kind && (kind == Kind::modifiers ? mods == o.mods : chord == o.chord);
    }
};

enum class ShowDelay { immediately, half, one, two };
double rawValue(ShowDelay delay);
std::optional<ShowDelay> showDelay(double raw);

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
    using Cancel = std::function<void()>;

    HoldWatcher();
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
    std::function<double()> now;
    std::function<Cancel(double, std::function<void()>)> schedule;
    // The process in front when a chord is held (nothing when unknown).
    std::function<std::optional<int>()> frontPID;

private:
    void apply(const std::vector<HoldMachine::Output>& outputs);

    HoldMachine machine_;
    std::optional<HeldChord> held_;
    Cancel cancel_;
    std::optional<uint16_t> repeating_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
