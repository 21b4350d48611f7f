// A filter chip's label sits on its optical centre: the title's baseline where the kit's optical
// label puts 13-point medium words in a box of the chip's height, not where a plainly centred
// text box would put it; chosen or not, with or without a count.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "AddOns/AddOnsTypes.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

TEST(FilterChipCentre, ItsLabelSitsOnItsOpticalCentre) {
    registerAddOnsTypes();
    kittest::useLook(0, false);
    const struct {
        const char* chip;
    } cases[] = {
        {"title: \"All\"; count: 12; all: true"},
        {"title: \"Can learn\"; count: 3; chosen: true"},
        {"title: \"Writing\"; count: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        kittest::Scene scene(QByteArray("import AmberMoxel.AddOns\nimport \"qrc:/ambermoxel/AddOns/qml\"\nItem {\n width: 300; height: 100\n FilterChip { id: chip; "
                                        "objectName: \"chip\"; y: 10; ") +
                             c.chip +
                             " }\n OpticalLabel { objectName: \"reference\"; size: 13; weight: Font.Medium; "
                             "text: \"All\"; height: chip.height; y: chip.y }\n}");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(3);
        QQuickItem* title = scene.find("chipTitle");
        QQuickItem* reference = scene.find("reference");
        ASSERT_TRUE(title && reference);
        QQuickItem* referenceText = reference->property("label").value<QQuickItem*>();
        ASSERT_TRUE(referenceText);
        const auto baseline = [&](QQuickItem* text) {
            return text->mapToItem(scene.item(), QPointF(0, text->baselineOffset())).y();
        };
        EXPECT_NE(reference->property("shift").toDouble(), 0.0) << "the optical centre is not the box's";
        EXPECT_NEAR(baseline(title), baseline(referenceText), 0.01);
    }
}

}  // namespace
}  // namespace moxel
