#pragma once
// Pencil marks under words: the trimming of a marked range to its letters, and the outline of
// the tapered stroke drawn under a run of text (y grows downwards).
#include <string_view>
#include <vector>

#include "Geometry/Geometry.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

struct PencilMark {
    // The range without the white space and line breaks at both of its ends, never splitting a
    // surrogate pair. A range outside the text answers its location with length 0.
    static UTF16Range letters(UTF16Range range, std::u16string_view text);
    static UTF16Range letters(UTF16Range range, std::string_view utf8);

    // White space or a line break (tab, line feed … carriage return, next line, and the space,
    // line and paragraph separators).
    static bool isSpaceOrLineEnd(char16_t unit);

    // A run of marked text on one line: its left and right ends and its baseline.
    struct Piece {
        double minX = 0;
        double maxX = 0;
        double baseline = 0;
        bool operator==(const Piece&) const = default;
    };
    static constexpr int swipeSteps = 48;

    // The closed outline of a tapered stroke under the piece for a font of `pointSize`, at least
    // `thinnest` wide: it starts a little before the text, ends a little after it and rises
    // slightly to the right; the upper edge left to right, then the lower edge back.
    static std::vector<Point> swipe(Piece piece, double pointSize, double thinnest);
    // The dashed stroke of grammar findings: a straight line along the swipe's centre line,
    // stroked `width` wide with round caps, dashed `dash` on and `gap` off from its start.
    struct DashLine {
        Point from, to;
        double width = 0, dash = 0, gap = 0;
        bool operator==(const DashLine&) const = default;
    };
    static DashLine dashes(Piece piece, double pointSize, double thinnest);
    // The piece under a word's box as the marks draw it: a font of 0.78 of the box's height (at
    // least 8 points) with its baseline 0.22 of the height above the box's bottom.
    static double pointSizeFor(const Rect& box);
};

}  // namespace moxel
