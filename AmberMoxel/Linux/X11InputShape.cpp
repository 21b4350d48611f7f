#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QRect>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Overlay/InputShape.h"

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace moxel {

namespace {

// The input kind of shape came with version 1.1 of the extension.
bool inputShapes(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XShapeQueryExtension(display, &event, &error)) return false;
    if (!XShapeQueryVersion(display, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= 1);
}

short clampedShort(double v) {
    return short(std::clamp(v, double(std::numeric_limits<short>::min()), double(std::numeric_limits<short>::max())));
}

// The window's input shape (ShapeInput), which the X server intersects with its bounding shape:
// the window shows as before and only the area takes pointer events. Qt leaves the input shape
// alone unless a window is transparent for input as a whole, which these panels are not.
class X11InputShape final : public InputShape {
public:
    void set(QWindow& window, const QRegion& area) override {
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        Display* display = x11 ? x11->display() : nullptr;
        if (!display) return;
        static const bool supported = inputShapes(display);
        if (!supported) return;
        // Device pixels, rounded outward so that nothing drawn is left out.
        const double ratio = window.devicePixelRatio();
        std::vector<XRectangle> rectangles;
        for (const QRect& r : area) {
            const double left = std::floor(r.x() * ratio), top = std::floor(r.y() * ratio);
            const double right = std::ceil((r.x() + r.width()) * ratio), bottom = std::ceil((r.y() + r.height()) * ratio);
            if (right <= left || bottom <= top) continue;
            XRectangle x;
            x.x = clampedShort(left);
            x.y = clampedShort(top);
            x.width = static_cast<unsigned short>(std::min(right - left, 65535.0));
            x.height = static_cast<unsigned short>(std::min(bottom - top, 65535.0));
            rectangles.push_back(x);
        }
        const auto id = static_cast<::Window>(window.winId());
        XShapeCombineRectangles(display, id, ShapeInput, 0, 0, rectangles.data(), int(rectangles.size()), ShapeSet,
                                Unsorted);
        XFlush(display);
    }
};

}  // namespace

std::shared_ptr<InputShape> makeInputShape() { return std::make_shared<X11InputShape>(); }

}  // namespace moxel
