#include "MarkCanvas/PencilStrokes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "Marks/PencilMark.h"

namespace moxel {

PencilStrokes::PencilStrokes(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PencilStrokes::setBoxes(const QVariantList& boxes) {
    if (boxes == boxes_) return;
    boxes_ = boxes;
    emit boxesChanged();
    update();
}

void PencilStrokes::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

void PencilStrokes::setThinnest(double thinnest) {
    if (thinnest == thinnest_) return;
    thinnest_ = thinnest;
    emit thinnestChanged();
    update();
}

void PencilStrokes::setBelow(bool below) {
    if (below == below_) return;
    below_ = below;
    emit belowChanged();
    update();
}

void PencilStrokes::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    for (const QVariant& value : boxes_) {
        QRectF b = value.toRectF();
        if (b.isEmpty()) continue;
        Rect box{b.x(), b.y(), b.width(), b.height()};
        double size = PencilMark::pointSizeFor(box);
        double baseline = below_ ? box.maxY() + 0.6 - 13.0 / 60.0 * size : box.maxY() - 0.22 * box.height;
        auto outline = PencilMark::swipe({box.minX(), box.maxX(), baseline}, size, thinnest_);
        QPainterPath path;
        path.moveTo(outline.front().x, outline.front().y);
        for (std::size_t i = 1; i < outline.size(); ++i) path.lineTo(outline[i].x, outline[i].y);
        path.closeSubpath();
        painter->drawPath(path);
    }
}

}  // namespace moxel
