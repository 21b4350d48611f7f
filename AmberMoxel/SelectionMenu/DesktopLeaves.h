#pragma once
// Word that the writer may have left the application in front: another window was activated, the
// desktop was switched, or the active window closed. Defined by the platform
// (Linux/X11DesktopLeaves.cpp, the root window's _NET_ACTIVE_WINDOW and _NET_CURRENT_DESKTOP
// properties and the active window's own closing). `changed` runs on the main thread.
#include <functional>
#include <memory>

namespace moxel {

class DesktopLeaves {
public:
    // Watches until destroyed; nothing when the desktop tells of no such changes (no X display).
    static std::unique_ptr<DesktopLeaves> watch(std::function<void()> changed);
    virtual ~DesktopLeaves() = default;
};

}  // namespace moxel
