// Telling a host that draws every character one width (a terminal) from one whose characters
// vary, by how far its caret moves for the keys typed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Screen/TypedPitch.h"

namespace moxel {
namespace {

// Widths of a varying face: narrow i, l and the space, wide m and w, the rest between.
double varyingWidth(const std::string& text) {
    static const std::map<char, double> widths{{'i', 3}, {'l', 3}, {' ', 3}, {'m', 10}, {'w', 9}};
    double w = 0;
    for (char c : text) w += widths.count(c) ? widths.at(c) : 6;
    return w;
}

// Types `keys`, a group at a time, the caret found after each group where the host puts it:
// `cell` points per character for a host of one width, else each group's varying width times
// `scale`.
std::optional<bool> judged(const std::vector<std::string>& keys, std::optional<double> cell, double scale = 1.4) {
    TypedPitch pitch(varyingWidth);
    std::string typed;
    double x = 100;
    pitch.caretAt(typed, x, 50, 16);
    for (const std::string& group : keys) {
        typed += group;
        x += cell ? *cell * double(group.size()) : varyingWidth(group) * scale;
        pitch.caretAt(typed, x, 50, 16);
    }
    return pitch.fixedPitch();
}

TEST(TypedPitch, TheCaretsMovesTellOneWidthFromWidthsThatVary) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::optional<double> cell;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"a terminal: i and m move the caret alike", {"i", "m", "l", "w", "e"}, 8.4, true},
        {"a terminal typed a few keys at a time", {"Thi", "s is", " mim", "e"}, 9, true},
        {"varying widths: the caret moves as the letters are wide", {"i", "m", "l", "w", "e"}, std::nullopt, false},
        {"varying widths in groups", {"Thi", "s is", " mim", "e"}, std::nullopt, false},
        {"letters of one width in either face tell nothing", {"a", "e", "o", "n"}, 9, std::nullopt},
        {"one move tells nothing", {"im"}, 9, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(judged(c.keys, c.cell), c.expected) << c.name;
}

TEST(TypedPitch, OnlyMovesAlongOneLineForTheKeysTypedCount) {
    TypedPitch pitch(varyingWidth);
    // A line break, a backspace and a caret on another line make no step; the steps of a
    // terminal's line still decide.
    pitch.caretAt("", 100, 50, 16);
    pitch.caretAt("i", 109, 50, 16);
    pitch.caretAt("i\n", 100, 66, 16);  // the next line
    pitch.caretAt("i\nm", 109, 66, 16);
    pitch.caretAt("i\n", 100, 66, 16);  // backspace
    pitch.caretAt("i\nw", 109, 66, 16);
    pitch.caretAt("i\nwl", 118, 66, 16);
    EXPECT_EQ(pitch.fixedPitch(), std::optional<bool>(true));
    // The caret put elsewhere in the field: what was seen still holds, the next move starts anew.
    pitch.caretMoved();
    pitch.caretAt("i\nwlm", 300, 66, 16);
    EXPECT_EQ(pitch.fixedPitch(), std::optional<bool>(true));
    // Another field: nothing seen counts.
    pitch.forget();
    EXPECT_EQ(pitch.fixedPitch(), std::nullopt);
}

}  // namespace
}  // namespace moxel
