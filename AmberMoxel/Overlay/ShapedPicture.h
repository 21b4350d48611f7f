#pragma once
// The window that shows a caret surface where no compositor blends translucent windows: a
// picture cut to its opaque pixels. Geometry, cut and pixels change in one step, on the spot,
// so that no frame on screen shows a new cut over an old picture, nor the old picture at the
// new place: on X11 through `ShapedPictureScreen` (the server keeps the pixels), elsewhere
// painted through Qt right after the cut.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QRgb>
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
    // screen shows one colour there (this window's own pixels left out; in all of it or in its
    // rows but a few at the top and bottom, `plainRows`), the picture's clear
    // pixels in it take that colour and the cut takes them in, so what the window below draws
    // there shows only once a later picture uncovers it; elsewhere, or in another colour, the
    // picture is shown as it is.
    void present(const QRect& geometry, const QImage& picture, const QRect& room,
                 const std::optional<QRect>& cover = std::nullopt);
    // The part of `area` the screen shows in one colour and that colour, as `plainColour` tells
    // of a rectangle: all of it, else all but a few of its top and bottom rows (the fewest). A
    // host may paint its caret's line in a colour of its own, a band as tall as its line, which
    // the grey face's line box overhangs by a row or so: the cover then keeps to the band. None
    // when not even the middle rows are plain.
    using PlainColour = std::function<std::optional<QRgb>(const QRect&)>;
    static std::optional<std::pair<QRect, QRgb>> plainRows(const QRect& area, const PlainColour& plainColour);
    static constexpr int maxTrimmedRows = 3;
    // The picture as shown: the window's size, the last picture at its place inside.
    const QImage& picture() const { return picture_; }
    // Where the window stands (screen points).
    const QRect& placed() const { return placed_; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Before the picture `canvas` cut to `cut` (window points) is shown: the pixels of the last
    // cut it gives up from the cover (`held`, screen points) on, in the cover's rows, are drawn in
    // the cover's `colour`, with the new picture beside them.
    void giveBackPlain(const QImage& canvas, const QRegion& cut, const QRect& held, QRgb colour,
                       const PlainColour& plainColour);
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
