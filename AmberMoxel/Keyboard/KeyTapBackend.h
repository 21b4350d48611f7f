#pragma once
// The window-system side of the keyboard tap: sees every key of the session, takes away the
// claimed keys until the tap has decided on them, reports clicks and scrolls, and posts keys
// back. The X11 implementation is X11KeyTap.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Keyboard/KeyClaims.h"
#include "Keys/KeyEvent.h"

namespace moxel {

class MainQueue;

class KeyTapBackend {
public:
    enum class Pointer { click, scroll };
    struct Callbacks {
        // Every key event, on the main thread. The answer (true: pass it on) counts only for
        // an event that came through a claim (`KeyEvent::grabbed`): the others have already
        // gone on to the application.
        std::function<bool(const KeyEvent&)> onKey;
        // A click or scroll, on the main thread.
        std::function<void(Pointer)> onPointer;
        // The backend stopped seeing keys (the main thread did not answer a claimed key in
        // time, or the display went away), on the main thread.
        std::function<void()> onDisabled;
    };

    virtual ~KeyTapBackend() = default;
    // Starts seeing keys; answers whether it is enabled. Main thread.
    virtual bool install(Callbacks callbacks) = 0;
    virtual bool enabled() const = 0;
    // Stops delivering events (any thread); `remove()` ends it (main thread).
    virtual void disable() = 0;
    virtual void remove() = 0;
    // Replaces the claimed keys (any thread); an empty set releases every claim.
    virtual void claim(const KeyClaims& claims) = 0;
    // Runs `then` on the main thread once the claims handed over last are in place at the window
    // system (keys pressed from then on are judged by them). A backend that claims at once runs
    // it at once.
    virtual void afterClaims(std::function<void()> then) { then(); }
    // Runs `then` on the main thread once every key posted so far as ours (PostedKeys) has come
    // through the window system's queue of keys as the backend sees it: a key handed over after
    // `then` was typed behind them. A backend without such a queue runs it at once.
    virtual void afterPosted(std::function<void()> then) { then(); }
    // Another client holds the keyboard (a password prompt, a screen lock).
    virtual bool keyboardHeldElsewhere() const = 0;
};

// Posting keys into the application in front, marked as ours.
class KeyReplayer {
public:
    virtual ~KeyReplayer() = default;
    // The process of the application in front, or nothing when unknown.
    virtual std::optional<int> frontPID() = 0;
    // Posts a key down and up with these modifier flags; answers whether it was posted.
    virtual bool post(uint16_t keyCode, KeyFlags flags) = 0;
    // Gives a key we held back to the application of `pid` (nothing: the front is unknown too),
    // and only to it: false, with nothing posted, when another application is in front. A
    // poster that cannot deliver a key while the user still holds it down waits until it is
    // let go and answers true; a key it then cannot deliver is dropped and logged.
    virtual bool deliver(uint16_t keyCode, KeyFlags flags, std::optional<int> pid) {
        if (frontPID() != pid) return false;
        return post(keyCode, flags);
    }
    // As `deliver`, for a typed key whose character was `text`: it comes back as that character
    // also when a modifier the flags do not name made it (a layout's AltGr level).
    virtual bool deliverTyped(uint16_t keyCode, KeyFlags flags, const std::string& text, std::optional<int> pid) {
        return deliver(keyCode, flags, pid);
    }
};

// The platform's implementations (X11KeyTap.cpp).
std::shared_ptr<KeyTapBackend> makeKeyTapBackend(std::shared_ptr<MainQueue> mainQueue);
std::shared_ptr<KeyReplayer> makeKeyReplayer();
// Whether keys can be watched and posted on this display (XInput2 and XTest present).
bool keyTapAvailable();

}  // namespace moxel
