// The render plan: baseline on the device pixel grid, the clip at the field's edge, the caret
// correction, and the scale of the screen under the caret.
#include <gtest/gtest.h>

#include "Overlay/SuggestionStyle.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Builds field snapshots by hand, passes them to SuggestionStyle::plan with a fixed set of
// screens, and checks the baseline, clip and x of the plan that comes back. The two helpers supply
// the scale and the offsets, so a table row holds just the inputs its rule depends on. The last
// two tests call the static scale and grey functions directly, without a snapshot.
FixedScreens screensAt(double scale) {
    return FixedScreens({ScreenInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, scale}});
}

SuggestionStyle styleWithOffset(double offset, double xShift = 0) {
    SuggestionStyle s;
    s.baselineOffset = offset;
    s.xShift = xShift;
    s.color = SuggestionStyle::estimatedGrey();
    return s;
}

TEST(RenderPlan, BaselineRoundsToTheDevicePixelGrid) {
    struct Case {
        double caretTop, offset, scale, baseline;
    };
    // Caret top plus offset is rounded to a multiple of 1/scale: 10 + 3.7 = 13.7 is 41.1 device
    // pixels at scale 3, which rounds to 41 and comes back as 41/3.
    const std::vector<Case> cases = {
        {100.25, 13.25, 2, 113.5},   // on a half point
        {100.25, 13.25, 1, 114},     // 113.5 rounds away from zero
        {100.1, 13.0, 1, 113},
        {100.3, 13.0, 2, 113.5},
        {10.0, 3.7, 3, 13.666666666666666},
    };
    for (const auto& c : cases) {
        FieldSnapshot snap;
        snap.caret = {50, c.caretTop, 1, 16};
        auto plan = styleWithOffset(c.offset).plan(snap, screensAt(c.scale));
        EXPECT_DOUBLE_EQ(plan.baseline, c.baseline) << c.caretTop << " + " << c.offset << " at " << c.scale;
    }
}

TEST(RenderPlan, ClipsAtTheFieldsRightEdge) {
    struct Case {
        const char* name;
        Rect caret;
        std::optional<Rect> frame;
        bool canvas;
        std::optional<double> clip;
    };
    // The clip is the frame's x plus its width, 40 + 40.5 = 80.5 in the third row. The caret may
    // stand on the left edge but not on the right one. A canvas is held to more: it must be
    // clearly taller than the caret (30 for 20 fails, 36 passes) and leave more than one caret
    // height of room, so 400 - 380 = 20 gives no clip.
    const std::vector<Case> cases = {
        {"no frame", {50, 100, 1, 20}, std::nullopt, false, std::nullopt},
        {"a field 40 wide", {50, 100, 1, 20}, Rect{40, 90, 40, 40}, false, std::nullopt},
        {"a field 40.5 wide", {50, 100, 1, 20}, Rect{40, 90, 40.5, 40}, false, 80.5},
        {"caret at the right edge", {80, 100, 1, 20}, Rect{30, 90, 50, 40}, false, std::nullopt},
        {"caret at the left edge", {30, 100, 1, 20}, Rect{30, 90, 50, 40}, false, 80},
        {"caret left of the field", {20, 100, 1, 20}, Rect{30, 90, 50, 40}, false, std::nullopt},
        {"canvas 30 high for a 20 caret", {50, 100, 1, 20}, Rect{0, 95, 400, 30}, true, std::nullopt},
        {"canvas 36 high with room", {50, 100, 1, 20}, Rect{0, 95, 400, 36}, true, 400},
        {"canvas with one caret height of room", {380, 100, 1, 20}, Rect{0, 95, 400, 36}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FieldSnapshot snap;
        snap.caret = c.caret;
        snap.frame = c.frame;
        snap.canvas = c.canvas;
        auto plan = styleWithOffset(12).plan(snap, screensAt(1));
        EXPECT_EQ(plan.clipMaxX, c.clip) << c.name;
    }
}

TEST(RenderPlan, CaretCorrectionOnlyForEstimatedTextFields) {
    struct Case {
        bool estimated, canvas;
        double x;
    };
    // Both flags matter: the shift of 3 turns 50 into 53 only with estimated geometry outside a
    // canvas.
    for (const auto& c : std::vector<Case>{{true, false, 53}, {false, false, 50}, {true, true, 50}, {false, true, 50}}) {
        FieldSnapshot snap;
        snap.caret = {50, 100, 1, 16};
        snap.estimatedGeometry = c.estimated;
        snap.canvas = c.canvas;
        EXPECT_EQ(styleWithOffset(12, 3).plan(snap, screensAt(1)).x, c.x) << c.estimated << c.canvas;
    }
}

TEST(RenderPlan, ScaleOfTheScreenUnderAPoint) {
    // The main screen passed separately covers the same area as the first one but has scale 1.5,
    // so falling back to it cannot be mistaken for finding the first screen.
    FixedScreens two({ScreenInfo{{0, 0, 1000, 800}, {0, 0, 1000, 800}, 1}, ScreenInfo{{1000, 0, 1000, 800}, {1000, 0, 1000, 800}, 2}},
                     ScreenInfo{{0, 0, 1000, 800}, {0, 0, 1000, 800}, 1.5});
    EXPECT_EQ(SuggestionStyle::scale({10, 10}, two), 1);
    EXPECT_EQ(SuggestionStyle::scale({1500, 10}, two), 2);
    EXPECT_EQ(SuggestionStyle::scale({5000, 10}, two), 1.5);  // on no screen: the main screen's
    // With no screens there is no main screen to fall back on either, and the scale is 2.
    EXPECT_EQ(SuggestionStyle::scale({5, 5}, FixedScreens({})), 2);
}

TEST(SuggestionStyleGrey, FollowsTheBackground) {
    // The two values straddle the switch: 0.48 itself already counts as bright and gets the darker
    // grey, the same one an estimate uses.
    EXPECT_EQ(SuggestionStyle::measuredGrey(0.479), QColor::fromRgbF(0.62f, 0.62f, 0.62f));
    EXPECT_EQ(SuggestionStyle::measuredGrey(0.48), QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    EXPECT_EQ(SuggestionStyle::estimatedGrey(), QColor::fromRgbF(0.55f, 0.55f, 0.55f));
}

}  // namespace
}  // namespace moxel
