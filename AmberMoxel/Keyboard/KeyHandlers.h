#pragma once
// Features that take keys in the keyboard tap before the suggestion road does. Each is a
// KeyHandler registered once with the tap's KeyHandlers at its KeyPlace (the list below); every
// key down goes to them in the order of their places until one passes it on or swallows it, then
// (when all say `next`) to the tap's own handling: Escape, the accept keys, the manual key, typing.
//
// Keys no claim held reach the handlers too, marked `passedOn`: the application has them. A
// handler never acts on such a key as if it had taken it; where what it keeps open no longer
// matches the field (the key changed it), it ends that, and says `next`.
//
// A new feature derives from KeyHandler, gets its own line in KeyPlace where its keys come, and is
// added at that place by the composition root (Shell/Composition/RoadComposition.cpp).
// Main thread only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Keys/KeyEvent.h"

namespace moxel {

// A key pressed in another application, as a handler sees it.
struct KeyDown {
    uint16_t code = KeyCode::unknown;
    KeyFlags modifiers = 0;  // Shift, Control, Option and Command
    bool repeat = false;
    std::string text;
    const KeyEvent* event = nullptr;  // the whole event, for the hold-to-show chord

    // The application has this key already (no claim held it): a handler that would take it
    // must not act on it as well.
    bool passedOn() const { return event && event->passedOn; }
};

enum class KeyVerdict {
    next,     // not this handler's: the next one decides
    pass,     // the key goes to the application, and nothing after this handler sees it
    swallow,  // the key is taken, and nothing after this handler sees it
};

class KeyHandler {
public:
    virtual ~KeyHandler() = default;
    virtual KeyVerdict keyDown(const KeyDown& key) = 0;
    // A key went up; true swallows the release (of a key this handler held back).
    virtual bool keyUp(uint16_t code) { return false; }
    // Shift, Control, Option, Command or Function went down or up.
    virtual void modifiersChanged(KeyFlags flags, uint16_t code) {}
    // Something of this handler is open that Escape closes: the tap swallows Escape.
    virtual bool holdsEscape() { return false; }
};

// Where a handler sees the keys, first to last. One handler takes a place.
enum class KeyPlace {
    fillCard,           // the open fill card takes its keys; Tab walks a template's stops in a field
    litMarks,           // Return fixes the marks the show key lights
    holdChord,          // the hold-to-show chord, its release and the modifiers
    selectionShortcut,  // the selection menu's shortcut (it closes an open notes list first)
    actionMenu,         // the open action menu takes its keys
    notesList,          // the open notes list takes its keys
    markTip,            // a mark's tip at the caret takes Tab and Escape
    typoBackspace,      // Backspace right after a typo fix puts the typed word back
    caretMenus,         // the slash and emoji menus at the caret
    undo,               // the undo shortcut and held deletes, heard for the time saved (takes no key)
};

// A place as the log names it.
inline const char* nameOf(KeyPlace place) {
    switch (place) {
    case KeyPlace::fillCard: return "the fill card or a template's walk";
    case KeyPlace::litMarks: return "the lit marks";
    case KeyPlace::holdChord: return "the hold-to-show chord";
    case KeyPlace::selectionShortcut: return "the selection menu's shortcut";
    case KeyPlace::actionMenu: return "the action menu";
    case KeyPlace::notesList: return "the notes list";
    case KeyPlace::markTip: return "a mark's tip";
    case KeyPlace::typoBackspace: return "the typo fix's take-back";
    case KeyPlace::caretMenus: return "the caret menus";
    case KeyPlace::undo: return "the undo watch";
    }
    return "a feature";
}

class KeyHandlers {
public:
    // Puts `handler` among the others by its place, whatever the order of the calls. A place
    // already taken is refused (std::invalid_argument, nothing added); an empty handler is ignored.
    void add(KeyPlace place, std::shared_ptr<KeyHandler> handler) {
        if (!handler) return;
        auto at = std::lower_bound(places_.begin(), places_.end(), place);
        if (at != places_.end() && *at == place)
            throw std::invalid_argument("Two key handlers at one place (" + std::to_string(int(place)) + ").");
        handlers_.insert(handlers_.begin() + (at - places_.begin()), std::move(handler));
        places_.insert(at, place);
    }
    // In the order of their places.
    const std::vector<std::shared_ptr<KeyHandler>>& handlers() const { return handlers_; }

    // The first verdict other than `next`, or `next`; `decider` (when given) learns the place of
    // the handler that gave it.
    KeyVerdict keyDown(const KeyDown& key, std::optional<KeyPlace>* decider = nullptr) const {
        for (std::size_t i = 0; i < handlers_.size(); ++i)
            if (auto verdict = handlers_[i]->keyDown(key); verdict != KeyVerdict::next) {
                if (decider) *decider = places_[i];
                return verdict;
            }
        return KeyVerdict::next;
    }
    // Every handler hears of a release; it is swallowed when any of them held the key back.
    bool keyUp(uint16_t code) const {
        bool swallow = false;
        for (const auto& handler : handlers_) swallow = handler->keyUp(code) || swallow;
        return swallow;
    }
    void modifiersChanged(KeyFlags flags, uint16_t code) const {
        for (const auto& handler : handlers_) handler->modifiersChanged(flags, code);
    }
    bool holdsEscape() const {
        for (const auto& handler : handlers_)
            if (handler->holdsEscape()) return true;
        return false;
    }

    const std::vector<KeyPlace>& places() const { return places_; }

private:
    std::vector<std::shared_ptr<KeyHandler>> handlers_;
    std::vector<KeyPlace> places_;  // each handler's, alongside
};

}  // namespace moxel
