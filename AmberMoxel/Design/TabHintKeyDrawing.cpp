/*
 * Paints a key cap for a Palette::Look, placing the label by the measured height of its tall
 * letters instead of the font's line box. The TabHintKey overload takes radius, label and label
 * size from the key and passes them on; the face comes from the caller, already sized and placed.
 */
#include "Design/TabHintKeyDrawing.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Design/GhostColors.h"

namespace moxel::TabHintKeyDrawing {

// The rectangle is relative to the baseline with y growing downwards, so its top is negative.
double tallLetters(const QFont& font) { return -QFontMetricsF(font).tightBoundingRect(QStringLiteral("h")).top(); }

double labelLift(const QFont& labelFont) {
    QFontMetricsF metrics(labelFont);
    // How far to raise a label centred by its line box. With ascent 12, descent 4 and tall letters
    // of 9: 4 − 4.5 + 0.75 = 0.25.
    return (metrics.ascent() - metrics.descent()) / 2 - tallLetters(labelFont) / 2 + 0.75;
}

QFont labelFont(double size) {
    QFont f = GhostColors::pointsFont(QFont(), size);
    f.setWeight(QFont::DemiBold);
    return f;
}

double labelBaseline(const QRectF& face, const QFont& font, double deviceScale) {
    double s = std::max(1.0, deviceScale);
    double t = tallLetters(font);
    // Painters here are flipped (y grows downwards): the centre of the tall letters 0.75 point
    // above the face's middle, snapped up to a device pixel at a half.
    return std::ceil(s * (face.center().y() - 0.75 + t / 2) - 0.5 - 0.000001) / s;
}

void draw(QPainter& painter, const QRectF& face, double radius, const QString& label, const QFont& font,
          Palette::Look look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::hairlineNS(0.15).resolve(look));
    painter.drawRoundedRect(face.adjusted(-1, -1, 1, 1), radius, radius);
    painter.setBrush(Palette::colour(Palette::Name::key).resolve(look));
    painter.drawRoundedRect(face, radius, radius);
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(QRectF(face.left(), face.bottom() - 1.5, face.width(), 1.5), Palette::hairlineNS(0.08).resolve(look));
    painter.setClipping(false);
    double scale = std::abs(painter.deviceTransform().m11());
    double baseline = labelBaseline(face, font, scale);
    double width = QFontMetricsF(font).horizontalAdvance(label);
    painter.setFont(font);
    painter.setPen(Palette::colour(Palette::Name::ink4).resolve(look));
    painter.drawText(QPointF(face.center().x() - width / 2, baseline), label);
    painter.restore();
}

void draw(QPainter& painter, const TabHintKey& key, const QRectF& face, Palette::Look look) {
    draw(painter, face, key.radius, QString::fromStdString(key.label), labelFont(key.labelSize), look);
}

}  // namespace moxel::TabHintKeyDrawing
