#include "Overlay/ShapedPicture.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>

#include "Overlay/ShapedPictureScreen.h"

namespace moxel {

ShapedPicture::ShapedPicture() : store_(this), screen_(shapedPictureScreen()) {
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput);
}

ShapedPicture::~ShapedPicture() = default;

void ShapedPicture::present(const QRect& geometry, const QImage& picture, const QRect& room,
                            const std::optional<QRect>& cover) {
    // What the screen shows under the cover, read before anything changes: this window's own
    // pixels are its last picture, not the window below.
    std::optional<QRgb> coverColour;
    const QRect held = cover ? (*cover & geometry) : QRect();
    if (screen_ && !held.isEmpty())
        coverColour = screen_->plainColour(held, isVisible() ? cut_.translated(placed_.topLeft()) : QRegion());
    // While the line fits its window the window stays: a move would show the old picture at the
    // new place until the new one is drawn, and uncover pixels the host must draw again.
    if (!isVisible() || !placed_.contains(geometry)) placed_ = room.united(geometry);
    QImage canvas(placed_.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(geometry.topLeft() - placed_.topLeft(), picture);
        if (coverColour) {
            // Behind the picture's own pixels: its letters stay as drawn.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            p.fillRect(held.translated(-placed_.topLeft()), QColor::fromRgb(*coverColour));
        }
    }
    picture_ = canvas;
    const QRegion cut(QBitmap::fromImage(canvas.createAlphaMask(Qt::MonoOnly)));
    cut_ = cut;
    if (screen_) {
        // Qt keeps its own record of the place; it is told while the window is unmapped, and
        // learns later moves from the server.
        if (!isVisible()) setGeometry(placed_);
        serverDrawn_ = screen_->present(*this, placed_, canvas, cut);
        if (serverDrawn_) {
            if (!isVisible()) show();
            raise();
            return;
        }
    }
    if (placed_ != this->geometry()) setGeometry(placed_);
    setMask(cut);
    if (!isVisible()) show();
    raise();
    paintNow();
}

void ShapedPicture::exposeEvent(QExposeEvent*) { paintNow(); }

bool ShapedPicture::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) paintNow();
    return QWindow::event(event);
}

void ShapedPicture::paintNow() {
    // The server draws its own copy of the pixels.
    if (serverDrawn_ || !isExposed() || picture_.isNull()) return;
    const QRect all(QPoint(), size());
    store_.resize(size());
    store_.beginPaint(all);
    {
        QPainter p(store_.paintDevice());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, Qt::transparent);
        p.drawImage(0, 0, picture_);
    }
    store_.endPaint();
    store_.flush(all);
}

}  // namespace moxel
