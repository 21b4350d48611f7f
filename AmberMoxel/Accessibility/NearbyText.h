#pragma once
// The text a user sees around the focused field of another application (a dialog's message,
// a form's labels, the mail being answered), gathered from the host's accessibility tree
// outward from the field and written as one plain text in reading order, nearest first.
//
// Runs on the calling thread, blocking on accessibility calls; keeps no state between calls.
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/TextFieldAccess.h"
#include "Geometry/Geometry.h"
#include "Platform/Clock.h"

namespace moxel {

class NearbyText {
public:
    // One piece of text on screen.
    struct Piece {
        std::string text;   // trimmed of white space and line breaks at both ends
        Rect frame;         // on screen, in points
        bool form = false;  // the value of a single-line text field or text area
        bool operator==(const Piece&) const = default;
    };

    // What the walk around a field found.
    struct Tree {
        std::vector<Piece> pieces;        // in the order they were collected
        std::optional<std::string> title;  // the title of the window holding the field
        std::optional<Rect> window;        // that window's frame
        std::optional<Rect> dialog;        // the nearest sheet or dialog holding the field
    };

    static constexpr double walkSeconds = 0.15;   // time allowed for collecting
    static constexpr int elementLimit = 3000;     // most elements visited in one walk
    static constexpr int characterLimit = 4500;   // characters after which the walk stops
    static constexpr double elementTimeout = 0.05;
    static constexpr int windowSteps = 40;        // parent reads to find the window afterwards
    static constexpr int budget = 1500;           // characters of one selection
    static constexpr int titleLength = 120;
    static constexpr double columnWidth = 400;
    static constexpr double lineTolerance = 4;

    static constexpr int writingWanted = 80;      // characters of prose below which the screen is read
    static constexpr double bigField = 0.6;       // share of the window a field may cover and be read from the screen

    // The walk around a field and what it chose, before the screen is looked at.
    struct Walk {
        std::string text;                // the text chosen from the accessibility tree
        std::string title;               // the title line (empty: none)
        std::optional<Rect> window;      // the frame of the window holding the field
        std::optional<Rect> dialog;      // the nearest sheet or dialog holding it
        Rect around;                     // the field's frame, else its caret
        std::string excluded;            // the field's own text
        pid_t pid = 0;
        // The tree gave little prose, the field leaves room in its window and captures of the
        // screen work: the window is worth reading from the screen.
        bool screenWanted = false;
    };

    // The nearby text of a field: the window title (unless it is the application's name) and
    // the chosen text, separated by a blank line; empty when nothing fits. `uptime` times the
    // walk.
    static std::string read(const FieldSnapshot& snapshot, TextFieldAccess& access, const Clock& uptime);
    // The walk of `read`; `screenGranted` tells whether captures of the screen work now.
    static Walk walk(const FieldSnapshot& snapshot, TextFieldAccess& access, const Clock& uptime, bool screenGranted);
    // The text of the screen chosen among the pieces recognised in the window: everything
    // outside the dialog holding the field (first), and in the field's column inside it.
    static std::string fromScreen(const Walk& walk, const std::vector<Piece>& recognised);
    // The nearby text: the title line and the longer of the tree's text and the screen's (the
    // tree's when they are as long).
    static std::string finish(const Walk& walk, const std::optional<std::string>& screen);

    // How much prose the pieces hold: the choice among them without the values typed into
    // forms, and without any piece of the same text as one.
    static std::string writing(const std::vector<Piece>& pieces, const Rect& around, const std::optional<Rect>& visible,
                               const std::string& excluding);

    // The walk outward from the field's element, collecting text pieces until `deadline` on
    // `uptime`, `limit` elements or the character limit.
    static Tree tree(const ElementRef& field, TextFieldAccess& access, const Clock& uptime, Clock::Instant deadline,
                     int limit);

    // The text chosen among pieces: those in the field's column (or, with a dialog `over`,
    // outside it), not on the field, visible, with a letter and not part of the field's own
    // text, nearest first within `limit` characters, written in reading order.
    static std::string select(const std::vector<Piece>& pieces, const Rect& around, const std::optional<Rect>& visible,
                              const std::string& excluding, const std::optional<Rect>& over, int limit);

    // A rectangle from a position and a size, when both are wider and taller than 1 point.
    static std::optional<Rect> frame(const std::optional<AccessValue>& position, const std::optional<AccessValue>& size);
};

}  // namespace moxel
