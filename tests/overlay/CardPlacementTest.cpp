// Cards beside the caret: above or below, kept inside the visible frame, placed once.
#include <gtest/gtest.h>

#include "Overlay/CardPlacement.h"

namespace moxel {
namespace {

// Visible frame (0, 25) to (1280, 1000).
FixedScreens desk() { return FixedScreens({ScreenInfo{{0, 0, 1280, 1024}, {0, 25, 1280, 975}, 1}}); }

// Each row calls place once on a fresh object. A card goes on its preferred side when it fits
// there with the 4-point gap, otherwise on the other side. The limits are inclusive: with the
// caret at y 852 the card needs 852 + 20 + 4 + 100 + 24 = 1000, the frame's bottom, and stays
// below; at 853 it needs 1001 and goes above.
TEST(CardPlacementTable, SidesAndEdges) {
    struct Case {
        const char* what;
        Rect caret;
        Size size;
        double room;
        bool preferAbove;
        bool placed, above;
        double x;
    };
    // Across, the card keeps 4 points from both edges, so at width 100 its x is at most 1280 − 4 −
    // 100 = 1176. The right rule wins when both cannot hold, which gives 1280 − 4 − 1400 = −124.
    const std::vector<Case> cases = {
        {"below by default", {300, 400, 2, 18}, {200, 120}, 0, false, true, false, 300},
        {"missing caret", {0, 0, 0, 0}, {200, 120}, 0, false, false, false, 0},
        {"zero height further right is used", {50, 300, 2, 0}, {200, 120}, 0, false, true, false, 50},
        {"below when card and room fit exactly", {300, 852, 2, 20}, {200, 100}, 24, false, true, false, 300},
        {"above when the room does not fit", {300, 853, 2, 20}, {200, 100}, 24, false, true, true, 300},
        {"prefers above, fits exactly", {300, 129, 2, 18}, {200, 100}, 0, true, true, true, 300},
        {"prefers above, too close to the top", {300, 128, 2, 18}, {200, 100}, 0, true, true, false, 300},
        {"caret 2 points from the left edge", {2, 400, 2, 18}, {200, 120}, 0, false, true, false, 4},
        {"card 100 wide 50 from the right edge", {1230, 400, 2, 18}, {100, 120}, 0, false, true, false, 1176},
        {"card wider than the screen keeps the right rule", {300, 400, 2, 18}, {1400, 120}, 0, false, true, false, -124},
        {"caret on no screen uses the main screen", {5000, 400, 2, 18}, {100, 120}, 0, false, true, false, 1176},
    };
    for (const auto& c : cases) {
        CardPlacement p;
        auto screens = desk();
        EXPECT_EQ(p.place(c.caret, c.size, c.room, c.preferAbove, screens), c.placed) << c.what;
        EXPECT_EQ(p.placed, c.placed) << c.what;
        // A refused caret has no position to check; only the return value and the placed flag
        // count.
        if (!c.placed) continue;
        EXPECT_EQ(p.above, c.above) << c.what;
        EXPECT_EQ(p.anchor.x, c.x) << c.what;
        // Only x is moved to fit. The anchor keeps the caret's y and height because frame needs
        // them to put the card on either side.
        EXPECT_EQ(p.anchor.y, c.caret.y) << c.what;
        EXPECT_EQ(p.anchor.height, c.caret.height) << c.what;
        Rect f = p.frame(c.size);
        if (c.above) EXPECT_EQ(f.maxY(), c.caret.minY() - 4) << c.what;
        else EXPECT_EQ(f.minY(), c.caret.maxY() + 4) << c.what;
    }
}

TEST(CardPlacementTable, PlacedOnceUntilReset) {
    auto screens = desk();
    CardPlacement p;
    ASSERT_TRUE(p.place({300, 400, 2, 18}, {200, 120}, 0, false, screens));
    CardPlacement before = p;
    // A second call answers true but changes nothing. This caret would put the card above, since
    // 950 + 18 + 4 + 120 = 1092 is past 1000, so a recomputed placement would differ from the
    // first one.
    EXPECT_TRUE(p.place({900, 950, 2, 18}, {200, 120}, 0, false, screens));
    EXPECT_EQ(p, before);
    p = {};
    ASSERT_TRUE(p.place({900, 950, 2, 18}, {200, 120}, 0, false, screens));
    EXPECT_TRUE(p.above);
    // No screens at all: an 800 × 600 area at the origin.
    CardPlacement none;
    // The right rule works in the fallback area too: 800 − 4 − 100 = 696.
    ASSERT_TRUE(none.place({790, 100, 2, 18}, {100, 50}, 0, false, FixedScreens({})));
    EXPECT_EQ(none.anchor.x, 696);
}

}  // namespace
}  // namespace moxel
