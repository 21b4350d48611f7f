/*
 * Repaints a strip of the desk over scrolled content, faded in by an alpha ramp. A private
 * `DeskBackground`, which has no parent item, is sized to the window's content and painted into an
 * image shifted by the band's scene position; a gradient then masks the image. The position and
 * desk size used are remembered, and a check at each frame compares them with the current ones to
 * decide on a repaint.
 */
#include "Kit/DeskFade.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "Kit/DeskBackground.h"
#include "Kit/KitAppearance.h"

namespace moxel {

DeskFade::DeskFade(QQuickItem* parent) : QQuickPaintedItem(parent), desk_(std::make_unique<DeskBackground>()) {
    setAntialiasing(true);
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, [this] { update(); });
}

DeskFade::~DeskFade() = default;

double DeskFade::solidFrom(double height, double solid) {
    // A band 30 high with 6 solid turns solid at (30 - 6) / 30 = 0.8; one no taller than its solid
    // part answers 0.
    return height > solid ? (height - std::max(0.0, solid)) / height : 0;
}

void DeskFade::setSolid(qreal points) {
    if (points == solid_) return;
    solid_ = points;
    emit solidChanged();
    update();
}

void DeskFade::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    // A band that changes or leaves its window must stop following the old one's frames.
    disconnect(frames_);
    // Every frame the window draws, the band looks whether it still lies where it was painted:
    // the page it stands in rises into place and the window changes size.
    if (data.window) frames_ = connect(data.window, &QQuickWindow::afterAnimating, this, &DeskFade::follow);
}

void DeskFade::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    update();
}

void DeskFade::follow() {
    if (!window() || !isVisible()) return;
    const QPointF at = mapToScene(QPointF(0, 0));
    const QSizeF desk = window()->contentItem()->size();
    // Before the first paint `paintedAt_` lies far outside any window, so this check asks for one.
    if (std::abs(at.x() - paintedAt_.x()) > 0.01 || std::abs(at.y() - paintedAt_.y()) > 0.01 || desk != paintedDesk_)
        update();
}

void DeskFade::paint(QPainter* painter) {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0 || !window()) return;
    paintedAt_ = mapToScene(QPointF(0, 0));
    paintedDesk_ = window()->contentItem()->size();
    // The desk under the band, in the desk's own coordinates (it fills the window).
    const double ratio = window()->effectiveDevicePixelRatio();
    // Rounded up so that a fractional size keeps its last pixels: 100.5 points at ratio 1 take
    // 101.
    QImage band(QSize(int(std::ceil(w * ratio)), int(std::ceil(h * ratio))), QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    band.fill(Qt::transparent);
    {
        QPainter p(&band);
        p.translate(-paintedAt_);
        desk_->setSize(paintedDesk_);
        desk_->paint(&p);
        p.resetTransform();
        // DestinationIn keeps the painted desk but multiplies it by the gradient's alpha. The
        // transform is reset first because the gradient is in the band's own coordinates.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(QPointF(0, 0), QPointF(0, h));
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        // At share 0 this stop replaces the clear one, so a short band is solid throughout.
        fade.setColorAt(solidFrom(h, solid_), QColor(0, 0, 0, 255));
        fade.setColorAt(1, QColor(0, 0, 0, 255));
        p.fillRect(QRectF(0, 0, w, h), fade);
    }
    painter->drawImage(QRectF(0, 0, w, h), band);
}

}  // namespace moxel
