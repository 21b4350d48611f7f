#pragma once
// The palette for the views (the QML singleton `Colours`, since QtQuick has a `Palette` of its
// own): every named colour as a property resolved for the current appearance ("ink", "paper",
// "hairline", "edge", …), re-resolved when the appearance changes, and `look` (0 light, 1 dark,
// 2 high-contrast light, 3 high-contrast dark). The six tints take the opacity and the look: a view writes
// `Colours.edgeAt(0.08, Colours.look)` so that its binding follows the appearance.
#include <QColor>
#include <QQmlPropertyMap>
#include <algorithm>

#include "Design/Palette.h"

namespace moxel {

class KitPalette final : public QQmlPropertyMap {
    Q_OBJECT
public:
    explicit KitPalette(QObject* parent = nullptr);

    Q_INVOKABLE QColor hairlineAt(double opacity, int look) const { return at(Palette::hairlineNS(opacity), look); }
    Q_INVOKABLE QColor inkTint(double opacity, int look) const { return at(Palette::inkTint(opacity), look); }
    Q_INVOKABLE QColor copperTint(double opacity, int look) const { return at(Palette::copperTintNS(opacity), look); }
    Q_INVOKABLE QColor edgeAt(double opacity, int look) const { return at(Palette::edge(opacity), look); }
    Q_INVOKABLE QColor successTint(double opacity, int look) const { return at(Palette::successTint(opacity), look); }
    Q_INVOKABLE QColor shadow(double opacity, int look) const { return at(Palette::shadow(opacity), look); }
    // A named colour in a given look, whatever the current one (pictures of the other look);
    // transparent for a name the palette lacks.
    Q_INVOKABLE QColor named(const QString& name, int look) const;
    // A colour at an opacity of its own alpha (fills "warning at 0.09").
    Q_INVOKABLE QColor faded(const QColor& colour, double opacity) const;

private:
    static QColor at(const Palette::Colour& c, int look) { return c.resolve(Palette::Look(std::clamp(look, 0, 3))); }
    void refresh();
};

}  // namespace moxel
