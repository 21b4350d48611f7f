// Window captures on X11: the window list from the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING) or, without a window manager, the root window's children; each
// window's process from _NET_WM_PID; pixels with XGetImage, converted once into a frame.
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Screen/WindowCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel {

namespace {

int quietHandler(Display*, XErrorEvent*) { return 0; }

class X11WindowCapture final : public WindowCapture {
public:
    explicit X11WindowCapture(Display* d) : display_(d) {}
    ~X11WindowCapture() override {
        if (display_) XCloseDisplay(display_);
    }

    std::optional<Rect> window(pid_t pid, std::optional<Point> point, bool exactly) override {
        std::lock_guard lock(mutex_);
        auto found = find(pid, point, exactly);
        if (!found) return std::nullopt;
        return found->frame;
    }

    ScreenSampler::Capture capture(const Rect& area, pid_t pid) override {
        std::lock_guard lock(mutex_);
        auto previous = XSetErrorHandler(quietHandler);
        struct Restore {
            XErrorHandler h;
            ~Restore() { XSetErrorHandler(h); }
        } restore{previous};
        auto found = find(pid, Point{area.midX(), area.midY()}, false);
        if (!found) return ScreenSampler::Capture::none();
        Rect region = area.intersected(found->frame).integral();
        // The screen's own bounds: X refuses reads past them.
        Rect screen{0, 0, double(DisplayWidth(display_, DefaultScreen(display_))),
                    double(DisplayHeight(display_, DefaultScreen(display_)))};
        region = region.intersected(screen);
        if (region.width < 8 || region.height < 8) return ScreenSampler::Capture::none();
        int x = int(region.x - found->frame.x), y = int(region.y - found->frame.y);
        XImage* image = XGetImage(display_, found->id, x, y, unsigned(region.width), unsigned(region.height), AllPlanes,
                                  ZPixmap);
        if (!image) return ScreenSampler::Capture::failure();
        auto frame = std::make_shared<ScreenFrame>();
        frame->width = image->width;
        frame->height = image->height;
        frame->origin = region.origin();
        frame->scale = 1;
        frame->pixels.resize(size_t(frame->width) * size_t(frame->height) * 4);
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                            image->blue_mask == 0xff;
        for (int row = 0; row < image->height; ++row) {
            uint8_t* out = &frame->pixels[size_t(row) * size_t(frame->width) * 4];
            for (int col = 0; col < image->width; ++col, out += 4) {
                unsigned long p;
                if (direct) {
                    uint32_t v;
                    std::memcpy(&v, image->data + row * image->bytes_per_line + col * 4, 4);
                    p = v;
                } else {
                    p = XGetPixel(image, col, row);
                }
                out[0] = uint8_t((p >> 16) & 0xff);
                out[1] = uint8_t((p >> 8) & 0xff);
                out[2] = uint8_t(p & 0xff);
                out[3] = 255;
            }
        }
        XDestroyImage(image);
        return ScreenSampler::Capture::of(frame);
    }

private:
    struct Found {
        Window id;
        Rect frame;
    };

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
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(display_, root, &rootReturn, &parent, &children, &n)) out.assign(children, children + n);
        if (children) XFree(children);
        return out;
    }

    std::optional<Found> find(pid_t pid, std::optional<Point> point, bool exactly) {
        auto previous = XSetErrorHandler(quietHandler);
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
            Found f{*it, {double(x), double(y), double(a.width), double(a.height)}};
            if (!first) first = f;
            if (point && f.frame.contains(*point)) holding = f;
        }
        XSetErrorHandler(previous);
        if (holding) return holding;
        if (!point || !exactly) return first;
        return std::nullopt;
    }

    std::mutex mutex_;
    Display* display_;
};

}  // namespace

std::shared_ptr<WindowCapture> makeX11WindowCapture() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::make_shared<X11WindowCapture>(d);
}

}  // namespace moxel
