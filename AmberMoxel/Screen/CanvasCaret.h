#pragma once
// Finds the blinking text caret of an application that draws its own text by comparing two
// captures of the same screen area: the caret is a narrow vertical bar of ink (or a terminal's
// block or underline cursor) that shows up or vanishes between them while little else changes.
// From the bar it reads the caret rectangle (screen points), whether the caret ends its line,
// where the line left of it begins and the right edge of a box drawn around the text.
//
// The finder's remembered frame and caret height belong to the main thread; the static
// functions are pure and run on any thread. Pixel positions are columns and rows of a frame,
// row 0 at the top; every range is kept well-formed (an inverted range is empty).
#include <array>
#include <optional>

#include <string>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"
#include "Geometry/TypedLine.h"

namespace moxel {

class CanvasCaret {
public:
    struct Bar {
        int left = 0, right = 0, top = 0, bottom = 0;  // inclusive
        int height() const { return bottom - top + 1; }
        int width() const { return right - left + 1; }
        bool operator==(const Bar&) const = default;
    };
    struct Reading {
        Rect caret;                       // width 0, one caret tall
        bool atLineEnd = false;           // nothing drawn right of the caret on its line
        std::optional<double> boxEdge;    // screen x of a box's right edge around the text
        std::optional<double> lineStart;  // screen x where the line left of the caret begins
        // The caret is a whole character cell (a terminal's block or underline cursor): the
        // host lays its text out on a grid of cells this wide (screen points), one character a
        // cell.
        std::optional<double> cell;
        bool operator==(const Reading&) const = default;
    };
    struct Result {
        Reading reading;
        int caretHeight = 0;  // pixels
        bool operator==(const Result&) const = default;
    };
    // Two frames of one area to compare (the older first).
    struct Pair {
        ScreenFrame previous;
        ScreenFrame current;
        std::optional<int> caretHeight;
        // No caret was found since the last reset: a steady bar standing in both frames counts
        // too (a caret that neither blinks nor moves shows no change).
        bool standing = false;
    };

    // Remembers `frame` and answers the pair to compare when one of the two frames covers the
    // other (the matching crop of the larger one); nothing for the first frame of an area.
    std::optional<Pair> next(const ScreenFrame& frame);
    // Learns the caret height of a found caret.
    void found(const Result& result) { caretHeight_ = result.caretHeight; }
    // Drops the remembered frame and height: the next frame is only remembered.
    void forget() {
        last_.reset();
        caretHeight_.reset();
    }
    // Drops the height only: the caret moved, maybe to a line of another size, and the screen
    // as last seen still tells what the move changed.
    void forgetHeight() { caretHeight_.reset(); }
    std::optional<int> caretHeight() const { return caretHeight_; }

    // A caret that showed up between the pair's frames, else one that vanished (measured in the
    // older frame), else a terminal's steady block cursor standing in both, else (when the pair
    // asks for it) a steady bar standing in both.
    static std::optional<Result> compare(const Pair& pair);
    static std::optional<Result> read(const ScreenFrame& previous, const ScreenFrame& current,
                                      std::optional<int> caretHeight, bool blinkOnly);
    // A terminal's block cursor that does not blink: a solid cell in the colour of the text's
    // ink (the cell's colours swapped), narrower than tall, on a line of text left of it, the same
    // in both frames. `caretHeight` (pixels) when known.
    static std::optional<Bar> steadyBlock(const ScreenFrame& previous, const ScreenFrame& current,
                                          std::optional<int> caretHeight);
    // A caret bar that does not blink: a thin vertical run in the colour of the text's ink (as
    // far from the background as the letters' strokes), the same in both frames, on a line of
    // text left of it and nothing right of it. It is as tall as the line, unlike a letter drawn
    // as a bar (l, I, |): none of the letters' ink reaches its first row, and it reaches below the
    // row most of their ink ends on. `caretHeight` (pixels) when known.
    static std::optional<Bar> steadyBar(const ScreenFrame& previous, const ScreenFrame& current,
                                        std::optional<int> caretHeight);
    static std::optional<Bar> caret(const ScreenFrame& previous, const ScreenFrame& current, std::optional<int> height,
                                    double lower, double upper, bool blinkOnly);
    static std::array<int, 3> background(const ScreenFrame& frame, const Bar& bar);
    // The letters left of `bar` in `frame` rise from its rows to more than a quarter of its
    // height above its top: the bar is lower than its line's letters.
    static bool lettersRiseAbove(const ScreenFrame& frame, const Bar& bar);
    // The reading of a caret found at `bar` in `frame`.
    static Result measure(const ScreenFrame& frame, const Bar& bar);
    // Nothing changed between the pair's frames on the rows of `caret` (screen points): the
    // host has drawn all it had to draw on that line.
    static bool still(const Pair& pair, const Rect& caret);
    static bool still(const ScreenFrame& previous, const ScreenFrame& current, const Rect& caret);

    // The width (screen points) of the cells of a grid the host draws `line` on, one character
    // a cell, ending at the caret (a terminal's, its caret a bar): told from the line's ink in
    // `frame` left of `caret`, starting at `lineStart`, where every letter's cell holds ink across
    // its middle and every space's cell none. Nothing where the ink does not stand so (a face
    // of varying widths), or the line is too short to tell (fewer than 8 characters or no space
    // between letters) or holds other than printable ASCII. A line whose characters the
    // caret's row has no room for is told as `wrappedCell` tells it.
    static std::optional<double> gridCell(const ScreenFrame& frame, const Rect& caret, double lineStart,
                                          const std::string& line);
    // The same for a line the grid wrapped: the caret's row holds its last characters from the
    // row's first cell (at `lineStart`), and the characters before them end the row above, whose
    // last cell is the grid's last (its last ink's, or a cell or two further on where the row
    // broke at spaces), one row's height above. Told from the line's last characters (at most
    // 24, with a space between letters among them), whose cells those rows' ink must fit.
    static std::optional<double> wrappedCell(const ScreenFrame& frame, const Rect& caret, double lineStart,
                                             const std::string& line);

    // The ink of the last words of `line` (at most 24 characters of whole words) left of the
    // caret on a grid of cells `cell` wide (screen points) ending at the caret, one character a
    // cell. Where the words begin on a row above (the line wrapped), the line's last characters
    // on the caret's row, their rectangle their cells' (the pen at the first one's left edge).
    // Nothing where those cells hold no ink.
    static std::optional<TypedLine> gridTail(const ScreenFrame& frame, const Rect& caret, double cell,
                                             const std::string& line);

    // The ink of the last words of `text` left of the caret: the words (at most 4, until 12
    // letters) whose ink segments' widths agree with the words' widths in the reference face.
    // Needs a QGuiApplication (the words are measured with Qt).
    static std::optional<TypedLine> tail(const std::string& text, const ScreenFrame& frame, const Rect& caret,
                                         bool recognized, std::optional<int> minimumLetters);

private:
    std::optional<ScreenFrame> last_;
    std::optional<int> caretHeight_;
};

}  // namespace moxel
