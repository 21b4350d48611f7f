#pragma once
// The arithmetic of the App icon pane's strip: picks grouped into families, one chapter per
// collection, the chapter marked at a scroll position, the space between chapter labels and the
// family an arrow pages to. Lengths in points: a family column is 252 wide with 13 on each side
// (278 along the strip), the content has 30 more at each end. Pure; any thread.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppIcon/AppIconPick.h"

namespace moxel::AppIconStrip {

constexpr double column = 278;  // one family along the strip
constexpr double ends = 30;     // before the first and after the last family
constexpr double reading = 156; // the reading point's distance from the visible leading edge

using Family = std::vector<AppIconPick>;

// Where the strip is scrolled to: `x` from the content's leading edge, the visible `width` and
// the whole `content` width.
struct Frame {
    double x = 0, width = 0, content = 0;
    bool operator==(const Frame&) const = default;
};

// The picks by family, in order of each family's first pick.
std::vector<Family> families(const std::vector<AppIconPick>& picks);
// One chapter per collection, in order of first appearance, naming its first family.
std::vector<std::pair<AppIconPick::Collection, std::string>> chapters(const std::vector<Family>& families);
// n families × 278 − 26 + 60.
double contentWidth(std::size_t families);
// The collection marked at a scroll position; none without families.
std::optional<AppIconPick::Collection> chapter(const std::vector<Family>& families, const Frame& frame);
// The space between chapter labels of these widths in a bar this wide: from 10 to 24.
double chapterGap(const std::vector<double>& labelWidths, double bar);
// The family an arrow scrolls to (direction −1 or +1); none without families.
std::optional<std::size_t> page(std::size_t families, const Frame& frame, int direction);
// The scroll position that puts family i's tiles just past the leading fade.
double position(std::size_t index, const Frame& frame);

}  // namespace moxel::AppIconStrip
