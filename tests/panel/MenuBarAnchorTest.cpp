// Where a notice hangs under the status icon: the icon's anchor and the click's, snapped within
// 80 points; and, with the icon hidden, the remembered click next to a status item or the
// leftmost item on its bar. The desktop's coordinates: y downward, a top panel 24 points high.
#include <gtest/gtest.h>

#include "Notices/MenuBarAnchor.h"

namespace moxel {
namespace {

// Named apart from the tree's own geometry types, which other tests of a batch see.
using AnchorBar = MenuBarAnchor::Bar;
using AnchorBox = MenuBarAnchor::Box;
using AnchorPoint = MenuBarAnchor::Point;

const std::vector<AnchorBar> bars{{AnchorBox{0, 0, 1000, 800}, 24}, {AnchorBox{1000, 0, 800, 600}, 24}};

TEST(MenuBarAnchor, ResolvesUnderTheIconOrTheClick) {
    const AnchorBox icon{900, 0, 22, 24};
    struct Case {
        const char* name;
        std::optional<AnchorBox> button;
        std::optional<AnchorPoint> click;
        std::vector<AnchorBar> bars;
        std::optional<AnchorPoint> expected;
    } cases[] = {
        {"icon alone", icon, std::nullopt, bars, AnchorPoint{911, 24}},
        {"no bars", icon, std::nullopt, {}, std::nullopt},
        {"icon 3 below the bar", AnchorBox{900, 27, 22, 24}, std::nullopt, bars, std::nullopt},
        {"icon 2 below the bar", AnchorBox{900, 26, 22, 24}, std::nullopt, bars, AnchorPoint{911, 24}},
        {"click 80 away snaps", icon, AnchorPoint{831, 10}, bars, AnchorPoint{911, 24}},
        {"click 80.5 away stays", icon, AnchorPoint{830.5, 10}, bars, AnchorPoint{830.5, 24}},
        {"click 6 below the bar", std::nullopt, AnchorPoint{500, 30}, bars, AnchorPoint{500, 24}},
        {"click 6.5 below the bar", std::nullopt, AnchorPoint{500, 30.5}, bars, std::nullopt},
        {"click on the second screen", std::nullopt, AnchorPoint{1500, 3}, bars, AnchorPoint{1500, 24}},
    };
    for (auto& c : cases) EXPECT_EQ(MenuBarAnchor::resolve(c.button, c.click, c.bars), c.expected) << c.name;
}

TEST(MenuBarAnchor, FindsAPlaceWhenTheIconIsHidden) {
    const std::vector<AnchorBox> items{AnchorBox{700, 0, 20, 24}, AnchorBox{600, 0, 20, 24}, AnchorBox{600, 0, 30, 24}, AnchorBox{1200, 0, 20, 24}};
    struct Case {
        const char* name;
        std::optional<AnchorPoint> click;
        std::vector<AnchorBox> items;
        std::optional<AnchorPoint> expected;
    } cases[] = {
        {"click 4 right of an item", AnchorPoint{724, 5}, items, AnchorPoint{724, 24}},
        {"click 4.5 right of every item", AnchorPoint{724.5, 5}, items, AnchorPoint{610, 24}},  // the first of equal left edges
        {"no click: the first bar's leftmost", std::nullopt, items, AnchorPoint{610, 24}},
        {"click on the second screen", AnchorPoint{1600, 5}, items, AnchorPoint{1210, 24}},
        {"no items: the click", AnchorPoint{300, 5}, {}, AnchorPoint{300, 24}},
        {"no items, no click", std::nullopt, {}, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(MenuBarAnchor::hidden(c.click, c.items, bars), c.expected) << c.name;
    EXPECT_FALSE(MenuBarAnchor::hidden(std::nullopt, items, {}));
}

}  // namespace
}  // namespace moxel
