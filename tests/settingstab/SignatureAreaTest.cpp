// The signature editor on screen: the stored Markdown shows, Ctrl+B bolds the selection, text
// typed after a link is not linked, a paste from the clipboard keeps only bold and links to web
// and mail addresses, and Ctrl+K on a link opens the form to change it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QTextBlock>
#include <QTextDocument>

#include "YourDetails/SignatureDocument.h"
#include "kit/KitScene.h"
#include "settingstab/ViewMessages.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::viewMessages;
using kittest::Scene;

void press(Scene& scene, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(scene.window.get(), &down);
    QCoreApplication::sendEvent(scene.window.get(), &up);
    kittest::settle();
}

void typeKeys(Scene& scene, const QString& text) {
    for (QChar c : text) press(scene, 0, Qt::NoModifier, QString(c));
}

TEST(SignatureArea, EditsBoldAndLinksAndPastesOnlyWhatASignatureKeeps) {
    Messages messages;
    Scene scene(QByteArray(R"(
import "qrc:/ambermoxel/SettingsTab/qml"
SignatureArea { width: 320; placeholder: "Your signature" }
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    SignatureDocument signature;
    scene.item()->setProperty("signature", QVariant::fromValue<QObject*>(&signature));
    signature.setMarkdown("Ned [site](https://fernhill.example)");
    kittest::settle();
    QQuickItem* edit = scene.find("signature-text");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->property("length").toInt(), 8);
    edit->forceActiveFocus();

    // Typed right after the link: plain words, not linked.
    edit->setProperty("cursorPosition", 8);
    typeKeys(scene, " x");
    EXPECT_EQ(signature.markdown(), "Ned [site](https://fernhill.example) x");

    // Ctrl+B over a selection.
    QMetaObject::invokeMethod(edit, "select", Q_ARG(int, 0), Q_ARG(int, 3));
    press(scene, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(signature.markdown(), "**Ned** [site](https://fernhill.example) x");
    EXPECT_TRUE(signature.bold());

    // A paste from the clipboard: bold and web or mail links stay, the rest is plain words.
    auto* data = new QMimeData;
    data->setHtml("<b>Call</b> <a href='javascript:alert(1)'>now</a> <a href='file:///etc/passwd'>file</a> "
                  "<a href='mailto:ned@fernhill.example'>mail</a>");
    data->setText("Call now file mail");
    QGuiApplication::clipboard()->setMimeData(data);
    edit->setProperty("cursorPosition", edit->property("length").toInt());
    press(scene, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(signature.markdown(),
              "**Ned** [site](https://fernhill.example) x**Call** now file [mail](mailto:ned@fernhill.example)");

    // Ctrl+K on the link opens the form to change it.
    edit->setProperty("cursorPosition", 5);
    press(scene, Qt::Key_K, Qt::ControlModifier);
    QObject* popup = nullptr;
    for (QObject* o : scene.item()->findChildren<QObject*>())
        if (o->objectName() == "link-popup") popup = o;
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->property("visible").toBool());
    EXPECT_TRUE(popup->property("editing").toBool());
    EXPECT_EQ(popup->property("words").toString(), "site");
    EXPECT_EQ(popup->property("address").toString(), "https://fernhill.example");
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// Every line keeps the area's height, also the paragraphs a paste or Return brings; Tab, Escape
// and the end of editing go to the page only when it asks for them.
TEST(SignatureArea, LinesKeepOneHeightAndTabEscapeAndLeavingReachThePage) {
    Messages messages;
    Scene scene(QByteArray(R"(
import QtQuick
import "qrc:/ambermoxel/SettingsTab/qml"
Column {
    property int tabs: 0
    property int cancels: 0
    property int ends: 0
    SignatureArea { objectName: "plain"; width: 320; lineHeight: 22 }
    SignatureArea {
        objectName: "passing"; width: 320; lineHeight: 22
        tabAction: function() { ++parent.tabs }
        cancelAction: function() { ++parent.cancels }
        endAction: function() { ++parent.ends }
    }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    // Focus moves only in an active window.
    scene.window->requestActivate();
    for (int i = 0; i < 200 && !scene.window->isActive(); ++i) kittest::settle();
    ASSERT_TRUE(scene.window->isActive());
    SignatureDocument plainSignature, passingSignature;
    QQuickItem* plain = scene.find("plain");
    QQuickItem* passing = scene.find("passing");
    plain->setProperty("signature", QVariant::fromValue<QObject*>(&plainSignature));
    passing->setProperty("signature", QVariant::fromValue<QObject*>(&passingSignature));
    plainSignature.setMarkdown("Ned\nFernhill");
    kittest::settle();
    QQuickItem* edit = Scene::find(plain, "signature-text");
    ASSERT_TRUE(edit);
    const auto lines = [&] {
        QStringList off;
        for (QTextBlock b = plainSignature.document()->begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (f.lineHeightType() != QTextBlockFormat::FixedHeight || f.lineHeight() != 22 || f.topMargin() != 0 ||
                f.bottomMargin() != 0)
                off << b.text();
        }
        return off;
    };
    EXPECT_EQ(plainSignature.document()->blockCount(), 2);
    EXPECT_TRUE(lines().isEmpty()) << lines().join("|").toStdString();

    // Paragraphs of their own height and margins, pasted; and a new line typed.
    edit->forceActiveFocus();
    edit->setProperty("cursorPosition", edit->property("length").toInt());
    auto* data = new QMimeData;
    data->setHtml("<p style='line-height:60px; margin-top:30px'>Tall</p><h1>Head</h1><p>Low</p>");
    data->setText("Tall\nHead\nLow");
    QGuiApplication::clipboard()->setMimeData(data);
    press(scene, Qt::Key_V, Qt::ControlModifier);
    press(scene, Qt::Key_Return, Qt::NoModifier, "\r");
    typeKeys(scene, "end");
    EXPECT_GE(plainSignature.document()->blockCount(), 5);
    EXPECT_TRUE(lines().isEmpty()) << lines().join("|").toStdString();
    // Five lines of 22.
    EXPECT_NEAR(edit->property("contentHeight").toDouble(), 22.0 * plainSignature.document()->blockCount(), 1);

    // Without the page's actions, Tab and Escape stay the field's: nothing counted.
    const QString before = plainSignature.markdown();
    press(scene, Qt::Key_Tab);
    press(scene, Qt::Key_Escape);
    QObject* root = scene.item();
    EXPECT_EQ(root->property("tabs").toInt(), 0);
    EXPECT_EQ(root->property("cancels").toInt(), 0);

    QQuickItem* passingEdit = Scene::find(passing, "signature-text");
    passingEdit->forceActiveFocus();
    passingSignature.setMarkdown("Ned");
    kittest::settle();
    passingEdit->setProperty("cursorPosition", 3);
    press(scene, Qt::Key_Tab);
    press(scene, Qt::Key_Escape);
    EXPECT_EQ(root->property("tabs").toInt(), 1);
    EXPECT_EQ(root->property("cancels").toInt(), 1);
    EXPECT_EQ(passingSignature.markdown(), "Ned");  // no tab typed
    // Shift+Tab is not the page's.
    press(scene, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(root->property("tabs").toInt(), 1);
    EXPECT_EQ(root->property("ends").toInt(), 0);
    // The link form taking the focus does not end the edit; leaving the field does.
    ASSERT_TRUE(passingEdit->hasActiveFocus());
    press(scene, Qt::Key_K, Qt::ControlModifier);
    QObject* popup = nullptr;
    for (QObject* o : passing->findChildren<QObject*>())
        if (o->objectName() == "link-popup") popup = o;
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->property("visible").toBool());
    for (int i = 0; i < 200 && !popup->property("opened").toBool(); ++i) kittest::settle();
    auto* form = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
    ASSERT_TRUE(form);
    form->forceActiveFocus();
    kittest::settle();
    EXPECT_FALSE(passingEdit->hasActiveFocus());
    EXPECT_EQ(root->property("ends").toInt(), 0);
    QMetaObject::invokeMethod(popup, "close");
    for (int i = 0; i < 200 && popup->property("visible").toBool(); ++i) kittest::settle();
    EXPECT_TRUE(passingEdit->hasActiveFocus());
    EXPECT_EQ(root->property("ends").toInt(), 0);
    edit->forceActiveFocus();
    kittest::settle();
    EXPECT_EQ(root->property("ends").toInt(), 1);
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
