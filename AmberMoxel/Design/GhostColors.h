#pragma once
// The colours and faces the own editors, the sample lines and the key caps need beside the
// design kit's palette.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>

namespace moxel::GhostColors {

inline QColor ink2(bool dark = false) { return dark ? QColor(0xc9, 0xc3, 0xbb) : QColor(0x4a, 0x45, 0x40); }
// Placeholders.
inline QColor ink3(bool dark = false) { return dark ? QColor(0x8f, 0x89, 0x82) : QColor(0x8a, 0x84, 0x7d); }
inline QColor ink4(bool dark = false) { return dark ? QColor(0xa8, 0xa1, 0x99) : QColor(0x6b, 0x65, 0x5e); }
// The copper accent of the drawn caret.
inline QColor copper(bool dark = false) { return dark ? QColor(0xd9, 0x8a, 0x55) : QColor(0xb8, 0x65, 0x2e); }
inline QColor paper2(bool dark = false) { return dark ? QColor(0x24, 0x21, 0x1f) : QColor(0xf3, 0xef, 0xe8); }

// A font of `size` points, points counted as device-independent pixels.
QFont pointsFont(const QFont& base, double size);
// The size in device-independent pixels a font stands in.
double fontSize(const QFont& font);
// The brand serif at a size, regular: the system's serif family when the brand face is absent.
QFont serifFont(double size);

// One key cap: a hairline outline one point outside the face, the face as a rounded
// rectangle, a 1.5-point shade along its bottom edge and the label centred.
void drawKeyCap(QPainter* painter, const QRectF& face, double radius, const QString& label,
                const QFont& labelFont, bool dark = false);

}  // namespace moxel::GhostColors
