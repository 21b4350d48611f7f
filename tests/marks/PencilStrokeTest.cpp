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
