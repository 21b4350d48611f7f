/*
 * Converts between sizes in device-independent pixels and Qt point sizes, and paints key caps from
 * the palette's light or dark colours. pointsFont and fontSize undo each other through the same
 * primary-screen DPI, so a size given to one reads back from the other. drawKeyCap restores the
 * painter's state when it is done.
 */
#include "Design/GhostColors.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

#include "Design/Palette.h"

namespace moxel::GhostColors {

namespace {
double dpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    double d = screen ? screen->logicalDotsPerInchY() : 96;
    // A missing screen or a DPI of 0 falls back to 96, which keeps the division in pointsFont
    // valid.
    return d > 0 ? d : 96;
}
}  // namespace

QFont pointsFont(const QFont& base, double size) {
    QFont f = base;
    // At 96 DPI, size 16 becomes 16 × 72 / 96 = 12 points.
    f.setPointSizeF(size * 72.0 / dpi());
    return f;
}

double fontSize(const QFont& font) {
    // A QFont set in points reports -1 pixels and the reverse, so both are tried before the
    // fallback.
    if (font.pixelSize() > 0) return font.pixelSize();
    if (font.pointSizeF() > 0) return font.pointSizeF() * dpi() / 72.0;
    return 13;
}

QFont serifFont(double size) {
    QFont f = pointsFont(QFont(), size);
    // Looked up once, at the first call: brand fonts registered later are not noticed.
    static const QString family = [] {
        for (const QString& brand : {QStringLiteral("Amber Serif"), QStringLiteral("Source Serif 4"),
                                     QStringLiteral("Source Serif Pro")})
            if (QFontDatabase::families().contains(brand)) return brand;
        return QStringLiteral("serif");
    }();
    f.setFamily(family);
    f.setStyleHint(QFont::Serif);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    return f;
}

void drawKeyCap(QPainter* painter, const QRectF& face, double radius, const QString& label,
                const QFont& labelFont, bool dark) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(face.adjusted(-1, -1, 1, 1));
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::hairline(0.15, dark));
    painter->drawRoundedRect(face.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    painter->setBrush(Palette::key(dark));
    painter->drawRoundedRect(face, radius, radius);
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    // Keeps the straight shade strip inside the face's rounded bottom corners.
    painter->setClipPath(shape, Qt::IntersectClip);
    painter->fillRect(QRectF(face.left(), face.bottom() - 1.5, face.width(), 1.5), Palette::hairline(0.08, dark));
    // Replaces the rounded clip, so the label is cut only at the outline.
    painter->setClipRect(face.adjusted(-1, -1, 1, 1));
    painter->setFont(labelFont);
    painter->setPen(ink4(dark));
    painter->drawText(face, Qt::AlignCenter, label);
    painter->restore();
}

}  // namespace moxel::GhostColors
