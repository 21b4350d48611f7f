#pragma once
// Counts the left-mouse-down events of the X session into SessionInputs, on a thread of its own
// with its own display connection (XInput2 raw button events on the root window). Key-downs
// are counted by whoever sees the user's keys (the keyboard tap's hook calls
// SessionInputs::note()). Defined by the platform (Linux/X11SessionClicks.cpp).
#include <memory>

namespace moxel {

class SessionClicks {
public:
    // Starts watching; nothing when there is no X display or no XInput2.
    static std::unique_ptr<SessionClicks> start();
    virtual ~SessionClicks() = default;
    // Stops the thread and closes the connection (also done by the destructor).
    virtual void stop() = 0;
};

}  // namespace moxel
