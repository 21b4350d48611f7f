// A template row of the status panel lays out without a binding loop, whichever of its scope and
// use count it shows, and as its row changes under it.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "kit/KitScene.h"

namespace moxel {
namespace {

TEST(PanelTemplateRow, LaysOutWithoutLoopsAsItsRowChanges) {
    kittest::Messages messages;
    kittest::Scene scene(R"(import "qrc:/ambermoxel/Panel/qml"
PanelTemplateRow { width: 344; prefix: ";" })",
                         QSize(344, 60));
    ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
    const QVariantMap rows[] = {
        {{"trigger", "sig"}, {"label", "Sign-off"}, {"uses", 3}},
        {{"trigger", "sig"}, {"label", "Sign-off"}, {"uses", 0}, {"scope", "Acme"}},
        {{"trigger", "addr"}, {"label", "A label long enough to be cut at the row's end"}, {"uses", 12},
         {"scope", "Acme"}, {"chosen", true}, {"preview", "12 Long Street"}},
        {{"trigger", "x"}, {"label", ""}},
    };
    for (const QVariantMap& row : rows) {
        scene.root->setProperty("row", row);
        kittest::settle();
        ASSERT_GT(scene.item()->implicitHeight(), 0);
    }
    // What the views said (the platform's own notes, such as a missing runtime folder, aside).
    const QStringList said = messages.all().filter("qrc:");
    EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
