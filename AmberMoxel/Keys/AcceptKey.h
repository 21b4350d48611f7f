#pragma once
// Recorded keys: the two accept keys, the selection-menu shortcut and a chord show key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Keys/KeyEvent.h"

namespace moxel {

// The modifier glyphs of a modifier set, in the fixed order ⌃ ⌥ ⇧ ⌘.
std::string modifierGlyphs(KeyFlags modifiers);

struct AcceptKey {
    uint16_t keyCode = 0;
    KeyFlags modifiers = 0;  // Shift, Control, Option, Command only
    std::string label;

    AcceptKey() = default;
    AcceptKey(uint16_t keyCode, KeyFlags modifiers, std::string label)
        : keyCode(keyCode), modifiers(modifiers), label(std::move(label)) {}

    // The accept key of a key-down event, or nothing for keys that cannot be one.
    static std::optional<AcceptKey> fromEvent(const KeyEvent& event);

    // Key code → name of the named keys (Tab ⇥, Space, arrows, F1 to F20, ...).
    static const std::vector<std::pair<uint16_t, std::string>>& names();
    static std::optional<std::string> name(uint16_t keyCode);
    static bool isFunctionKey(uint16_t keyCode);
    // Keys that are never an accept key: Escape, Control+Option+Space (a suggestion now) and a
    // key without a code of its own (`KeyCode::unknown`), which the window system cannot claim.
    static bool refused(uint16_t keyCode, KeyFlags modifiers);

    // {"keyCode":…,"modifiers":…,"label":…} in this order.
    nlohmann::ordered_json toJSON() const;
    // Nothing unless the object holds all three keys with values of the right kind, for a key
    // that is not refused and modifiers among the four.
    static std::optional<AcceptKey> fromJSON(const nlohmann::json& json);

    bool operator==(const AcceptKey&) const = default;
};

struct KeyShortcut {
    uint16_t keyCode = 0;
    KeyFlags modifiers = 0;
    std::string key;  // the key's name, without modifier glyphs

    KeyShortcut() = default;
    KeyShortcut(uint16_t keyCode, KeyFlags modifiers, std::string key)
        : keyCode(keyCode), modifiers(modifiers), key(std::move(key)) {}

    // A shortcut recorded from a held key-down event, or nothing when it may not be one.
    static std::optional<KeyShortcut> fromHeldKeyEvent(const KeyEvent& event);
    // Keys that may not be recorded with Command alone.
    static const std::vector<std::string>& reserved();
    // What recording refuses: an accept key refused, a key without Control, Option or Command
    // that is not a function key, a reserved key with Command alone.
    static bool refused(uint16_t keyCode, KeyFlags modifiers, const std::string& key);

    // "Ctrl+Super+/": the modifiers' names as this desktop writes them, then the key, in words
    // where Linux keyboards print one ("Ctrl+Backspace", "Alt+Tab").
    std::string display() const;

    // {"keyCode":…,"modifiers":…,"key":…} in this order.
    nlohmann::ordered_json toJSON() const;
    // Nothing unless all three keys hold values of the right kind, for a shortcut not refused.
    static std::optional<KeyShortcut> fromJSON(const nlohmann::json& json);

    bool operator==(const KeyShortcut&) const = default;
};

// Which recorded key the settings are capturing.
enum class ShortcutCapture { word, all, selection, show };

// A key label cut at its globe glyphs, for drawing the globe as a symbol.
struct KeyGlyphPart {
    bool globe = false;  // a globe symbol; otherwise `text` verbatim
    std::string text;
    bool operator==(const KeyGlyphPart&) const = default;
};
std::vector<KeyGlyphPart> keyGlyphParts(std::string_view label);

}  // namespace moxel
