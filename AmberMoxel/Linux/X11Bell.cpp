#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11Bell.h"

#include <X11/Xlib.h>

namespace moxel::X11Bell {

void ring() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XBell(display, 0);
    XFlush(display);
    XCloseDisplay(display);
}

}  // namespace moxel::X11Bell
