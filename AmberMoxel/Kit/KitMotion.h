#pragma once
// The named motions for the views (the QML singleton `Motion`): `Motion.Press` … `Motion.Panel`,
// each with its seconds and its easing (a cubic curve, or a spring over its settling time), and
// the delay of a count of beats. The views take Reduce Motion and the pace from `Appearance`
// (see MotionAnimation.qml). Constant answers; main thread.
#include <QEasingCurve>
#include <QObject>
#include <QVariantList>

namespace moxel {

class KitMotion final : public QObject {
    Q_OBJECT
public:
    enum Kind { Press, Swap, Appear, Move, Scroll, Glide, Reveal, Enter, Pop, Track, Draw, Panel };
    Q_ENUM(Kind)
    using QObject::QObject;

    Q_INVOKABLE double seconds(int kind) const;
    Q_INVOKABLE QEasingCurve easing(int kind) const;
    Q_INVOKABLE double delay(int beats) const;
    Q_INVOKABLE QString name(int kind) const;
    // The cubic control points [x1, y1, x2, y2], or empty for a spring.
    Q_INVOKABLE QVariantList curve(int kind) const;
};

}  // namespace moxel
