// Children of a flow laid on fixed lines share the line's baseline: a text by its first baseline,
// a child without text (a swatch, a picture) by its bottom edge, as a picture among words stands.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "KitScene.h"

namespace moxel {
namespace {

TEST(KitFlowBaseline, ChildrenWithAndWithoutTextStandOnTheLinesBaseline) {
    kittest::useLook(0, true);
    kittest::Scene scene(R"(FlowLayout {
        width: 300; spacing: 6; lineSpacing: 4; lineHeight: 22; lineBaseline: 15
        Text { objectName: "word"; text: "Dear"; font: Kit.systemFont(13) }
        Rectangle { objectName: "swatch"; width: 10; height: 10; color: "red" }
        Item { objectName: "tall"; implicitWidth: 12; implicitHeight: 30 }
    })");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    const struct {
        const char* name;
        bool text;
    } children[] = {{"word", true}, {"swatch", false}, {"tall", false}};
    for (const auto& c : children) {
        QQuickItem* child = scene.find(c.name);
        ASSERT_TRUE(child) << c.name;
        const double standsAt = child->y() + (c.text ? child->baselineOffset() : child->height());
        EXPECT_NEAR(standsAt, 15, 0.01) << c.name;
    }
    EXPECT_DOUBLE_EQ(scene.item()->implicitHeight(), 22) << "one line, its fixed height";
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
