#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/XCompositeWindows.h"

#include <algorithm>
#include <thread>

// X11 after ours.
#include <X11/extensions/Xcomposite.h>

namespace moxel {

XCompositeWindows::XCompositeWindows(Display* display) : display_(display) {
    int event = 0, error = 0, major = 0, minor = 0;
    available_ = display_ && XCompositeQueryExtension(display_, &event, &error) &&
                 XCompositeQueryVersion(display_, &major, &minor) && (major > 0 || minor >= 2);
}

XCompositeWindows::~XCompositeWindows() { forget(); }

void XCompositeWindows::giveBack(Window window) {
    XErrorTrap trap;  // the window may be gone
    XCompositeUnredirectWindow(display_, window, CompositeRedirectAutomatic);
    XSync(display_, False);
}

void XCompositeWindows::forget() {
    for (Window w : redirected_) giveBack(w);
    redirected_.clear();
}

std::optional<ScreenFrame> XCompositeWindows::readPixmap(Window window, Visual* visual, int depth, int x, int y,
                                                         unsigned width, unsigned height, XImageReader& reader) {
    Pixmap pixmap = 0;
    {
        XErrorTrap trap;
        pixmap = XCompositeNameWindowPixmap(display_, window);
        XSync(display_, False);
        if (trap.errors() > 0) return std::nullopt;
    }
    auto frame = reader.read(pixmap, visual, depth, x, y, width, height);
    XErrorTrap trap;
    XFreePixmap(display_, pixmap);
    XSync(display_, False);
    return frame;
}

std::optional<ScreenFrame> XCompositeWindows::read(Window window, Visual* visual, int depth, int border, int x, int y,
                                                   unsigned width, unsigned height, XImageReader& reader) {
    if (!available_) return std::nullopt;
    const bool fresh = std::find(redirected_.begin(), redirected_.end(), window) == redirected_.end();
    if (fresh) {
        XErrorTrap trap;
        XCompositeRedirectWindow(display_, window, CompositeRedirectAutomatic);
        XSync(display_, False);
        // Refused when another client already redirects it by hand (a compositing manager):
        // then the server keeps its content anyway.
        if (trap.errors() == 0) {
            redirected_.push_back(window);
            while (redirected_.size() > kept) {
                giveBack(redirected_.front());
                redirected_.pop_front();
            }
        }
    }
    // The pixmap holds the border too.
    const int px = x + border, py = y + border;
    auto frame = readPixmap(window, visual, depth, px, py, width, height, reader);
    if (!frame || !fresh) return frame;
    // A newly redirected window shows its background where it was hidden until its application
    // has drawn there: read until two reads a pause apart agree.
    const auto until = std::chrono::steady_clock::now() + settleLimit;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(settlePause);
        auto again = readPixmap(window, visual, depth, px, py, width, height, reader);
        if (!again) break;
        const bool same = again->pixels == frame->pixels;
        frame = std::move(again);
        if (same) break;
    }
    return frame;
}

}  // namespace moxel
