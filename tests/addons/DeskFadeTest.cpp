// The fades at the foot of the Add-ons tab's scrolling areas, over the real app model and main
// window offscreen: while more lies below, the last points of the Extensions gallery's shelves
// and of an extension's page show the desk as it lies there (its tint and dots, not a flat
// band), and scrolled to the end the content shows to the foot again.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include "addons/AddOnsRig.h"
#include "kit/DeskShots.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

using addonstest::eventually;
using addonstest::Rig;

// Looks at a scroll's foot: with the fade, its last 6 points are the desk (with the fade hidden
// they show content, which proves something lies under it); scrolled to the end, no fade.
void footFadesIntoTheDesk(Rig& rig, const char* fadeName, QQuickItem* scroll, double solid) {
    QQuickItem* fade = kittest::Scene::find(scroll->parentItem(), fadeName);
    ASSERT_TRUE(fade) << fadeName << ": no fade at the foot";
    const QRectF band = fade->mapRectToScene(QRectF(0, 0, fade->width(), fade->height()));
    EXPECT_NEAR(band.height() - solid, 80 - 6, 1e-6) << fadeName << ": 80 points, the last 6 solid";
    const double left = band.left() + 1, right = band.right() - 1;
    const double footTop = band.bottom() - solid + 1, footBottom = band.bottom() - 1;

    ASSERT_GT(fade->opacity(), 0.99) << fadeName << ": more lies below, the fade is shown";
    const QImage shown = deskshots::shot(rig.quick);
    const QImage desk = deskshots::bareDesk(rig.quick, shown.devicePixelRatio());
    fade->setVisible(false);
    const QImage without = deskshots::shot(rig.quick);
    fade->setVisible(true);
    ASSERT_GT(deskshots::farthest(without, desk, footTop, footBottom, left, right), 40)
        << fadeName << ": nothing of the content lies under the foot";
    EXPECT_LE(deskshots::farthest(shown, desk, footTop, footBottom, left, right), 3)
        << fadeName << ": the foot is not the desk as it lies there";
    // The band's top row still shows the content.
    EXPECT_LE(deskshots::farthest(shown, without, band.top(), band.top() + 1, left, right), 3) << fadeName;

    // At the end nothing fades.
    const double content = scroll->property("contentHeight").toDouble();
    scroll->setProperty("contentY", content - scroll->height());
    ASSERT_TRUE(eventually([&] { return fade->opacity() < 0.01; })) << fadeName << ": the fade stays at the end";
}

TEST(AddOnsFades, TheShelvesAndAnExtensionsPageFadeIntoTheDeskAtTheirFoot) {
    kittest::useLook(0, true);
    struct Restore {
        ~Restore() { kittest::useLook(0, false); }
    } restore;
    Rig rig({"community.money", "community.date", "someone.else"});
    rig.quick->resize(1100, 640);

    // The gallery: the shelves under the chips.
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensions-gallery") && rig.shows("tile-someone.else"); }));
    QQuickItem* grid = rig.item("own-grid");
    ASSERT_TRUE(grid);
    QQuickItem* shelves = grid->parentItem();
    while (shelves && !shelves->inherits("QQuickFlickable")) shelves = shelves->parentItem();
    ASSERT_TRUE(shelves);
    ASSERT_GT(shelves->property("contentHeight").toDouble(), shelves->height() + 1) << "the shelves fit their room";
    footFadesIntoTheDesk(rig, "fade", shelves, 6);

    // An extension's page, on a window too short for it: the main column fades 18 points above
    // the tab's foot, the desk solid down to it.
    rig.quick->resize(1100, 180);
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-rail") && rig.shows("extension-header"); }));
    QQuickItem* page = rig.item("extension-page");
    ASSERT_GT(page->property("contentHeight").toDouble(), page->height() + 1) << "the page fits the window";
    footFadesIntoTheDesk(rig, "extension-fade", page, 6 + 18);
}

// The page's column starts 15 points under the tab's top, the rail card with it, 20 points
// beside the column.
TEST(AddOnsFades, AnExtensionsPageStandsFifteenPointsUnderTheTabsTopAndTwentyFromItsRail) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-rail") && rig.shows("extension-header"); }));
    kittest::settle(3);
    QQuickItem* page = rig.item("extension-page");
    QQuickItem* header = rig.item("extension-header");
    QQuickItem* rail = rig.item("extension-rail");
    const double top = page->mapToScene(QPointF(0, 0)).y();
    EXPECT_NEAR(rig.item("extension-back")->mapToScene(QPointF(0, 0)).y() - top, 15, 1e-6);
    EXPECT_NEAR(rail->mapToScene(QPointF(0, 0)).y() - top, 15, 1e-6);
    EXPECT_NEAR(rail->mapToScene(QPointF(0, 0)).x() - header->mapToScene(QPointF(header->width(), 0)).x(), 20, 1e-6);
}

}  // namespace
}  // namespace moxel
