/*
 * Groups picks into families and does the scroll arithmetic over their columns. Positions become
 * indices by division by the column width; the results are clamped to the existing families, and a
 * non-finite value counts as 0 because it cannot be converted to an integer.
 */
#include "AppIcon/AppIconStrip.h"

#include <algorithm>
#include <cmath>

namespace moxel::AppIconStrip {

std::vector<Family> families(const std::vector<AppIconPick>& picks) {
    std::vector<Family> out;
    for (const auto& pick : picks) {
        // Searches all families so far, so picks of one family join even when they are not
        // adjacent.
        auto it = std::find_if(out.begin(), out.end(), [&](const Family& f) { return f.front().family == pick.family; });
        if (it == out.end())
            out.push_back({pick});
        else
            it->push_back(pick);
    }
    return out;
}

std::vector<std::pair<AppIconPick::Collection, std::string>> chapters(const std::vector<Family>& families) {
    std::vector<std::pair<AppIconPick::Collection, std::string>> out;
    for (const auto& family : families) {
        const auto collection = family.front().collection;
        if (std::none_of(out.begin(), out.end(), [&](const auto& c) { return c.first == collection; }))
            out.emplace_back(collection, family.front().family);
    }
    return out;
}

// 27 families give 7506 - 26 + 60 = 7540.
double contentWidth(std::size_t families) { return double(families) * column - 26 + 2 * ends; }

std::optional<AppIconPick::Collection> chapter(const std::vector<Family>& families, const Frame& frame) {
    const auto n = families.size();
    if (n == 0) return std::nullopt;
    double e = frame.width - reading, f = 0;
    if (!(e > 0)) {
        e = 0;
    } else {
        const double farthest = std::max(frame.content - frame.width, 0.0);
        // Over the last `e` points of scrolling the reading point slides to the content's end, or
        // the last chapters could never be marked. With content 7540 and width 800, `e` is 644 and
        // the farthest scroll 6740: there the point is 7540, giving index 27, clamped to 26.
        // Without the slide it would stop at 6896, index 24.
        f = std::clamp((frame.x - (farthest - e)) / e, 0.0, 1.0);
    }
    const double r = frame.x + reading + f * e;
    const double i = std::floor((r - ends) / column);
    const auto index = std::size_t(std::clamp(std::isfinite(i) ? i : 0.0, 0.0, double(n - 1)));
    return families[index].front().collection;
}

double chapterGap(const std::vector<double>& labelWidths, double bar) {
    if (labelWidths.size() < 2 || !(bar > 0)) return 24;
    double sum = 0;
    for (double w : labelWidths) sum += std::ceil(w);
    // Labels totalling 600 in a bar of 720, nine of them, leave 120 / 8 = 15.
    const double gap = std::floor((bar - sum) / double(labelWidths.size() - 1));
    return std::min(std::max(gap, 10.0), 24.0);
}

std::optional<std::size_t> page(std::size_t families, const Frame& frame, int direction) {
    if (families == 0) return std::nullopt;
    // At x 0 and width 800, paging forward gives 678 / 278 = 2.44, so family 2.
    const double i = std::round((frame.x + direction * (frame.width - 122)) / column);  // halves away from zero
    return std::size_t(std::clamp(std::isfinite(i) ? i : 0.0, 0.0, double(families - 1)));
}

double position(std::size_t index, const Frame& frame) {
    // Stops at the farthest scroll: at content 7540 and width 800, family 26 gives 6740, not 7228.
    return std::min(column * double(index), std::max(frame.content - frame.width, 0.0));
}

}  // namespace moxel::AppIconStrip
