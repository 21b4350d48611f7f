// The label beside a phrasebook's use switch: its words sit on their optical centre, and when the
// phrasebook goes in or out of use they cross-fade with the swap motion on a stepped clock (at
// once under Reduce Motion), while a change to or from busy shows at once.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <functional>

#include "KitScene.h"
#include "SteppedTime.h"

namespace moxel {
namespace {

using kittest::Scene;

// The drawn texts under `from` reading `words`, with the opacity each is drawn at.
std::vector<std::pair<QQuickItem*, double>> drawnWords(QQuickItem* from, const QString& words) {
    std::vector<std::pair<QQuickItem*, double>> out;
    std::function<void(QQuickItem*, double)> walk = [&](QQuickItem* item, double opacity) {
        if (!item->isVisible()) return;
        opacity *= item->opacity();
        if (item->inherits("QQuickText") && item->property("text").toString() == words) out.emplace_back(item, opacity);
        for (QQuickItem* child : item->childItems()) walk(child, opacity);
    };
    walk(from, 1.0);
    return out;
}

double opacityOf(QQuickItem* from, const QString& words) {
    double best = 0;
    for (const auto& [item, opacity] : drawnWords(from, words)) best = std::max(best, opacity);
    return best;
}

TEST(UseSwitchLabel, ItsWordsCrossFadeWhenUseChanges) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        kittest::useLook(0, reduced);
        test::SteppedTime time;
        Scene scene("UseSwitch { name: \"Law\" }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* label = scene.find("use-label");
        ASSERT_TRUE(label);
        EXPECT_EQ(opacityOf(label, "Use"), 1.0);
        EXPECT_EQ(opacityOf(label, "In use"), 0.0);

        scene.item()->setProperty("inUse", true);
        time.step(0);
        if (!reduced) {
            time.step(100);
            const double coming = opacityOf(label, "In use"), going = opacityOf(label, "Use");
            EXPECT_GT(coming, 0.2) << "the new words on their way in";
            EXPECT_LT(coming, 0.999);
            EXPECT_GT(going, 0.001) << "the old words on their way out";
            EXPECT_LT(going, 0.8);
            time.step(150);
        }
        EXPECT_EQ(opacityOf(label, "In use"), 1.0) << (reduced ? "at once" : "after the swap motion's 0.2 s");
        EXPECT_EQ(opacityOf(label, "Use"), 0.0);
        EXPECT_EQ(label->property("text").toString(), "In use");

        // Busy reads "Getting…" at once, whatever the phrasebook's use.
        for (bool inUse : {true, false}) {
            scene.item()->setProperty("inUse", inUse);
            time.step(300);
            scene.item()->setProperty("busy", true);
            time.step(0);
            EXPECT_EQ(opacityOf(label, "Getting\u2026"), 1.0) << inUse;
            EXPECT_EQ(opacityOf(label, "In use") + opacityOf(label, "Use"), 0.0);
            scene.item()->setProperty("busy", false);
            time.step(0);
            EXPECT_EQ(opacityOf(label, inUse ? "In use" : "Use"), 1.0) << inUse;
        }
    }
    kittest::useLook(0, false);
}

// Its words sit where the kit's optical label puts 13-point semibold words of the same height:
// the x-height's middle on the row's middle, not the text box's.
TEST(UseSwitchLabel, ItsWordsSitOnTheirOpticalCentre) {
    kittest::useLook(0, false);
    Scene scene(R"(
        Item {
            width: 300; height: 100
            UseSwitch { id: use; objectName: "use"; name: "Law"; y: 20 }
            OpticalLabel {
                objectName: "reference"; size: 13; weight: Font.DemiBold; text: "Use"
                y: use.y + (use.height - height) / 2
            }
        })");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    kittest::settle(3);
    const auto drawn = drawnWords(scene.find("use"), "Use");
    const auto reference = drawnWords(scene.find("reference"), "Use");
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(reference.size(), 1u);
    const auto baseline = [&](QQuickItem* text) {
        return text->mapToItem(scene.item(), QPointF(0, text->baselineOffset())).y();
    };
    EXPECT_NE(reference.front().first->y(), (reference.front().first->parentItem()->height() -
                                              reference.front().first->height()) / 2)
        << "the words' optical centre is not their box's";
    EXPECT_NEAR(baseline(drawn.front().first), baseline(reference.front().first), 0.01);
}

}  // namespace
}  // namespace moxel
