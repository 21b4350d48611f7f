/*
 * Paints a pencil stroke under each non-empty box, either a tapered filled outline or a dashed
 * line. A setter ignores an equal value; otherwise it stores the new one, signals the change and
 * asks for a repaint. paint() puts the colour into the painter's pen and brush and stroke() reads
 * it from there, so a caller with its own painter must set both first. PencilMark supplies the
 * shapes, while the baseline is chosen here.
 */
#include "MarkCanvas/PencilStrokes.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>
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

void PencilStrokes::setSolid(bool solid) {
    if (solid == solid_) return;
    solid_ = solid;
    emit solidChanged();
    update();
}

void PencilStrokes::setDashed(bool dashed) {
    if (dashed == dashed_) return;
    dashed_ = dashed;
    emit dashedChanged();
    update();
}

void PencilStrokes::setPointSize(double pointSize) {
    if (pointSize == pointSize_) return;
    pointSize_ = pointSize;
    emit pointSizeChanged();
    update();
}

void PencilStrokes::stroke(QPainter& painter, const QRectF& b, double thinnest, bool below, bool solid, bool dashed,
                           double pointSize) {
    // This also passes over an entry of `boxes` that is no rectangle, since toRectF() then gives
    // an empty one.
    if (b.isEmpty()) return;
    Rect box{b.x(), b.y(), b.width(), b.height()};
    double size = pointSize > 0 ? pointSize : PencilMark::pointSizeFor(box);
    double baseline = below ? box.maxY() + 0.6 - 13.0 / 60.0 * size : box.maxY() - 0.22 * box.height;
    if (dashed) {
        const auto line = PencilMark::dashes({box.minX(), box.maxX(), baseline}, size, thinnest);
        // The colour is taken from the brush because paint() sets no pen unless solid.
        QPen pen(painter.brush().color(), line.width, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(2);
        pen.setDashPattern({line.dash / line.width, line.gap / line.width});  // in units of the width
        // The pen and brush change for the dashed line, and the next box needs the caller's again.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, !solid);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
        painter.restore();
        return;
    }
    auto outline = PencilMark::swipe({box.minX(), box.maxX(), baseline}, size, thinnest);
    QPolygonF polygon;
    for (const auto& point : outline) polygon << QPointF(point.x, point.y);
    painter.setRenderHint(QPainter::Antialiasing, !solid);
    painter.drawPolygon(polygon);
}

void PencilStrokes::paint(QPainter* painter) {
    painter->setPen(solid_ ? QPen(color_, 1) : QPen(Qt::NoPen));
    painter->setBrush(color_);
    for (const QVariant& value : boxes_) stroke(*painter, value.toRectF(), thinnest_, below_, solid_, dashed_, pointSize_);
}

}  // namespace moxel
