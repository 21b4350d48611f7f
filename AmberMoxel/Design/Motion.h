#pragma once
// The application's twelve named motions and the Reduce Motion switch. Each motion has a
// duration in seconds and either a cubic timing curve (control points x1, y1, x2, y2 between
// (0, 0) and (1, 1)) or a spring (response, damping fraction), in one table. Views take the
// motion's duration and easing (`easing()`); code that moves windows and panels runs its change
// through `animate`, which lands at once under Reduce Motion and still reports the end.
// The Reduce Motion flag is an atomic set by the desktop appearance; everything else is pure.
#include <QEasingCurve>
#include <QVariant>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string_view>

class QObject;
class QAbstractAnimation;

namespace moxel {

// A cubic Bézier timing curve from (0, 0) to (1, 1).
struct CubicCurve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // The progress at a fraction of the duration (0 to 1), solving x(s) = t for s.
    double valueAt(double t) const;
    bool operator==(const CubicCurve&) const = default;
};

// A damped spring of mass 1 from 0 to 1 with no initial velocity: stiffness (2π / response)²,
// damping 2 × fraction × 2π / response.
struct Spring {
    double response = 0;         // seconds
    double dampingFraction = 0;  // below 1: it overshoots a little
    double stiffness() const;
    double damping() const;
    // Where the spring is after `seconds`.
    double valueAt(double seconds) const;
    // From when on the spring stays within 0.1 % of its end.
    double settlingDuration() const;
    bool operator==(const Spring&) const = default;
};

class Motion {
public:
    enum class Kind { press, swap, appear, move, scroll, glide, reveal, enter, pop, track, draw, panel };
    static constexpr std::array<Kind, 12> allCases{Kind::press,  Kind::swap,   Kind::appear, Kind::move,
                                                   Kind::scroll, Kind::glide,  Kind::reveal, Kind::enter,
                                                   Kind::pop,    Kind::track,  Kind::draw,   Kind::panel};

    explicit Motion(Kind kind);
    Kind kind;
    double duration;  // seconds; a spring's settling duration

    std::optional<CubicCurve> curve() const;  // nothing for the springs `move` and `pop`
    std::optional<Spring> spring() const;
    // The curve as a Qt easing; a spring's motion over its settling duration.
    QEasingCurve easing() const;
    static std::string_view nameOf(Kind kind);

    // The cards at the caret fading in.
    static constexpr double panelDuration = 0.12;
    static Motion panel() { return Motion(Kind::panel); }

    // The duration to animate with: 0 under Reduce Motion.
    double effective() const { return reduceMotion() ? 0 : duration; }
    // A view motion after `beats` × 0.05 s (none for 0 or fewer), `pace` times slower.
    static double delay(int beats) { return beats > 0 ? beats * 0.05 : 0; }

    // Animates `property` of `target` to `to` with this motion (Reduce Motion from the desktop
    // when `reduce` is empty): duration 0 under Reduce Motion, springs eased out over their
    // settling time. `done` runs when it ends, also at once. The animation deletes itself.
    QAbstractAnimation* animate(QObject* target, const QByteArray& property, const QVariant& to,
                                std::optional<bool> reduce = std::nullopt, std::function<void()> done = {}) const;

    static bool reduceMotion() { return reduce().load(); }
    static void setReduceMotion(bool on) { reduce().store(on); }

private:
    static std::atomic<bool>& reduce() {
        static std::atomic<bool> flag{false};
        return flag;
    }
};

}  // namespace moxel
