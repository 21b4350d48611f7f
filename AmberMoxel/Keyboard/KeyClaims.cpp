#include "Keyboard/KeyClaims.h"

namespace moxel {

bool KeyClaims::covers(uint16_t keyCode, KeyFlags modifiers) const {
    KeyFlags set = KeyFlag::set(modifiers);
    if ((withoutControlOrCommand || keepTyped) && !(set & KeyFlag::controlOrCommand)) return true;
    if (withoutControlOptionOrCommand && !(set & KeyFlag::controlOptionOrCommand)) return true;
    for (const KeyClaim& k : keys)
        if (k.keyCode == keyCode && (k.anyModifiers || k.modifiers == set)) return true;
    return false;
}

KeyClaims standardClaims(const ClaimState& s) {
    KeyClaims c;
    auto add = [&](uint16_t code, KeyFlags mods) {
        KeyClaim k{code, mods, false};
        for (const KeyClaim& e : c.keys)
            if (e == k || (e.keyCode == code && e.anyModifiers)) return;
        c.keys.push_back(k);
    };
    auto addAny = [&](uint16_t code) {
        std::erase_if(c.keys, [&](const KeyClaim& e) { return e.keyCode == code; });
        c.keys.push_back({code, 0, true});
    };
    c.withoutControlOrCommand = s.fillOpen;
    c.withoutControlOptionOrCommand = s.actionMenuOpen;
    c.keepTyped = s.cardMayOpen && !c.takesTyped();
    add(KeyCode::space, KeyFlag::control | KeyFlag::option);
    if (s.selectionShortcut) add(s.selectionShortcut->keyCode, s.selectionShortcut->modifiers);
    if (s.showChord) add(s.showChord->keyCode, s.showChord->modifiers);
    if (s.litReturn) {
        addAny(KeyCode::returnKey);
        addAny(KeyCode::keypadEnter);
    }
    // The tip of the mark at the caret takes the plain keys it names. Not "with whatever
    // modifiers": a window manager holds Alt+Tab, and the server refuses such a grab whole.
    if (s.markAtCaret) {
        add(KeyCode::escape, 0);
        add(KeyCode::tab, 0);
    }
    if (s.notesOpen)
        for (uint16_t code : {KeyCode::returnKey, KeyCode::keypadEnter, KeyCode::up, KeyCode::down, KeyCode::escape})
            add(code, 0);
    if (s.snippetActive) {
        add(KeyCode::tab, 0);
        add(KeyCode::tab, KeyFlag::shift);
    }
    if (s.fixPending) add(KeyCode::deleteKey, 0);
    if (s.canAccept)
        for (const AcceptKey& k : s.acceptKeys) add(k.keyCode, k.modifiers);
    if (s.menuOpen) {
        for (uint16_t code : {KeyCode::down, KeyCode::up, KeyCode::returnKey, KeyCode::keypadEnter}) {
            add(code, 0);
            add(code, KeyFlag::shift);
        }
    }
    // The plain Escape, as the mark's tip: openbox holds Alt+Escape on the root window, and the
    // server would refuse an Escape "with whatever modifiers" whole, leaving Escape to the
    // application under the grey text.
    if (s.menuOpen || s.hasSuggestion) add(KeyCode::escape, 0);
    return c;
}

}  // namespace moxel
