// The signature's link form: Return in either box makes the link, as "Add Link" does; the words
// default to the address shown.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>

#include "kit/KitScene.h"
#include "settingstab/ViewMessages.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::Scene;
using kittest::viewMessages;

// Fills both boxes of the link form, presses Return in one of them, and checks the words and
// address that the form's apply signal carries. Each case gets a fresh scene, so a link made by
// one cannot be counted in the next.
const QByteArray linkForm = R"(
import "qrc:/ambermoxel/SettingsTab/qml"
LinkForm { }
)";

// Return goes to the window and reaches the focused box, so the caller must set the focus and let
// it settle first.
void pressReturn(Scene& scene) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(scene.window.get(), &press);
    QCoreApplication::sendEvent(scene.window.get(), &release);
    kittest::settle();
}

TEST(LinkForm, ReturnInEitherBoxMakesTheLink) {
    struct Case {
        const char* box;
        const char* words;
        QString applied;
    };
    const Case cases[] = {
        {"link-address", "Book a call", "Book a call"},
        {"link-words", "Book a call", "Book a call"},
        {"link-words", "", "https://example.org/call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " / " + c.words);
        Messages messages;
        Scene scene(linkForm);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QSignalSpy applied(scene.item(), SIGNAL(apply(QString, QString)));
        // Both boxes hold a part named "input", so the box is looked up first and the input then
        // searched for inside it.
        kittest::Scene::find(scene.find("link-words"), "input")->setProperty("text", QString::fromUtf8(c.words));
        kittest::Scene::find(scene.find("link-address"), "input")->setProperty("text", "https://example.org/call");
        kittest::Scene::find(scene.find(c.box), "input")->forceActiveFocus();
        kittest::settle();
        pressReturn(scene);
        // An assertion, because the lines below read the first recorded signal: argument 0 is the
        // words, argument 1 the address. With empty words, argument 0 is the address too.
        ASSERT_EQ(applied.size(), 1) << "Return made no link";
        EXPECT_EQ(applied[0][0].toString(), c.applied);
        EXPECT_EQ(applied[0][1].toString(), "https://example.org/call");
        EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
    }
}

}  // namespace
}  // namespace moxel
