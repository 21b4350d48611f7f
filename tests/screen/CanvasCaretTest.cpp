// The caret finder on made frames: a white strip with dark "letters" left of where a one-pixel
// caret bar (or a terminal's block) blinks.
#include <gtest/gtest.h>

#include "Screen/CanvasCaret.h"
#include "screen/PangoText.h"

namespace moxel {
namespace {

constexpr int W = 220, H = 60;

struct Canvas {
    ScreenFrame frame;
    Canvas() {
        frame.width = W;
        frame.height = H;
        frame.origin = {100, 200};
        frame.scale = 1;
        frame.pixels.assign(size_t(W) * H * 4, 255);
    }
    Canvas& fill(int x0, int y0, int w, int h, uint8_t v = 20) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* p = &frame.pixels[(size_t(y) * W + x) * 4];
                p[0] = p[1] = p[2] = v;
            }
        return *this;
    }
    // Letters of 6 × 12 pixels with 3-pixel gaps from x0 to x1.
    Canvas& text(int x0, int x1, int top = 22, uint8_t v = 20) {
        for (int x = x0; x + 6 <= x1; x += 9) fill(x, top, 6, 12, v);
        return *this;
    }
    // Light letters on a dark screen, as a terminal's.
    Canvas& dark() { return fill(0, 0, W, H, 0); }
    Canvas& caret(int x, int top = 20, int h = 16) { return fill(x, top, 1, h); }
    // Letters as `text` draws them on a light grey screen, each with a smoothed edge: a column
    // of a lighter grey right of it.
    Canvas& smoothText(int x0, int x1, uint8_t v, uint8_t edge) {
        fill(0, 0, W, H, 245);
        for (int x = x0; x + 6 <= x1; x += 9) fill(x + 6, 22, 1, 12, edge);
        return text(x0, x1, 22, v);
    }
};

TEST(CanvasCaretRead, FindsAShownOrVanishedCaretWithItsLineAndBox) {
    struct Case {
        const char* name;
        Canvas before, after;
        bool found;
        bool atLineEnd = true;
        std::optional<double> boxEdge;
        bool cell = false;  // the caret is a whole character cell
    };
    std::vector<Case> cases;
    cases.push_back({"caret shows up after the text", Canvas().text(40, 90), Canvas().text(40, 90).caret(95), true});
    cases.push_back({"caret vanishes", Canvas().text(40, 90).caret(95), Canvas().text(40, 90), true});
    cases.push_back({"text right of the caret", Canvas().text(40, 90).text(100, 130),
                     Canvas().text(40, 90).text(100, 130).caret(95), true, false});
    cases.push_back({"box edge right of the caret", Canvas().text(40, 90).fill(180, 5, 1, 50),
                     Canvas().text(40, 90).fill(180, 5, 1, 50).caret(95), true, true, 280.0});
    cases.push_back({"identical frames", Canvas().text(40, 90).caret(95), Canvas().text(40, 90).caret(95), false});
    cases.push_back({"a sixth or more changed", Canvas().text(40, 90), Canvas().text(40, 90).caret(95).fill(0, 0, W, 12),
                     false});
    cases.push_back({"bar too near the right edge", Canvas(), Canvas().caret(W - 2), false});
    // A comma typed just before the caret reaches as low as the caret: no letter beside it.
    cases.push_back({"caret shows up after a comma", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(91, 31, 3, 5).caret(95), true});
    cases.push_back({"bar shorter than 9 points", Canvas().text(40, 90), Canvas().text(40, 90).caret(95, 24, 8), false});
    // A terminal's block caret: a whole cell, its left edge the caret.
    cases.push_back({"block caret shows up after the text", Canvas().text(40, 90), Canvas().text(40, 90).fill(95, 20, 9, 16),
                     true, true, std::nullopt, true});
    cases.push_back({"block caret vanishes", Canvas().text(40, 90).fill(95, 20, 9, 16), Canvas().text(40, 90), true, true,
                     std::nullopt, true});
    // On a letter the cell is drawn inverted: every pixel of it changes.
    cases.push_back({"block caret on a letter", Canvas().text(40, 90).fill(96, 22, 6, 12).text(106, 130),
                     Canvas().text(40, 90).fill(95, 20, 9, 16).fill(96, 22, 6, 12, 255).text(106, 130), true, false,
                     std::nullopt, true});
    // An underline caret: the caret stands on its left end, twice its width tall.
    // It is a cell wide, as a block is.
    cases.push_back({"underline caret shows up after the text", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(95, 34, 8, 2), true, true, std::nullopt, true});
    cases.push_back({"underline caret vanishes", Canvas().text(40, 90).fill(95, 34, 8, 2), Canvas().text(40, 90), true,
                     true, std::nullopt, true});
    cases.push_back({"a line longer than a cell", Canvas().text(40, 90), Canvas().text(40, 90).fill(95, 34, 40, 2), false});
    cases.push_back({"a line beside a new letter", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(95, 34, 8, 2).fill(106, 27, 6, 7), false});
    cases.push_back({"a box wider than a cell", Canvas().text(40, 90), Canvas().text(40, 90).fill(95, 20, 14, 16), false});
    cases.push_back({"a ragged changed area", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(95, 20, 4, 16).fill(99, 24, 5, 12), false});
    for (const auto& c : cases) {
        CanvasCaret finder;
        EXPECT_FALSE(finder.next(c.before.frame)) << c.name << ": the first frame is only remembered";
        auto pair = finder.next(c.after.frame);
        ASSERT_TRUE(pair) << c.name;
        auto result = CanvasCaret::compare(*pair);
        ASSERT_EQ(result.has_value(), c.found) << c.name;
        if (!result) continue;
        EXPECT_EQ(result->reading.caret, (Rect{195, 220, 0, 16})) << c.name;
        EXPECT_EQ(result->caretHeight, 16) << c.name;
        EXPECT_EQ(result->reading.atLineEnd, c.atLineEnd) << c.name;
        EXPECT_EQ(result->reading.boxEdge, c.boxEdge) << c.name;
        EXPECT_EQ(result->reading.lineStart, std::optional<double>(140)) << c.name;
        EXPECT_EQ(result->reading.cell.has_value(), c.cell) << c.name;
    }
}

// A terminal's block cursor that does not blink: the same in both frames, a cell in the colour
// of the letters left of it.
TEST(CanvasCaretRead, FindsASteadyBlockByItsSwappedColours) {
    struct Case {
        const char* name;
        Canvas screen;
        bool found;
    };
    const std::vector<Case> cases = {
        {"light block after light letters on a dark screen", Canvas().dark().text(40, 90, 22, 178).fill(95, 20, 9, 16, 178),
         true},
        {"dark block after dark letters on white", Canvas().text(40, 90).fill(95, 20, 9, 16), true},
        {"block on the first line, under the field's border",
         Canvas().dark().fill(0, 19, W, 1, 60).text(40, 90, 22, 178).fill(95, 20, 9, 16, 178), true},
        // A bitmap font's descenders reach the last row of its cell, as low as the block.
        {"block after letters with a descender", Canvas().text(40, 90).fill(76, 34, 3, 2).fill(95, 20, 9, 16), true},
        {"a box ending on the letters' baseline", Canvas().text(40, 90).fill(95, 20, 9, 14), false},
        {"a box ending above the letters' descenders", Canvas().text(40, 90).fill(76, 34, 3, 2).fill(95, 20, 9, 15),
         false},
        {"a box in another colour than the letters", Canvas().text(40, 90).fill(95, 20, 9, 16, 120), false},
        {"a block with no letters left of it", Canvas().fill(95, 20, 9, 16), false},
        {"a box wider than a cell", Canvas().text(40, 90).fill(95, 20, 14, 16), false},
        {"a bar, not a block", Canvas().text(40, 90).caret(95), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasCaret finder;
        finder.next(c.screen.frame);
        auto pair = finder.next(c.screen.frame);
        ASSERT_TRUE(pair);
        auto result = CanvasCaret::compare(*pair);
        ASSERT_EQ(result.has_value(), c.found);
        if (!result) continue;
        EXPECT_EQ(result->reading.caret, (Rect{195, 220, 0, 16}));
        EXPECT_EQ(result->caretHeight, 16);
        EXPECT_TRUE(result->reading.atLineEnd);
        EXPECT_EQ(result->reading.lineStart, std::optional<double>(140));
        EXPECT_EQ(result->reading.cell, std::optional<double>(9)) << "a block caret is a character cell";
    }
    // A block that moved between the frames is no steady one (the blinking finder judges a move).
    Canvas before, after;
    before.text(40, 90).fill(95, 20, 9, 16);
    after.text(40, 90).fill(40, 20, 9, 16);
    EXPECT_FALSE(CanvasCaret::steadyBlock(before.frame, after.frame, std::nullopt));
}

// A caret bar that does not blink, looked for in a frame while no caret was found since the
// last reset: the line's height, after the last letters, unlike a letter drawn as a bar.
TEST(CanvasCaretRead, FindsASteadyBarByItsShapeNotALetterDrawnAsABar) {
    struct Case {
        const char* name;
        Canvas screen;
        bool found;
    };
    const std::vector<Case> cases = {
        {"a bar after dark letters on white", Canvas().text(40, 90).caret(95), true},
        {"a two-pixel bar after light letters on a dark screen",
         Canvas().dark().text(40, 90, 22, 178).fill(95, 20, 2, 16, 178), true},
        // A terminal's descenders reach the last row of its cell, as low as the caret.
        {"a bar after letters with a descender", Canvas().text(40, 90).fill(76, 34, 3, 2).caret(95), true},
        {"a tall letter standing on the letters' baseline (l)", Canvas().text(40, 90).fill(95, 19, 1, 15), false},
        {"a bar glyph below the baseline, as high as a tall letter (|)",
         Canvas().text(40, 90).fill(67, 18, 6, 16).fill(95, 18, 1, 18), false},
        {"a bar with letters right of it", Canvas().text(40, 90).caret(95).text(100, 130), false},
        {"a bar in another colour than the letters", Canvas().text(40, 90).fill(95, 20, 1, 16, 120), false},
        {"a bar with no letters left of it", Canvas().caret(95), false},
        {"a box wider than a cell, not a bar", Canvas().text(40, 90).fill(95, 20, 14, 16), false},
        {"a bar in the ink of smoothed letters", Canvas().smoothText(40, 90, 50, 120).fill(95, 20, 1, 16, 50), true},
        // A sheet's column header: the divider after the column's letter is drawn paler than the
        // letter, and only the letter's smoothed edges come near its colour.
        {"a divider paler than the letters beside it",
         Canvas().smoothText(40, 90, 50, 120).fill(95, 20, 1, 16, 148), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = CanvasCaret::compare({c.screen.frame, c.screen.frame, std::nullopt, true});
        ASSERT_EQ(result.has_value(), c.found);
        if (!result) continue;
        EXPECT_EQ(result->reading.caret, (Rect{195, 220, 0, 16}));
        EXPECT_EQ(result->caretHeight, 16);
        EXPECT_TRUE(result->reading.atLineEnd);
        EXPECT_EQ(result->reading.lineStart, std::optional<double>(140));
    }
    // Once a caret was found, a bar standing still is left to the blink.
    const Canvas found = Canvas().text(40, 90).caret(95);
    EXPECT_FALSE(CanvasCaret::compare({found.frame, found.frame, std::nullopt, false}));
}

// A bar shorter than a caret seen before, or than the letters beside it: a caret on a line of
// smaller letters, or the stroke of a letter just drawn beside letters taller than it (a
// terminal draws the typed letter where its block stood), which is no caret.
TEST(CanvasCaretRead, AShortBarIsACaretOnlyWhenItsLettersAreNoTaller) {
    struct Case {
        const char* name;
        Canvas before, after;
        std::optional<int> seen;    // the caret height seen before
        std::optional<int> height;  // of the caret found
    };
    auto small = [](Canvas c) {
        for (int x = 40; x + 4 <= 90; x += 6) c.fill(x, 27, 4, 6);
        return c;
    };
    std::vector<Case> cases;
    cases.push_back({"a caret after smaller letters", small(Canvas()), small(Canvas()).caret(95, 26, 8), 16, 8});
    cases.push_back({"a letter's stroke drawn beside taller letters", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(95, 27, 1, 7), 16, std::nullopt});
    cases.push_back({"a letter's stroke gone beside taller letters", Canvas().text(40, 90).fill(95, 27, 1, 7),
                     Canvas().text(40, 90), 16, std::nullopt});
    cases.push_back({"a letter's stroke with no caret seen before", Canvas().text(40, 90),
                     Canvas().text(40, 90).fill(95, 24, 1, 10), std::nullopt, std::nullopt});
    cases.push_back({"a caret as tall as its line with no caret seen before", Canvas().text(40, 90),
                     Canvas().text(40, 90).caret(95), std::nullopt, 16});
    for (const auto& c : cases) {
        auto result = CanvasCaret::compare({c.before.frame, c.after.frame, c.seen, false});
        EXPECT_EQ(result ? std::optional(result->caretHeight) : std::nullopt, c.height) << c.name;
    }
}

// A short line at the left edge of a terminal's frame: the frame's border runs on above and
// below the caret's line, and is no letter taller than the bar (which would make the bar a
// stroke of a letter just drawn).
TEST(CanvasCaretRead, AFramesBorderLeftOfAShortLineIsNoLetter) {
    struct Case {
        const char* name;
        Canvas before, after;
        bool found;
    };
    // A border two pixels wide from `top`, `height` tall, four letters after it.
    auto bordered = [](int top, int height) { return Canvas().fill(2, top, 2, height).text(20, 60); };
    const std::vector<Case> cases = {
        {"a caret after a short line beside the border", bordered(0, H), bordered(0, H).caret(62), true},
        {"a caret gone after a short line beside the border", bordered(0, H).caret(62), bordered(0, H), true},
        // Ink from above the bar that ends with its line is a letter's (a bracket's).
        {"ink rising above the bar and ending on its last row", bordered(10, 26), bordered(10, 26).caret(62), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = CanvasCaret::compare({c.before.frame, c.after.frame, std::nullopt, false});
        ASSERT_EQ(result.has_value(), c.found);
        if (!result) continue;
        EXPECT_EQ(result->reading.caret, (Rect{162, 220, 0, 16}));
        EXPECT_EQ(result->caretHeight, 16);
    }
}

TEST(CanvasCaretRead, KeepsRangesWellFormedForTinyOrEdgeBars) {
    // A remembered height of one row, and a caret at the frame's left edge: nothing crashes and
    // every answer stays inside the frame.
    Canvas before, after;
    after.caret(0, 20, 2);
    for (int height : {1, 2}) {
        auto r = CanvasCaret::read(before.frame, after.frame, height, true);
        if (r) EXPECT_GE(r->reading.caret.minX(), before.frame.origin.x);
    }
    Canvas left;
    left.caret(1);
    auto r = CanvasCaret::read(Canvas().frame, left.frame, std::nullopt, false);
    ASSERT_TRUE(r);
    EXPECT_LT(*r->reading.lineStart, 101);  // left of the frame: no walk
}

TEST(CanvasCaretNext, ComparesWithTheMatchingCropOfALargerFrame) {
    CanvasCaret finder;
    Canvas whole;
    whole.text(40, 90);
    finder.next(whole.frame);
    auto band = whole.caret(95).frame.cropped({100, 210, 200, 40});
    ASSERT_TRUE(band);
    auto pair = finder.next(*band);
    ASSERT_TRUE(pair) << "a band inside the last frame is compared with its crop";
    EXPECT_TRUE(CanvasCaret::compare(*pair));
    ScreenFrame elsewhere = *band;
    elsewhere.origin = {0, 0};
    EXPECT_FALSE(finder.next(elsewhere)) << "a frame outside the last one starts afresh";
}

// The whole window captured after a band of it (the band is dropped when the caret moves to
// another line): the two are compared where the band was.
TEST(CanvasCaretNext, ComparesALargerFrameWhereTheLastSmallerOneWas) {
    CanvasCaret finder;
    auto band = Canvas().text(40, 90).frame.cropped({100, 210, 200, 40});
    ASSERT_TRUE(band);
    finder.next(*band);
    auto pair = finder.next(Canvas().text(40, 90).caret(95).frame);
    ASSERT_TRUE(pair) << "the whole frame is compared with the band it covers";
    EXPECT_EQ(pair->current.origin, band->origin);
    EXPECT_EQ(pair->current.width, band->width);
    auto found = CanvasCaret::compare(*pair);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->reading.caret, (Rect{195, 220, 0, 16}));
    auto next = finder.next(Canvas().text(40, 90).frame);
    ASSERT_TRUE(next) << "the whole frame is remembered whole";
    EXPECT_EQ(next->current.height, H);

    CanvasCaret other;
    ScreenFrame elsewhere = *band;
    elsewhere.origin = {0, 0};
    other.next(elsewhere);
    EXPECT_FALSE(other.next(Canvas().caret(95).frame)) << "a frame that does not cover the last one starts afresh";
}

TEST(ScreenFrameCrop, WholeFramesOnly) {
    Canvas c;
    EXPECT_EQ(c.frame.cropped({100, 200, W, H}), std::optional<ScreenFrame>(c.frame));
    EXPECT_FALSE(c.frame.cropped({100, 200, W + 1, H}));
    EXPECT_FALSE(c.frame.cropped({99, 200, 10, 10}));
    EXPECT_FALSE(c.frame.cropped({100, 200, 0.2, 10}));
    auto part = c.frame.cropped({110.3, 205, 10, 10});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->origin, (Point{110.3, 205}));
    EXPECT_EQ(part->width, 10);
}

TEST(CanvasCaretBackground, MostCommonColourOrLightGrey) {
    Canvas c;
    c.fill(0, 0, W, H, 40);
    auto bg = CanvasCaret::background(c.frame, {100, 100, 20, 35});
    EXPECT_EQ(bg, (std::array<int, 3>{44, 44, 44}));
    EXPECT_EQ(CanvasCaret::background(c.frame, {100, 100, H + 5, H + 9}), (std::array<int, 3>{252, 252, 252}));
}

// A line laid out on a grid of cells (a terminal's, its caret a bar): its letters' ink in
// their cells tells the cells' width; ink whose widths vary tells none.
// `line` drawn from x = 20 one character a cell (`cell` pixels, a letter 6 pixels wide two
// pixels into its cell), or with the widths `widths` (pixels a character, a letter's ink two
// pixels narrower) where given; the caret bar right after it.
struct CaretGridLine {
    Canvas screen;
    double caretX = 0;
    CaretGridLine(const std::string& line, double cell, std::vector<int> widths = {}, bool dark = false,
             bool border = false) {
        if (dark) screen.dark();
        const uint8_t ink = dark ? 178 : 20;
        if (border) screen.fill(18, 0, 2, H, ink);
        double x = 20;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double w = widths.empty() ? cell : widths[i % widths.size()];
            if (line[i] != ' ')
                screen.fill(int(x) + (widths.empty() ? 2 : 1), 22, widths.empty() ? 6 : std::max(1, int(w) - 2), 12, ink);
            x += w;
        }
        caretX = x;
        screen.fill(int(x), 20, 1, 16, ink);
    }
};

TEST(CanvasCaretGrid, TellsTheCellOfALineDrawnOneCharacterACell) {
    struct Case {
        const char* name;
        CaretGridLine drawn;
        std::string line;
        std::optional<double> cell;
    };
    const std::vector<Case> cases = {
        {"dark letters on white", CaretGridLine("Thanks for the", 10), "Thanks for the", 10},
        {"light letters on a terminal's dark screen", CaretGridLine("Thanks for the", 11, {}, true), "Thanks for the", 11},
        // The line's first ink is a frame's border left of the first cell.
        {"a border left of the line", CaretGridLine("Thanks for the", 10, {}, false, true), "Thanks for the", 10},
        // Narrow spaces and letters of a face of varying widths.
        {"letters of varying widths",
         CaretGridLine("Thanks for the", 10, {9, 10, 9, 10, 9, 8, 4, 5, 10, 6, 4, 5, 10, 9}), "Thanks for the", {}},
        {"a short line", CaretGridLine("Thanks", 10), "Thanks", {}},
        {"a line without a space between letters", CaretGridLine("Thanksfor", 10), "Thanksfor", {}},
        {"more characters than the ink holds", CaretGridLine("Thanks for the", 10), "Thanks for the day", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenFrame& frame = c.drawn.screen.frame;
        const Rect caret{frame.origin.x + c.drawn.caretX, frame.origin.y + 20, 0, 16};
        auto result = CanvasCaret::compare({frame, frame, std::nullopt, true});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->reading.caret, caret);
        ASSERT_TRUE(result->reading.lineStart);
        auto cell = CanvasCaret::gridCell(frame, caret, *result->reading.lineStart, c.line);
        ASSERT_EQ(cell.has_value(), c.cell.has_value()) << cell.value_or(-1);
        if (!cell) continue;
        EXPECT_NEAR(*cell, *c.cell, 0.3);
        // The last words' ink on that grid, for the face to be fitted to.
        auto typed = CanvasCaret::gridTail(frame, caret, *cell, c.line);
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->tail, c.line);
        EXPECT_NEAR(typed->bounds.minX(), frame.origin.x + 22, 1);
        EXPECT_NEAR(typed->bounds.maxX(), caret.minX() - *c.cell + 8, 1);
        EXPECT_EQ(typed->bounds.minY(), frame.origin.y + 22);
        EXPECT_EQ(typed->bounds.height, 12);
    }
    EXPECT_FALSE(CanvasCaret::gridCell(CaretGridLine("Thanks für the", 10).screen.frame, Rect{}, 120, "Thanks für the"));
}

// A line a terminal wrapped onto the caret's row: the row holds the line's last characters from
// the grid's first cell, and the row above the characters before them up to the grid's last
// cell. Drawn on a grid of 10-pixel cells from x = 4 (a letter 6 pixels wide two pixels into its
// cell, 12 tall), `columns` cells a row, the row above from y = 6, the caret's row from y = 22,
// the caret bar after the last character.
struct WrappedGridLines {
    static constexpr int width = 600;
    ScreenFrame frame;
    double caretX = 0;
    WrappedGridLines(const std::string& line, int columns, std::vector<int> widths = {}) {
        frame.width = width;
        frame.height = H;
        frame.origin = {100, 200};
        frame.scale = 1;
        frame.pixels.assign(size_t(width) * H * 4, 255);
        int x = 4, row = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (int(i) == columns) x = 4, row = 1;
            const int w = widths.empty() ? 10 : widths[i % widths.size()];
            if (line[i] != ' ') fill(x + (widths.empty() ? 2 : 1), row ? 22 : 6, widths.empty() ? 6 : std::max(1, w - 2), 12);
            x += w;
        }
        caretX = x;
        fill(x, 20, 1, 16);
    }
    WrappedGridLines& fill(int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::fill_n(&frame.pixels[(size_t(y) * width + size_t(x)) * 4], 3, 20);
        return *this;
    }
};

TEST(CanvasCaretGrid, TellsTheCellOfALineWrappedOntoTheCaretsRow) {
    const std::string line = "root@vm:/work/walk/w104# echo Spring is here and we are planning";
    struct Case {
        const char* name;
        WrappedGridLines drawn;
        std::string line;        // as read and typed
        double lineStart;        // pixels from the frame's left
        std::optional<double> cell;
        std::string tail = "";   // the caret row's characters
        // The caret's row holds part of the words: they are told by their cells, not their ink.
        bool byCells = true;
    };
    // A frame's border left of the grid, a scroll bar right of it with its arrow beside the
    // row above.
    auto framed = [&] { return WrappedGridLines(line, 58).fill(1, 0, 2, H).fill(592, 0, 1, H).fill(594, 7, 5, 6); };
    const std::vector<Case> cases = {
        {"a prompt's line wrapped after 58 cells", WrappedGridLines(line, 58), line, 6, 10, "anning"},
        {"in a frame beside a scroll bar", framed(), line, 1, 10, "anning"},
        // Only the line's last characters are checked: the prompt before them is read from
        // the screen, and may be misread.
        {"a misread prompt", WrappedGridLines(line, 58), "root@vm: /work/walk/w104#echo Spring is here and we are planning",
         6, 10, "anning"},
        {"a row above broken at a space", WrappedGridLines(line, 56), line, 6, 10, "planning"},
        {"a longer wrapped row", WrappedGridLines(line, 40), line, 6, 10, "here and we are planning", false},
        {"letters of varying widths",
         WrappedGridLines(line, 50, {9, 10, 9, 10, 9, 8, 4, 5, 10, 6, 4, 5, 10, 9}), line, 5, {}},
        {"nothing drawn above the caret's row", WrappedGridLines(std::string(58, ' ') + "anning", 58), line, 6, {}},
        {"other words above the caret's row", WrappedGridLines(std::string(58, 'x') + "anning", 58), line, 6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenFrame& frame = c.drawn.frame;
        const Rect caret{frame.origin.x + c.drawn.caretX, frame.origin.y + 20, 0, 16};
        auto cell = CanvasCaret::gridCell(frame, caret, frame.origin.x + c.lineStart, c.line);
        ASSERT_EQ(cell.has_value(), c.cell.has_value()) << cell.value_or(-1);
        if (!cell) continue;
        EXPECT_NEAR(*cell, *c.cell, 0.3);
        // The caret row's own characters, for the face to be fitted to.
        auto typed = CanvasCaret::gridTail(frame, caret, *cell, c.line);
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->tail, c.tail);
        const double inset = c.byCells ? 0 : 2;
        EXPECT_NEAR(typed->bounds.minX(), caret.minX() - double(c.tail.size()) * *c.cell + inset, 1);
        EXPECT_NEAR(typed->bounds.maxX(), caret.minX() - inset, 1);
        EXPECT_EQ(typed->bounds.minY(), frame.origin.y + 22);
        EXPECT_EQ(typed->bounds.height, 12);
    }
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// Real ink, drawn by Pango as a word processor's canvas draws it, with a bar caret after it:
// a face of varying widths is no grid of cells, whatever the line; a terminal's face is.
TEST(CanvasCaretGrid, TellsNoCellsInTheInkOfAFaceOfVaryingWidths) {
    if (!testing::havePango()) GTEST_SKIP() << "pango-view is not installed";
    struct Case {
        const char* font;
        bool cells;
    };
    const std::vector<Case> cases = {
        {"Liberation Serif 12", false}, {"DejaVu Serif 12", false}, {"Liberation Sans 11", false},
        {"DejaVu Sans 11", false},      {"Liberation Serif 16", false}, {"Liberation Serif 7", false},
        {"Liberation Serif 8", false},  {"Liberation Serif 9", false},  {"DejaVu Serif 8", false},
        {"DejaVu Sans Mono 12", true},
        {"Liberation Mono 11", true},
    };
    const std::vector<std::string> lines = {"Spring is here and we are planning", "We will walk along the river and",
                                            "Thanks for the lovely", "Dear Anna, it was good to see you"};
    for (const auto& c : cases)
        for (const auto& line : lines) {
            SCOPED_TRACE(std::string(c.font) + ": " + line);
            auto drawn = testing::pango(c.font, line, {100, 200});
            ASSERT_TRUE(drawn);
            ScreenFrame& frame = *drawn->frame;
            // The caret: a dark bar one pixel wide just after the text, as tall as its line.
            const int cx = int(std::lround(drawn->tail.maxX() - frame.origin.x)) + 1;
            for (int y = int(drawn->tail.minY() - frame.origin.y); y < int(drawn->tail.maxY() - frame.origin.y); ++y) {
                uint8_t* p = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(cx)) * 4];
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
            const Rect caret{frame.origin.x + cx, drawn->tail.minY(), 0, drawn->tail.height};
            auto cell = CanvasCaret::gridCell(frame, caret, drawn->tail.minX(), line);
            EXPECT_EQ(cell.has_value(), c.cells) << cell.value_or(-1);
            // Without its first one or two characters (the typed ones alone, where a character or
            // two before them were read from the screen) it fits no cells in a face of varying
            // widths, and none far off the line's in a terminal's.
            for (std::size_t cut : {1, 2}) {
                auto part = CanvasCaret::gridCell(frame, caret, drawn->tail.minX(), line.substr(cut));
                if (!c.cells) EXPECT_FALSE(part) << line.substr(cut) << ": " << *part;
                else if (part && cell) EXPECT_NEAR(*part, *cell, 0.05 * *cell) << line.substr(cut);
            }
        }
}

}  // namespace
}  // namespace moxel
