// Laying out the suggestion line: the window around the glyphs, the clip, the screen it lands
// on, the room for the key cap and when the cap may show; the overlay window never takes focus.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Design/Motion.h"
#include "Overlay/ShapedPicture.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionPanel.h"
#include "Typeface/Faces.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

std::shared_ptr<FixedScreens> screen(double scale = 1) {
    return std::make_shared<FixedScreens>(std::vector<ScreenInfo>{ScreenInfo{{0, 0, 1280, 1024}, {0, 24, 1280, 1000}, scale}});
}

SuggestionRenderPlan planAt(double x, double baseline, std::optional<double> clipMaxX = std::nullopt) {
    testing::qtApp();
    SuggestionRenderPlan p;
    p.x = x;
    p.baseline = baseline;
    p.font = *Faces::named("DejaVu Sans", 12);
    p.color = SuggestionStyle::estimatedGrey();
    p.clipMaxX = clipMaxX;
    return p;
}

TabHintKey cap() { return TabHintKey{"tab", 26, 14, 9, 6, -2, 4}; }

TEST(OverlayLayout, WindowHoldsTheLineFromTheCaret) {
    auto plan = planAt(100.5, 200);
    auto laid = SuggestionOverlay::layOut("world and more", plan, std::nullopt, plan.color, *screen());
    ASSERT_TRUE(laid);
    QFontMetricsF m(plan.font);
    // Whole points around the glyphs; the text's origin stays at the plan's x and baseline.
    EXPECT_EQ(laid->frame.x, std::floor(laid->frame.x));
    EXPECT_EQ(laid->frame.width, std::floor(laid->frame.width));
    EXPECT_LE(laid->frame.minX(), 100.5);
    EXPECT_DOUBLE_EQ(laid->frame.minX() + laid->baseline.x, 100.5);
    EXPECT_DOUBLE_EQ(laid->frame.minY() + laid->baseline.y, 200);
    EXPECT_GE(laid->frame.maxX(), 100.5 + m.horizontalAdvance("world and more"));
    EXPECT_LE(laid->frame.minY(), 200 - m.ascent());
    EXPECT_GE(laid->frame.maxY(), 200 + m.descent());
    EXPECT_FALSE(laid->hint);
}

TEST(OverlayLayout, ClipAndScreens) {
    struct Case {
        const char* what;
        double x;
        std::optional<double> clipMaxX;
        bool placed;
        std::optional<double> maxX;  // the window's right edge, when fixed by the clip
    };
    const std::vector<Case> cases = {
        {"clip inside the line ends the window at the first whole point beyond it", 100, 130.4, true, 131},
        {"clip at the caret: no narrowing", 100, 100, true, std::nullopt},
        {"clip left of the caret: no narrowing", 100, 50, true, std::nullopt},
        {"line beyond the visible frame's right edge", 1290, std::nullopt, true, std::nullopt},
        {"line past the clip entirely cannot show", 1285, 1290, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto plan = planAt(c.x, 200, c.clipMaxX);
        auto laid = SuggestionOverlay::layOut("a longer suggestion", plan, std::nullopt, plan.color, *screen());
        if (std::string(c.what).find("beyond the visible") != std::string::npos) {
            // On no screen: the main screen's visible frame clips it away.
            EXPECT_FALSE(laid) << c.what;
            continue;
        }
        if (std::string(c.what).find("past the clip") != std::string::npos) {
            EXPECT_FALSE(laid) << c.what;
            continue;
        }
        ASSERT_EQ(laid.has_value(), c.placed) << c.what;
        if (c.maxX) EXPECT_EQ(laid->frame.maxX(), *c.maxX) << c.what;
        else EXPECT_GT(laid->frame.maxX(), 150) << c.what;
    }
    // No screen at all: nothing to place on.
    auto plan = planAt(100, 200);
    EXPECT_FALSE(SuggestionOverlay::layOut("x", plan, std::nullopt, plan.color, FixedScreens({})));
}

TEST(OverlayLayout, RoomForTheKeyCap) {
    struct Case {
        const char* what;
        std::optional<Rect> field;
        Rect caret;
        bool room;
    };
    const Rect field{50, 180, 600, 30};
    // Where the cap's footprint ends: after the text, the gap, the cap and its 1-point outline.
    double capEnd = 100 + QFontMetricsF(planAt(0, 0).font).horizontalAdvance("the suggestion") + 6 + 26 + 1;
    const std::vector<Case> cases = {
        {"inside the field", field, {100, 186, 1, 16}, true},
        {"no field frame", std::nullopt, {100, 186, 1, 16}, false},
        {"caret 1 point outside the field", field, {49, 186, 1, 16}, true},
        {"caret more than 1 point outside", field, {48.5, 186, 1, 16}, false},
        {"cap 6 points from the right edge", Rect{50, 180, std::ceil(capEnd) + 6 - 50, 30}, {100, 186, 1, 16}, true},
        {"cap within 6 points of the right edge", Rect{50, 180, std::floor(capEnd) + 5 - 50, 30}, {100, 186, 1, 16}, false},
        {"cap within 2.5 points of the bottom", Rect{50, 180, 600, 21}, {100, 186, 1, 14}, false},
    };
    for (const auto& c : cases) {
        auto plan = planAt(100, 200);
        SuggestionHint hint{cap(), c.field, c.caret, false};
        auto laid = SuggestionOverlay::layOut("the suggestion", plan, hint, plan.color, *screen(2));
        ASSERT_TRUE(laid) << c.what;
        EXPECT_EQ(laid->hint.has_value(), c.room) << c.what;
        if (laid->hint) {
            // The cap lands on the device pixel grid (half points at scale 2) and the window holds it.
            const Rect& f = laid->hint->footprint;
            EXPECT_EQ(std::round((f.x + 1) * 2), (f.x + 1) * 2);
            EXPECT_DOUBLE_EQ(f.maxY() - 1, 200 + 2);  // 2 points below the baseline
            EXPECT_LE(laid->frame.minX(), f.minX());
            EXPECT_GE(laid->frame.maxX(), f.maxX());
        }
    }
}

TEST(OverlayWindow, ShowHideAndTheKeyCap) {
    testing::qtApp();
    SuggestionOverlay overlay(screen());
    auto* panel = overlay.window();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->status(), QQuickView::Ready);

    auto plan = planAt(100, 200);
    SuggestionHint hint{cap(), Rect{50, 180, 600, 30}, {100, 186, 1, 16}, true};
    overlay.look.opacity = 0.5;
    ASSERT_TRUE(overlay.show("the suggestion", plan, hint));
    EXPECT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.textOpacity(), 0.5);
    EXPECT_EQ(overlay.text(), "the suggestion");
    EXPECT_EQ(panel->geometry(), QRect(int(overlay.layout()->frame.x), int(overlay.layout()->frame.y),
                                       int(overlay.layout()->frame.width), int(overlay.layout()->frame.height)));
    // A clip that hides the cap refuses it; then it shows once and only once.
    EXPECT_FALSE(overlay.showHint(Rect{50, 180, 120, 30}));
    EXPECT_TRUE(overlay.showHint(Rect{0, 0, 1280, 1024}));
    EXPECT_TRUE(overlay.hintShown());
    EXPECT_FALSE(overlay.showHint());
    // The user's colour wins over the plan's.
    overlay.look.color = QColor(Qt::red);
    ASSERT_TRUE(overlay.show("the suggestion", plan, hint));
    EXPECT_EQ(overlay.color(), QColor(Qt::red));
    EXPECT_FALSE(overlay.hintShown());
    overlay.hide();
    EXPECT_FALSE(overlay.isShown());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(overlay.showHint());
    // A line that cannot be placed hides the overlay.
    ASSERT_TRUE(overlay.show("again", plan, std::nullopt));
    EXPECT_FALSE(overlay.show("again", planAt(2000, 5000, 2001), std::nullopt));
    EXPECT_FALSE(overlay.isShown());
}

// Without a compositor the line is a picture cut to its pixels. Typed along, it keeps its window
// (the room to the clip's end) and only cut and pixels change: a moved window would show the old
// picture at the new place until the new one is drawn. A line elsewhere takes a new room.
TEST(OverlayWindow, TypedAlongTheCutLineKeepsItsWindow) {
    testing::qtApp();
    SuggestionOverlay overlay(screen());
    auto plan = planAt(100, 200, 900.5);
    ASSERT_TRUE(overlay.show("the suggestion", plan, std::nullopt));
    ASSERT_TRUE(overlay.shaped());
    auto* picture = dynamic_cast<ShapedPicture*>(overlay.surface());
    ASSERT_TRUE(picture);
    const Rect first = overlay.layout()->frame;
    EXPECT_EQ(overlay.layout()->room, (Rect{first.x, first.y, 900 - first.x, first.height}));
    const QRect placed = picture->placed();
    EXPECT_EQ(placed, QRect(int(first.x), int(first.y), 900 - int(first.x), int(first.height)));

    plan.x += QFontMetricsF(plan.font).horizontalAdvance("t");
    ASSERT_TRUE(overlay.show("he suggestion", plan, std::nullopt));
    const Rect second = overlay.layout()->frame;
    ASSERT_GT(second.x, first.x);
    EXPECT_EQ(picture->placed(), placed);
    QCoreApplication::processEvents();
    EXPECT_EQ(picture->geometry(), placed);
    // The new line stands at its own place inside the kept window: nothing opaque before it.
    const QImage& shown = picture->picture();
    ASSERT_EQ(shown.size(), placed.size());
    int before = 0, after = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(shown.pixel(x, y)) >= 128) ++(x < int(second.x - first.x) ? before : after);
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 20);

    // The next line down does not fit the room: the window moves there.
    ASSERT_TRUE(overlay.show("on the next line", planAt(100, 240, 900.5), std::nullopt));
    EXPECT_EQ(picture->placed().y(), int(overlay.layout()->frame.y));
    overlay.hide();
}

TEST(OverlayWindow, SpokenKeyHelp) {
    testing::qtApp();
    SuggestionOverlay overlay(screen());
    overlay.setKeyHelp("⇥", "⌃⇥");
    EXPECT_EQ(overlay.keyHelp(), "Tab takes the next word. Control-Tab takes all of it.");
}

TEST(OverlayWindow, KeyCapFadesWithThePanelMotion) {
    testing::qtApp();
    SuggestionOverlay overlay(screen());
    EXPECT_DOUBLE_EQ(overlay.capFade(), 120);
    Motion::setReduceMotion(true);
    EXPECT_DOUBLE_EQ(overlay.capFade(), 0);
    Motion::setReduceMotion(false);
}

}  // namespace
}  // namespace moxel
