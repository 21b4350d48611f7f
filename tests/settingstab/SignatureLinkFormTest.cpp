// The link form of the signature editor, opened by a click on a link: it is the form for the
// whole link, and it settles in under the words with the move motion (at once under Reduce
// Motion), on a stepped clock.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>

#include "YourDetails/SignatureDocument.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

using kittest::Scene;

// Sends the move, press and release to the window itself, so Qt Quick finds the item under the
// point as it does for a real click. The point must be in the window's coordinates. Settling after
// each event lets the scene take it in before the next one comes.
void clickAt(Scene& scene, QPointF at) {
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Qt wants the buttons held after the event: a press already counts the left button, a
        // release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, scene.window->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(scene.window.get(), &event);
        kittest::settle();
    }
}

TEST(SignatureLinkForm, AClickOnALinkOpensItsFormWhichSettlesInUnderTheWords) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        kittest::useLook(0, reduced);
        // Made before the scene and so destroyed after it: the clock is there for as long as the
        // scene is.
        test::SteppedTime time;
        Scene scene(QByteArray(R"(
import "qrc:/ambermoxel/SettingsTab/qml"
SignatureArea { width: 320; height: 200 }
)"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        SignatureDocument signature;
        scene.item()->setProperty("signature", QVariant::fromValue<QObject*>(&signature));
        signature.setMarkdown("Ned [site](https://fernhill.example)");
        time.step(0);
        QQuickItem* edit = scene.find("signature-text");
        ASSERT_TRUE(edit);
        QRectF inLink;
        // Without its markup the text reads "Ned site", where position 5 lies between "s" and "i".
        // A click there is inside the link and not at its start, so getting all of "site" back
        // shows that the form widened the place to the whole link.
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, inLink), Q_ARG(int, 5));
        // The rectangle is in the editor's coordinates, while clickAt takes the window's.
        clickAt(scene, edit->mapToScene(QPointF(inLink.x() + 2, inLink.center().y())));
        QObject* popup = nullptr;
        for (QObject* o : scene.item()->findChildren<QObject*>())
            if (o->objectName() == "link-popup") popup = o;
        ASSERT_TRUE(popup);
        ASSERT_TRUE(popup->property("visible").toBool()) << "the click opens the form";
        EXPECT_EQ(popup->property("words").toString(), "site") << "for the whole link";
        EXPECT_TRUE(popup->property("editing").toBool());
        // No time passes in this step, so what is read next is the very start of the motion.
        time.step(0);
        const double first = popup->property("opacity").toDouble();
        if (reduced) {
            EXPECT_DOUBLE_EQ(first, 1) << "at once";
            EXPECT_DOUBLE_EQ(popup->property("scale").toDouble(), 1);
            continue;
        }
        EXPECT_LT(first, 0.2) << "it starts unseen";
        EXPECT_LT(popup->property("scale").toDouble(), 0.99);
        // A point on the way: an opacity strictly between the first reading and 1 rules out a form
        // that jumps to its end.
        time.step(80);
        const double midway = popup->property("opacity").toDouble();
        EXPECT_GT(midway, first);
        EXPECT_LT(midway, 1);
        time.step(1000);
        EXPECT_DOUBLE_EQ(popup->property("opacity").toDouble(), 1);
        EXPECT_DOUBLE_EQ(popup->property("scale").toDouble(), 1);
    }
    // The look outlasts the scene, so it is set back for the tests that follow.
    kittest::useLook(0, false);
}

// Opened from the toolbar's Link button or Ctrl+K, the form has the keyboard at once, every time:
// what is typed goes to its address field and Escape closes it, giving the keyboard back to the
// signature.
TEST(SignatureLinkForm, TheFormTakesTheKeyboardAtEveryOpening) {
    kittest::useLook(0, true);
    Scene scene(QByteArray(R"(
import QtQuick
import "qrc:/ambermoxel/SettingsTab/qml"
Column {
    width: 320; height: 300
    TextInput { objectName: "button-stand-in"; width: 100; height: 20; text: "Link" }
    SignatureArea { objectName: "area"; width: 320 }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    // An item has active focus only in an active window, and activation comes from the platform
    // some time later. The wait is limited to 200 rounds so that a refusal fails the test and
    // doesn't hang it.
    scene.window->requestActivate();
    for (int i = 0; i < 200 && !scene.window->isActive(); ++i) kittest::settle();
    ASSERT_TRUE(scene.window->isActive());
    SignatureDocument signature;
    QQuickItem* area = scene.find("area");
    ASSERT_TRUE(area);
    area->setProperty("signature", QVariant::fromValue<QObject*>(&signature));
    signature.setMarkdown("Ned");
    kittest::settle();
    QQuickItem* edit = scene.find("signature-text");
    QQuickItem* button = scene.find("button-stand-in");
    QObject* popup = nullptr;
    for (QObject* o : area->findChildren<QObject*>())
        if (o->objectName() == "link-popup") popup = o;
    ASSERT_TRUE(edit && button && popup);
    const struct {
        const char* from;
        QQuickItem* focused;
    } openings[] = {{"the Link button", button}, {"the Link button again", button}, {"Ctrl+K in the signature", edit}};
    for (const auto& o : openings) {
        SCOPED_TRACE(o.from);
        // Each Escape leaves the keyboard in the signature, so the starting item must be given the
        // focus again before every opening.
        o.focused->forceActiveFocus();
        kittest::settle();
        QMetaObject::invokeMethod(area, "openLink");
        kittest::settle();
        ASSERT_TRUE(popup->property("visible").toBool());
        QQuickItem* address = nullptr;
        for (QQuickItem* made : popup->findChildren<QQuickItem*>())
            if (made->objectName() == "link-address") address = Scene::find(made, "input");
        ASSERT_TRUE(address);
        EXPECT_TRUE(address->hasActiveFocus()) << "the address field has the keyboard";
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        // The keys go to the window, not to the form, so they reach whatever holds the keyboard.
        // Escape closes the form here only if the focus is really in it.
        QCoreApplication::sendEvent(scene.window.get(), &down);
        QCoreApplication::sendEvent(scene.window.get(), &up);
        for (int i = 0; i < 200 && popup->property("visible").toBool(); ++i) kittest::settle();
        EXPECT_FALSE(popup->property("visible").toBool()) << "Escape closes it";
        // This holds for the button's rows too: the focus goes to the signature, not back to the
        // item that had it before the opening.
        EXPECT_TRUE(edit->hasActiveFocus()) << "the keyboard is back in the signature";
    }
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
