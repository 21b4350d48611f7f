#pragma once
// Word that a window of another application moved or changed size on screen, which the
// accessibility bus does not always bring (GTK 3 applications tell nothing of a move). Defined by
// the platform (Linux/X11WindowMoves.cpp: the ConfigureNotify events of the process's active
// window and of its window manager frame, read from a display connection of our own). `moved`
// runs on the main thread.
#include <functional>
#include <memory>
#include <sys/types.h>

namespace moxel {

class WindowMoves {
public:
    // Watches the active window of `pid` (else its first mapped one) until destroyed; nothing
    // when there is no X display or the process has no window.
    static std::unique_ptr<WindowMoves> watch(pid_t pid, std::function<void()> moved);
    virtual ~WindowMoves() = default;
};

}  // namespace moxel
