#pragma once
// Where a process's window lies on the screen, for hosts that give places only relative to
// their window (GTK 4 answers no screen coordinates over the accessibility bus). Any thread;
// one X connection of its own, opened on first use.
#include <optional>
#include <sys/types.h>

#include "Geometry/Geometry.h"

namespace moxel {

// The place and size on the screen of the window of `pid` that is active (the window manager's
// active window), else of its first mapped top-level window (its inside, without a window
// manager's frame); nothing when it has none.
std::optional<Rect> windowFrame(pid_t pid);
// What that window's toolkit says of the invisible border it draws round its window (a
// shadow under a compositor), in its _GTK_FRAME_EXTENTS: left, right, top, bottom. Nothing
// when it says nothing.
struct FrameExtents {
    double left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<FrameExtents> windowFrameExtents(pid_t pid);

// The process a window names in its _NET_WM_PID (`display` is a Display*, `window` a Window).
std::optional<pid_t> windowProcess(void* display, unsigned long window);
// The window of `pid` the two above read: the active one when it is the process's, else its
// first mapped top-level window (or a framed window's client) from the top of the stack. The
// caller quiets the display's errors (a window may go while it is asked about).
std::optional<unsigned long> processWindow(void* display, pid_t pid);

}  // namespace moxel
