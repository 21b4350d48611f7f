/*
 * Reads the X server's idle counter over a connection of its own. The first call of x11InputAge
 * connects and looks the counter up by name; later calls send one query each. A failed setup
 * leaves the display null or the counter zero, which every call then answers with infinity without
 * trying again.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11InputIdle.h"

#include <cstring>
#include <limits>

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

namespace moxel {

namespace {

struct IdleCounter {
    Display* display = nullptr;
    XSyncCounter counter = 0;
    IdleCounter() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XSyncQueryExtension(display, &event, &error) || !XSyncInitialize(display, &major, &minor)) return;
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
        for (int i = 0; counters && i < count; ++i)
            if (std::strcmp(counters[i].name, "IDLETIME") == 0) counter = counters[i].counter;
        if (counters) XSyncFreeSystemCounterList(counters);
    }
};

}  // namespace

double x11InputAge() {
    static IdleCounter idle;  // one connection, opened on first use
    if (!idle.display || !idle.counter) return std::numeric_limits<double>::infinity();
    XSyncValue value;
    if (!XSyncQueryCounter(idle.display, idle.counter, &value)) return std::numeric_limits<double>::infinity();
    // The value comes as a signed high half and an unsigned low half: high 1 and low 0 make
    // 4294967296 ms, returned as 4294967.296 seconds.
    const long long milliseconds = (static_cast<long long>(XSyncValueHigh32(value)) << 32) |
                                   static_cast<unsigned long long>(XSyncValueLow32(value));
    return double(milliseconds) / 1000.0;
}

}  // namespace moxel
