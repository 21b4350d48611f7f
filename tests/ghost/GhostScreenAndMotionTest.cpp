// What the own editor takes from the desktop it is shown on: the key cap after a guess fits only
// inside the available area of the window's screen, and a switch of Reduce Motion restarts every
// editor's caret without a key.
#include <gtest/gtest.h>

#include <QScreen>

#include "Design/Motion.h"
#include "GhostQt.h"
#include "Kit/KitAppearance.h"

namespace moxel {
namespace {

const QByteArray kScreenEditor = R"(
import QtQuick
import AmberMoxel.Ghost
Item {
    width: 300; height: 120
    TextEdit {
        objectName: "edit"
        anchors.fill: parent
        font.pixelSize: 16
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        focus: true
        cursorDelegate: Item {}
        GhostTextView { objectName: "ghost"; anchors.fill: parent; editor: parent }
    }
}
)";

struct ScreenEditor {
    ghosttest::ManualTimersHolder timers;
    ghosttest::Scene scene{kScreenEditor, {}, QSize(300, 120)};
    QQuickItem* edit = scene.find("edit");
    GhostTextView* view = scene.find<GhostTextView>("ghost");

    ScreenEditor() {
        EXPECT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        edit->forceActiveFocus();
        // On the second line: the key stands taller than the line, clear of the view's top.
        edit->setProperty("text", QStringLiteral("\nDear"));
        edit->setProperty("cursorPosition", 5);
        ghosttest::Scene::settle();
    }
};

TEST(GhostScreen, TheKeyCapFitsOnlyInsideTheScreensAvailableArea) {
    ScreenEditor e;
    ASSERT_TRUE(e.view && e.scene.window->screen());
    const QRect shown = e.scene.window->screen()->availableGeometry();
    const TabHintKey key{"tab", 28, 18, 10, 6, -3, 4};
    struct Case {
        const char* name;
        QPoint window;  // where the window stands on the screen
        bool room;
    };
    const Case cases[] = {
        {"the window inside the screen", shown.topLeft(), true},
        // The guess ends about 100 points in: the screen's edge cuts the window 80 points in.
        {"the screen's right edge before the key", QPoint(shown.right() + 1 - 80, shown.top()), false},
        {"the screen's bottom edge across the line", QPoint(shown.left(), shown.bottom() + 1 - 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.scene.window->setPosition(c.window);
        ghosttest::Scene::settle();
        e.view->show(QStringLiteral(" Sam"), std::nullopt, 1, key);
        EXPECT_EQ(e.view->hasTabHintRoom(), c.room);
        EXPECT_EQ(e.view->showTabHint(), c.room);
        // An area set by the owner takes the screen's place.
        e.view->setScreenArea(QRectF(-10000, -10000, 20000, 20000));
        e.view->show(QStringLiteral(" Sam"), std::nullopt, 1, key);
        EXPECT_TRUE(e.view->hasTabHintRoom());
        e.view->setScreenArea(std::nullopt);
    }
}

TEST(GhostMotion, ASwitchOfReduceMotionRestartsEveryCaret) {
    ScreenEditor e;
    e.view->restartBlink();
    ASSERT_TRUE(e.view->blinking());
    struct Step {
        bool reduce;
        bool blinking;
    };
    for (const Step& s : {Step{true, false}, Step{false, true}}) {
        Motion::setReduceMotion(s.reduce);
        GhostTextView::reduceMotionChanged();
        EXPECT_EQ(e.view->blinking(), s.blinking) << "Reduce Motion " << s.reduce;
        EXPECT_TRUE(e.view->caretOn());
    }
    Motion::setReduceMotion(false);
    e.view->restartBlink();
    // The desktop's switch, as the appearance hears it, reaches the caret the same way.
    const DesktopLook before = KitAppearance::shared().desktop();
    for (const Step& s : {Step{true, false}, Step{false, true}}) {
        DesktopLook look = before;
        look.reduceMotion = s.reduce;
        KitAppearance::shared().setDesktop(look);
        EXPECT_EQ(e.view->blinking(), s.blinking) << "the desktop's Reduce Motion " << s.reduce;
    }
    KitAppearance::shared().setDesktop(before);
    Motion::setReduceMotion(false);
}

}  // namespace
}  // namespace moxel
