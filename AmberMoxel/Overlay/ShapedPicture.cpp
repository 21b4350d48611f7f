#include "Overlay/ShapedPicture.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>

namespace moxel {

ShapedPicture::ShapedPicture() : store_(this) {
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput);
}

void ShapedPicture::present(const QRect& geometry, const QImage& picture) {
    picture_ = picture;
    setGeometry(geometry);
    setMask(QRegion(QBitmap::fromImage(picture.createAlphaMask(Qt::MonoOnly))));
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
    if (!isExposed() || picture_.isNull()) return;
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
