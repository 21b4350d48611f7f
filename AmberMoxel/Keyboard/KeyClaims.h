#pragma once
// The keys the application may act on right now, and so may swallow: the window system can
// only take a key away from the application in front when it was claimed before it was
// pressed, so the tap claims exactly these and releases every claim as soon as it lapses.
#include <cstdint>
#include <optional>
#include <vector>

#include "Keys/AcceptKey.h"

namespace moxel {

struct KeyClaim {
    uint16_t keyCode = 0;
    KeyFlags modifiers = 0;     // exactly these (Shift, Control, Option, Command)
    bool anyModifiers = false;  // with whatever modifiers
    bool operator==(const KeyClaim&) const = default;
};

struct KeyClaims {
    std::vector<KeyClaim> keys;
    // Every key pressed without Control and Command (the fill card takes them all).
    bool withoutControlOrCommand = false;
    // Every key pressed without Control, Option and Command (the action menu takes them).
    bool withoutControlOptionOrCommand = false;
    // Every key pressed without Control and Command, kept for a card that may be about to open
    // (the tap keeps them only right after an accept key, and hands them to the card once it
    // takes keys, or gives them back).
    bool keepTyped = false;
    // Nothing may be read: keys are not looked at beyond their timing.
    bool secure = false;

    bool empty() const {
        return keys.empty() && !withoutControlOrCommand && !withoutControlOptionOrCommand && !keepTyped;
    }
    // A card is open that takes the keys typed without Control and Command (the action menu:
    // without Option too).
    bool takesTyped() const { return withoutControlOrCommand || withoutControlOptionOrCommand; }
    // Whether a key down with this modifier set is claimed.
    bool covers(uint16_t keyCode, KeyFlags modifiers) const;
    bool operator==(const KeyClaims&) const = default;
};

// What the application is doing that decides which keys it may act on.
struct ClaimState {
    bool fillOpen = false;          // the fill card takes every key without Control or Command
    bool actionMenuOpen = false;    // the action menu takes every key without Control, Option, Command
    bool cardMayOpen = false;       // an accept key now may open a card: typed keys wait for it
    bool litReturn = false;         // marks are lit: Return and Enter fix them
    bool snippetActive = false;     // Tab and Shift+Tab step through a template's stops
    bool markAtCaret = false;       // Escape and Tab act on the mark at the caret
    bool notesOpen = false;         // the notes list takes Return, Enter, Up, Down and Escape
    bool fixPending = false;        // Delete takes back the last typo fix
    bool canAccept = false;         // a suggestion can be accepted with the accept keys
    std::vector<AcceptKey> acceptKeys;
    bool menuOpen = false;          // a caret menu takes Down, Up, Return, Enter and Escape
    bool hasSuggestion = false;     // Escape drops the shown suggestion
    std::optional<KeyShortcut> selectionShortcut;  // claimed always
    std::optional<KeyShortcut> showChord;          // claimed always: its hold starts with the key down
};

// The claims of a state. Control+Option+Space (a suggestion now) is always claimed.
KeyClaims standardClaims(const ClaimState& state);

}  // namespace moxel
