#pragma once
// The desktop session's own events that matter to suggestions: the machine going to sleep and
// waking, the screen locking and unlocking, and the user's session leaving and coming back to
// the front (a switch to another user). On Linux they come from logind on the system bus and
// from the screen saver on the session bus.
#include <functional>
#include <memory>

namespace moxel {

class SessionEvents {
public:
    enum class Event {
        willSleep,               // the machine is about to sleep
        didWake,                 // the machine woke
        screensDidSleep,         // the displays went dark
        screensDidWake,          // the displays came back
        sessionResignedActive,   // another session took the seat
        sessionBecameActive,     // this session has the seat again
        screenLocked,
        screenUnlocked,
    };

    virtual ~SessionEvents() = default;
    // Delivers events on any thread until `unsubscribe`. A second subscribe replaces the first.
    virtual void subscribe(std::function<void(Event)> deliver) = 0;
    // No event is delivered once this returns.
    virtual void unsubscribe() = 0;
};

// The D-Bus implementation: logind's PrepareForSleep and the session's Active property, Lock
// and Unlock, and the screen saver's ActiveChanged (freedesktop and GNOME names). Buses that are
// not there are skipped.
std::shared_ptr<SessionEvents> makeSessionEvents();

}  // namespace moxel
