/*
 * Counts ownership changes of the CLIPBOARD selection from XFixes notices. No thread listens:
 * opening subscribes, and the notices wait in the connection's queue until the next count drains
 * them into a running total. The mutex serialises the two queries, which share one connection.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11Clipboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace moxel {

std::unique_ptr<X11ClipboardWatch> X11ClipboardWatch::open() {
    static const bool threads = XInitThreads() != 0;
    (void)threads;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<X11ClipboardWatch> watch(new X11ClipboardWatch);
    watch->display_ = display;
    watch->eventBase_ = eventBase;
    watch->clipboard_ = XInternAtom(display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), watch->clipboard_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // The round trip puts the subscription in force before the watch is handed out.
    XSync(display, False);
    return watch;
}

X11ClipboardWatch::~X11ClipboardWatch() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int64_t X11ClipboardWatch::changeCount() {
    std::lock_guard lock(mutex_);
    auto* display = static_cast<Display*>(display_);
    // False keeps the queued events for the loop below; True would discard them, and the changes
    // would go uncounted.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The server assigns extension event codes at run time, hence the offset from the base.
        if (event.type == eventBase_ + XFixesSelectionNotify) {
            auto* notify = reinterpret_cast<XFixesSelectionNotifyEvent*>(&event);
            if (notify->selection == clipboard_) ++count_;
        }
    }
    return count_;
}

unsigned long X11ClipboardWatch::owner() {
    std::lock_guard lock(mutex_);
    return XGetSelectionOwner(static_cast<Display*>(display_), clipboard_);
}

}  // namespace moxel
