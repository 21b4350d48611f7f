#pragma once
// Features that take keys in the keyboard tap before the suggestion road does: the fill card,
// lit marks, the hold-to-show chord, the selection shortcut, the action menu, a template's stops,
// a mark at the caret, taking a typo fix back, the caret menus, undo. Each is a KeyHandler
// registered once, in order, with the tap's KeyHandlers; every key down goes to them in that
// order until one passes it on or swallows it, then (when all say `next`) to the tap's own
// handling: Escape, the accept keys, the manual key, typing.
//
// Keys no claim held reach the handlers too, marked `passedOn`: the application has them. A
// handler never acts on such a key as if it had taken it; where what it keeps open no longer
// matches the field (the key changed it), it ends that, and says `next`.
//
// A new feature registers by deriving from KeyHandler and `KeyHandlers::add` in the app model.
// Main thread only.
#include <cstdint>
#include <memory>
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

class KeyHandlers {
public:
    void add(std::shared_ptr<KeyHandler> handler) {
        if (handler) handlers_.push_back(std::move(handler));
    }
    const std::vector<std::shared_ptr<KeyHandler>>& handlers() const { return handlers_; }

    // The first verdict other than `next`, or `next`.
    KeyVerdict keyDown(const KeyDown& key) const {
        for (const auto& handler : handlers_)
            if (auto verdict = handler->keyDown(key); verdict != KeyVerdict::next) return verdict;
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

private:
    std::vector<std::shared_ptr<KeyHandler>> handlers_;
};

}  // namespace moxel
