// The header search box: the clear button only while there is text, clearing empties the text,
// and an unavailable box takes no focus nor typing and carries its sentence as its help tag.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickItem>

#include "kit/KitScene.h"
#include "settingstab/ViewMessages.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::viewMessages;
using kittest::Scene;

// Loads the search box from a QML snippet, drives it with key events sent to its window, and reads
// back its text property and the state of the parts found by name. Each test builds its own scene
// from this snippet. The message collector is declared before the scene, so it already exists
// while the QML loads, and the last expectation wants it to hold no view messages.
const QByteArray field = R"(
import "qrc:/ambermoxel/SettingsTab/qml"
HeaderSearchField { prompt: "Search apps"; boxWidth: 240 }
)";

// The events go to the window, not to the input, so the text lands in whichever item has active
// focus; callers must focus the input first. The key code is 0 and the character travels as the
// event's text.
void type(Scene& scene, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(scene.window.get(), &press);
        QCoreApplication::sendEvent(scene.window.get(), &release);
    }
    kittest::settle();
}

TEST(HeaderSearchField, ClearButtonShowsOnlyWithTextAndEmptiesIt) {
    Messages messages;
    Scene scene(field);
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* input = scene.find("input");
    QQuickItem* clear = scene.find("clear");
    ASSERT_TRUE(input && clear);
    EXPECT_EQ(scene.item()->width(), 240);
    EXPECT_TRUE(scene.find("prompt")->isVisible());
    EXPECT_FALSE(clear->isVisible());

    input->forceActiveFocus();
    type(scene, "S");
    EXPECT_EQ(scene.item()->property("text").toString(), "S");
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(scene.find("prompt")->isVisible());
    // Invoked by name without a mouse event, so this checks what a click does, not where the
    // button can be hit.
    QMetaObject::invokeMethod(clear, "clicked");
    kittest::settle();
    EXPECT_EQ(scene.item()->property("text").toString(), "");
    EXPECT_FALSE(clear->isVisible());

    // The page's own text shows, and what is typed reaches the page.
    scene.item()->setProperty("text", "Slack");
    kittest::settle();
    EXPECT_TRUE(clear->isVisible());
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

TEST(HeaderSearchField, UnavailableBoxTakesNoTypingAndCarriesItsSentence) {
    Messages messages;
    Scene scene(field);
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    scene.item()->setProperty("unavailable", "Nothing to search yet.");
    kittest::settle();
    QQuickItem* input = scene.find("input");
    EXPECT_FALSE(input->isEnabled());
    // Qt Quick gives a disabled item no active focus, so this request must fail and the typed
    // letters must find no receiver.
    input->forceActiveFocus();
    type(scene, "abc");
    EXPECT_FALSE(input->hasActiveFocus());
    EXPECT_EQ(scene.item()->property("text").toString(), "");
    EXPECT_EQ(scene.find("unavailable-tag")->property("text").toString(), "Nothing to search yet.");
    // Available again: it types.
    scene.item()->setProperty("unavailable", "");
    kittest::settle();
    input->forceActiveFocus();
    type(scene, "abc");
    EXPECT_EQ(scene.item()->property("text").toString(), "abc");
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
