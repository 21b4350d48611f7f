// The ink sample, the fitting of one face and the face matcher: the arithmetic on small grids,
// and family and size recovered from text that pango-view rendered in installed fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <array>
#include <filesystem>
#include <unistd.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include "Screen/FaceFitting.h"
#include "Screen/FaceMatcher.h"
#include "Screen/InkSample.h"
#include "Typeface/Faces.h"
#include "screen/PangoText.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// A white frame with dark boxes (x, y, w, h in pixels) painted in.
ScreenFrame boxes(int width, int height, const std::vector<std::array<int, 4>>& ink, uint8_t level = 0) {
    ScreenFrame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(size_t(width * height * 4), 255);
    for (auto [x, y, w, h] : ink)
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c)
                for (int k = 0; k < 3; ++k) f.pixels[size_t((r * width + c) * 4 + k)] = level;
    return f;
}

TEST(InkSample, CropContrastBaselineRulesAndCaretBand) {
    // The crop grows 2 pixels left of the tail and 2 right of the caret: a tail 3 wide with the
    // caret at its end is 7 columns, 4 wide is 8.
    const ScreenFrame glyphs = boxes(60, 40, {{10, 10, 3, 10}, {20, 12, 3, 8}, {30, 10, 3, 12}});
    EXPECT_FALSE(InkSample::make(glyphs, {12, 10, 1, 10}, 15, std::nullopt, 0));
    EXPECT_TRUE(InkSample::make(glyphs, {12, 10, 1, 10}, 16, std::nullopt, 0));
    // 5 rows are too few, 6 enough (the bottom margin adds 15% of the height).
    EXPECT_FALSE(InkSample::make(glyphs, {10, 10, 30, 4}, 40, std::nullopt, 0));
    EXPECT_TRUE(InkSample::make(glyphs, {10, 10, 30, 5}, 40, std::nullopt, 0));

    // Background with faint noise only: no sample.
    ScreenFrame noise = boxes(60, 40, {{10, 10, 20, 10}}, 235);
    EXPECT_FALSE(InkSample::make(noise, {5, 5, 40, 20}, 45, std::nullopt, 0));

    auto s = InkSample::make(glyphs, {10, 10, 30, 12}, 45, std::nullopt, 0);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->backgroundLuma, 1.0, 0.02);
    // Two columns end on row 19 and one on 21 (frame rows): the baseline is below row 19.
    EXPECT_EQ(s->baselineRow, 20 - s->y0);
    // Full ink inside the glyphs.
    EXPECT_FLOAT_EQ(s->ink[size_t((15 - s->y0) * s->width + (11 - s->x0))], 1.0f);
    // Against itself: correlation 1, coverage 1; against nothing: no result.
    auto self = s->compare(s->ink);
    ASSERT_TRUE(self);
    EXPECT_NEAR(self->first, 1.0, 1e-9);
    EXPECT_NEAR(self->second, 1.0, 1e-9);
    EXPECT_FALSE(s->compare(std::vector<float>(s->ink.size(), 0.0f)));

    // Ties between lowest rows go to the higher row.
    auto tie = InkSample::make(boxes(60, 40, {{10, 10, 3, 10}, {20, 10, 3, 12}}), {10, 10, 20, 12}, 45, std::nullopt, 0);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->baselineRow, 20 - tie->y0);

    // A rule under the text is no ink, and a caret bar beyond the text neither sets the baseline
    // nor takes part in comparisons.
    auto ruled = InkSample::make(boxes(60, 40, {{10, 10, 3, 8}, {20, 10, 3, 8}, {0, 21, 60, 1}, {40, 6, 1, 20}}),
                                 {10, 10, 20, 10}, 40, std::nullopt, 0);
    ASSERT_TRUE(ruled);
    EXPECT_EQ(ruled->baselineRow, 18 - ruled->y0);
    for (int x = 0; x < ruled->width; ++x) EXPECT_EQ(ruled->ink[size_t((21 - ruled->y0) * ruled->width + x)], 0.0f);
    const int caretColumn = 40 - ruled->x0;
    for (int i : ruled->compared) EXPECT_FALSE(i % ruled->width >= caretColumn - 1 && i % ruled->width <= caretColumn + 2);

    // A clip that covers the tail trims the bottom margin; one that does not is ignored.
    auto clipped = InkSample::make(glyphs, {10, 10, 30, 12}, 45, Rect{0, 5, 60, 18}, 0);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->y0 + clipped->height, 23);
    auto ignored = InkSample::make(glyphs, {10, 10, 30, 12}, 45, Rect{0, 5, 60, 10}, 0);
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->height, s->height);
}

TEST(InkSample, BlurKeepsEdgesAndSmallGrids) {
    const std::vector<float> two = {1, 0, 0, 1};
    EXPECT_EQ(InkSample::blur(two, 2, 2), two);
    std::vector<float> grid(9, 0.0f);
    grid[4] = 9;
    grid[1] = 3;
    auto b = InkSample::blur(grid, 3, 3);
    EXPECT_FLOAT_EQ(b[4], 4.0f / 3);  // the mean of the 3 × 3 box
    EXPECT_FLOAT_EQ(b[1], 3.0f);  // the top row is the input's
    EXPECT_FLOAT_EQ(b[3], 0.0f);  // an edge column keeps its values across, then is blurred down
}

TEST(FaceFit, ScoreOffsetsAndSizeLimits) {
    testing::qtApp();
    EXPECT_NEAR(FaceFit::score(0.9, 1), 0.9, 1e-12);
    EXPECT_NEAR(FaceFit::score(0.9, 0.5), 0.657, 1e-3);
    EXPECT_NEAR(FaceFit::score(0.9, 2), 0.657, 1e-3);
    EXPECT_NEAR(FaceFit::score(0.9, 0.01), -0.149, 1e-3);

    EXPECT_EQ(FaceFit::penOffsets(4, 2).size(), 32u);
    EXPECT_EQ(FaceFit::penOffsets(4, 2).front(), -8);
    EXPECT_EQ(FaceFit::penOffsets(0.3, 2), (std::vector<double>{-1, -0.5, 0.5, 1}));
    EXPECT_EQ(FaceFit::penOffsets(0.75, 2), (std::vector<double>{-2, -1.5, -1, -0.5, 0.5, 1, 1.5, 2}));

    // Sizes are fractional: widths scale with the size.
    const QFont sans = *Faces::named("DejaVu Sans", 100);
    const QString text = "hello";
    auto hundred = FaceFit::size(sans, text, 100, false);
    ASSERT_TRUE(hundred);
    const double wide = 100 * 100 / *hundred;  // the text's width at 100 points
    auto same = FaceFit::size(sans, text, wide * 0.1415, false);
    ASSERT_TRUE(same);
    EXPECT_NEAR(*same, 14.15, 1e-6);
    auto inked = FaceFit::size(sans, text, wide * 0.14, true);
    ASSERT_TRUE(inked);
    EXPECT_GT(*inked, 14);  // the width from the first ink is narrower than the advance
    EXPECT_FALSE(FaceFit::size(sans, text, wide * 0.0333, false));  // 3.33 pt
    EXPECT_FALSE(FaceFit::size(sans, text, wide * 4.2, false));     // 420 pt
    EXPECT_FALSE(FaceFit::size(sans, "", 50, false));
}

TEST(FaceMatcherHelpers, SnapPriorDrawsAndPool) {
    testing::qtApp();
    struct Snap {
        double fitted, expected;
    };
    for (auto [fitted, expected] : std::vector<Snap>{{13.1, 13.2}, {13.9, 13.75}, {12.5, 12.1}, {15.4, 15.4}, {11.2, 11}})
        EXPECT_NEAR(FaceMatcher::snap(fitted, 11), expected, 1e-9) << fitted;

    const QFont sans = *Faces::named("DejaVu Sans", 100);
    EXPECT_TRUE(FaceMatcher::draws("café, 12!", sans));
    EXPECT_TRUE(FaceMatcher::draws("…!?", sans));

    auto pool = FaceMatcher::faces();
    ASSERT_FALSE(pool.empty());
    std::set<std::string> names;
    for (const QFont& f : pool) {
        const std::string name = Faces::name(f);
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(name.find("Condensed"), std::string::npos) << name;
        EXPECT_EQ(name.find("Light"), std::string::npos) << name;
    }
    // The system face comes first, as the installed face it resolves to, with the neutral prior.
    EXPECT_NE(Faces::familyName(pool.front()), "Sans Serif");
    EXPECT_TRUE(FaceMatcher::isSystem(pool.front()));
    EXPECT_DOUBLE_EQ(FaceMatcher::prior(pool.front()), -0.04);
    if (auto bold = Faces::named("DejaVu Serif-Bold", 100)) EXPECT_DOUBLE_EQ(FaceMatcher::prior(*bold), 0.03);
    EXPECT_TRUE(FaceMatcher::face(Faces::name(pool.back())));
    EXPECT_FALSE(FaceMatcher::face("No Such Face-Bold"));
    // Dropped pools are built again.
    FaceMatcher::dropFaces();
    EXPECT_EQ(FaceMatcher::faces().size(), pool.size());
}

TEST(FaceMatcherPango, RecoversFamilyAndSize) {
    testing::qtApp();
    if (!testing::havePango()) GTEST_SKIP() << "pango-view is not installed";
    struct Case {
        const char* pangoFont;
        const char* family;
        const char* style;  // the face name's style part ("" for the regular face)
        double size;
        const char* fg;
        const char* bg;
        double tolerance = 0.35;  // points
    };
    const std::vector<Case> cases = {
        {"DejaVu Sans 14", "DejaVu Sans", "", 14, "black", "white"},
        {"DejaVu Serif 12", "DejaVu Serif", "", 12, "black", "white"},
        // Whole-pixel advances of fixed-pitch text leave the size open by half a pixel a glyph.
        {"DejaVu Sans Mono 11", "DejaVu Sans Mono", "", 11, "#202020", "#f4f4f4", 0.5},
        {"DejaVu Sans Bold 16", "DejaVu Sans", "Bold", 16, "white", "#1e1e1e"},
        {"Nimbus Roman 18", "Nimbus Roman", "", 18, "black", "white"},
    };
    auto matcher = FaceMatcher::makeRendering();
    for (const Case& c : cases) {
        if (!QFontDatabase::families().contains(c.family)) continue;
        auto drawn = testing::pango(c.pangoFont, "the quick brown fox", {80, 180}, c.fg, c.bg);
        ASSERT_TRUE(drawn) << "pango-view made no image";
        FaceQuery q;
        q.frame = drawn->frame;
        q.tail = "the quick brown fox";
        q.tailBounds = drawn->tail;
        q.caretX = drawn->tail.maxX();
        q.unknown = true;
        auto m = matcher->match(q);
        ASSERT_TRUE(m) << c.pangoFont;
        const std::string expected = *c.style ? std::string(c.family) + "-" + c.style : c.family;
        EXPECT_EQ(Faces::name(m->font), expected) << c.pangoFont;
        EXPECT_NEAR(m->font.pointSizeF(), c.size, c.tolerance) << c.pangoFont;
        EXPECT_GT(m->score, 0.85) << c.pangoFont;
        EXPECT_NEAR(m->inkBaseline, m->baseline, 1.01) << c.pangoFont;

        // With the size the host reports, the size comes back exactly.
        q.reportedSize = c.size;
        auto sized = matcher->match(q);
        ASSERT_TRUE(sized) << c.pangoFont;
        EXPECT_EQ(Faces::name(sized->font), expected) << c.pangoFont;
        EXPECT_DOUBLE_EQ(sized->font.pointSizeF(), c.size) << c.pangoFont;

        // A wrong face tried alone scores lower.
        q.reportedSize.reset();
        q.only = *Faces::named(std::string(c.family) == "DejaVu Serif" ? "DejaVu Sans" : "DejaVu Serif", 12);
        auto wrong = matcher->match(q);
        if (wrong) EXPECT_LT(wrong->score, m->score) << c.pangoFont;
    }
}

}  // namespace
}  // namespace moxel
