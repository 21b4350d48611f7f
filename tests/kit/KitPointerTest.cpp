// The pointer's shape decided in one place: the hand over the I-beam over the arrow whatever
// the order, regions leaving when they go or turn off, and a text box whose padding takes a
// click for the field inside.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>

#include "KitScene.h"
#include "Kit/Pointer.h"

namespace moxel {
namespace {

using kittest::Scene;

// Drives the shared record directly with a bare window and no QML. After each step it checks the
// record's shape, the window's cursor and the number of regions, because the first two can part: a
// reset returns the record to the arrow but leaves the window's cursor as it was.
TEST(KitPointer, TheHandWinsOverTheIBeamOverTheArrow) {
    testing::qtApp();
    Pointer& pointer = Pointer::shared();
    QWindow window;
    enum Op { enter, leave, reset };
    struct Step {
        Op op;
        quint64 region;
        // A leave or reset step has empty braces here, and the value is not read for it.
        PanelCursor shape;          // for enter
        PanelCursor expected;       // the record's shape after the step
        Qt::CursorShape cursor;     // the window's cursor after the step
        size_t regions;
    };
    struct Case {
        const char* name;
        // Each case starts from an empty record. In the first, region 1 leaves while the hand of
        // region 2 is still inside, and the hand stays; so the result depends on which regions
        // remain, not on which came last.
        std::vector<Step> steps;
    } cases[] = {
        {"hand inside a text box, entered either way round",
         {{enter, 1, PanelCursor::iBeam, PanelCursor::iBeam, Qt::IBeamCursor, 1},
          {enter, 2, PanelCursor::hand, PanelCursor::hand, Qt::PointingHandCursor, 2},
          {leave, 2, {}, PanelCursor::iBeam, Qt::IBeamCursor, 1},
          {enter, 2, PanelCursor::hand, PanelCursor::hand, Qt::PointingHandCursor, 2},
          {leave, 1, {}, PanelCursor::hand, Qt::PointingHandCursor, 1},
          {leave, 2, {}, PanelCursor::arrow, Qt::ArrowCursor, 0}}},
        {"one id entered again keeps one entry, the latest shape",
         {{enter, 3, PanelCursor::iBeam, PanelCursor::iBeam, Qt::IBeamCursor, 1},
          {enter, 3, PanelCursor::hand, PanelCursor::hand, Qt::PointingHandCursor, 1},
          {enter, 3, PanelCursor::arrow, PanelCursor::arrow, Qt::ArrowCursor, 1}}},
        {"a reset empties the record and keeps the cursor; an old id's leave changes nothing",
         {{enter, 4, PanelCursor::hand, PanelCursor::hand, Qt::PointingHandCursor, 1},
          {reset, 0, {}, PanelCursor::arrow, Qt::PointingHandCursor, 0},
          {leave, 4, {}, PanelCursor::arrow, Qt::PointingHandCursor, 0},
          {enter, 5, PanelCursor::iBeam, PanelCursor::iBeam, Qt::IBeamCursor, 1}}},
        {"leaving an id never entered touches nothing",
         {{enter, 6, PanelCursor::iBeam, PanelCursor::iBeam, Qt::IBeamCursor, 1},
          {leave, 99, {}, PanelCursor::iBeam, Qt::IBeamCursor, 1}}},
    };
    for (const Case& c : cases) {
        pointer.reset();
        // A reset does not touch the window, so the arrow is set by hand to keep one case's cursor
        // out of the next.
        window.setCursor(Qt::ArrowCursor);
        int at = 0;
        for (const Step& s : c.steps) {
            if (s.op == enter) pointer.enter(s.region, s.shape, &window);
            if (s.op == leave) pointer.leave(s.region);
            if (s.op == reset) pointer.reset();
            EXPECT_EQ(pointer.shape(), s.expected) << c.name << ", step " << at;
            EXPECT_EQ(window.cursor().shape(), s.cursor) << c.name << ", step " << at;
            EXPECT_EQ(pointer.regions(), s.regions) << c.name << ", step " << at;
            ++at;
        }
    }
    // The record is shared but the window is local, so the record is emptied while the window
    // still exists.
    pointer.reset();
}

// Sends one mouse event straight to the window and lets the scene settle. The held buttons
// describe the state after the event, as Qt expects: left on a press, none on a release, and a
// move carries no button at all.
void mouse(QWindow* window, QEvent::Type type, QPointF at) {
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    kittest::settle();
}

// The move comes first so that hover is already up to date where the press lands. Press and
// release share one point, so nothing takes them for a drag.
void click(QWindow* window, QPointF at) {
    mouse(window, QEvent::MouseMove, at);
    mouse(window, QEvent::MouseButtonPress, at);
    mouse(window, QEvent::MouseButtonRelease, at);
}

// The same rules through real QML regions. The button covers x 220 to 280 and y 10 to 40 inside a
// 300 by 100 text box, so the points tried lie in both regions, in the box alone, and outside
// both.
TEST(KitPointer, RegionsFollowThePointerAndTheirSwitch) {
    Scene scene(R"(Item {
        width: 400; height: 300
        property bool handOn: true
        TextBox {
            width: 300; height: 100
            Item { width: 300; height: 100 }
            Rectangle { x: 220; y: 10; width: 60; height: 30; Hand { active: handOn } }
        }
    })");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    Pointer& pointer = Pointer::shared();
    pointer.reset();
    QQuickWindow* window = scene.window.get();
    struct Move {
        QPointF at;
        PanelCursor shape;
    } moves[] = {
        {{250, 25}, PanelCursor::hand},  // the button inside the box
        {{100, 80}, PanelCursor::iBeam},
        {{250, 25}, PanelCursor::hand},
        {{350, 200}, PanelCursor::arrow},  // outside both
    };
    for (const Move& m : moves) {
        mouse(window, QEvent::MouseMove, m.at);
        EXPECT_EQ(pointer.shape(), m.shape) << m.at.x() << "," << m.at.y();
    }
    // A hovered region switched off leaves at once; switched on again, it waits for a movement.
    mouse(window, QEvent::MouseMove, {250, 25});
    // The switch is only worth testing from a hovered hand, so the test stops here if the pointer
    // is not on it.
    ASSERT_EQ(pointer.shape(), PanelCursor::hand);
    scene.item()->setProperty("handOn", false);
    kittest::settle();
    // The pointer is still inside the text box, so its I-beam shows once the hand is gone.
    EXPECT_EQ(pointer.shape(), PanelCursor::iBeam);
    EXPECT_EQ(window->cursor().shape(), Qt::IBeamCursor);
    scene.item()->setProperty("handOn", true);
    kittest::settle();
    EXPECT_EQ(pointer.shape(), PanelCursor::iBeam);
    // One pixel to the side and still on the button: a real movement, after which the region takes
    // part again.
    mouse(window, QEvent::MouseMove, {251, 25});
    EXPECT_EQ(pointer.shape(), PanelCursor::hand);
    // Destroying the items under the pointer must remove their entries too, or the shared record
    // would keep a shape for something that no longer exists.
    scene.root.reset();  // regions that go leave
    kittest::settle();
    EXPECT_EQ(pointer.regions(), 0u);
}

// A keyed card gives the hand itself, so the trackers of its face see the pointer too: the paper
// card's lift and a tracker inside the face, with the card's own `hovered`.
TEST(KitPointer, AKeyedCardsFaceSeesThePointerUnderItsHand) {
    // Three trackers lie on top of each other: the card, the paper inside it and a small area in
    // the paper at x 20 to 80 and y 100 to 120. If the card's hand kept the hover to itself, the
    // inner ones would see nothing.
    Scene scene(R"(Item {
        width: 400; height: 300
        KeyedCard {
            objectName: "card"; width: 200; height: 150; card: "a"; label: "A"
            PaperCard {
                objectName: "paper"; width: 200; height: 150
                Item { x: 20; y: 100; width: 60; height: 20; HoverHandler { id: inner } }
            }
            property bool innerHovered: inner.hovered
        }
    })");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    Pointer& pointer = Pointer::shared();
    pointer.reset();
    QQuickWindow* window = scene.window.get();
    QObject* card = scene.item()->findChild<QObject*>("card");
    QObject* paper = scene.item()->findChild<QObject*>("paper");
    ASSERT_TRUE(card && paper);
    // At 50, 110 all three must report the pointer at once. At 100, 40 the small area must not,
    // which shows that it tracks its own bounds and not the card's.
    struct Move {
        QPointF at;
        bool card, lifted, inner;
        PanelCursor shape;
    } moves[] = {
        {{100, 40}, true, true, false, PanelCursor::hand},
        {{50, 110}, true, true, true, PanelCursor::hand},  // over the face's own tracker
        {{300, 250}, false, false, false, PanelCursor::arrow},
    };
    for (const Move& m : moves) {
        mouse(window, QEvent::MouseMove, m.at);
        const std::string at = std::to_string(int(m.at.x())) + "," + std::to_string(int(m.at.y()));
        EXPECT_EQ(card->property("hovered").toBool(), m.card) << at;
        EXPECT_EQ(paper->property("hovering").toBool(), m.lifted) << at;
        EXPECT_EQ(card->property("innerHovered").toBool(), m.inner) << at;
        EXPECT_EQ(pointer.shape(), m.shape) << at;
    }
    // The card's hand has to leave the record with the card.
    scene.root.reset();
    kittest::settle();
    EXPECT_EQ(pointer.regions(), 0u);
}

// A click at an empty spot of the box focuses the first editable field whose centre lies inside
// it, and puts the caret after the text. Each case changes one condition that makes a field
// eligible or decides which comes first.
TEST(KitPointer, ATextBoxClickPutsTheCaretAtTheEndOfItsField) {
    struct Case {
        const char* name;
        const char* fields;  // inside a 300 x 100 box at the scene's origin
        bool boxEnabled;
        const char* focused;  // object name, or "" for no focus change
    } cases[] = {
        {"a click on the padding", R"(TextInput { objectName: "a"; x: 20; y: 10; width: 100; height: 24; text: "hello" })", true, "a"},
        {"a disabled box ignores clicks", R"(TextInput { objectName: "a"; x: 20; y: 10; width: 100; height: 24; text: "hello" })", false, ""},
        {"a read-only field is no target", R"(TextInput { objectName: "a"; x: 20; y: 10; width: 100; height: 24; text: "hello"; readOnly: true })", true, ""},
        {"a field whose centre lies outside the box", R"(TextInput { objectName: "a"; x: 250; y: 10; width: 200; height: 24; text: "hello" })", true, ""},
        {"the first in depth-first order: a view's whole subtree before its later siblings",
         R"(Item { width: 300; height: 100; TextInput { objectName: "inner"; x: 150; y: 50; width: 100; height: 24; text: "hello" } }
            TextInput { objectName: "later"; x: 20; y: 10; width: 100; height: 24; text: "hello" })", true, "inner"},
        {"a multi-line field counts", R"(TextEdit { objectName: "a"; x: 20; y: 10; width: 100; height: 48; text: "hello" })", true, "a"},
    };
    // Each case builds a new scene, so focus from the one before cannot pass for a result.
    for (const Case& c : cases) {
        Scene scene(QByteArray("Item { width: 400; height: 200\n TextBox { objectName: \"box\"; width: 300; height: 100; enabled: ") +
                    (c.boxEnabled ? "true" : "false") + "\n" + c.fields + "\n} }");
        ASSERT_TRUE(scene.item()) << c.name << ": " << scene.errors.toStdString();
        // This point is inside the 300 by 100 box but on none of the fields, so focus can only
        // come from the box. The wide field starts at 250 and ends at y 34, above the click; its
        // centre is at x 350, past the box's edge, so it is not chosen.
        click(scene.window.get(), {290, 95});
        QQuickItem* active = scene.window->activeFocusItem();
        if (*c.focused == 0) {
            // Focus may rest on nothing or on an item without a name, but not on a field, since
            // those are all named. The message is built only on failure, and then the item is not
            // null.
            EXPECT_TRUE(!active || active->objectName().isEmpty()) << c.name << ": " << active->objectName().toStdString();
            continue;
        }
        ASSERT_TRUE(active) << c.name;
        EXPECT_EQ(active->objectName(), c.focused) << c.name;
        // The text "hello" has five characters, so 5 is the position after the last one. Nothing
        // may be selected, or the next key typed would replace the text.
        EXPECT_EQ(active->property("cursorPosition").toInt(), 5) << c.name;
        EXPECT_EQ(active->property("selectedText").toString(), "") << c.name;
    }
}

// A help tag under an item at the window's trailing or bottom edge stands whole inside the
// window: moved in from the edge, or above its item when there is no room under it.
TEST(KitPointer, AHelpTagAtTheWindowsEdgeStandsWholeInsideIt) {
    // The owner is 28 by 16 in a 400 by 400 window. At y 375 it ends at 391, which leaves 9 below,
    // too little for the tag, so the tag must go above. At x 370 it ends at 398, so a tag as wide
    // as this text has to move inwards.
    struct Case {
        const char* name;
        int x, y;
        bool above;
    } cases[] = {
        {"middle", 50, 100, false},
        {"trailing edge", 370, 100, false},
        {"bottom edge", 150, 375, true},
        {"bottom trailing corner", 370, 375, true},
    };
    for (const Case& c : cases) {
        Scene scene(QByteArray(R"(Item {
            width: 400; height: 400
            Item {
                objectName: "owner"; x: )") + QByteArray::number(c.x) + "; y: " + QByteArray::number(c.y) + R"(; width: 28; height: 16
                ToolTipText { objectName: "tip"; text: "Choose a model first, then turn suggestions on"; shown: true }
            }
        })");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* tag = nullptr;
        QElapsedTimer waited;
        waited.start();
        // The tag need not be there at once, so the loop looks for it again on each round and
        // stops as soon as it is visible. The 5 seconds are only the upper limit for a slow
        // machine.
        while (waited.elapsed() < 5000) {
            kittest::settle(1);
            tag = scene.item()->findChild<QQuickItem*>("tooltip-tag");
            if (tag && tag->isVisible()) break;
            QThread::msleep(20);
        }
        ASSERT_TRUE(tag && tag->isVisible()) << c.name;
        // The tag's own position is compared directly with the window's rectangle and with the
        // owner's, so all three must share the same origin.
        const QRectF shown(tag->x(), tag->y(), tag->width(), tag->height());
        const QRectF window(0, 0, scene.window->width(), scene.window->height());
        EXPECT_TRUE(window.contains(shown)) << c.name << ": " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                            << shown.height();
        QQuickItem* owner = scene.find("owner");
        ASSERT_TRUE(owner);
        // The two checks together also rule out an overlap. A tag that covers part of its owner is
        // neither wholly above nor wholly below it, so one of them fails whichever side is
        // expected.
        EXPECT_EQ(shown.bottom() <= owner->y(), c.above) << c.name;
        EXPECT_EQ(shown.top() >= owner->y() + owner->height(), !c.above) << c.name;
    }
}

}  // namespace
}  // namespace moxel
