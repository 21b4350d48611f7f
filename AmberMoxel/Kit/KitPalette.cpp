/*
 * Holds each palette colour as a map property under its name and rewrites the map on `changed`, so
 * that views bound to a colour follow the look.
 */
#include "Kit/KitPalette.h"

#include "Kit/KitAppearance.h"

namespace moxel {

// Handing `this` to the base makes the invokable methods of this class visible to QML beside the
// map's keys.
KitPalette::KitPalette(QObject* parent) : QQmlPropertyMap(this, parent) {
    refresh();
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, &KitPalette::refresh);
}

void KitPalette::refresh() {
    Palette::Look look = KitAppearance::shared().look();
    for (int i = 0; i < Palette::nameCount; ++i) {
        auto name = Palette::Name(i);
        QString key = QString::fromLatin1(Palette::nameOf(name).data(), qsizetype(Palette::nameOf(name).size()));
        QColor value = Palette::colour(name).resolve(look);
        if (this->value(key) != QVariant(value)) insert(key, value);
    }
    // A missing key reads as 0, the same as the light look, so without the `contains` test `look`
    // would never be inserted in light.
    if (value(QStringLiteral("look")).toInt() != int(look) || !contains(QStringLiteral("look")))
        insert(QStringLiteral("look"), int(look));
}

QColor KitPalette::named(const QString& name, int look) const {
    for (int i = 0; i < Palette::nameCount; ++i) {
        const auto n = Palette::Name(i);
        if (name == QLatin1String(Palette::nameOf(n).data(), qsizetype(Palette::nameOf(n).size())))
            return at(Palette::colour(n), look);
    }
    return QColor(Qt::transparent);
}

QColor KitPalette::faded(const QColor& colour, double opacity) const {
    QColor c = colour;
    // The opacity multiplies the alpha: 0.5 at 0.09 gives 0.045, and a product above 1 is held at
    // 1.
    c.setAlphaF(float(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

}  // namespace moxel
