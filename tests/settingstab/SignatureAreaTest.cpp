// The signature editor on screen: the stored Markdown shows, Ctrl+B bolds the selection, text
// typed after a link is not linked, a paste from the clipboard keeps only bold and links to web
// and mail addresses, and Ctrl+K on a link opens the form to change it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>

#include "SettingsTab/SignatureDocument.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::Scene;

QStringList viewMessages(const Messages& messages) {
    QStringList views;
    for (const QString& m : messages.all())
        if (!m.startsWith("This plugin does not support") && !m.startsWith("QStandardPaths:")) views << m;
    return views;
}

void press(Scene& scene, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(scene.window.get(), &down);
    QCoreApplication::sendEvent(scene.window.get(), &up);
    kittest::settle();
}

void type(Scene& scene, const QString& text) {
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
    type(scene, " x");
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

}  // namespace
}  // namespace moxel
