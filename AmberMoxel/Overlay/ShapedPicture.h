#pragma once
// The window that shows a caret surface where no compositor blends translucent windows: a
// picture cut to its opaque pixels. Geometry, cut and pixels change in one step, on the spot,
// so that no frame on screen shows a new cut over an old picture, nor the old picture at the
// new place: on X11 through `ShapedPictureScreen` (the server keeps the pixels), elsewhere
// painted through Qt right after the cut.
#include <memory>

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QWindow>

namespace moxel {

class ShapedPictureScreen;

class ShapedPicture : public QWindow {
    Q_OBJECT
public:
    ShapedPicture();
    ~ShapedPicture() override;

    // Shows `picture` at `geometry` (screen points), cut to the pixels whose alpha is at least
    // half. The window itself stays where it is while it holds `geometry`; else it takes `room`
    // (which holds `geometry`): a line typed along keeps its window, only cut and pixels change.
    void present(const QRect& geometry, const QImage& picture, const QRect& room);
    // The picture as shown: the window's size, the last picture at its place inside.
    const QImage& picture() const { return picture_; }
    // Where the window stands (screen points).
    const QRect& placed() const { return placed_; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Paints and flushes now, not at the next turn of the event loop.
    void paintNow();

    QBackingStore store_;
    QImage picture_;
    QRect placed_;
    std::unique_ptr<ShapedPictureScreen> screen_;
    bool serverDrawn_ = false;  // the last picture went to the display server whole
};

}  // namespace moxel
