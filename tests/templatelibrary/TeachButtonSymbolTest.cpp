// The library's teach buttons draw their sparkles in the trigger prefix's colour, the words
// beside them in the ink button's own.
#include <QColor>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "kit/KitScene.h"
#include "templateswindow/Warnings.h"

namespace moxel {

// Loads three controls in turn, each in a small scene of its own, and compares the colour of the
// symbol inside its teach button with the palette's trigger prefix colour. The scene's root
// exposes the palette's colours as properties, so the expected value comes from the same Colours
// object in QML and no colour is written into the test.
TEST(TeachButtons, TheSparklesTakeTheTriggerPrefixsColour) {
    struct Case {
        const char* name;
        QByteArray body;
        // The object name to look for inside the host; the control for the rest of a pack names
        // its button differently.
        const char* button;
    } cases[] = {
        {"a pack's teach button", "LearnControl { objectName: \"host\"; state: \"canLearn\"; name: \"Sales\" }", "teach"},
        {"a library template's card", "LibraryTemplateCard { objectName: \"host\"; width: 260; item: ({label: \"Invoice\", trigger: \"inv\"}) }",
         "teach"},
        {"teaching the rest of a pack",
         "TeachRest { objectName: \"host\"; packID: \"p\"\n"
         "  library: QtObject { property int countLine: 0; function rest(id) { return {name: \"Sales\", learning: false} } } }",
         "teach-rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        kittest::Scene s("import QtQuick\nimport AmberMoxel.Kit\nimport \"qrc:/ambermoxel/LibraryBrowser/qml\"\n"
                         "Item {\nwidth: 400; height: 300\n"
                         "readonly property color prefix: Colours.triggerPrefix\n"
                         "readonly property color onInk: Colours.onInkButton\n" +
                         c.body + "\n}\n");
        ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
        QQuickItem* host = s.find("host");
        ASSERT_TRUE(host);
        QQuickItem* button = kittest::Scene::find(host, c.button);
        ASSERT_TRUE(button);
        // Searched from the button down, so a symbol elsewhere in the control cannot be taken for
        // the button's own.
        QQuickItem* symbol = kittest::Scene::find(button, "symbol");
        ASSERT_TRUE(symbol);
        EXPECT_TRUE(symbol->isVisible());
        const QColor prefix = s.root->property("prefix").value<QColor>();
        // If the two colours were equal, the next check would pass even for a symbol drawn in the
        // ink button's colour.
        EXPECT_NE(prefix, s.root->property("onInk").value<QColor>());
        EXPECT_EQ(symbol->property("color").value<QColor>(), prefix);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

}  // namespace moxel
