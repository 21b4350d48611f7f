// The desk's dot grid, and whether a window can be seen, as the views of a window learn it.
#include <gtest/gtest.h>

#include "KitScene.h"
#include <QPainter>

#include "Kit/DeskBackground.h"

namespace moxel {
namespace {

using kittest::Scene;

// Checks the grid through the path `dots` returns for a size, asking whether points lie inside it.
// Centres fall at 12 + 24k on both axes, so a width of 100 holds 12, 36, 60 and 84; the next, 108,
// is past 100 + 1.25.
TEST(KitDesk, DotsOnATwentyFourPointGridTwelvePointsIn) {
    struct Case {
        QSizeF size;
        // `dots` are centres that must be filled and `none` points that must stay bare: a centre
        // past the edge, or (24, 12), midway between two dots.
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
            // The radius is 1.25, so 1.2 to the right is still inside and 1.3 is outside. The pair
            // fails if dots grow or shrink by more than 0.05.
            EXPECT_TRUE(dots.contains(p + QPointF(1.2, 0)));  // 2.5 across
            EXPECT_FALSE(dots.contains(p + QPointF(1.3, 0)));
        }
        for (QPointF p : c.none)
            EXPECT_FALSE(dots.contains(p)) << c.size.width() << " x " << c.size.height() << ": " << p.x() << "," << p.y();
        // Probing single points can't prove that nothing is drawn. At 10 x 10 even the first
        // centre, 12, lies past 11.25, so the whole path must be empty.
        if (c.dots.empty()) {
            EXPECT_TRUE(dots.isEmpty());
        }
    }
}

TEST(KitDesk, WashGlowAndDotsGoOnlyUnderReducedTransparencyOrContrast) {
    kittest::kitApp();
    KitAppearance& appearance = KitAppearance::shared();
    // Blue of a pixel less the ground's: the sand wash (lower left) and the dots darken it.
    auto darkening = [](const QImage& image, int x, int y) { return 0xEA - qBlue(image.pixel(x, y)); };
    struct Case {
        const char* name;
        bool compositing, reduceTransparency, highContrast, wizard;
        bool sand, dots;
    } cases[] = {
        {"a compositor", true, false, false, false, true, true},
        {"no compositor: the window is opaque, nothing needs blending", false, false, false, false, true, true},
        {"reduced transparency: the plain ground", true, true, false, false, false, false},
        {"increased contrast: no dots", true, false, true, false, true, false},
        {"the wizard: no sand", true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        DesktopLook look;
        look.dark = false;
        look.compositing = c.compositing;
        look.highContrast = c.highContrast;
        // The look and the transparency setting are both set for each case, since the shared
        // appearance would otherwise carry over the last case's values.
        appearance.setDesktop(look);
        appearance.setReduceTransparency(c.reduceTransparency);
        DeskBackground desk;
        desk.setWizard(c.wizard);
        desk.setSize(QSizeF(240, 240));
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&image);
            desk.paint(&painter);
        }
        // (6, 234) is about 8.5 points from the nearest dot centre, (12, 228), so only the wash
        // can darken it. Comparing two booleans checks its absence as strictly as its presence.
        EXPECT_EQ(darkening(image, 6, 234) > 15, c.sand) << c.name << ": " << darkening(image, 6, 234);
        // A dot's centre against the ground half a cell away, at the top where no sand lies.
        int dot = darkening(image, 108, 12) - darkening(image, 120, 12);
        EXPECT_EQ(dot > 6, c.dots) << c.name << ": " << dot;
        // The image began transparent, so an exact match, alpha included, shows the ground was
        // painted opaque and unblended.
        if (c.reduceTransparency) EXPECT_EQ(image.pixel(120, 120), QColor(0xF6, 0xF2, 0xEA).rgba()) << c.name;
    }
    appearance.setReduceTransparency(false);
    kittest::useLook(0);
}

TEST(KitWindow, ViewsKnowWhetherTheirWindowCanBeSeen) {
    KitAppearance& appearance = KitAppearance::shared();
    bool wasUnderTests = appearance.underTests();
    // With this flag on, `windowVisible` stays true even for a hidden window, as the last part of
    // the test shows, so the real states can only be observed with it off.
    appearance.setUnderTests(false);
    Scene outside("TracksWindowVisibility { }");  // in no window yet
    ASSERT_TRUE(outside.item()) << outside.errors.toStdString();
    // Without a parent item the view leaves the scene's window.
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
