#pragma once
// The window that shows a caret surface where no compositor blends translucent windows: a
// picture cut to its opaque pixels. Geometry, cut and pixels change in one step, on the spot,
// so that no frame on screen shows a new cut over an old picture, nor the old picture at the
// new place: on X11 through `ShapedPictureScreen` (the server keeps the pixels), elsewhere
// painted through Qt right after the cut.
#include <memory>
#include <optional>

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
    // `cover` (screen points, inside `geometry`) is held back from the window below: where the
    // screen shows one colour there (this window's own pixels left out), the picture's clear
    // pixels in it take that colour and the cut takes them in, so what the window below draws
    // there shows only once a later picture uncovers it; elsewhere, or in another colour, the
    // picture is shown as it is.
    void present(const QRect& geometry, const QImage& picture, const QRect& room,
                 const std::optional<QRect>& cover = std::nullopt);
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
    QRegion cut_;  // the last cut, window points
    std::unique_ptr<ShapedPictureScreen> screen_;
    bool serverDrawn_ = false;  // the last picture went to the display server whole
};

}  // namespace moxel
