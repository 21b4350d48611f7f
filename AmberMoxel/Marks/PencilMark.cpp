/*
 * Trims a marked range to its letters and works out the shape of the stroke under it. Ranges count
 * UTF-16 units, so UTF-8 text is converted before trimming. swipe() and dashes() share the same
 * end points and width formula, so a change to one needs the same change in the other to keep both
 * strokes on one line.
 */
#include "Marks/PencilMark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace moxel {

namespace {
bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
}  // namespace

bool PencilMark::isSpaceOrLineEnd(char16_t unit) {
    // These are control characters by Unicode category, so the separator test below would miss
    // them.
    if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x85) return true;
    if (isSurrogate(unit)) return false;
    auto type = u_charType(unit);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

UTF16Range PencilMark::letters(UTF16Range range, std::u16string_view text) {
    auto length = int64_t(text.size());
    if (range.location < 0 || range.length < 0 || range.location + range.length > length) return {range.location, 0};
    int64_t start = range.location;
    int64_t end = range.end();
    while (start < end && !isSurrogate(text[start]) && isSpaceOrLineEnd(text[start])) ++start;
    // All white space: the empty range lies at the old end. Otherwise, in " cat " the range {0, 5}
    // becomes {1, 3}.
    if (start == end) return {range.end(), 0};
    while (start < end && !isSurrogate(text[end - 1]) && isSpaceOrLineEnd(text[end - 1])) --end;
    return {start, end - start};
}

UTF16Range PencilMark::letters(UTF16Range range, std::string_view utf8) {
    // The view passed on points into `units`, which must live until letters() returns.
    auto units = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    return letters(range, std::u16string_view(units.getBuffer(), std::size_t(units.length())));
}

std::vector<Point> PencilMark::swipe(Piece piece, double pointSize, double thinnest) {
    double s = pointSize;
    double w = std::max(thinnest, 0.05 * s);
    double x0 = piece.minX - 0.05 * s, y0 = piece.baseline + 13.0 / 60.0 * s;
    double x1 = piece.maxX + s / 15, y1 = y0 - s / 16;
    std::vector<Point> upper, lower;
    for (int i = 0; i <= swipeSteps; ++i) {
        double u = double(i) / swipeSteps;
        double cx = x0 + (x1 - x0) * u, cy = y0 + (y1 - y0) * u;
        // The width is full in the middle and falls to 6% at both ends, so the outline never
        // closes to a point. The power 0.3 keeps it near full for most of the length.
        double half = w * std::max(std::pow(std::sin(std::numbers::pi * u), 0.3), 0.06) * 0.5;
        upper.push_back({cx, cy - half});
        lower.push_back({cx, cy + half});
    }
    // The lower edge is added backwards so that the polygon runs round the stroke without crossing
    // itself.
    upper.insert(upper.end(), lower.rbegin(), lower.rend());
    return upper;
}

PencilMark::DashLine PencilMark::dashes(Piece piece, double pointSize, double thinnest) {
    const double s = pointSize;
    const double w = std::max(thinnest, 0.05 * s);
    const Point from{piece.minX - 0.05 * s, piece.baseline + 13.0 / 60.0 * s};
    const Point to{piece.maxX + s / 15, from.y - s / 16};
    // Round caps lengthen a dash by half the width at each end, so the gap has one width added. At
    // size 24 with width 1.2 the gap is 3.4, of which 2.2 stays visible.
    return {from, to, w, 17.0 / 120.0 * s, 11.0 / 120.0 * s + w};
}

// A box 20 high gives 15.6; one 10 high would give 7.8 and is raised to 8.
double PencilMark::pointSizeFor(const Rect& box) { return std::max(box.height * 0.78, 8.0); }

}  // namespace moxel
