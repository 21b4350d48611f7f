/*
 * Paints the desk in layers, each over the one before: the ground, the sand unless the wizard is
 * on, the glow, then the dots. Colours are resolved at every paint, and a change of the shared
 * appearance or of the wizard flag asks for a repaint. `paint` works from the item's size and that
 * state alone, so it can also be called directly with another painter.
 */
#include "Kit/DeskBackground.h"

#include <QPainter>
#include <QRadialGradient>

#include "Design/Palette.h"
#include "Kit/KitAppearance.h"

namespace moxel {

DeskBackground::DeskBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, [this] { update(); });
}

void DeskBackground::setWizard(bool on) {
    if (on == wizard_) return;
    wizard_ = on;
    emit changed();
    update();
}

QPainterPath DeskBackground::dots(const QSizeF& size) {
    QPainterPath path;
    // The bound admits centres up to one radius past the edge, so a cut dot still shows: at width
    // 35 the dot centred on 36 is drawn from 34.75.
    for (double y = 12; y < size.height() + 1.25; y += 24)
        for (double x = 12; x < size.width() + 1.25; x += 24) path.addEllipse(QPointF(x, y), 1.25, 1.25);
    return path;
}

void DeskBackground::paint(QPainter* painter) {
    const KitAppearance& appearance = KitAppearance::shared();
    Palette::Look look = appearance.look();
    auto colour = [look](Palette::Name name) { return Palette::colour(name).resolve(look); };
    double w = width(), h = height();
    painter->fillRect(QRectF(0, 0, w, h), colour(Palette::Name::desk));
    // Only the user's setting flattens it: the desk lies in an opaque window, so its wash and
    // dots need no compositor.
    if (appearance.reduceTransparency()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    auto wash = [&](QColor c, double x, double scaleY, double radius) {
        painter->save();
        // Scaling turns the circle and its gradient into an ellipse centred on the top edge:
        // radius 760 with scale 520 / 760 reaches 520 down.
        painter->translate(x, 0);
        painter->scale(1, scaleY);
        QRadialGradient gradient(QPointF(0, 0), radius);
        QColor clear = c;
        clear.setAlphaF(0);
        gradient.setColorAt(0, c);
        gradient.setColorAt(0.7, clear);
        gradient.setColorAt(1, clear);
        painter->setBrush(gradient);
        painter->drawEllipse(QPointF(0, 0), radius, radius);
        painter->restore();
    };
    if (!wizard_) {
        painter->save();
        // The sand's centre lies on the bottom edge, so its upper half shows, reaching 520 up.
        painter->translate(0.06 * w, h);
        painter->scale(1, 520.0 / 700.0);
        QRadialGradient sand(QPointF(0, 0), 700);
        QColor c = colour(Palette::Name::deskSand), clear = c;
        clear.setAlphaF(0);
        sand.setColorAt(0, c);
        sand.setColorAt(0.7, clear);
        sand.setColorAt(1, clear);
        painter->setBrush(sand);
        painter->drawEllipse(QPointF(0, 0), 700, 700);
        painter->restore();
    }
    // `R` and `r` are the glow's half-width and half-height, `f` its centre as a share of the
    // width: 880 on a desk 1000 wide, 900 for the wizard.
    double R = wizard_ ? 520 : 760, r = wizard_ ? 380 : 520, f = wizard_ ? 0.9 : 0.88;
    wash(colour(Palette::Name::deskGlow), f * w, r / R, R);
    if (!appearance.highContrast()) painter->fillPath(dots(QSizeF(w, h)), colour(Palette::Name::deskDots));
}

}  // namespace moxel
