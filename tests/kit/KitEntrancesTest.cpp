// How content enters and how a state dot pulses, on a stepped clock: revealed blocks stay shown
// whatever Reduce Motion does later, the children of a staggered column rise into place in turn,
// and a status dot pulses for a new state, not for the same state in a new appearance.
#include <gtest/gtest.h>

#include <QTest>

#include "KitScene.h"
#include "SteppedTime.h"

namespace moxel {
namespace {

using kittest::Scene;

double riseOf(QQuickItem* child) {
    QObject* rise = child->findChild<QObject*>("staggeredRise");
    return rise ? rise->property("y").toDouble() : -1;
}

TEST(KitEntrances, ARevealShownUnderReducedMotionStaysShownWhenItIsTurnedOff) {
    kittest::useLook(0, true);
    Scene scene("Reveal { width: 50; height: 50; Rectangle { width: 50; height: 50 } }");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* revealed = scene.find("revealed");
    EXPECT_DOUBLE_EQ(revealed->opacity(), 1);
    kittest::useLook(0, false);
    kittest::settle();
    EXPECT_DOUBLE_EQ(revealed->opacity(), 1) << "shown once, it stays";
    EXPECT_TRUE(scene.item()->property("appeared").toBool());
}

TEST(KitEntrances, StaggeredChildrenFadeAndRiseInTurn) {
    kittest::useLook(0, false);
    test::SteppedTime time;
    QByteArray children;
    for (int i = 0; i < 9; ++i) children += "Rectangle { width: 40; height: 10 } ";
    Scene scene("Staggered { " + children + "}");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QList<QQuickItem*> items = scene.item()->childItems();
    ASSERT_EQ(items.size(), 9);
    time.step(0);
    // At a moment, each child's rise and opacity: the delays are min(i, 6) × 0.05 s, the
    // entrance 0.35 s, so the seventh child on all start at 0.3 s.
    struct Moment {
        int afterMs;
        int child;
        bool risen;  // in place and opaque
        bool waiting;  // not begun: 10 points down, transparent
    } moments[] = {
        {0, 0, false, true},   {0, 8, false, true},   {200, 0, false, false}, {200, 6, false, true},
        {360, 0, true, false}, {360, 6, false, false}, {360, 8, false, false}, {700, 6, true, false},
        {700, 8, true, false},
    };
    int now = 0;
    for (const Moment& m : moments) {
        if (m.afterMs > now) {
            time.step(m.afterMs - now);
            now = m.afterMs;
        }
        QQuickItem* child = items[m.child];
        double rise = riseOf(child);
        ASSERT_GE(rise, 0) << "child " << m.child << " has no rise of its own";
        double placed = child->mapToItem(scene.item(), QPointF(0, 0)).y() - child->y();
        EXPECT_NEAR(placed, rise, 1e-4) << "the rise moves the drawn child, the column keeps its place";
        if (m.risen) {
            EXPECT_DOUBLE_EQ(rise, 0) << m.afterMs << " ms, child " << m.child;
            EXPECT_DOUBLE_EQ(child->opacity(), 1) << m.afterMs << " ms, child " << m.child;
        } else if (m.waiting) {
            EXPECT_DOUBLE_EQ(rise, 10) << m.afterMs << " ms, child " << m.child;
            EXPECT_DOUBLE_EQ(child->opacity(), 0) << m.afterMs << " ms, child " << m.child;
        } else {
            EXPECT_GT(rise, 0) << m.afterMs << " ms, child " << m.child;
            EXPECT_LT(rise, 10) << m.afterMs << " ms, child " << m.child;
        }
    }
    kittest::useLook(0, true);
    Scene still("Staggered { Rectangle { width: 40; height: 10 } Rectangle { width: 40; height: 10 } }");
    for (QQuickItem* child : still.item()->childItems()) {
        EXPECT_DOUBLE_EQ(child->opacity(), 1) << "Reduce Motion: at once";
        EXPECT_LT(riseOf(child), 0) << "Reduce Motion: in place";
    }
    kittest::useLook(0, false);
}

TEST(KitEntrances, AStatusDotPulsesForANewStateNotForANewAppearance) {
    kittest::useLook(0, false);
    Scene scene("StatusDot { property bool ok: true; tone: ok ? Colours.successDot : Colours.warning }");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    auto pulses = [&] { return scene.item()->property("pulses").toInt(); };
    struct Step {
        const char* what;
        int look;
        bool reduceMotion;
        bool ok;
        int pulsesAfter;
    } steps[] = {
        {"the state changes", 0, false, false, 1},
        {"dark: the same state", 1, false, false, 1},
        {"high contrast: the same state", 3, false, false, 1},
        {"the state changes back", 3, false, true, 2},
        {"light again", 0, false, true, 2},
        {"under Reduce Motion the state changes", 0, true, false, 2},
    };
    for (const Step& s : steps) {
        kittest::useLook(s.look, s.reduceMotion);
        scene.item()->setProperty("ok", s.ok);
        kittest::settle();
        EXPECT_EQ(pulses(), s.pulsesAfter) << s.what;
    }
    kittest::useLook(0, false);
}

// A group's new label swaps in over the swap motion (0.2 s); under Reduce Motion at once.
TEST(KitEntrances, AGroupsNewLabelSwapsIn) {
    for (bool reduced : {false, true}) {
        kittest::useLook(0, reduced);
        test::SteppedTime time;
        Scene scene("PaperGroup { width: 300; label: \"3 models\"; Text { text: \"row\" } }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* line = scene.find("labelLine");
        ASSERT_TRUE(line);
        QQuickItem* label = line->childItems().value(0);
        ASSERT_TRUE(label);
        time.step(0);
        EXPECT_DOUBLE_EQ(label->opacity(), 1) << "the first label is there at once";
        scene.item()->setProperty("label", "4 models");
        time.step(0);
        if (reduced) {
            EXPECT_DOUBLE_EQ(label->opacity(), 1) << "Reduce Motion: at once";
            continue;
        }
        EXPECT_LT(label->opacity(), 0.05) << "the new label starts unseen";
        time.step(100);
        EXPECT_GT(label->opacity(), 0.3);
        EXPECT_LT(label->opacity(), 1);
        time.step(150);
        EXPECT_DOUBLE_EQ(label->opacity(), 1);
        EXPECT_EQ(label->property("text").toString(), "4 MODELS");
    }
    kittest::useLook(0, false);
}

// A trigger chip too wide for its room wraps its name under itself: every line of the name starts
// after the prefix, and the prefix stays on the first line.
TEST(KitTriggerChip, AWrappedNameHangsUnderItselfAfterThePrefix) {
    struct Case {
        const char* prefix;
        int size;
    } cases[] = {{";", 1}, {"::", 0}, {"/", 2}};
    for (const Case& c : cases) {
        Scene scene(QByteArray("TriggerChip { prefix: \"") + c.prefix + "\"; name: \"averyveryverylongtriggernamethat wraps\"; size: " +
                    QByteArray::number(c.size) + "; wraps: true; width: 120 }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* block = scene.find("block");
        QQuickItem* prefix = scene.find("blockPrefix");
        QQuickItem* name = scene.find("blockName");
        ASSERT_TRUE(block && prefix && name) << c.prefix;
        EXPECT_TRUE(block->isVisible());
        EXPECT_GT(name->property("lineCount").toInt(), 1) << c.prefix;
        EXPECT_NEAR(name->x(), prefix->implicitWidth(), 0.5) << c.prefix << ": the name's lines start after the prefix";
        EXPECT_GT(name->x(), 0) << c.prefix;
        EXPECT_LE(name->x() + name->width(), block->width() + 0.5) << c.prefix;
        EXPECT_DOUBLE_EQ(prefix->y(), name->y()) << c.prefix << ": one first line";
        EXPECT_EQ(scene.item()->property("baselineOffset").toDouble(),
                  block->y() + name->property("baselineOffset").toDouble());
    }
}

// A row aligned on baselines lines an optically centred label up on its unshifted baseline, where
// a plain centred text of the same font would stand, whatever its aim.
TEST(KitOptical, ALabelAlignedOnItsBaselineUsesTheUnshiftedBaseline) {
    struct Case {
        const char* text;
        const char* when;
    } cases[] = {{"Tab", "true"}, {"Tab", "false"}, {"\u2318", "true"}};
    for (const Case& c : cases) {
        Scene scene(QByteArray("Item { width: 200; height: 40; "
                               "Text { id: plain; objectName: \"plain\"; y: 9; text: \"Tab\"; font: Kit.systemFont(11, Font.DemiBold) } "
                               "OpticalLabel { objectName: \"optical\"; x: 60; height: 22; text: \"") + c.text +
                    "\"; size: 11; weight: Font.DemiBold; when: " + c.when + "; anchors.baseline: plain.baseline } }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* optical = scene.find("optical");
        QQuickItem* plain = scene.find("plain");
        ASSERT_TRUE(optical && plain);
        QQuickItem* label = optical->childItems().value(0);
        ASSERT_TRUE(label);
        const double unshifted = (optical->height() - label->implicitHeight()) / 2 + label->baselineOffset();
        EXPECT_NEAR(optical->baselineOffset(), unshifted, 1e-6) << c.text << " when " << c.when;
        EXPECT_NEAR(optical->y() + optical->baselineOffset(), plain->y() + plain->baselineOffset(), 1e-6)
            << c.text << " when " << c.when;
    }
}

// Ctrl+[ goes back from the page on screen, wherever the focus is; a sub-page kept hidden under
// it (or a disabled link) neither runs nor takes the key from it.
TEST(KitBackLink, CtrlBracketRunsOnlyTheLinkOnScreen) {
    struct Case {
        const char* name;
        bool hiddenShown, shownEnabled;
        int hiddenActs, shownActs;
    } cases[] = {
        {"one page shown, one kept hidden", false, true, 0, 1},
        {"both shown: the key is ambiguous", true, true, 0, 0},
        {"the shown link disabled", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        Scene scene("Column { property alias hidden: hidden; property alias shown: shown; "
                    "Item { width: 100; height: 20; visible: false; objectName: \"kept\"; "
                    "  BackLink { id: hidden; property int acted: 0; title: \"Gallery\"; onActivated: acted++ } } "
                    "BackLink { id: shown; property int acted: 0; title: \"Phrasebooks\"; onActivated: acted++ } "
                    "TextInput { objectName: \"field\"; width: 100; height: 20 } }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.find("kept")->setVisible(c.hiddenShown);
        auto* shown = qvariant_cast<QObject*>(scene.item()->property("shown"));
        auto* hidden = qvariant_cast<QObject*>(scene.item()->property("hidden"));
        shown->setProperty("enabled", c.shownEnabled);
        scene.window->requestActivate();
        for (int i = 0; i < 200 && !scene.window->isActive(); ++i) kittest::settle();
        scene.find("field")->forceActiveFocus();
        kittest::settle();
        QTest::keyClick(scene.window.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
        kittest::settle();
        EXPECT_EQ(hidden->property("acted").toInt(), c.hiddenActs) << c.name;
        EXPECT_EQ(shown->property("acted").toInt(), c.shownActs) << c.name;
    }
}

}  // namespace
}  // namespace moxel
