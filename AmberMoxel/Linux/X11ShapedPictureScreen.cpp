#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QPoint>
#include <QWindow>
#include <vector>

#include "Overlay/ShapedPictureScreen.h"

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace moxel {

namespace {

// Requests go on Qt's own connection, so that they keep their order with Qt's map, unmap and
// raise of the same window.
class X11ShapedPictureScreen final : public ShapedPictureScreen {
public:
    explicit X11ShapedPictureScreen(Display* display) : display_(display) {
        int event = 0, error = 0;
        shapes_ = XShapeQueryExtension(display_, &event, &error);
    }

    bool present(QWindow& window, const QRect& geometry, const QImage& picture, const QRegion& shape) override {
        if (!shapes_ || window.devicePixelRatio() != 1.0 || geometry.isEmpty() || picture.size() != geometry.size())
            return false;
        const Window id = Window(window.winId());
        if (id != window_) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, id, &a) || !a.visual) return false;
            window_ = id;
            depth_ = a.depth;
            visual_ = a.visual;
            // The picture's own pixel layout: 0xAARRGGBB words (the window's alpha, if it has
            // any, is never looked at without a compositor).
            usable_ = (depth_ == 24 || depth_ == 32) && visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                      visual_->blue_mask == 0xFF;
        }
        if (!usable_) return false;

        // The pixels go into a pixmap first, off screen.
        QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const unsigned width = unsigned(geometry.width()), height = unsigned(geometry.height());
        Pixmap background = XCreatePixmap(display_, id, width, height, unsigned(depth_));
        XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.bits()), width, height, 32, int(pixels.bytesPerLine()));
        if (!image) {
            XFreePixmap(display_, background);
            return false;
        }
        image->byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
        GC gc = XCreateGC(display_, background, 0, nullptr);
        XPutImage(display_, background, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(display_, gc);
        image->data = nullptr;  // the QImage's
        XDestroyImage(image);

        std::vector<XRectangle> cut;
        for (const QRect& r : shape)
            cut.push_back(XRectangle{short(r.x()), short(r.y()), static_cast<unsigned short>(r.width()),
                                     static_cast<unsigned short>(r.height())});

        // Place, cut and pixels in one step: no other client (a screen grab, the application
        // drawing below) is served between them, so the screen never shows the old picture at
        // the new place or in the new cut.
        XGrabServer(display_);
        XMoveResizeWindow(display_, id, geometry.x(), geometry.y(), width, height);
        XShapeCombineRectangles(display_, id, ShapeBounding, 0, 0, cut.data(), int(cut.size()), ShapeSet, Unsorted);
        XSetWindowBackgroundPixmap(display_, id, background);
        XClearWindow(display_, id);
        XUngrabServer(display_);
        XFreePixmap(display_, background);  // the window keeps its own hold on it
        XFlush(display_);
        return true;
    }

    std::optional<QRgb> plainColour(const QRect& area, const QRegion& own) override {
        if (area.isEmpty()) return std::nullopt;
        const int screen = DefaultScreen(display_);
        const QRect whole(0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen));
        const QRect read = area & whole;
        if (read.isEmpty() || read != area) return std::nullopt;
        Visual* visual = DefaultVisual(display_, screen);
        if (!visual || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
            return std::nullopt;
        XImage* image = XGetImage(display_, RootWindow(display_, screen), read.x(), read.y(), unsigned(read.width()),
                                  unsigned(read.height()), AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        std::optional<QRgb> colour;
        bool plain = true;
        for (int y = 0; plain && y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                if (own.contains(QPoint(read.x() + x, read.y() + y))) continue;
                const QRgb pixel = qRgb(0, 0, 0) | QRgb(XGetPixel(image, x, y) & 0xFFFFFF);
                if (colour && *colour != pixel) {
                    plain = false;
                    break;
                }
                colour = pixel;
            }
        XDestroyImage(image);
        if (!plain) return std::nullopt;
        return colour;
    }

private:
    Display* display_;
    bool shapes_ = false;
    Window window_ = 0;
    int depth_ = 0;
    Visual* visual_ = nullptr;
    bool usable_ = false;
};

}  // namespace

std::unique_ptr<ShapedPictureScreen> shapedPictureScreen() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return nullptr;
    return std::make_unique<X11ShapedPictureScreen>(display);
}

}  // namespace moxel
