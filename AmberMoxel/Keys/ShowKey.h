#pragma once
// The hold-to-show key as a value: modifier keys held alone, or a chord (a key with modifiers),
// and the delay it is held for; stored as JSON and as a number of seconds.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
    // The modifier's name as Linux keyboards label it ("Ctrl", "Alt", "Shift", "Super"; the
    // Globe key is the keyboard's "Fn").
    static const char* name(Modifier m);
    // The modifiers held in event flags (Function → globe, ...).
    static Modifiers down(KeyFlags flags);

    enum class Kind { modifiers, chord };
    Kind kind = Kind::modifiers;
    Modifiers mods;     // for `modifiers`
    KeyShortcut chord;  // for `chord`

    static ShowKey ofModifiers(Modifiers m) { return ShowKey{Kind::modifiers, m, {}}; }
    static ShowKey ofChord(KeyShortcut c) { return ShowKey{Kind::chord, {}, std::move(c)}; }
    // Ctrl alone: every keyboard has it and X reports it on its own, where the Fn (Globe) key
    // seldom reaches X at all. A stored Globe key still loads and works where X sees it.
    static ShowKey standard() { return ofModifiers(Modifiers::of({Modifier::control})); }

    bool isChord() const { return kind == Kind::chord; }
    // In words: "Ctrl", "Ctrl+Alt", "Fn", a chord as `KeyShortcut::display` ("Ctrl+J").
    std::string display() const;

    // {"modifiers":{"_0":[…]}} or {"chord":{"_0":{…}}}.
    nlohmann::json toJSON() const;
    // Throws ShowKeyDecodingError ("Invalid number of keys found, expected one." when the
    // object has not exactly one of the two keys; also for no modifier, Shift alone, or a chord
    // that recording refuses).
    static ShowKey fromJSON(const nlohmann::json& json);

    bool operator==(const ShowKey& o) const {
        return kind == o.kind && (kind == Kind::modifiers ? mods == o.mods : chord == o.chord);
    }
};

enum class ShowDelay { immediately, half, one, two };
double rawValue(ShowDelay delay);
std::optional<ShowDelay> showDelay(double raw);

}  // namespace moxel
