/*
 * Finds a window of a process by its pid and asks the X server where that window lies and how wide
 * its toolkit's invisible border is. The two public queries by pid go through a helper that holds
 * a lock, keeps a connection open between calls and swallows X errors while it works. The window
 * itself is looked for in two steps: the active window if it names the pid, else a walk down the
 * stack from the top. The lookups that take a display neither lock nor quiet errors themselves.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11WindowOrigin.h"

#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace moxel {

namespace {

// Xlib's default handler ends the process on an error such as BadWindow; with this one the failed
// call just returns its failure status.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

std::optional<Window> activeWindow(Display* d) {
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> window;
    // Xlib hands format 32 items over as C longs, 8 bytes each on 64-bit Linux, hence the unsigned
    // long below. A missing property, or one of another type, still gives Success but with a count
    // of 0.
    if (XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        window = Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    if (window && *window == None) window.reset();
    return window;
}

// The first mapped window of `pid` among the root's children and, for framed windows, their
// children.
std::optional<Window> firstWindow(Display* d, pid_t pid) {
    Window root = DefaultRootWindow(d), rootReturn, parent, *tops = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &tops, &count)) return std::nullopt;
    std::optional<Window> found;
    // XQueryTree lists children bottom to top, so counting down meets the top-most first: with 3
    // children, 2, 1, 0. The test comes before the decrement, so a count of 0 makes no pass.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, tops[i], &a) || a.map_state != IsViewable) continue;
        if (windowProcess(d, tops[i]) == std::optional<pid_t>(pid)) {
            found = tops[i];
            break;
        }
        // The top-level window does not name the pid, but it may be a frame: look one level below,
        // no deeper.
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(d, tops[i], &rootReturn, &parent, &inner, &innerCount)) {
            for (unsigned int k = 0; k < innerCount && !found; ++k)
                if (windowProcess(d, inner[k]) == std::optional<pid_t>(pid)) found = inner[k];
            if (inner) XFree(inner);
        }
    }
    if (tops) XFree(tops);
    return found;
}

}  // namespace

std::optional<pid_t> windowProcess(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    // Atoms belong to the server, not the connection, so one lookup per thread serves every
    // connection to the same server.
    static thread_local Atom pidAtom = None;
    if (pidAtom == None) pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(d, Window(window), pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

namespace {

// Runs `read` with the shared connection and the window of `pid`, the display's errors quieted.
template <typename T, typename Read>
std::optional<T> withProcessWindow(pid_t pid, Read read) {
    // Each instantiation of the template has its own set of these statics.
    static std::mutex mutex;
    static Display* display = nullptr;
    static bool tried = false;
    std::lock_guard lock(mutex);
    // A failed open is remembered too: later calls return nothing without another attempt.
    if (!tried) {
        tried = true;
        display = XOpenDisplay(nullptr);
    }
    if (!display || pid <= 0) return std::nullopt;
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    std::optional<T> out;
    if (std::optional<unsigned long> window = processWindow(display, pid)) out = read(display, Window(*window));
    // Errors arrive asynchronously; this round trip brings in those still due while they are
    // ignored.
    XSync(display, False);
    XSetErrorHandler(previous);
    return out;
}

}  // namespace

std::optional<Rect> windowFrame(pid_t pid) {
    return withProcessWindow<Rect>(pid, [](Display* display, Window window) -> std::optional<Rect> {
        int x = 0, y = 0;
        Window child;
        XWindowAttributes a;
        // The attributes give x and y relative to the parent, so the window's own corner is
        // translated to the root instead: a client at (4, 30) in a borderless frame at (100, 50)
        // gives (104, 80).
        if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
            XGetWindowAttributes(display, window, &a))
            return Rect{double(x), double(y), double(a.width), double(a.height)};
        return std::nullopt;
    });
}

std::optional<FrameExtents> windowFrameExtents(pid_t pid) {
    return withProcessWindow<FrameExtents>(pid, [](Display* display, Window window) -> std::optional<FrameExtents> {
        Atom extents = XInternAtom(display, "_GTK_FRAME_EXTENTS", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<FrameExtents> out;
        if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 4 && format == 32) {
            const auto* v = reinterpret_cast<const unsigned long*>(data);
            out = FrameExtents{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
        }
        if (data) XFree(data);
        return out;
    });
}

std::optional<unsigned long> processWindow(void* display, pid_t pid) {
    auto* d = static_cast<Display*>(display);
    std::optional<Window> window = activeWindow(d);
    // An active window that names no process compares unequal as well, and the stack is searched.
    if (window && windowProcess(d, *window) != std::optional<pid_t>(pid)) window.reset();
    if (!window) window = firstWindow(d, pid);
    return window;
}

}  // namespace moxel
