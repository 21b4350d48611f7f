#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Notices/ExtensionCursorShow.h"

// X11 after Qt's headers and ours.
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace moxel {

namespace {

// The floating pointer on a connection of its own: an override-redirect window that takes no
// input (an empty input shape), its picture the window's background, so the server draws it
// without any help of ours; with a compositor in an ARGB visual, else cut to the picture's
// opaque pixels. The real pointer is hidden with XFixes, whose hiding the server undoes when
// this connection closes, so a program that ends in any way leaves the pointer shown. And if
// the main thread stops placing the picture (it hangs), a watch of its own shows the pointer
// again and takes the window away.
class X11CursorScreen final : public ExtensionCursorShow::Screen {
public:
    // How long the pointer stays hidden without a sign of life from the show.
    static constexpr auto guard = std::chrono::milliseconds(1500);

    explicit X11CursorScreen(Display* display) : display_(display) {
        int event = 0, error = 0;
        if (XFixesQueryExtension(display_, &event, &error)) {
            int major = 4, minor = 0;
            fixes_ = XFixesQueryVersion(display_, &major, &minor) && major >= 4;
        }
        int shapeEvent = 0, shapeError = 0;
        shape_ = XShapeQueryExtension(display_, &shapeEvent, &shapeError);
        watch_ = std::thread([this] { watch(); });
    }

    ~X11CursorScreen() override {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            restore();
            if (window_) XDestroyWindow(display_, window_);
            if (colormap_) XFreeColormap(display_, colormap_);
            XSync(display_, False);
        }
        wake_.notify_all();
        watch_.join();
        XCloseDisplay(display_);
    }

    double scale() const override {
        const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? screen->devicePixelRatio() : 1;
    }

    std::optional<ExtensionCursorShow::Frame> themeCursor(const std::vector<std::string>& names) override {
        std::lock_guard lock(mutex_);
        const char* theme = XcursorGetTheme(display_);
        const int size = XcursorGetDefaultSize(display_);
        for (const auto& name : names) {
            XcursorImage* image = XcursorLibraryLoadImage(name.c_str(), theme, size);
            if (!image) continue;
            // Xcursor's pixels are premultiplied ARGB, one 32-bit word each, as Qt's are.
            QImage picture(int(image->width), int(image->height), QImage::Format_ARGB32_Premultiplied);
            for (unsigned y = 0; y < image->height; ++y)
                std::memcpy(picture.scanLine(int(y)), image->pixels + std::size_t(y) * image->width,
                            std::size_t(image->width) * 4);
            ExtensionCursorShow::Frame frame{picture, QPoint(int(image->xhot), int(image->yhot))};
            XcursorImageDestroy(image);
            return frame;
        }
        return std::nullopt;
    }

    std::optional<QPoint> pointer() override {
        std::lock_guard lock(mutex_);
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask))
            return std::nullopt;
        return QPoint(x, y);
    }

    std::vector<int> hidePointer() override {
        std::vector<int> screens;
        {
            std::lock_guard lock(mutex_);
            if (!fixes_) return {};
            for (int s = 0; s < ScreenCount(display_); ++s) {
                if (hidden_.size() > std::size_t(s) && hidden_[std::size_t(s)]) continue;
                XFixesHideCursor(display_, RootWindow(display_, s));
                screens.push_back(s);
            }
            hidden_.assign(std::size_t(ScreenCount(display_)), true);
            XFlush(display_);
            alive_ = std::chrono::steady_clock::now();
        }
        wake_.notify_all();
        return screens;
    }

    void showPointer(const std::vector<int>& screens) override {
        std::lock_guard lock(mutex_);
        for (int s : screens) showOn(s);
        XFlush(display_);
    }

    void place(const ExtensionCursorShow::Frame& frame, QPoint origin) override {
        std::lock_guard lock(mutex_);
        alive_ = std::chrono::steady_clock::now();
        if (frame.image.isNull()) return;
        if (!window_ && !makeWindow()) return;
        if (frame.image.cacheKey() != pictureKey_ || frame.image.size() != size_) paint(frame.image);
        XMoveWindow(display_, window_, origin.x(), origin.y());
        if (!mapped_) XMapRaised(display_, window_);
        else XRaiseWindow(display_, window_);
        mapped_ = true;
        XFlush(display_);
    }

    void close() override {
        std::lock_guard lock(mutex_);
        if (window_ && mapped_) XUnmapWindow(display_, window_);
        mapped_ = false;
        XFlush(display_);
    }

private:
    // Only screens this connection hid are shown again: the server refuses a show without a hide.
    void showOn(int s) {
        if (s < 0 || std::size_t(s) >= hidden_.size() || !hidden_[std::size_t(s)]) return;
        XFixesShowCursor(display_, RootWindow(display_, s));
        hidden_[std::size_t(s)] = false;
    }

    void restore() {
        for (int s = 0; s < int(hidden_.size()); ++s) showOn(s);
        if (window_ && mapped_) XUnmapWindow(display_, window_);
        mapped_ = false;
        XFlush(display_);
    }

    bool anyHidden() const {
        for (bool h : hidden_)
            if (h) return true;
        return false;
    }

    void watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!anyHidden()) {
                wake_.wait(lock);
                continue;
            }
            const auto due = alive_ + guard;
            if (std::chrono::steady_clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            restore();
        }
    }

    bool composited() {
        const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
        return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != 0;
    }

    bool makeWindow() {
        const int screen = DefaultScreen(display_);
        ::Window root = RootWindow(display_, screen);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        unsigned long mask = CWOverrideRedirect | CWSaveUnder | CWBorderPixel | CWBackPixel;
        XVisualInfo info{};
        argb_ = composited() && XMatchVisualInfo(display_, screen, 32, TrueColor, &info);
        Visual* visual = argb_ ? info.visual : DefaultVisual(display_, screen);
        depth_ = argb_ ? 32 : DefaultDepth(display_, screen);
        if (depth_ != 24 && depth_ != 32) return false;
        if (argb_) {
            colormap_ = XCreateColormap(display_, root, visual, AllocNone);
            attributes.colormap = colormap_;
            mask |= CWColormap;
        }
        visual_ = visual;
        window_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, depth_, InputOutput, visual, mask, &attributes);
        if (!window_) return false;
        // Pointer events go to whatever lies under it.
        if (shape_) XShapeCombineRectangles(display_, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
        Atom dnd = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DND", False);
        XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dnd), 1);
        XStoreName(display_, window_, "Amber Moxel pointer");
        return true;
    }

    void paint(const QImage& picture) {
        const int width = picture.width(), height = picture.height();
        QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!argb_) {
            // No compositor: the window shows only the opaque half of the pixels, in full colour.
            pixels = pixels.convertToFormat(QImage::Format_ARGB32);
            std::vector<unsigned char> bits(std::size_t((width + 7) / 8) * std::size_t(height), 0);
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(pixels.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if ((line[x] >> 24) >= 128) bits[std::size_t(y) * std::size_t((width + 7) / 8) + std::size_t(x / 8)] |= uint8_t(1u << (x % 8));
                    line[x] |= 0xff000000u;
                }
            }
            if (shape_) {
                Pixmap mask = XCreateBitmapFromData(display_, window_, reinterpret_cast<const char*>(bits.data()),
                                                    unsigned(width), unsigned(height));
                XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, mask, ShapeSet);
                XFreePixmap(display_, mask);
            }
        }
        XResizeWindow(display_, window_, unsigned(width), unsigned(height));
        Pixmap pixmap = XCreatePixmap(display_, window_, unsigned(width), unsigned(height), unsigned(depth_));
        GC gc = XCreateGC(display_, pixmap, 0, nullptr);
        XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.bits()), unsigned(width), unsigned(height), 32,
                                     int(pixels.bytesPerLine()));
        if (image) {
            XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
            image->data = nullptr;  // Qt's
            XDestroyImage(image);
        }
        XFreeGC(display_, gc);
        XSetWindowBackgroundPixmap(display_, window_, pixmap);
        XFreePixmap(display_, pixmap);
        XClearWindow(display_, window_);
        pictureKey_ = picture.cacheKey();
        size_ = picture.size();
    }

    Display* display_;
    bool fixes_ = false;
    bool shape_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watch_;
    bool ending_ = false;
    std::vector<bool> hidden_;
    std::chrono::steady_clock::time_point alive_{};
    ::Window window_ = 0;
    Colormap colormap_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool argb_ = false;
    bool mapped_ = false;
    qint64 pictureKey_ = 0;
    QSize size_;
};

}  // namespace

std::shared_ptr<ExtensionCursorShow::Screen> makeCursorScreen(const std::string& display) {
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!connection) return nullptr;
    return std::make_shared<X11CursorScreen>(connection);
}

}  // namespace moxel
