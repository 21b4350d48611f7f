#pragma once
// The own content of windows that others cover or that reach past the screen: such a window is
// redirected off screen (automatic redirection, so the server still draws it where it was) and
// its content read from the pixmap the server keeps for it. A window stays redirected, so later
// captures find its content current; at most `kept` windows are, the oldest given back first,
// and every one is given back by `forget()` and on destruction. Callers serialise (the owner's
// lock).
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "Linux/XshmImage.h"

// X11 after ours.
#include <X11/Xlib.h>

namespace moxel {

class XCompositeWindows {
public:
    static constexpr std::size_t kept = 8;
    // How long the first read of a newly redirected window waits for its application to draw
    // the parts that were hidden, and the pause between the reads that tell when it has.
    static constexpr std::chrono::milliseconds settleLimit{500};
    static constexpr std::chrono::milliseconds settlePause{40};

    explicit XCompositeWindows(Display* display);
    ~XCompositeWindows();
    XCompositeWindows(const XCompositeWindows&) = delete;
    XCompositeWindows& operator=(const XCompositeWindows&) = delete;

    // Whether the server redirects windows (Composite 0.2 or later).
    bool available() const { return available_; }
    // The rectangle (window coordinates, border excluded) of the window's own content; nothing
    // when the window cannot be redirected or read.
    std::optional<ScreenFrame> read(Window window, Visual* visual, int depth, int border, int x, int y,
                                     unsigned width, unsigned height, XImageReader& reader);
    // Gives every redirected window back.
    void forget();
    // The windows redirected now, oldest first.
    const std::deque<Window>& redirected() const { return redirected_; }

private:
    std::optional<ScreenFrame> readPixmap(Window window, Visual* visual, int depth, int x, int y, unsigned width,
                                          unsigned height, XImageReader& reader);
    void giveBack(Window window);

    Display* display_;
    bool available_ = false;
    std::deque<Window> redirected_;
};

}  // namespace moxel
