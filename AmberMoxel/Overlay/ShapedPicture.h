#pragma once
// The window that shows a caret surface where no compositor blends translucent windows: a
// picture cut to its opaque pixels. Geometry, cut and pixels change in one step, on the spot,
// so that no frame on screen shows a new cut over an old picture.
#include <QBackingStore>
#include <QImage>
#include <QWindow>

namespace moxel {

class ShapedPicture : public QWindow {
    Q_OBJECT
public:
    ShapedPicture();

    // Shows `picture` at `geometry` (screen points), cut to the pixels whose alpha is at least half.
    void present(const QRect& geometry, const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Paints and flushes now, not at the next turn of the event loop.
    void paintNow();

    QBackingStore store_;
    QImage picture_;
};

}  // namespace moxel
