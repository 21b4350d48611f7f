// A state that changes is seen changing: a status chip's new tone crosses over with the appear
// motion on a stepped clock (at once under Reduce Motion), and the appearance tells when the
// desktop's Reduce Motion is switched, for views that run clocks of their own. A key cap goes
// down at once, unless its caller acts the press out with a motion.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <functional>

#include "Design/Motion.h"
#include "KitScene.h"
#include "SteppedTime.h"

namespace moxel {
namespace {

using kittest::Scene;

// How far `now` has come from `from` towards `to`, by the largest channel that moves.
double chipProgress(QColor from, QColor to, QColor now) {
    double best = 0, span = 0;
    const double f[] = {from.redF(), from.greenF(), from.blueF(), from.alphaF()};
    const double t[] = {to.redF(), to.greenF(), to.blueF(), to.alphaF()};
    const double n[] = {now.redF(), now.greenF(), now.blueF(), now.alphaF()};
    for (int i = 0; i < 4; ++i)
        if (std::abs(t[i] - f[i]) > span) {
            span = std::abs(t[i] - f[i]);
            best = (n[i] - f[i]) / (t[i] - f[i]);
        }
    return best;
}

TEST(KitStateMotion, AStatusChipsNewToneCrossesOverWithTheAppearMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        kittest::useLook(0, reduced);
        test::SteppedTime time;
        Scene scene("StatusChip { text: \"Accessibility\"; tone: 1 }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* capsule = scene.find("capsule");
        QQuickItem* label = scene.find("label");
        ASSERT_TRUE(capsule && label);
        const QColor warningFill = capsule->property("color").value<QColor>();
        const QColor warningInk = label->property("color").value<QColor>();
        scene.item()->setProperty("tone", 0);
        const QColor okInk = scene.item()->property("ink").value<QColor>();
        time.step(0);
        if (reduced) {
            EXPECT_EQ(label->property("color").value<QColor>(), okInk) << "at once";
            EXPECT_NE(capsule->property("color").value<QColor>(), warningFill);
            continue;
        }
        const QColor fillAtFirst = capsule->property("color").value<QColor>();
        time.step(120);
        const QColor fillHalfway = capsule->property("color").value<QColor>();
        time.step(200);
        const QColor okFill = capsule->property("color").value<QColor>();
        EXPECT_LT(chipProgress(warningFill, okFill, fillAtFirst), 0.05) << "the old tone stays at first";
        EXPECT_EQ(label->property("color").value<QColor>(), okInk) << "ended after the appear motion's 0.25 s";
        EXPECT_NE(warningFill, okFill);
        const double fillProgress = chipProgress(warningFill, okFill, fillHalfway);
        EXPECT_GT(fillProgress, 0.2) << "the capsule on its way";
        EXPECT_LT(fillProgress, 0.999) << "the capsule not there yet";
        // The text crosses over with its capsule.
        scene.item()->setProperty("tone", 1);
        time.step(0);
        time.step(120);
        const double inkProgress = chipProgress(okInk, warningInk, label->property("color").value<QColor>());
        EXPECT_GT(inkProgress, 0.2);
        EXPECT_LT(inkProgress, 0.999);
        time.step(200);
        EXPECT_EQ(label->property("color").value<QColor>(), warningInk);
    }
    kittest::useLook(0, false);
}

TEST(KitStateMotion, TheAppearanceTellsWhenReduceMotionIsSwitched) {
    kittest::kitApp();
    kittest::useLook(0, false);
    KitAppearance& appearance = KitAppearance::shared();
    QSignalSpy switched(&appearance, &KitAppearance::reduceMotionChanged);
    const struct {
        const char* what;
        int look;
        bool reduceMotion;
        QList<bool> told;  // what the signal carried for this step
    } steps[] = {
        {"dark, motion as it was", 1, false, {}},
        {"Reduce Motion on", 1, true, {true}},
        {"high contrast, Reduce Motion still on", 3, true, {}},
        {"Reduce Motion off with a new look", 0, false, {false}},
        {"the same again", 0, false, {}},
    };
    for (const auto& s : steps) {
        switched.clear();
        kittest::useLook(s.look, s.reduceMotion);
        QList<bool> told;
        for (const QList<QVariant>& call : switched) told << call.value(0).toBool();
        EXPECT_EQ(told, s.told) << s.what;
        EXPECT_EQ(appearance.reduceMotion(), s.reduceMotion) << s.what;
    }
    kittest::useLook(0, false);
}

// A key cap's pressed wash: at once for every cap, in a row of caps too, and going up; eased in
// with the appear motion's curve over 0.25 s where the caller asks for it, at once under Reduce
// Motion.
TEST(KitStateMotion, AKeyCapGoesDownAtOnceUnlessItsPressIsActedOut) {
    const struct {
        const char* what;
        QByteArray source;
        bool reduceMotion;
        bool eases;
    } cases[] = {
        {"a cap", "KeyCap { key: \"tab\" }", false, false},
        {"the caps of a shortcut", "KeyCombo { label: \"\u2303K\" }", false, false},
        {"a cap acting a press out", "KeyCap { key: \"tab\"; pressMotion: Motion.Appear }", false, true},
        {"acting it out under Reduce Motion", "KeyCap { key: \"tab\"; pressMotion: Motion.Appear }", true, false},
    };
    const int half = int(Motion(Motion::Kind::appear).duration * 1000 * KitAppearance::shared().motionPace() / 2);
    const double easedHalf = CubicCurve{0, 0, 0.58, 1}.valueAt(0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kittest::useLook(0, c.reduceMotion);
        test::SteppedTime time;
        Scene scene(c.source);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QList<QQuickItem*> washes;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* from) {
            if (from->objectName() == "pressWash") washes << from;
            for (QQuickItem* child : from->childItems()) collect(child);
        };
        collect(scene.item());
        ASSERT_FALSE(washes.isEmpty());
        // How far down every cap is: how much of its wash shows.
        const auto shows = [](QQuickItem* wash) { return wash->isVisible() ? wash->opacity() : 0.0; };
        const auto down = [&](double opacity) {
            for (QQuickItem* wash : washes)
                if (std::abs(shows(wash) - opacity) > 0.03) return false;
            return true;
        };
        EXPECT_TRUE(down(0)) << "up at first";
        scene.item()->setProperty(scene.item()->property("isPressed").isValid() ? "isPressed" : "pressed", true);
        time.step(0);
        if (c.eases) {
            EXPECT_TRUE(down(0)) << "not yet down as the press begins";
            time.step(half);
            EXPECT_TRUE(down(easedHalf)) << "half-way in time, further on its way: " << shows(washes[0]);
            time.step(half);
        }
        EXPECT_TRUE(down(1)) << shows(washes[0]);
        scene.item()->setProperty(scene.item()->property("isPressed").isValid() ? "isPressed" : "pressed", false);
        time.step(0);
        EXPECT_TRUE(down(0)) << "up at once: " << shows(washes[0]);
    }
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
