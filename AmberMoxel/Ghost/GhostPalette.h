/*
 * Gives QML bindings the kit's colours, each looked up for the current dark flag at the moment it
 * is read, so no colour is stored here. Flipping the flag emits the one changed signal that the
 * colour properties share, and bindings on them read their colours again together. The serif
 * family does not depend on the flag and is constant.
 */
#pragma once
// The own editors' palette for the QML views (the singleton `GhostPalette`): the design kit's
// palette and the ghost colours (Design/GhostColors.h).
#include <QColor>
#include <QObject>
#include <QString>

#include "Design/GhostColors.h"
#include "Design/Palette.h"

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
        // Setting the value it already has emits nothing, so bindings are not run again for no
        // change.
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
    // The hairline property is this same colour at opacity 0.12.
    Q_INVOKABLE QColor hairlineAt(double opacity) const { return Palette::hairline(opacity, dark_); }
    QString serifFamily() const;

signals:
    void changed();

private:
    bool dark_ = false;
};

}  // namespace moxel
