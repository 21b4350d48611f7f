// Where the panel and the notice cards go beside the status icon: a table of bars along each edge
// of the screen, with and without the strip they reserve, and screens too small for a side.
#include <gtest/gtest.h>

#include "Notices/TrayPopupPlacement.h"

namespace moxel {
namespace {

TEST(TrayPopupPlacement, BesideTheSpotInsideTheAreaNeverOverIt) {
    struct Case {
        const char* name;
        QRectF spot;
        QRect area;
        QPoint expected;
    };
    const QSize panel(344, 280);
    const Case cases[] = {
        {"a spot mid-screen: below it, centred", {600, 400, 1, 1}, {0, 0, 1280, 1024}, {429, 405}},
        {"an icon in the corner of a bar at the foot that reserves nothing: above it, on the screen",
         {1256, 1000, 24, 24}, {0, 0, 1280, 1024}, {936, 716}},
        {"an icon on a bar at the foot that reserves its strip: above the strip's edge",
         {1256, 1000, 24, 24}, {0, 0, 1280, 1000}, {936, 716}},
        {"an icon on a reserved top bar: below the bar", {1256, 2, 24, 24}, {0, 30, 1280, 994}, {936, 30}},
        {"a bar on the left of a short screen: beside the icon", {2, 140, 24, 24}, {30, 0, 770, 300}, {30, 12}},
        {"a bar on the right of a short screen: on its left", {774, 140, 24, 24}, {0, 0, 770, 300}, {426, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = TrayPopupPlacement::place(panel, c.spot, c.area);
        const QRect placed(at, panel);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(c.area.contains(placed));
        EXPECT_FALSE(placed.intersects(c.spot.toAlignedRect()));
    }
    // No side has room: as much of it as the area holds, from its corner.
    EXPECT_EQ(TrayPopupPlacement::place(panel, {100, 100, 1, 1}, {0, 0, 300, 200}), QPoint(0, 0));
}

}  // namespace
}  // namespace moxel
