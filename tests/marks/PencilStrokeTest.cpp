// The tapered pencil stroke's outline: where it starts and ends, how thick it is along the way.
#include <gtest/gtest.h>

#include "Marks/PencilMark.h"

using namespace moxel;

namespace {

// The centre and half thickness of the outline at step i (upper edge i, lower edge mirrored).
std::pair<Point, double> at(const std::vector<Point>& outline, int i) {
    const Point& up = outline[i];
    const Point& down = outline[outline.size() - 1 - i];
    return {{(up.x + down.x) / 2, (up.y + down.y) / 2}, (down.y - up.y) / 2};
}

}  // namespace

TEST(PencilStroke, StartsBeforeTheTextEndsAfterItAndTapers) {
    struct Case {
        const char* name;
        double size, thinnest;
        int step;
        Point centre;
        double half;
    };
    // Piece from 0 to 100 on the baseline 0.
    const Case cases[] = {
        {"start, 12 pt", 12, 1.3, 0, {-0.6, 2.6}, 1.3 * 0.06 / 2},
        {"middle, 12 pt", 12, 1.3, 24, {50.1, 2.225}, 0.65},
        {"end, 12 pt", 12, 1.3, 48, {100.8, 1.85}, 1.3 * 0.06 / 2},
        {"middle, 40 pt: the font's twentieth is wider", 40, 1.3, 24, {(-2 + 100 + 40.0 / 15) / 2, 40 * 13.0 / 60 - 1.25}, 1.0},
    };
    for (const auto& c : cases) {
        auto outline = PencilMark::swipe({0, 100, 0}, c.size, c.thinnest);
        ASSERT_EQ(outline.size(), 2u * (PencilMark::swipeSteps + 1)) << c.name;
        auto [centre, half] = at(outline, c.step);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-9) << c.name;
        EXPECT_NEAR(centre.y, c.centre.y, 1e-9) << c.name;
        EXPECT_NEAR(half, c.half, 1e-9) << c.name;
    }
}

TEST(PencilStroke, FontFollowsTheBoxHeight) {
    EXPECT_DOUBLE_EQ(PencilMark::pointSizeFor({0, 0, 10, 5}), 8) << "0.78 x 5 is raised to 8";
    EXPECT_DOUBLE_EQ(PencilMark::pointSizeFor({0, 0, 10, 20}), 15.6);
}

// Grammar's dashed stroke runs along the same centre line as the swipe; its width is the same,
// and each gap is widened by the width the round caps take from it.
TEST(PencilStroke, DashesFollowTheSwipesLine) {
    struct Case {
        double size, thinnest;
        PencilMark::DashLine line;
    } cases[] = {
        {12, 1.3, {{-0.6, 2.6}, {100.8, 1.85}, 1.3, 1.7, 1.1 + 1.3}},
        {40, 1.3, {{-2, 40.0 * 13 / 60}, {100 + 40.0 / 15, 40.0 * 13 / 60 - 2.5}, 2, 40.0 * 17 / 120, 40.0 * 11 / 120 + 2}},
    };
    for (const Case& c : cases) {
        const auto line = PencilMark::dashes({0, 100, 0}, c.size, c.thinnest);
        EXPECT_NEAR(line.from.x, c.line.from.x, 1e-9) << c.size;
        EXPECT_NEAR(line.from.y, c.line.from.y, 1e-9) << c.size;
        EXPECT_NEAR(line.to.x, c.line.to.x, 1e-9) << c.size;
        EXPECT_NEAR(line.to.y, c.line.to.y, 1e-9) << c.size;
        EXPECT_NEAR(line.width, c.line.width, 1e-9) << c.size;
        EXPECT_NEAR(line.dash, c.line.dash, 1e-9) << c.size;
        EXPECT_NEAR(line.gap, c.line.gap, 1e-9) << c.size;
    }
    // About [5.667, 5.667] at 40 points.
    const auto big = PencilMark::dashes({0, 100, 0}, 40, 1.3);
    EXPECT_NEAR(big.dash, 5.667, 1e-3);
    EXPECT_NEAR(big.gap, 5.667, 1e-3);
}
