// The teach and unlearn controls, offscreen: one view per learn state at the teach button's
// height, the texts they show and speak, a disabled what's-new pill that runs nothing, a tag
// without a symbol, and "Allow first", which is not a button.
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "kit/KitScene.h"
#include "templateswindow/Warnings.h"

namespace moxel {
namespace {

// The body opens with the root Item's own properties, so a size or counter written there lands on
// the root, where a test reads it back through `s.root`.
QByteArray scene(const QByteArray& body) { return "import \"qrc:/ambermoxel/LibraryBrowser/qml\"\nItem {\n" + body + "\n}\n"; }

// A null item counts as not shown, so a check for false holds both when a view was never created
// and when it exists but is hidden.
bool isShown(QQuickItem* item) { return item && item->isVisible(); }

TEST(LearnControls, OneViewPerStateAndTheVersionIsNeverShown) {
    kittest::Messages messages;
    kittest::Scene s(scene("width: 300; height: 100\n"
                           "property int taught: 0\n"
                           "LearnControl { objectName: \"control\"; state: \"canLearn\"; name: \"Sales\"; small: true; onTeach: parent.taught++ }"));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    QQuickItem* control = s.find("control");
    ASSERT_TRUE(control);
    // This pointer is read again after the state changes, so the control has to hide the button
    // and not destroy it.
    QQuickItem* teach = kittest::Scene::find(control, "teach");
    EXPECT_TRUE(isShown(teach));
    EXPECT_FALSE(isShown(kittest::Scene::find(control, "learning")));
    EXPECT_FALSE(isShown(kittest::Scene::find(control, "knows")));
    EXPECT_EQ(teach->height(), 24);
    EXPECT_EQ(teach->property("text").toString(), "Teach");
    // The click is sent to the window, not to the item, so the button's centre is first mapped to
    // scene coordinates.
    QPointF middle = teach->mapToScene(QPointF(teach->width() / 2, teach->height() / 2));
    QTest::mouseClick(s.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle();
    EXPECT_EQ(s.root->property("taught").toInt(), 1);

    control->setProperty("state", "learning");
    kittest::settle();
    EXPECT_FALSE(isShown(teach));
    QQuickItem* learning = kittest::Scene::find(control, "learning");
    EXPECT_TRUE(isShown(learning));
    EXPECT_EQ(learning->height(), 24);

    control->setProperty("state", "knows");
    // `knows` serves twice: as the control's property it holds the badge's words, and as an object
    // name it finds the badge itself.
    control->setProperty("knows", "Knows this");
    kittest::settle();
    QQuickItem* badge = kittest::Scene::find(control, "knows");
    EXPECT_TRUE(isShown(badge));
    EXPECT_EQ(badge->property("title").toString(), "Knows this");
    EXPECT_EQ(badge->height(), 26);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(LearnControls, TextsOfTheUnlearnAndWhatsNewControls) {
    kittest::Messages messages;
    // The pill's parent is the Column, so its handler reaches the counter by the bare name
    // `learned`, which resolves on the root; `parent.learned` would miss it.
    kittest::Scene s(scene("width: 400; height: 200\n"
                           "property int learned: 0\n"
                           "Column {\n"
                           "UnlearnButton { objectName: \"fromFile\"; name: \"Sales\"; fromLibrary: false; place: \"the library\" }\n"
                           "UnlearnLink { objectName: \"fromLibrary\"; name: \"Sales\"; place: \"the library\" }\n"
                           "WhatsNewPill { objectName: \"pill\"; name: \"Sales\"; disabled: true; onLearn: learned++ }\n"
                           "LearnTag { objectName: \"tag\"; text: \"New\" }\n"
                           "AllowFirst { objectName: \"allow\" }\n"
                           "}"));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    // With `fromLibrary` false the sentence leaves `place` out and speaks of the file instead.
    EXPECT_EQ(s.find("fromFile")->property("help").toString().toStdString(),
              "Moxel forgets Sales. It came from a file, so teaching it again means choosing the file again.");
    EXPECT_EQ(s.find("fromLibrary")->property("help").toString().toStdString(),
              "Moxel forgets Sales. Teach it again from the library.");
    QQuickItem* pill = s.find("pill");
    // Without a version the label ends after "new"; setting "2.1" adds the dot and the number.
    EXPECT_EQ(kittest::Scene::find(pill, "whats-new-text")->property("text").toString(), "Learn what\u2019s new");
    pill->setProperty("version", "2.1");
    kittest::settle();
    EXPECT_EQ(kittest::Scene::find(pill, "whats-new-text")->property("text").toString(), "Learn what\u2019s new \u00b7 2.1");
    // Measured after the version is set, because the longer label can change the pill's width.
    // Both clicks below use this point.
    QPointF middle = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2));
    QTest::mouseClick(s.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle();
    EXPECT_EQ(s.root->property("learned").toInt(), 0);  // disabled: nothing runs
    // The same click at the same point now counts once, which shows that the zero before came from
    // `disabled` and not from a click that missed the pill.
    pill->setProperty("disabled", false);
    kittest::settle();
    QTest::mouseClick(s.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle();
    EXPECT_EQ(s.root->property("learned").toInt(), 1);
    // A tag without a symbol: the text alone, no gap before it.
    QQuickItem* tag = s.find("tag");
    EXPECT_EQ(kittest::Scene::find(tag, "tag-text")->x(), 0);
    // "Allow first" stands behind the lock symbol.
    QStringList symbols;
    // The search goes through all descendants and matches the class by name. Joining the names
    // makes the check exact: no symbol gives an empty string, and a second one would add a comma
    // and its name.
    for (QQuickItem* item : s.find("allow")->findChildren<QQuickItem*>())
        if (item->inherits("moxel::SymbolIcon")) symbols << item->property("name").toString();
    EXPECT_EQ(symbols.join(", ").toStdString(), "lock");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
