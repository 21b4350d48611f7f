/*
 * Holds the motion table and computes progress along cubic curves and damped springs. A Motion
 * takes its duration from its row, or from the settling time when the row has a spring, and its
 * accessors read the same row again by kind. easing reproduces a spring's real movement, overshoot
 * included, while animate replaces it with an ease-out of the same length. An animation is started
 * before animate returns and deletes itself once stopped, so callers must not hold the pointer
 * beyond that.
 */
#include "Design/Motion.h"

#include <QPointF>
#include <QPropertyAnimation>
#include <cmath>
#include <numbers>

namespace moxel {

namespace {

constexpr CubicCurve easeOut{0, 0, 0.58, 1};
constexpr CubicCurve steepEaseOut{0.215, 0.61, 0.355, 1};
constexpr CubicCurve linear{0, 0, 1, 1};

// Each row fills either curve or spring; easing relies on this when it dereferences the curve of a
// row without a spring.
struct Row {
    std::string_view name;
    double duration;  // 0 for springs
    std::optional<CubicCurve> curve;
    std::optional<Spring> spring;
};

// Indexed by the enum's value, so the rows must keep the order of Motion::Kind.
const Row& row(Motion::Kind kind) {
    static const std::array<Row, 12> rows{{
        {"press", 0.1, easeOut, {}},
        {"swap", 0.2, easeOut, {}},
        {"appear", 0.25, easeOut, {}},
        {"move", 0, {}, Spring{0.28, 0.85}},
        {"scroll", 0.25, easeOut, {}},
        {"glide", 0.55, steepEaseOut, {}},
        {"reveal", 0.35, easeOut, {}},
        {"enter", 0.35, steepEaseOut, {}},
        {"pop", 0, {}, Spring{0.4, 0.62}},
        {"track", 0.3, linear, {}},
        {"draw", 0.6, easeOut, {}},
        {"panel", 0.12, easeOut, {}},
    }};
    return rows[size_t(kind)];
}

double bezier(double a, double b, double s) {  // one coordinate, end points 0 and 1
    double u = 1 - s;
    // The term for the start point is 0 and drops out; the end point contributes s³.
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

// A spring over its settling time, exactly (Qt's spline easing holds at most ten pieces).
template <Motion::Kind kind>
qreal springProgress(qreal p) {
    // At the settling time the spring can still be up to 0.1 % off, so the end is set to exactly
    // 1.
    if (p >= 1) return 1;
    // Qt takes a plain function pointer, which cannot carry a kind; the template argument does,
    // and gives each kind its own statics. The kind must have a spring.
    static const Spring spring = *Motion(kind).spring();
    static const double settle = spring.settlingDuration();
    return spring.valueAt(p * settle);
}

}  // namespace

double CubicCurve::valueAt(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // x(s) rises monotonically for control x within 0…1: bisection is exact enough and never fails.
    double lo = 0, hi = 1, s = t;
    // Sixty halvings shrink the interval to 2⁻⁶⁰, finer than a double needs here.
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        (bezier(x1, x2, s) < t ? lo : hi) = s;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

// The response must not be 0. For 0.28 s, w is about 22.44 and the stiffness about 504.
double Spring::stiffness() const {
    double w = 2 * std::numbers::pi / response;
    return w * w;
}

double Spring::damping() const { return 2 * dampingFraction * 2 * std::numbers::pi / response; }

double Spring::valueAt(double t) const {
    if (t <= 0) return 0;
    double w0 = 2 * std::numbers::pi / response, z = dampingFraction;
    // Fractions of 1 and above take the other formula, since wd would be 0 or not a number.
    if (z < 1) {
        double wd = w0 * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
    }
    return 1 - std::exp(-w0 * t) * (1 + w0 * t);  // critically damped
}

double Spring::settlingDuration() const {
    // The cap at 0.999 keeps √(1 − z²) above 0. With response 0.4 and fraction 0.62 the result is
    // about 0.73 s.
    double w0 = 2 * std::numbers::pi / response, z = std::min(dampingFraction, 0.999);
    // The envelope of the overshoot, e^(−ζω₀t) / √(1 − ζ²), falls under 0.001.
    return std::log(1 / (0.001 * std::sqrt(1 - z * z))) / (z * w0);
}

Motion::Motion(Kind k) : kind(k) {
    const Row& r = row(k);
    duration = r.spring ? r.spring->settlingDuration() : r.duration;
}

std::optional<CubicCurve> Motion::curve() const { return row(kind).curve; }
std::optional<Spring> Motion::spring() const { return row(kind).spring; }
std::string_view Motion::nameOf(Kind kind) { return row(kind).name; }

QEasingCurve Motion::easing() const {
    if (spring()) {
        QEasingCurve e;
        // Every spring other than move plays as pop, so a new spring kind needs its own case here.
        e.setCustomType(kind == Kind::move ? &springProgress<Kind::move> : &springProgress<Kind::pop>);
        return e;
    }
    CubicCurve c = *curve();
    if (c == linear) return QEasingCurve(QEasingCurve::Linear);
    QEasingCurve e(QEasingCurve::BezierSpline);
    e.addCubicBezierSegment(QPointF(c.x1, c.y1), QPointF(c.x2, c.y2), QPointF(1, 1));
    return e;
}

QAbstractAnimation* Motion::animate(QObject* target, const QByteArray& property, const QVariant& to,
                                    std::optional<bool> reduce, std::function<void()> done) const {
    bool still = reduce.value_or(reduceMotion());
    auto* animation = new QPropertyAnimation(target, property);
    // With no start value set, Qt starts from the property's current value.
    animation->setEndValue(to);
    // Qt counts in whole milliseconds: 0.35 s becomes 350.
    animation->setDuration(still ? 0 : int(std::lround(duration * 1000)));
    if (spring()) {
        QEasingCurve out(QEasingCurve::BezierSpline);
        out.addCubicBezierSegment(QPointF(easeOut.x1, easeOut.y1), QPointF(easeOut.x2, easeOut.y2), QPointF(1, 1));
        animation->setEasingCurve(out);
    } else {
        animation->setEasingCurve(easing());
    }
    // Connected before start, because an animation of duration 0 finishes inside that call.
    if (done) QObject::connect(animation, &QAbstractAnimation::finished, animation, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace moxel
