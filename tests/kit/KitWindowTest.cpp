// The desk's dot grid, and whether a window can be seen, as the views of a window learn it.
#include <gtest/gtest.h>

#include "KitScene.h"
#include "Kit/DeskBackground.h"

namespace moxel {
namespace {

using kittest::Scene;

TEST(KitDesk, DotsOnATwentyFourPointGridTwelvePointsIn) {
    struct Case {
        QSizeF size;
        std::vector<QPointF> dots, none;
    } cases[] = {
        {{100, 40}, {{12, 12}, {36, 12}, {60, 12}, {84, 12}, {12, 36}, {84, 36}}, {{108, 12}, {12, 60}, {24, 12}}},
        {{82.75, 34.75}, {{60, 12}}, {{84, 12}, {12, 36}}},  // a centre must lie before the edge + 1.25
        {{82.76, 34.76}, {{84, 12}, {12, 36}, {84, 36}}, {}},
        {{10, 10}, {}, {{12, 12}}},
    };
    for (const Case& c : cases) {
        QPainterPath dots = DeskBackground::dots(c.size);
        for (QPointF p : c.dots) {
            EXPECT_TRUE(dots.contains(p)) << c.size.width() << " x " << c.size.height() << ": " << p.x() << "," << p.y();
            EXPECT_TRUE(dots.contains(p + QPointF(1.2, 0)));  // 2.5 across
            EXPECT_FALSE(dots.contains(p + QPointF(1.3, 0)));
        }
        for (QPointF p : c.none)
            EXPECT_FALSE(dots.contains(p)) << c.size.width() << " x " << c.size.height() << ": " << p.x() << "," << p.y();
        if (c.dots.empty()) {
            EXPECT_TRUE(dots.isEmpty());
        }
    }
}

TEST(KitWindow, ViewsKnowWhetherTheirWindowCanBeSeen) {
    KitAppearance& appearance = KitAppearance::shared();
    bool wasUnderTests = appearance.underTests();
    appearance.setUnderTests(false);
    Scene outside("TracksWindowVisibility { }");  // in no window yet
    ASSERT_TRUE(outside.item()) << outside.errors.toStdString();
    outside.item()->setParentItem(nullptr);
    kittest::settle();
    EXPECT_FALSE(outside.item()->property("windowVisible").toBool()) << "in no window";
    Scene scene("TracksWindowVisibility { width: 100; height: 100 }");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    auto visible = [&] { return scene.item()->property("windowVisible").toBool(); };
    EXPECT_TRUE(visible());
    scene.window->showMinimized();
    kittest::settle();
    EXPECT_FALSE(visible()) << "minimised";
    scene.window->showNormal();
    kittest::settle();
    EXPECT_TRUE(visible()) << "shown again";
    scene.window->hide();
    kittest::settle();
    EXPECT_FALSE(visible()) << "hidden";
    appearance.setUnderTests(true);
    Scene tested("TracksWindowVisibility { width: 100; height: 100 }");
    tested.window->hide();
    kittest::settle();
    EXPECT_TRUE(tested.item()->property("windowVisible").toBool()) << "under tests";
    appearance.setUnderTests(wasUnderTests);
}

}  // namespace
}  // namespace moxel
