#include "Screen/CanvasCaret.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

int difference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(int(a[0]) - int(b[0])), std::abs(int(a[1]) - int(b[1])), std::abs(int(a[2]) - int(b[2]))});
}

int difference(const uint8_t* a, const std::array<int, 3>& c) {
    return std::max({std::abs(int(a[0]) - c[0]), std::abs(int(a[1]) - c[1]), std::abs(int(a[2]) - c[2])});
}

bool changed(const ScreenFrame& p, const ScreenFrame& c, int x, int y) { return difference(p.at(x, y), c.at(x, y)) > 90; }

bool sameGeometry(const ScreenFrame& a, const ScreenFrame& b) {
    return a.width == b.width && a.height == b.height && a.origin == b.origin && a.scale == b.scale;
}

int ceilOf(double v) { return int(std::ceil(v)); }

// A terminal's underline caret: a short, thin line of changed pixels, one cell wide, with nothing
// else changed around it. The caret stands on the line's left end and reaches up one line from
// it: `height` when known, else twice the cell's width (a monospaced cell's usual shape).
std::optional<CanvasCaret::Bar> underline(const ScreenFrame& P, const ScreenFrame& C, std::optional<int> height) {
    const int W = C.width, H = C.height;
    const double s = C.scale;
    const int thickest = ceilOf(3 * s), narrowest = std::max(4, ceilOf(4 * s)), widest = ceilOf(24 * s);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W;) {
            if (!changed(P, C, x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < W && changed(P, C, end + 1, y)) ++end;
            const int left = x, right = end, width = end - x + 1;
            x = end + 1;
            if (width < narrowest || width > widest) continue;
            // The rows below carrying the same run make the line's thickness.
            int bottom = y;
            auto sameRun = [&](int row) {
                if (left > 0 && changed(P, C, left - 1, row)) return false;
                if (right + 1 < W && changed(P, C, right + 1, row)) return false;
                for (int c = left; c <= right; ++c)
                    if (!changed(P, C, c, row)) return false;
                return true;
            };
            while (bottom + 1 < H && bottom - y + 1 <= thickest && sameRun(bottom + 1)) ++bottom;
            const int thickness = bottom - y + 1;
            if (thickness > thickest || 3 * thickness > width) continue;
            // Drawn in the newer frame: it stands apart from the row above it there.
            if (y >= 2) {
                int apart = 0;
                for (int c = left; c <= right; ++c) apart += difference(C.at(c, y), C.at(c, y - 2)) > 60;
                if (apart * 10 < width * 7) continue;
            }
            const int h = std::min(height.value_or(2 * width), bottom + 1);
            if (h < int(9 * s)) continue;
            // Nothing else changed within a line above it and a cell either side.
            bool alone = true;
            for (int r = std::max(0, bottom - h + 1); r <= std::min(H - 1, bottom + thickness) && alone; ++r)
                for (int c = std::max(0, left - width); c <= std::min(W - 1, right + width) && alone; ++c)
                    if (changed(P, C, c, r) && !(r >= y && r <= bottom && c >= left && c <= right)) alone = false;
            if (!alone) continue;
            return CanvasCaret::Bar{left, right, bottom - h + 1, bottom};
        }
    }
    return std::nullopt;
}

// The rows a caret may span on a grid of `scale` pixels a point, nearer the height seen before.
std::pair<int, int> caretRows(double scale, std::optional<int> caretHeight) {
    int lo = int(9 * scale), hi = int(150 * scale);
    if (caretHeight) {
        lo = std::max(lo, int(0.8 * *caretHeight));
        hi = std::min(hi, int(std::ceil(1.2 * *caretHeight)));
    }
    return {lo, hi};
}

// Each box standing in one colour in both frames (it does not blink), `wide` of its width, as
// tall as `rows` allows, with the line's background right of it and under it (above it may be the
// field's border): `visit(box, colour, background)`. A box's top-left corner has another colour
// above it and left of it.
template <typename Wide, typename Visit>
void forEachStandingBox(const ScreenFrame& P, const ScreenFrame& C, std::pair<int, int> rows, Wide wide,
                        Visit visit) {
    const int W = C.width, H = C.height;
    const auto [lo, hi] = rows;
    for (int y = 1; y + 1 < H; ++y) {
        for (int x = 1; x + 1 < W;) {
            const uint8_t* colour = C.at(x, y);
            if (difference(colour, C.at(x, y - 1)) <= 80 || difference(colour, C.at(x - 1, y)) <= 80) {
                ++x;
                continue;
            }
            auto solid = [&](int c, int r) {
                return difference(C.at(c, r), colour) <= 24 && difference(P.at(c, r), colour) <= 24;
            };
            int right = x;
            while (right + 1 < W && solid(right + 1, y)) ++right;
            const int left = x;
            x = right + 1;
            if (!wide(right - left + 1) || right + 1 >= W || !solid(left, y)) continue;
            auto sameRun = [&](int row) {
                if (solid(left - 1, row) || solid(right + 1, row)) return false;
                for (int c = left; c <= right; ++c)
                    if (!solid(c, row)) return false;
                return true;
            };
            int bottom = y;
            while (bottom + 1 < H && sameRun(bottom + 1)) ++bottom;
            const int h = bottom - y + 1;
            if (h < lo || h > hi || bottom + 1 >= H) continue;
            const uint8_t* background = C.at(right + 1, (y + bottom) / 2);
            int around = 0, sides = 0;
            for (int c = left; c <= right; ++c, ++sides) around += difference(C.at(c, bottom + 1), background) <= 24;
            for (int r = y; r <= bottom; ++r, ++sides) around += difference(C.at(right + 1, r), background) <= 24;
            if (around * 10 < sides * 9) continue;
            visit(CanvasCaret::Bar{left, right, y, bottom}, colour, background);
        }
    }
}

}  // namespace

std::optional<CanvasCaret::Pair> CanvasCaret::next(const ScreenFrame& frame) {
    auto areaOf = [](const ScreenFrame& f) { return Rect{f.origin.x, f.origin.y, f.width / f.scale, f.height / f.scale}; };
    std::optional<Pair> pair;
    if (last_) {
        if (sameGeometry(*last_, frame)) {
            pair = Pair{std::move(*last_), frame, caretHeight_};
        } else if (auto crop = last_->cropped(areaOf(frame)); crop && sameGeometry(*crop, frame)) {
            pair = Pair{std::move(*crop), frame, caretHeight_};
        } else if (auto part = frame.cropped(areaOf(*last_)); part && sameGeometry(*part, *last_)) {
            // A whole window after a band of it: compared where the band was.
            pair = Pair{std::move(*last_), std::move(*part), caretHeight_};
        }
    }
    last_ = frame;
    return pair;
}

std::optional<CanvasCaret::Result> CanvasCaret::compare(const Pair& pair) {
    if (auto shown = read(pair.previous, pair.current, pair.caretHeight, false)) return shown;
    if (auto vanished = read(pair.current, pair.previous, pair.caretHeight, true)) return vanished;
    if (auto block = steadyBlock(pair.previous, pair.current, pair.caretHeight)) return measure(pair.current, *block);
    if (pair.standing)
        if (auto bar = steadyBar(pair.previous, pair.current, pair.caretHeight)) return measure(pair.current, *bar);
    return std::nullopt;
}

std::optional<CanvasCaret::Bar> CanvasCaret::steadyBlock(const ScreenFrame& P, const ScreenFrame& C,
                                                         std::optional<int> caretHeight) {
    if (C.width <= 2 || C.height <= 2 || !sameGeometry(P, C)) return std::nullopt;
    const int narrowest = std::max(4, ceilOf(4 * C.scale));
    std::optional<Bar> chosen;
    forEachStandingBox(P, C, caretRows(C.scale, caretHeight), [&](int width) { return width >= narrowest; },
                       [&](const Bar& block, const uint8_t* colour, const uint8_t*) {
        const int left = block.left, y = block.top, bottom = block.bottom;
        const int width = block.right - left + 1, h = bottom - y + 1;
        // A cell: narrower than tall, yet wider than a bar.
        if (5 * width > 4 * h || 10 * width < 3 * h) return;
        // The line's letters left of it are drawn in the block's colour (the cell's colours
        // swapped), and the block is a whole cell, taller than their ink: none of it on the
        // block's first row nor past its last, and the row most of it ends on (the baseline)
        // above the block's last row, which also tells a block from a letter of its own. The
        // letters' descenders may reach the last row: a bitmap font fills its cell down to it.
        std::vector<int> lowest;  // the lowest ink of each inked column
        int above = 0, below = 0;
        for (int c = std::max(0, left - 4 * h); c < left - 1; ++c) {
            for (int r = bottom; r >= y; --r)
                if (difference(C.at(c, r), colour) <= 60) {
                    lowest.push_back(r);
                    break;
                }
            above += difference(C.at(c, y), colour) <= 60;
            below += difference(C.at(c, bottom + 1), colour) <= 60;
        }
        if (int(lowest.size()) < std::max(2, h / 4) || above > 2 || below > 2) return;
        std::nth_element(lowest.begin(), lowest.begin() + std::ptrdiff_t(lowest.size() / 2), lowest.end());
        if (lowest[lowest.size() / 2] >= bottom) return;
        // The lowest such block: the shell's line is below what was printed before it.
        if (!chosen || block.top > chosen->bottom) chosen = block;
    });
    return chosen;
}

std::optional<CanvasCaret::Bar> CanvasCaret::steadyBar(const ScreenFrame& P, const ScreenFrame& C,
                                                       std::optional<int> caretHeight) {
    if (C.width <= 2 || C.height <= 2 || !sameGeometry(P, C)) return std::nullopt;
    const int widest = ceilOf(3 * C.scale);
    std::optional<Bar> chosen;
    forEachStandingBox(P, C, caretRows(C.scale, caretHeight), [&](int width) { return width <= widest; },
                       [&](const Bar& bar, const uint8_t* colour, const uint8_t* background) {
        const int left = bar.left, y = bar.top, bottom = bar.bottom, h = bottom - y + 1;
        // The line's letters left of it, in its colour. A caret is as tall as the line: none
        // of their ink reaches its first row, and it reaches below the row most of their ink
        // ends on (a letter drawn as a bar, l or |, stands on that row, or reaches as high
        // as the line's other tall letters).
        int reached = 0, strongest = 0;
        std::vector<int> lowest;
        for (int c = std::max(0, left - 4 * h); c < left - 1; ++c) {
            std::optional<int> low;
            for (int r = y; r <= bottom; ++r) {
                strongest = std::max(strongest, difference(C.at(c, r), background));
                if (difference(C.at(c, r), colour) <= 60) low = r;
            }
            if (!low) continue;
            lowest.push_back(*low);
            reached += difference(C.at(c, y), colour) <= 60;
        }
        if (int(lowest.size()) < std::max(2, h / 4) || reached > 0) return;
        // Drawn in the letters' full ink, as far from the background as their strokes: a line
        // drawn paler than the text beside it (a grid's or a header's divider, whose colour
        // only the letters' smoothed edges come near) is no caret.
        if (5 * difference(colour, background) < 4 * strongest) return;
        std::nth_element(lowest.begin(), lowest.begin() + std::ptrdiff_t(lowest.size() / 2), lowest.end());
        if (bottom < lowest[lowest.size() / 2] + std::max(1, h / 10)) return;
        // Nothing drawn after it on its line: the end of the typed ink.
        if (!measure(C, bar).reading.atLineEnd) return;
        // The lowest such bar: the shell's line is below what was printed before it.
        if (!chosen || bar.top > chosen->bottom) chosen = bar;
    });
    return chosen;
}

namespace {

// Whether `line` holds a space between two letters (a run of letters alone fits cells of any
// width).
bool spacedLine(std::string_view line) {
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        if (line[i] == ' ' && line[i - 1] != ' ' && line[i + 1] != ' ') return true;
    return false;
}

// The columns of `frame` holding ink on the rows [top, bottom], a rule over all of them (a
// frame's border, a scroll bar) left out.
std::vector<bool> inkedColumns(const ScreenFrame& C, int top, int bottom, const std::array<int, 3>& bg) {
    std::vector<bool> inked(std::size_t(C.width), false);
    for (int x = 0; x < C.width; ++x) {
        int rows = 0;
        for (int y = top; y <= bottom; ++y) rows += difference(C.at(x, y), bg) > 80;
        inked[std::size_t(x)] = rows > 0 && rows < bottom - top + 1;
    }
    return inked;
}

bool anyInk(const std::vector<bool>& inked, double from, double to) {
    for (int x = std::max(0, int(std::ceil(from))); x <= std::min(int(inked.size()) - 1, int(std::floor(to))); ++x)
        if (inked[std::size_t(x)]) return true;
    return false;
}

// The characters [from, to) of `line` stand one a cell `w` wide, the last one's cell ending at
// `right` (pixels): a letter's cell holds ink across its middle, a space's none.
bool inCells(const std::vector<bool>& inked, std::string_view line, std::size_t from, std::size_t to, double right,
             double w) {
    for (std::size_t i = from; i < to; ++i) {
        const double x = right - double(to - i) * w;
        if (line[i] == ' ' ? anyInk(inked, x + 0.2 * w, x + 0.8 * w) : !anyInk(inked, x + 0.3 * w, x + 0.7 * w))
            return false;
    }
    return true;
}

// The middle of the widest run of widths from `lo` to `hi` (steps of `step`) that `fits`.
template <typename Fits>
std::optional<double> widestRun(double lo, double hi, double step, Fits fits) {
    std::optional<double> best, runFrom;
    double bestLength = -1;
    for (double w = lo;; w += step) {
        const bool end = w > hi;
        if (!end && fits(w)) {
            if (!runFrom) runFrom = w;
        } else if (runFrom) {
            const double length = w - step - *runFrom;
            if (length > bestLength) bestLength = length, best = (*runFrom + w - step) / 2;
            runFrom.reset();
        }
        if (end) break;
    }
    return best;
}

// The first ink of the caret's row (rows [top, bottom]) left of pixel column `right`, its
// characters one a cell `cell` pixels wide: the ink runs on leftwards with no gap wider than two
// blank cells. A rule over all of the rows (a frame's border) is no character.
std::optional<int> rowStart(const ScreenFrame& C, int top, int bottom, int right, double cell,
                            const std::array<int, 3>& bg) {
    std::optional<int> first;
    int gap = 0;
    for (int x = std::min(right, C.width - 1); x >= 0 && gap <= 2 * cell + 1; --x) {
        int rows = 0;
        for (int y = top; y <= bottom; ++y) rows += difference(C.at(x, y), bg) > 80;
        if (rows > 0 && rows < bottom - top + 1) first = x, gap = 0;
        else ++gap;
    }
    return first;
}

}  // namespace

std::optional<double> CanvasCaret::gridCell(const ScreenFrame& C, const Rect& caret, double lineStart,
                                            const std::string& line) {
    const int n = int(line.size());
    if (n < 8 || C.width <= 0) return std::nullopt;
    for (char ch : line) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7e) return std::nullopt;
    }
    if (!spacedLine(line) || line.back() == ' ') return std::nullopt;
    const double s = C.scale;
    const double right = (caret.minX() - C.origin.x) * s, left = (lineStart - C.origin.x) * s;
    const int top = int(std::floor((caret.minY() - C.origin.y) * s)), bottom = int(std::ceil((caret.maxY() - C.origin.y) * s)) - 1;
    if (left < 0 || right > C.width || right <= left || top < 0 || bottom >= C.height || bottom - top < 6)
        return std::nullopt;
    const Bar bar{int(right), int(right), top, bottom};
    const auto bg = background(C, bar);
    // Columns holding ink on the caret's rows.
    std::vector<bool> inked(std::size_t(C.width), false);
    for (int x = std::max(0, int(left) - 1); x < std::min(C.width, int(std::ceil(right)) + 1); ++x)
        for (int y = top; y <= bottom && !inked[std::size_t(x)]; ++y) inked[std::size_t(x)] = difference(C.at(x, y), bg) > 80;
    // The cells end at the caret. The line's first ink may start a little inside its first cell
    // (or a little before it: a border's): every width whose cells fit is tried, and the middle
    // of the widest run of them taken.
    const double span = right - left, step = 0.02 * s;
    if (span >= n * 3 * s)
        if (auto best = widestRun(span / (n + 0.6), span / (n - 0.6), step,
                                  [&](double w) { return inCells(inked, line, 0, std::size_t(n), right, w); }))
            return *best / s;
    return wrappedCell(C, caret, lineStart, line);
}

std::optional<double> CanvasCaret::wrappedCell(const ScreenFrame& C, const Rect& caret, double lineStart,
                                               const std::string& line) {
    // The line's last characters, a space between letters among them, are those checked: before
    // them (a prompt read from the screen) a misread letter would tell no cells.
    const std::size_t n = line.size(), count = std::min<std::size_t>(n, 24);
    const std::string_view checked = std::string_view(line).substr(n - count);
    if (count < 8 || !spacedLine(checked) || checked.back() == ' ') return std::nullopt;
    const double s = C.scale;
    const double right = (caret.minX() - C.origin.x) * s, left = (lineStart - C.origin.x) * s;
    const int top = int(std::floor((caret.minY() - C.origin.y) * s)), bottom = int(std::ceil((caret.maxY() - C.origin.y) * s)) - 1;
    const int rowHeight = bottom - top + 1;
    if (left < 0 || right > C.width || right <= left || top - rowHeight < 0 || bottom >= C.height || rowHeight < 7)
        return std::nullopt;
    const auto bg = background(C, Bar{int(right), int(right), top, bottom});
    const std::vector<bool> row = inkedColumns(C, top, bottom, bg), above = inkedColumns(C, top - rowHeight, top - 1, bg);
    // The last ink of the row above right of the caret.
    int aboveEnd = -1;
    for (int x = C.width - 1; x > int(right) && aboveEnd < 0; --x)
        if (above[std::size_t(x)]) aboveEnd = x;
    if (aboveEnd < 0) return std::nullopt;
    const double span = right - left;
    auto fits = [&](double w) {
        // The caret's row holds the line's last characters from its first cell.
        const int k = int(std::lround(span / w));
        if (k < 1) return false;
        if (std::size_t(k) >= count) return inCells(row, checked, 0, count, right, w);
        if (!inCells(row, checked, count - std::size_t(k), count, right, w)) return false;
        // The characters before them end the row above, in the same cells: its last ink's cell
        // is the grid's last, or one a few cells left of it (a scroll bar's arrow beside the
        // grid), or a cell or two right of it (the row broke at spaces).
        const double inkCell = right + std::floor((aboveEnd - right) / w + 1) * w;
        for (int d = 2; d >= -4; --d) {
            const double end = inkCell + d * w;
            if (end <= right || end - double(count - std::size_t(k)) * w < left - 0.5 * w) continue;
            if (inCells(above, checked, 0, count - std::size_t(k), end, w)) return true;
        }
        return false;
    };
    // A terminal's cell is narrower than its row, and wider than a quarter of it.
    auto best = widestRun(std::max(3 * s, 0.25 * rowHeight), 0.9 * rowHeight, 0.02 * s, fits);
    if (!best) return std::nullopt;
    return *best / s;
}

std::optional<TypedLine> CanvasCaret::gridTail(const ScreenFrame& C, const Rect& caret, double cell,
                                               const std::string& line) {
    const std::size_t n = line.size();
    if (n == 0 || cell <= 0 || C.width <= 0) return std::nullopt;
    // Whole words from the end, 24 characters at most.
    std::size_t from = n > 24 ? n - 24 : 0;
    if (from > 0)
        while (from < n && line[from - 1] != ' ') ++from;
    while (from < n && line[from] == ' ') ++from;
    if (from >= n) return std::nullopt;
    const double s = C.scale;
    const int right = int(std::floor((caret.minX() - C.origin.x) * s)) - 1;
    const int top = int(std::floor((caret.minY() - C.origin.y) * s)), bottom = int(std::ceil((caret.maxY() - C.origin.y) * s)) - 1;
    if (right >= C.width || right < 1 || top < 0 || bottom >= C.height || bottom <= top) return std::nullopt;
    const Bar bar{right + 1, right + 1, top, bottom};
    const auto bg = background(C, bar);
    // A line that wrapped: its words begin on a row above, and the caret's row holds its last
    // characters from the row's first ink on, one a cell. So few characters are told by their
    // cells rather than their ink, whose side bearings would weigh much in their width.
    bool wrapped = false;
    if (auto start = rowStart(C, top, bottom, right, cell * s, bg);
        start && double(right + 1 - *start) < (double(n - from) - 0.8) * cell * s) {
        wrapped = true;
        const auto k = std::size_t(std::max(0L, std::lround(double(right + 1 - *start) / (cell * s))));
        if (k == 0 || k >= n) return std::nullopt;
        from = n - k;
        while (from < n && line[from] == ' ') ++from;
        if (from >= n) return std::nullopt;
    }
    const int left = int(std::floor((caret.minX() - C.origin.x - double(n - from) * cell) * s));
    if (left < 0 || right <= left) return std::nullopt;
    int l = INT32_MAX, r = -1, t = INT32_MAX, b = -1;
    for (int x = left; x <= right; ++x) {
        // A rule over all of the caret's rows (a frame's border) is no letter.
        int rows = 0;
        for (int y = top; y <= bottom; ++y) rows += difference(C.at(x, y), bg) > 80;
        if (rows == 0 || rows == bottom - top + 1) continue;
        l = std::min(l, x), r = std::max(r, x);
        for (int y = top; y <= bottom; ++y)
            if (difference(C.at(x, y), bg) > 80) t = std::min(t, y), b = std::max(b, y);
    }
    if (r < 0) return std::nullopt;
    TypedLine typed;
    typed.tail = line.substr(from);
    typed.bounds = Rect{l / s + C.origin.x, t / s + C.origin.y, (r - l + 1) / s, (b - t + 1) / s};
    if (wrapped) typed.bounds = Rect{caret.minX() - double(n - from) * cell, typed.bounds.y, double(n - from) * cell,
                                     typed.bounds.height};
    return typed;
}

bool CanvasCaret::still(const Pair& pair, const Rect& caret) { return still(pair.previous, pair.current, caret); }

bool CanvasCaret::still(const ScreenFrame& P, const ScreenFrame& C, const Rect& caret) {
    if (!sameGeometry(P, C) || C.width <= 0) return false;
    const double s = C.scale;
    const int top = int(std::floor(s * (caret.minY() - C.origin.y)));
    const int bottom = int(std::ceil(s * (caret.maxY() - C.origin.y))) - 1;
    if (top < 0 || bottom >= C.height || bottom < top) return false;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < C.width; ++x)
            if (changed(P, C, x, y)) return false;
    return true;
}

std::optional<CanvasCaret::Bar> CanvasCaret::caret(const ScreenFrame& P, const ScreenFrame& C, std::optional<int> height,
                                                   double lower, double upper, bool blinkOnly) {
    const int W = C.width, H = C.height;
    const double s = C.scale;
    if (W <= 0 || H <= 0 || P.width != W || P.height != H) return std::nullopt;
    int lo, hi;
    if (!height) {
        lo = int(9 * s);
        hi = int(150 * s);
    } else {
        lo = int(lower * *height);
        hi = int(upper * *height);
    }
    lo = std::max(lo, 1);  // a bar is at least one changed row

    // Longest run of changed pixels in every column (the topmost of equal runs).
    std::vector<int> runLength(size_t(W), 0), runTop(size_t(W), 0);
    long long changedCount = 0;
    for (int x = 0; x < W; ++x) {
        int best = 0, bestTop = 0, run = 0, top = 0;
        for (int y = 0; y < H; ++y) {
            if (changed(P, C, x, y)) {
                ++changedCount;
                if (run == 0) top = y;
                ++run;
                if (run > best) {
                    best = run;
                    bestTop = top;
                }
            } else {
                run = 0;
            }
        }
        runLength[size_t(x)] = best;
        runTop[size_t(x)] = bestTop;
    }
    if (changedCount * 6 >= (long long)W * H) return std::nullopt;

    auto qualifies = [&](int x) { return runLength[size_t(x)] >= lo && runLength[size_t(x)] <= hi; };
    // A terminal's block caret: a solid cell narrower than tall, every column of it changed
    // over the same rows. Its left edge is where the next letter goes.
    auto isBlock = [&](const Bar& g) {
        if (5 * g.width() > 4 * g.height()) return false;
        for (int x = g.left; x <= g.right; ++x)
            if (std::abs(runTop[size_t(x)] - g.top) > 1 ||
                std::abs(runTop[size_t(x)] + runLength[size_t(x)] - 1 - g.bottom) > 1)
                return false;
        return true;
    };
    std::vector<Bar> bars;
    const int widest = ceilOf(3 * s);
    for (int x = 0; x < W;) {
        if (!qualifies(x)) {
            ++x;
            continue;
        }
        Bar g{x, x, runTop[size_t(x)], runTop[size_t(x)] + runLength[size_t(x)] - 1};
        int n = x + 1;
        while (n < W && qualifies(n)) {
            int t = runTop[size_t(n)], b = t + runLength[size_t(n)] - 1;
            if (!(t <= g.bottom && b >= g.top)) break;
            g.right = n;
            g.top = std::min(g.top, t);
            g.bottom = std::max(g.bottom, b);
            ++n;
        }
        if (g.width() <= widest || isBlock(g)) bars.push_back(g);
        x = n;
    }

    // Contrast: ink left of the bar's column against the background two points right of it.
    std::vector<Bar> kept;
    for (const Bar& b : bars) {
        int d = b.right + int(2 * s);
        if (d >= W) continue;
        int count = 0;
        for (int y = b.top; y <= b.bottom; ++y)
            if (difference(C.at(b.left, y), C.at(d, y)) > 60) ++count;
        if (count * 10 >= b.height() * 7) kept.push_back(b);
    }

    // Neighbours: text changing next to the bar ends lower than a caret does. A mark narrower
    // than a letter (a comma or a full stop typed just before the caret, reaching as low as the
    // caret) is no such text.
    std::vector<Bar> filtered;
    const int si = int(s);
    for (const Bar& b : kept) {
        const int h = b.height();
        std::vector<int> notes;
        auto look = [&](int from, int to) {
            for (int x = std::max(from, 0); x < std::min(to, W); ++x) {
                if (runLength[size_t(x)] >= lo) continue;
                for (int y = b.bottom; y >= b.top; --y)
                    if (changed(P, C, x, y)) {
                        notes.push_back(y);
                        break;
                    }
            }
        };
        look(std::max(0, b.left - 4 * h), std::max(0, b.left - si));
        look(std::min(b.right + si, W), std::min(b.right + 4 * h, W));
        if (notes.size() >= std::max<std::size_t>(3, std::size_t(h / 4))) {
            std::sort(notes.begin(), notes.end());
            int median = notes[notes.size() / 2];
            if (!(b.bottom >= median + std::max(1, h / 10))) continue;
        }
        filtered.push_back(b);
    }
    if (filtered.empty()) return underline(P, C, height);
    int m = 0;
    for (const Bar& b : filtered) m = std::max(m, b.bottom - b.top);
    std::optional<Bar> chosen;
    for (const Bar& b : filtered)
        if (4 * (b.bottom - b.top) >= 3 * m && (!chosen || b.left > chosen->left)) chosen = b;
    if (!chosen) return std::nullopt;

    if (blinkOnly) {
        const int h = chosen->height();
        long long near = 0;
        for (int y = std::max(0, chosen->top - h); y <= std::min(chosen->bottom + h, H - 1); ++y)
            for (int x = 0; x < W; ++x)
                if (changed(P, C, x, y)) ++near;
        if (near > 3LL * chosen->width() * h) return std::nullopt;
    }
    return chosen;
}

std::array<int, 3> CanvasCaret::background(const ScreenFrame& frame, const Bar& bar) {
    const int h = bar.height();
    std::unordered_map<int, int> counts;
    int bestKey = -1, bestCount = 0;
    for (int y = std::max(bar.top, 0); y <= bar.bottom && y < frame.height; y += 2)
        for (int x = std::max(0, bar.left - 20 * h); x < std::min(bar.right + 2 * h, frame.width); x += 2) {
            const uint8_t* p = frame.at(x, y);
            int key = ((p[0] / 8) << 10) | ((p[1] / 8) << 5) | (p[2] / 8);
            int n = ++counts[key];
            if (n > bestCount) {
                bestCount = n;
                bestKey = key;
            }
        }
    if (bestKey < 0) return {252, 252, 252};
    return {((bestKey >> 10) & 31) * 8 + 4, ((bestKey >> 5) & 31) * 8 + 4, (bestKey & 31) * 8 + 4};
}

bool CanvasCaret::lettersRiseAbove(const ScreenFrame& C, const Bar& bar) {
    const int h = bar.height();
    const auto background = CanvasCaret::background(C, bar);
    // A letter's ink that runs unbroken from inside the bar's rows to well above its top (the
    // line above, in a terminal's packed rows, is apart from it by the line's own leading).
    // Ink that also runs on unbroken to a bar's height below it is a rule (a frame's border at
    // the start of a short line, a divider), taller than any letter: a letter's ink ends on its
    // line, at the baseline or a descender's length below it.
    const int inside = bar.top + std::max(1, h / 8), above = bar.top - std::max(2, h / 4);
    if (above < 0 || inside >= C.height) return false;
    const int below = std::min(bar.bottom + h, C.height - 1);
    const bool rulesTold = below >= bar.bottom + std::max(2, h / 4);
    auto inked = [&](int x, int y) { return difference(C.at(x, y), background) > 60; };
    int columns = 0;
    for (int x = std::max(0, bar.left - 6 * h); x < bar.left && x < C.width; ++x) {
        int y = inside;
        while (y >= above && inked(x, y)) --y;
        if (y >= above) continue;
        if (rulesTold) {
            int down = inside;
            while (down <= below && inked(x, down)) ++down;
            if (down > below) continue;
        }
        ++columns;
    }
    return columns >= 2;
}

std::optional<CanvasCaret::Result> CanvasCaret::read(const ScreenFrame& P, const ScreenFrame& C,
                                                     std::optional<int> caretHeight, bool blinkOnly) {
    // A bar may also be a stroke of a letter just drawn (a terminal draws a typed letter where
    // its block stood): the letters of a caret's own line never rise above its top.
    auto bar = caret(P, C, caretHeight, 0.8, 1.2, blinkOnly);
    if (bar && lettersRiseAbove(C, *bar)) bar.reset();
    if (!bar) {
        if (!caretHeight) return std::nullopt;
        // Far from the height seen before: a caret on a line of another size.
        bar = caret(P, C, caretHeight, 0.4, 1.6, true);
        if (!bar || lettersRiseAbove(C, *bar)) return std::nullopt;
    }
    return measure(C, *bar);
}

CanvasCaret::Result CanvasCaret::measure(const ScreenFrame& C, const Bar& found) {
    const Bar* bar = &found;
    const int W = C.width, H = C.height;
    const double s = C.scale;
    const int left = bar->left, right = bar->right, top = bar->top, bottom = bar->bottom, h = bar->height();
    const auto bg = background(C, *bar);
    auto ink = [&](int x, int y) { return difference(C.at(x, y), bg) > 80; };

    const int c1 = left - ceilOf(s) - 1;
    const int stripFrom = std::max(0, left - 2 * (h - 1)), stripTo = std::max(0, c1);
    const int stripWidth = std::max(0, stripTo - stripFrom);

    std::vector<int> usable;
    if (top + 1 < H) {
        for (int y = std::max(0, top + 1); y <= std::min(std::max(top + 1, bottom - 1), H - 1); ++y) {
            if (stripWidth > 0) {
                int n = 0;
                for (int x = stripFrom; x < stripTo; ++x)
                    if (ink(x, y)) ++n;
                if (n * 10 >= stripWidth * 9) continue;
            }
            usable.push_back(y);
        }
    }

    int lineStartColumn = c1;
    if (c1 >= 0 && !usable.empty()) {
        int gap = 0;
        for (int x = std::min(c1, W - 1); x >= 0; --x) {
            int n = 0;
            for (int y : usable)
                if (ink(x, y) && ++n >= 2) break;
            if (n >= 2) {
                lineStartColumn = x;
                gap = 0;
            } else {
                ++gap;
            }
            if (gap * 2 > 3 * h) break;
        }
    }

    const int R = std::max(0, top - h / 2), Q = std::min(bottom + h / 2, H - 1);
    const int bandFrom = R + 1, bandTo = std::min(std::max(R + 1, Q - 1), H - 1);
    const int n = Q - R - 1;
    const int d = right + int(2 * s);

    std::optional<int> vertical;
    for (int x = std::max(d, 0); x < W && n > 0; ++x) {
        int count = 0;
        for (int y = bandFrom; y <= bandTo; ++y)
            if (ink(x, y)) ++count;
        if (count * 20 >= n * 11) {
            vertical = x;
            break;
        }
    }

    std::optional<int> horizontalEnd;
    {
        const int from = std::max(0, left - h), to = std::min(left, W - 1);
        const int columns = to - from + 1;
        for (int y = top - 1; y >= std::max(0, top - 2 * h) && columns > 0; --y) {
            if (y >= H) continue;
            int count = 0;
            for (int x = from; x <= to; ++x)
                if (ink(x, y)) ++count;
            if (count * 10 >= columns * 9) {
                int end = left, gap = 0;
                for (int x = left; x < W; ++x) {
                    if (ink(x, y)) {
                        end = x;
                        gap = 0;
                    } else {
                        ++gap;
                        if (h <= 5 ? gap >= 4 : gap * 2 > h) break;
                    }
                }
                horizontalEnd = end;
                break;
            }
        }
    }

    std::optional<int> boxColumn;
    for (auto edge : {vertical, horizontalEnd})
        if (edge && *edge > right && (!boxColumn || *edge < *boxColumn)) boxColumn = edge;

    int endColumn = right + 6 * h / 5;
    endColumn = boxColumn ? std::min(endColumn, *boxColumn - ceilOf(9 * s)) : std::min(endColumn, W);
    bool atLineEnd = true;
    for (int x = std::max(d, 0); x < std::min(endColumn, W) && atLineEnd; ++x) {
        int count = 0;
        for (int y : usable) {
            if (y < top + h / 4 || y > bottom - h / 4) continue;
            if (ink(x, y) && ++count >= 2) {
                atLineEnd = false;
                break;
            }
        }
    }

    Result result;
    result.reading.caret = {left / s + C.origin.x, top / s + C.origin.y, 0, h / s};
    result.reading.atLineEnd = atLineEnd;
    if (boxColumn) result.reading.boxEdge = *boxColumn / s + C.origin.x;
    result.reading.lineStart = lineStartColumn / s + C.origin.x;
    // Narrower than tall, yet wider than a bar: a cell, as the steady block's search tells one.
    const int w = bar->width();
    if (w >= std::max(4, ceilOf(4 * s)) && 5 * w <= 4 * bar->height() && 10 * w >= 3 * bar->height())
        result.reading.cell = w / s;
    result.caretHeight = h;
    return result;
}

namespace {

// Typed words are measured in this face: Helvetica (as fontconfig resolves it) at 100 points.
const QFont& reference() {
    static const QFont font = [] {
        QFont f(QStringLiteral("Helvetica"));
        f.setPointSizeF(100);
        return f;
    }();
    return font;
}

int roundAway(double v) { return int(std::round(v)); }

// A space of any width (Unicode's space separators) or a tab.
bool blankUnit(char16_t u) {
    return u == u' ' || u == u'\t' || u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F ||
           u == 0x205F || u == 0x3000;
}

std::size_t lettersOf(const std::u16string& word) {
    QString q = QString::fromStdU16String(word);
    std::string utf8 = q.toStdString();
    std::size_t n = 0;
    graphemes::forEach(utf8, [&](std::size_t a, std::size_t b) {
        std::string_view c = std::string_view(utf8).substr(a, b - a);
        if (graphemes::isLetter(c) || graphemes::isNumber(c)) ++n;
        return true;
    });
    return n;
}

}  // namespace

std::optional<TypedLine> CanvasCaret::tail(const std::string& text, const ScreenFrame& F, const Rect& caret,
                                           bool recognized, std::optional<int> minimumLetters) {
    const double s = F.scale;
    const int top = roundAway(s * (caret.minY() - F.origin.y)), H = roundAway(s * caret.height);
    const int x = roundAway(s * (caret.minX() - F.origin.x));
    if (!(top >= 0 && top + H < F.height && x >= 1 && x < F.width && H >= 6)) return std::nullopt;

    // Words, backwards, as UTF-16 units.
    const std::u16string units = QString::fromStdString(text).toStdU16String();
    struct Word {
        std::size_t start, end;
        std::size_t letters;
    };
    std::vector<Word> words;
    std::size_t letters = 0;
    std::size_t end = units.size();
    while (end > 0 && blankUnit(units[end - 1])) --end;
    while (end > 0 && words.size() < 4 && letters < 12) {
        std::size_t start = end;
        while (start > 0 && !blankUnit(units[start - 1])) --start;
        std::size_t count = lettersOf(units.substr(start, end - start));
        if (count == 0) break;
        words.insert(words.begin(), {start, end, count});
        letters += count;
        if (start == 0) break;
        std::size_t next = start;
        while (next > 0 && blankUnit(units[next - 1])) --next;
        if (next == 0) break;
        end = next;
    }
    const std::size_t needed = minimumLetters ? std::size_t(std::max(*minimumLetters, 0)) : (caret.height >= 40 ? 6 : 12);
    if (words.empty() || letters < needed) return std::nullopt;

    const auto bg = background(F, {x, x, top, top + H - 1});
    auto ink = [&](int cx, int cy) { return difference(F.at(cx, cy), bg) > 80; };

    const int c1 = x - ceilOf(s) - 1;
    const int stripFrom = std::max(0, x - 2 * (H - 1)), stripTo = std::max(0, c1);
    const int stripWidth = std::max(0, stripTo - stripFrom);
    std::vector<int> usable;
    if (top + 1 < F.height)
        for (int y = std::max(0, top + 1); y <= std::min(std::max(top + 1, top + H - 2), F.height - 1); ++y) {
            if (stripWidth > 0) {
                int n = 0;
                for (int cx = stripFrom; cx < stripTo; ++cx)
                    if (ink(cx, y)) ++n;
                if (n * 10 >= stripWidth * 9) continue;
            }
            usable.push_back(y);
        }

    // Baseline: the row where most columns' lowest ink lies.
    std::vector<int> notes(size_t(F.height), 0);
    bool noted = false;
    for (int cx = std::max(0, x - 8 * H); cx < std::min(c1, F.width); ++cx)
        for (auto it = usable.rbegin(); it != usable.rend(); ++it)
            if (ink(cx, *it)) {
                ++notes[size_t(*it)];
                noted = true;
                break;
            }
    if (!noted) return std::nullopt;
    int baseline = 0;
    for (int y = 0; y < F.height; ++y)
        if (notes[size_t(y)] > notes[size_t(baseline)]) baseline = y;
    std::vector<int> textRows;
    for (int y : usable)
        if (y <= baseline) textRows.push_back(y);

    // A vertical border left of the text ends the walk.
    int limit = -1;
    if (c1 >= 1) {
        const int from = std::max(0, top - H / 2) + 1;
        const int to = std::max(from, std::min(top + H + H / 2, F.height - 1) - 1);
        for (int cx = std::min(c1 - 1, F.width - 1); cx >= 0; --cx) {
            int count = 0;
            for (int y = from; y <= std::min(to, F.height - 1); ++y)
                if (ink(cx, y)) ++count;
            if (4 * count >= 3 * (H + 2 * (H / 2))) {
                limit = cx + ceilOf(4 * s);
                break;
            }
        }
    }

    // Ink segments from the caret leftwards, one a word.
    const int g = H > 24 ? 16 * H / 100 : 4;
    std::vector<std::pair<int, int>> segments;  // (left, right), right to left
    bool inside = false;
    int left = 0, right = 0, gap = 0;
    for (int cx = c1; cx > limit; --cx) {
        if (segments.size() >= words.size()) break;
        bool isInk = false;
        if (cx >= 0 && cx < F.width)
            for (int y : textRows)
                if (ink(cx, y)) {
                    isInk = true;
                    break;
                }
        if (isInk) {
            if (!inside) right = cx;
            left = cx;
            gap = 0;
            inside = true;
        } else if (inside) {
            if (++gap >= g) {
                segments.push_back({left, right});
                inside = false;
            }
        } else if (segments.empty() && x - cx > 2 * H) {
            return std::nullopt;
        }
    }
    if (inside && segments.size() < words.size()) segments.push_back({left, right});
    if (segments.empty()) return std::nullopt;
    if (segments.size() < words.size()) {
        words.erase(words.begin(), words.begin() + std::ptrdiff_t(words.size() - segments.size()));
        std::size_t kept = 0;
        for (const auto& w : words) kept += w.letters;
        if (words.empty() || kept < needed) return std::nullopt;
    }
    if (segments.size() != words.size()) return std::nullopt;
    std::reverse(segments.begin(), segments.end());

    const QFontMetricsF metrics(reference());
    std::optional<double> smallest, largest;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].letters < 2) continue;
        QString word = QString::fromStdU16String(units.substr(words[i].start, words[i].end - words[i].start));
        double advance = metrics.horizontalAdvance(word);
        if (!(advance > 0)) continue;
        double ratio = (segments[i].second - segments[i].first + 1) / advance;
        smallest = smallest ? std::min(*smallest, ratio) : ratio;
        largest = largest ? std::max(*largest, ratio) : ratio;
    }
    if (!smallest || *largest > *smallest * 1.45 + 0.02) return std::nullopt;

    const double inkLeft = F.origin.x + segments.front().first / s;
    const double width = caret.minX() - inkLeft;
    if (caret.height >= width) return std::nullopt;
    TypedLine line;
    line.tail = QString::fromStdU16String(units.substr(words.front().start)).toStdString();
    line.bounds = {inkLeft, caret.minY(), width, caret.height};
    line.recognized = recognized;
    line.inkLeft = true;
    return line;
}

}  // namespace moxel
