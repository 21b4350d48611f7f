#pragma once
// The colours and faces the own editors and the sample lines need beside the design kit's
// palette, and the same palette for the QML views (the singleton `GhostPalette`).
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPainter>
#include <QRectF>

#include "Design/Palette.h"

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

namespace moxel {

class GhostPalette : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor ink2 READ ink2 NOTIFY changed)
    Q_PROPERTY(QColor ink3 READ ink3 NOTIFY changed)
    Q_PROPERTY(QColor ink4 READ ink4 NOTIFY changed)
    Q_PROPERTY(QColor ghost READ ghost NOTIFY changed)
    Q_PROPERTY(QColor copper READ copper NOTIFY changed)
    Q_PROPERTY(QColor key READ key NOTIFY changed)
    Q_PROPERTY(QColor paper2 READ paper2 NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(QString serifFamily READ serifFamily CONSTANT)
public:
    using QObject::QObject;
    bool dark() const { return dark_; }
    void setDark(bool d) {
        if (d == dark_) return;
        dark_ = d;
        emit changed();
    }
    QColor ink() const { return Palette::ink(dark_); }
    QColor ink2() const { return GhostColors::ink2(dark_); }
    QColor ink3() const { return GhostColors::ink3(dark_); }
    QColor ink4() const { return GhostColors::ink4(dark_); }
    QColor ghost() const { return Palette::ghost(dark_); }
    QColor copper() const { return GhostColors::copper(dark_); }
    QColor key() const { return Palette::key(dark_); }
    QColor paper2() const { return GhostColors::paper2(dark_); }
    QColor hairline() const { return Palette::hairline(0.12, dark_); }
    Q_INVOKABLE QColor hairlineAt(double opacity) const { return Palette::hairline(opacity, dark_); }
    QString serifFamily() const;

signals:
    void changed();

private:
    bool dark_ = false;
};

}  // namespace moxel
