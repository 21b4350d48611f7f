#pragma once
// Puts a shaped picture's window on screen in one step where the display server allows it:
// the window's place and size, its cut and its pixels change together, with no other client's
// request between them, and the pixels stay with the server as the window's background, so
// that a part uncovered or newly cut in is filled by the server at once, not at our next turn
// of the event loop. Main thread only. Defined by the platform
// (Linux/X11ShapedPictureScreen.cpp); nothing where it cannot be done (off X11), and the
// window then draws itself through Qt.
#include <memory>
#include <optional>

#include <QImage>
#include <QRgb>
#include <QRect>
#include <QRegion>

class QWindow;

namespace moxel {

class ShapedPictureScreen {
public:
    virtual ~ShapedPictureScreen() = default;
    // Gives `window` the place `geometry` (screen points), the cut `shape` (window points) and
    // the pixels of `picture`; the caller maps the window. False, with nothing changed, when it
    // cannot (another pixel format, a scaled screen): the caller then draws the picture itself.
    virtual bool present(QWindow& window, const QRect& geometry, const QImage& picture, const QRegion& shape) = 0;
    // The one colour the screen shows in `area` (screen points) outside `own` (screen points:
    // the caller's pixels, left out); none when the pixels there differ, when none is left, or
    // when the screen cannot be read.
    virtual std::optional<QRgb> plainColour(const QRect& area, const QRegion& own) = 0;
};

std::unique_ptr<ShapedPictureScreen> shapedPictureScreen();

}  // namespace moxel
