// Window captures on X11: the window list from the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING) or, without a window manager, the root window's children; each
// window's process from _NET_WM_PID. Pixels through shared memory (XShm) or XGetImage, converted
// once into a frame; where another window covers the area, or it reaches past the screen, from the
// window's own off-screen copy (XComposite), since the screen then holds other pixels.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "Linux/XCompositeWindows.h"
#include "Linux/XshmImage.h"
#include "Screen/WindowCapture.h"

// X11 after ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace moxel {

namespace {

class X11WindowCapture final : public WindowCapture {
public:
    explicit X11WindowCapture(Display* d)
        : display_(d), reader_(std::make_unique<XImageReader>(d)), composite_(std::make_unique<XCompositeWindows>(d)) {}
    ~X11WindowCapture() override {
        // Windows given back and the segment detached while the connection is open.
        composite_.reset();
        reader_.reset();
        XCloseDisplay(display_);
    }

    std::optional<Rect> window(pid_t pid, std::optional<Point> point, bool exactly) override {
        std::lock_guard lock(mutex_);
        auto found = find(pid, point, exactly);
        if (!found) return std::nullopt;
        return found->frame;
    }

    ScreenSampler::Capture capture(const Rect& area, pid_t pid) override {
        std::lock_guard lock(mutex_);
        auto found = find(pid, Point{area.midX(), area.midY()}, false);
        if (!found) return ScreenSampler::Capture::none();
        Rect region = area.intersected(found->frame).integral();
        if (region.width < 8 || region.height < 8) return ScreenSampler::Capture::none();
        const int x = int(region.x - found->frame.x), y = int(region.y - found->frame.y);
        const auto w = unsigned(region.width), h = unsigned(region.height);
        std::optional<ScreenFrame> pixels;
        if (hidden(found->id, region)) {
            pixels = composite_->read(found->id, found->visual, found->depth, found->border, x, y, w, h, *reader_);
            // Without the extension, what the screen shows of it.
            if (!pixels) region = region.intersected(screen());
        }
        if (!pixels) {
            if (region.width < 8 || region.height < 8) return ScreenSampler::Capture::none();
            pixels = reader_->read(found->id, found->visual, found->depth, int(region.x - found->frame.x),
                                  int(region.y - found->frame.y), unsigned(region.width), unsigned(region.height));
        }
        if (!pixels) return ScreenSampler::Capture::failure();
        auto frame = std::make_shared<ScreenFrame>(std::move(*pixels));
        frame->origin = region.origin();
        frame->scale = 1;
        return ScreenSampler::Capture::of(frame);
    }

    void forgetWindows() override {
        std::lock_guard lock(mutex_);
        composite_->forget();
    }

private:
    struct Found {
        Window id;
        Rect frame;
        Visual* visual;
        int depth;
        int border;
    };

    Rect screen() const {
        return {0, 0, double(DisplayWidth(display_, DefaultScreen(display_))),
                double(DisplayHeight(display_, DefaultScreen(display_)))};
    }

    std::optional<pid_t> pidOf(Window w) {
        Atom atom = XInternAtom(display_, "_NET_WM_PID", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<pid_t> pid;
        if (XGetWindowProperty(display_, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && format == 32)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    std::vector<Window> children(Window of, Window* parent = nullptr) {
        Window rootReturn = 0, up = 0;
        Window* list = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(display_, of, &rootReturn, &up, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        if (parent) *parent = up;
        return out;
    }

    // Top-level windows, bottom of the stack first.
    std::vector<Window> stack() {
        Window root = DefaultRootWindow(display_);
        Atom atom = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> out;
        if (XGetWindowProperty(display_, root, atom, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count > 0) {
            auto* ids = reinterpret_cast<unsigned long*>(data);
            out.assign(ids, ids + count);
        }
        if (data) XFree(data);
        if (!out.empty()) return out;
        return children(root);
    }

    // Whether the screen shows something else than the window somewhere in `region` (screen
    // points): a viewable window above the window's top-level one overlaps it, or it reaches past
    // the screen.
    bool hidden(Window window, const Rect& region) {
        XErrorTrap trap;
        const Rect inner = region.insetBy(0.5, 0.5);  // touching edges do not cover
        if (screen().intersected(region) != region) return true;
        Window root = DefaultRootWindow(display_), top = window, parent = 0;
        for (int depth = 0; depth < 64; ++depth) {
            children(top, &parent);
            if (!parent || parent == root) break;
            top = parent;
        }
        const std::vector<Window> siblings = children(root);
        auto at = std::find(siblings.begin(), siblings.end(), top);
        if (at == siblings.end()) return false;
        for (auto it = at + 1; it != siblings.end(); ++it) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, *it, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
                continue;
            const double b = a.border_width;
            if (Rect{double(a.x), double(a.y), a.width + 2 * b, a.height + 2 * b}.intersects(inner)) return true;
        }
        return false;
    }

    std::optional<Found> find(pid_t pid, std::optional<Point> point, bool exactly) {
        XErrorTrap trap;
        std::optional<Found> first, holding;
        std::vector<Window> windows = stack();
        Window root = DefaultRootWindow(display_);
        for (auto it = windows.rbegin(); it != windows.rend() && !holding; ++it) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, *it, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
                continue;
            if (a.width <= 40 || a.height <= 30) continue;
            if (pidOf(*it) != std::optional<pid_t>(pid)) continue;
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(display_, *it, root, 0, 0, &x, &y, &child);
            Found f{*it, {double(x), double(y), double(a.width), double(a.height)}, a.visual, a.depth, a.border_width};
            if (!first) first = f;
            if (point && f.frame.contains(*point)) holding = f;
        }
        if (holding) return holding;
        if (!point || !exactly) return first;
        return std::nullopt;
    }

    std::mutex mutex_;
    Display* display_;
    std::unique_ptr<XImageReader> reader_;
    std::unique_ptr<XCompositeWindows> composite_;
};

}  // namespace

std::shared_ptr<WindowCapture> makeX11WindowCapture() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::make_shared<X11WindowCapture>(d);
}

}  // namespace moxel
