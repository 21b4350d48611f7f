// Where a notice hangs under the status icon: the icon's anchor and the click's, snapped within
// 80 points; and, with the icon hidden, the remembered click next to a status item or the
// leftmost item on its bar. The desktop's coordinates: y downward, a top panel 24 points high.
#include <gtest/gtest.h>

#include "Notices/MenuBarAnchor.h"

namespace moxel {
namespace {

using MenuBarAnchor::Bar;
using MenuBarAnchor::Box;
using MenuBarAnchor::Point;

const std::vector<Bar> bars{{Box{0, 0, 1000, 800}, 24}, {Box{1000, 0, 800, 600}, 24}};

TEST(MenuBarAnchor, ResolvesUnderTheIconOrTheClick) {
    const Box icon{900, 0, 22, 24};
    struct Case {
        const char* name;
        std::optional<Box> button;
        std::optional<Point> click;
        std::vector<Bar> bars;
        std::optional<Point> expected;
    } cases[] = {
        {"icon alone", icon, std::nullopt, bars, Point{911, 24}},
        {"no bars", icon, std::nullopt, {}, std::nullopt},
        {"icon 3 below the bar", Box{900, 27, 22, 24}, std::nullopt, bars, std::nullopt},
        {"icon 2 below the bar", Box{900, 26, 22, 24}, std::nullopt, bars, Point{911, 24}},
        {"click 80 away snaps", icon, Point{831, 10}, bars, Point{911, 24}},
        {"click 80.5 away stays", icon, Point{830.5, 10}, bars, Point{830.5, 24}},
        {"click 6 below the bar", std::nullopt, Point{500, 30}, bars, Point{500, 24}},
        {"click 6.5 below the bar", std::nullopt, Point{500, 30.5}, bars, std::nullopt},
        {"click on the second screen", std::nullopt, Point{1500, 3}, bars, Point{1500, 24}},
    };
    for (auto& c : cases) EXPECT_EQ(MenuBarAnchor::resolve(c.button, c.click, c.bars), c.expected) << c.name;
}

TEST(MenuBarAnchor, FindsAPlaceWhenTheIconIsHidden) {
    const std::vector<Box> items{Box{700, 0, 20, 24}, Box{600, 0, 20, 24}, Box{600, 0, 30, 24}, Box{1200, 0, 20, 24}};
    struct Case {
        const char* name;
        std::optional<Point> click;
        std::vector<Box> items;
        std::optional<Point> expected;
    } cases[] = {
        {"click 4 right of an item", Point{724, 5}, items, Point{724, 24}},
        {"click 4.5 right of every item", Point{724.5, 5}, items, Point{610, 24}},  // the first of equal left edges
        {"no click: the first bar's leftmost", std::nullopt, items, Point{610, 24}},
        {"click on the second screen", Point{1600, 5}, items, Point{1210, 24}},
        {"no items: the click", Point{300, 5}, {}, Point{300, 24}},
        {"no items, no click", std::nullopt, {}, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(MenuBarAnchor::hidden(c.click, c.items, bars), c.expected) << c.name;
    EXPECT_FALSE(MenuBarAnchor::hidden(std::nullopt, items, {}));
}

}  // namespace
}  // namespace moxel
