// The row under a styled signature as a user meets it: the pointer's tint and "Choose apps" come
// and go with the swap motion (at once under Reduce Motion), Tab reaches the row and Space or
// Return opens the form, which settles into place and gives the keyboard back when it closes,
// and a screen reader hears what pressing the row does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>

#include "kit/KitScene.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

using kittest::Scene;

// Without a position the row sits at 0,0 and spans x 0 to 360. The tests' point (100, 20)
// therefore falls on it, while (390, 300) is right of the row and above the text field at y 370,
// so it touches neither. The field is where the Tab test starts from.
const QByteArray kRowScene = R"(
import "qrc:/ambermoxel/SettingsTab/qml"
Item {
    width: 400; height: 400
    TextInput { objectName: "before"; width: 100; height: 20; y: 370; text: "x" }
    SignatureAppsRow { objectName: "row"; width: 360 }
}
)";

// The move goes straight to the window and is handled before sendEvent returns, so the real mouse
// plays no part and the event can live on the stack. No button is down, which makes it a hover and
// not a drag.
void pointerAt(Scene& scene, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, scene.window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.window.get(), &move);
    kittest::settle();
}

// The keys go to the window, which hands them to whichever item has the focus, so a test must
// place the focus first. Press and release both go out, so a handler waiting for either one is
// reached.
void pressKey(Scene& scene, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.window.get(), &down);
    QCoreApplication::sendEvent(scene.window.get(), &up);
    kittest::settle();
}

// Searches the whole tree of QObject children below the given object, which also reaches objects
// that are not items, such as the form. The first match wins, the starting object itself is not
// considered, and null means none, so callers assert on the result.
QObject* namedIn(QObject* from, const QString& name) {
    for (QObject* o : from->findChildren<QObject*>())
        if (o->objectName() == name) return o;
    return nullptr;
}

TEST(SignatureAppsRow, ThePointersTintAndChooseAppsComeAndGoWithTheSwapMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        kittest::useLook(0, reduced);
        // Declared before the scene, so it is destroyed after it and the stepped clock lasts as
        // long as the items that animate by it.
        test::SteppedTime time;
        Scene scene(kRowScene);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* choose = scene.find("signature-apps-choose");
        QQuickItem* tint = scene.find("signature-apps-tint");
        ASSERT_TRUE(choose && tint);
        // Reads the alpha of the tint's colour, not the item's opacity, and reads it afresh at
        // each call so that one lambda serves before, during and after the motion.
        auto tintAlpha = [&] { return tint->property("color").value<QColor>().alphaF(); };
        const double fullTint = 0.035;
        struct Step {
            const char* what;
            QPointF at;
            double from, to;  // "Choose apps"'s opacity
        } steps[] = {
            {"the pointer comes over the row", {100, 20}, 0, 1},
            {"the pointer leaves", {390, 300}, 1, 0},
        };
        // Both steps share one scene and their order matters: the second begins at the opacity of
        // 1 that the first ended on.
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            pointerAt(scene, s.at);
            time.step(0);
            if (reduced) {
                EXPECT_DOUBLE_EQ(choose->opacity(), s.to) << "at once";
                EXPECT_NEAR(tintAlpha(), s.to * fullTint, 0.004);
                continue;
            }
            EXPECT_NEAR(choose->opacity(), s.from, 0.05) << "it starts where it was";
            // 80 of the motion's 200 ms is partway through. The bounds are wide, 0.1 to 0.9, so
            // the test proves that the change is gradual without fixing its easing curve.
            time.step(80);
            EXPECT_GT(choose->opacity(), 0.1);
            EXPECT_LT(choose->opacity(), 0.9);
            EXPECT_GT(tintAlpha(), 0.002);
            EXPECT_LT(tintAlpha(), fullTint - 0.002);
            // 80 + 200 = 280 ms in all, past the motion's end, so the opacity can be compared
            // exactly.
            time.step(200);
            EXPECT_DOUBLE_EQ(choose->opacity(), s.to) << "ended after the swap motion's 0.2 s";
            EXPECT_NEAR(tintAlpha(), s.to * fullTint, 0.004);
        }
    }
    // The look outlives the scene, so it is set back for the tests that follow.
    kittest::useLook(0, false);
}

// Whatever takes the pointer off the row clears "Choose apps" and the tint: the pointer moving
// away, leaving the window, or the row going off the screen (and coming back while the pointer
// is elsewhere, or nowhere it has moved since).
TEST(SignatureAppsRow, ThePointerLeavingInAnyWayClearsTheHover) {
    // With Reduce Motion the opacity changes at once, so it can be checked without stepping a
    // clock.
    kittest::useLook(0, true);
    enum How { moveAway, leaveWindow, hideAndShow };
    const struct {
        const char* what;
        How how;
    } ways[] = {
        {"the pointer moves away", moveAway},
        {"the pointer leaves the window", leaveWindow},
        {"the row goes off the screen and comes back", hideAndShow},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        // A new scene for each way, so no hover is carried over from the one before.
        Scene scene(kRowScene);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* row = scene.find("row");
        QQuickItem* choose = scene.find("signature-apps-choose");
        ASSERT_TRUE(row && choose);
        pointerAt(scene, {100, 20});
        // The hover has to be on first, or finding it off later would prove nothing.
        ASSERT_TRUE(row->property("over").toBool());
        switch (w.how) {
            case moveAway: pointerAt(scene, {390, 300}); break;
            case leaveWindow: {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(scene.window.get(), &leave);
                kittest::settle();
                break;
            }
            case hideAndShow:
                // No pointer event is sent between hiding and showing, so the hover has to clear
                // without a move to prompt it.
                row->setVisible(false);
                kittest::settle();
                row->setVisible(true);
                kittest::settle();
                break;
        }
        EXPECT_FALSE(row->property("over").toBool());
        EXPECT_DOUBLE_EQ(choose->opacity(), 0);
        // Back over it, the hover shows again.
        pointerAt(scene, {101, 21});
        EXPECT_TRUE(row->property("over").toBool());
    }
    kittest::useLook(0, false);
}

// The row's two lines sit in their line boxes: the label's 16.675 points with "Choose apps" on
// its baseline, then the summary in lines of 19.6 points, as many as it wraps onto, within
// 8 points above and below.
TEST(SignatureAppsRow, ItsLinesKeepTheirLineBoxes) {
    kittest::useLook(0, true);
    for (int width : {360, 150}) {
        SCOPED_TRACE(width);
        // Here the row is the scene's root, so its implicit height and the positions mapped to the
        // root below are the row's own.
        Scene scene(QByteArray("import \"qrc:/ambermoxel/SettingsTab/qml\"\nSignatureAppsRow { width: ") +
                    QByteArray::number(width) + " }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* summary = scene.find("signature-apps-summary");
        QQuickItem* label = scene.find("signature-apps-label");
        QQuickItem* choose = scene.find("signature-apps-choose");
        ASSERT_TRUE(summary && label && choose);
        const int lines = summary->property("lineCount").toInt();
        EXPECT_EQ(lines > 1, width == 150) << "the narrow row wraps its summary, never cuts it";
        EXPECT_NEAR(summary->height(), 19.6 * lines, 0.5);
        // One line of summary gives 8 + 16.675 + 3 + 19.6 + 8 = 55.275, and each further line adds
        // 19.6. The 3 is the gap between label and summary.
        EXPECT_NEAR(scene.item()->implicitHeight(), 8 + 16.675 + 3 + 19.6 * lines + 8, 0.5);
        // A baseline offset counts from its own item's top, so both are mapped to the row before
        // they are compared.
        const double labelBaseline = label->mapToItem(scene.item(), QPointF(0, label->baselineOffset())).y();
        const double chooseBaseline = choose->mapToItem(scene.item(), QPointF(0, choose->baselineOffset())).y();
        EXPECT_NEAR(chooseBaseline, labelBaseline, 0.01);
        EXPECT_NEAR(label->height(), 16.675, 0.01);
    }
    kittest::useLook(0, false);
}

TEST(SignatureAppsRow, TabReachesTheRowAndItsKeysOpenTheForm) {
    kittest::useLook(0, true);
    const struct {
        const char* name;
        int key;
    } keys[] = {{"Space", Qt::Key_Space}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    // Return and the keypad's Enter are different keys to Qt, so each needs its own pass.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        Scene scene(kRowScene);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* before = scene.find("before");
        QQuickItem* area = scene.find("signature-apps-area");
        QObject* form = namedIn(scene.item(), "signature-apps-form");
        ASSERT_TRUE(before && area && form);
        before->forceActiveFocus();
        kittest::settle();
        pressKey(scene, Qt::Key_Tab);
        ASSERT_TRUE(area->hasActiveFocus()) << "Tab reaches the row";
        QQuickItem* ring = scene.find("focusRing");
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible()) << "with the focus ring round it";
        pressKey(scene, k.key);
        EXPECT_TRUE(form->property("visible").toBool()) << "the key opens the form";
        pressKey(scene, Qt::Key_Escape);
        EXPECT_FALSE(form->property("visible").toBool()) << "Escape closes it";
        EXPECT_TRUE(area->hasActiveFocus()) << "and the keyboard is back on the row";
    }
    kittest::useLook(0, false);
}

TEST(SignatureAppsRow, TheFormSettlesIntoPlaceAtEveryOpening) {
    kittest::useLook(0, false);
    test::SteppedTime time;
    Scene scene(kRowScene);
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QObject* form = namedIn(scene.item(), "signature-apps-form");
    ASSERT_TRUE(form);
    // The second opening shows that the form starts faded again and does not keep the full opacity
    // the first one ended with.
    for (const char* opening : {"first opening", "second opening"}) {
        SCOPED_TRACE(opening);
        QMetaObject::invokeMethod(form, "open");
        time.step(0);
        time.step(0);
        QQuickItem* settles = nullptr;  // the one on screen, not the last opening's on its way out
        for (QQuickItem* made : form->findChildren<QQuickItem*>())
            if (made->objectName() == "signature-apps-settles" && made->parentItem()) settles = made;
        ASSERT_TRUE(settles) << "the form sits in its settling frame";
        // value(0) gives null for an empty list, where indexing would go out of bounds, so a
        // missing child fails the assertion below.
        QQuickItem* holder = settles->childItems().value(0);
        ASSERT_TRUE(holder);
        EXPECT_LT(holder->opacity(), 0.5) << "it starts faded";
        time.step(600);
        EXPECT_DOUBLE_EQ(holder->opacity(), 1) << "and settles";
        QMetaObject::invokeMethod(form, "close");
        // Lets the closing run its course before the next opening.
        time.step(600);
    }
    kittest::useLook(0, false);
}

// Every text of the form keeps within its 16 points of padding: the heading wraps like the rest
// rather than running over the form's edge.
TEST(SignatureAppsRow, TheFormsTextsKeepWithinItsPadding) {
    kittest::useLook(0, true);
    Scene scene(kRowScene);
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QObject* form = namedIn(scene.item(), "signature-apps-form");
    ASSERT_TRUE(form);
    QMetaObject::invokeMethod(form, "open");
    kittest::settle();
    QQuickItem* heading = nullptr;
    for (QQuickItem* made : form->findChildren<QQuickItem*>())
        if (made->objectName() == "signature-apps-heading" && made->parentItem()) heading = made;
    ASSERT_TRUE(heading);
    QQuickItem* content = qvariant_cast<QQuickItem*>(form->property("contentItem"));
    ASSERT_TRUE(content);
    // Measures the width the text takes up, not the item's, since words can run past an item whose
    // own width is right. Only left and right matter, so a height of 1 will do.
    const QRectF inside = heading->mapRectToItem(content, QRectF(0, 0, heading->property("contentWidth").toDouble(), 1));
    EXPECT_GE(inside.left(), 0);
    // The content item starts inside the padding, so its left edge is 0 and its right edge 320 - 2
    // * 16 = 288, with half a point allowed for rounding.
    EXPECT_LE(inside.right(), 320 - 32 + 0.5) << "the heading ends inside the padding";
    kittest::useLook(0, false);
}

TEST(SignatureAppsRow, AScreenReaderHearsTheChoiceAndWhatPressingItDoes) {
    kittest::useLook(0, true);
    Scene scene(kRowScene);
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* row = scene.find("row");
    ASSERT_TRUE(row);
    // Qt owns the interface it returns, so the test does not delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), "Bold and links pasted in");
    EXPECT_EQ(element->text(QAccessible::Description).toStdString(), "No apps. Choose the apps");
    // Collects names so that a failure can list them. A child without a name still adds an empty
    // entry, so it fails the check too.
    QStringList inside;
    for (int i = 0; i < element->childCount(); ++i)
        if (QAccessibleInterface* child = element->child(i)) inside << child->text(QAccessible::Name);
    EXPECT_TRUE(inside.isEmpty()) << "one element, its texts not read again: " << inside.join(" | ").toStdString();
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
