#pragma once
// One key event of the login session as the tap sees it, whatever the window system.
#include <cstdint>
#include <string>

#include "Keys/KeyCodes.h"

namespace moxel {

struct KeyEvent {
    enum class Type { keyDown, keyUp, flagsChanged };

    Type type = Type::keyDown;
    uint16_t keyCode = KeyCode::unknown;
    // The full flags: the modifier bits plus Caps Lock and Function.
    KeyFlags flags = 0;
    bool autorepeat = false;
    // The characters the key types with its modifiers (UTF-8, possibly empty).
    std::string text;
    // The characters of the key without modifiers (Shift aside).
    std::string charactersIgnoringModifiers;
    // Posted by this application (passes untouched).
    bool own = false;

    // Window-system detail: the X key code, and whether the event came through one of our
    // key grabs (only such events can be swallowed).
    unsigned int systemCode = 0;
    bool grabbed = false;
    // Already gone on to the application (no claim held it): taking it acts twice.
    bool passedOn = false;

    KeyFlags modifiers() const { return KeyFlag::set(flags); }
    bool operator==(const KeyEvent&) const = default;
};

}  // namespace moxel
