/*
 * Lists the X server's top-level windows, counts screen pixels that pass a colour test, and sends
 * input by running xdotool in a shell. A probe holds one display connection from construction to
 * destruction; without a display its window lists are empty and its pixel counts zero. The window
 * filter works on a fresh listing, and both pixel counts share one template that captures the
 * area. The shell helpers need no probe.
 */
#include "support/ScreenProbe.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel::test {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Atoms are looked up without being created, so a name no client has registered yet gives None and
// ends the read early. A value of another type or format also yields nothing.
std::optional<std::string> textProperty(Display* d, Window w, const char* name, const char* type) {
    Atom property = XInternAtom(d, name, True);
    Atom wanted = XInternAtom(d, type, True);
    if (property == None || wanted == None) return std::nullopt;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units: 1024 of them cap the text at 4096 bytes.
    if (XGetWindowProperty(d, w, property, 0, 1024, False, wanted, &actual, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> out;
    if (data && actual == wanted && format == 8) out = std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
}

std::optional<pid_t> pidProperty(Display* d, Window w) {
    Atom property = XInternAtom(d, "_NET_WM_PID", True);
    if (property == None) return std::nullopt;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &actual, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<pid_t> out;
    // Xlib hands over format 32 items as longs, 8 bytes each on 64-bit Linux, so the value must be
    // read as unsigned long.
    if (data && actual == XA_CARDINAL && format == 32 && count == 1)
        out = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return out;
}

// Xlib's default handler ends the process on a protocol error; with this one the failed call just
// reports failure to its caller.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

ScreenProbe::ScreenProbe() {
    display_ = XOpenDisplay(nullptr);
    // The handler applies to the whole process, not to this connection alone.
    if (display_) XSetErrorHandler(ignoreErrors);  // windows may go while they are read
}

ScreenProbe::~ScreenProbe() {
    if (display_) XCloseDisplay(dpy(display_));
}

std::vector<ScreenWindow> ScreenProbe::windows() {
    std::vector<ScreenWindow> out;
    Display* d = dpy(display_);
    if (!d) return out;
    XSync(d, False);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        Window w = children[i];
        XWindowAttributes a;
        // A window destroyed since the tree was queried fails here and is skipped.
        if (!XGetWindowAttributes(d, w, &a)) continue;
        ScreenWindow window;
        window.id = w;
        window.overrideRedirect = a.override_redirect;
        window.viewable = a.map_state == IsViewable;
        Window child;
        int x = 0, y = 0;
        // The attributes give a position relative to the parent and outside the border;
        // translating the window's own origin gives root coordinates.
        XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
        window.frame = {x, y, a.width, a.height};
        window.title = textProperty(d, w, "_NET_WM_NAME", "UTF8_STRING")
                           .value_or(textProperty(d, w, "WM_NAME", "STRING").value_or(""));
        window.pid = pidProperty(d, w);
        out.push_back(std::move(window));
    }
    if (children) XFree(children);
    return out;
}

std::vector<ScreenWindow> ScreenProbe::viewableWindows(pid_t pid, const std::string& title) {
    std::vector<ScreenWindow> out;
    for (auto& w : windows()) {
        if (!w.viewable) continue;
        // A stated pid decides alone: a window of another pid is refused even when its title
        // matches. The title counts only for windows without a pid, and an empty one matches none.
        bool ours = w.pid ? *w.pid == pid : (!title.empty() && w.title == title);
        if (ours) out.push_back(std::move(w));
    }
    return out;
}

template <typename Count>
int ScreenProbe::countPixels(const ScreenRect& area, Count count) {
    Display* d = dpy(display_);
    if (!d) return 0;
    int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
    // XGetImage fails for areas reaching off the screen, so the area is clipped first: x from -10
    // to 20 becomes 0 to 20.
    int x0 = std::clamp(area.x, 0, screenWidth), y0 = std::clamp(area.y, 0, screenHeight);
    int x1 = std::clamp(area.maxX(), 0, screenWidth), y1 = std::clamp(area.maxY(), 0, screenHeight);
    if (x1 <= x0 || y1 <= y0) return 0;
    XSync(d, False);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!image) return 0;
    int n = 0;
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < x1 - x0; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // With a red mask of 0xff0000 the shift is 16, so pixel 0x336699 gives red 0x33, or
            // 51. Values span 0 to 255 only when the masks are 8 bits wide, which the callers'
            // thresholds presume.
            int r = int((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            int g = int((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            int b = int((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            if (count(r, g, b)) ++n;
        }
    XDestroyImage(image);
    return n;
}

int ScreenProbe::greyPixels(const ScreenRect& area) {
    return countPixels(area, [](int r, int g, int b) {
        int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        // (100, 105, 110) counts, its spread being 10; (60, 60, 60) is too dark and (100, 120,
        // 100) too coloured.
        return hi - lo <= 12 && lo >= 70 && hi <= 200;
    });
}

int ScreenProbe::inkPixels(const ScreenRect& area) {
    // One channel below 235 is enough, so bright yellow (255, 255, 0) counts as ink while (240,
    // 240, 240) does not.
    return countPixels(area, [](int r, int g, int b) { return std::min({r, g, b}) < 235; });
}

std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new quote opened: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

namespace {

// Whether the pointer stands at (x, y) of the default screen.
bool pointerAt(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    const bool known = XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    XCloseDisplay(display);
    return known && rootX == x && rootY == y;
}

}  // namespace

// The arguments reach the shell as they are, so callers must pass free text through shellWord.
// True means the command exited with status 0.
bool xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    // A synced move waits until the pointer leaves where it was, so a move to where it already
    // stands waits out xdotool's own limit (some 15 s) before the rest of the command runs. The
    // pointer being there is all that wait is for: that first move goes without it.
    static const std::regex leading("^mousemove --sync (-?[0-9]+) (-?[0-9]+)(.*)$");
    std::smatch move;
    // With the pointer at (40, 50), "mousemove --sync 40 50 click 1" runs as "mousemove 40 50
    // click 1"; the third group keeps the rest of the command.
    if (std::regex_match(arguments, move, leading) && pointerAt(std::stoi(move[1]), std::stoi(move[2])))
        command = "xdotool mousemove " + move[1].str() + " " + move[2].str() + move[3].str();
    return std::system(command.c_str()) == 0;
}

}  // namespace moxel::test
