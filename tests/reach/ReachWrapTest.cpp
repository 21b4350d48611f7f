// A Qt 5 markdown editor that soft-wraps its paragraphs in a narrow centred column: a suggestion
// that reaches past the column's edge is typed to its end with Control+F, and the grey text after
// the wrap stands on the typed line, judged by the screen's pixels (the editor's character
// extents of every paragraph but the first are off, which is what the program mends): on the
// typed text's baseline (the editor reports its characters a few pixels above the line it draws)
// and in its fixed-pitch face.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reach/ReachSuite.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel::test::reach {
namespace {

// A rectangle of the screen now, a luma and a "neutral grey" flag a pixel, rows top first;
// empty when it could not be read.
struct Pixels {
    ScreenRect area;
    std::vector<int> luma;
    std::vector<bool> neutral;  // channels within 12 of each other
    int at(int x, int y) const { return luma[std::size_t((y - area.y) * area.width + (x - area.x))]; }
    bool plain(int x, int y) const { return neutral[std::size_t((y - area.y) * area.width + (x - area.x))]; }
};

Pixels grab(const ScreenRect& area) {
    Pixels p;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return p;
    const int sw = DisplayWidth(display, DefaultScreen(display)), sh = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::clamp(area.x, 0, sw), y0 = std::clamp(area.y, 0, sh);
    const int x1 = std::clamp(area.maxX(), 0, sw), y1 = std::clamp(area.maxY(), 0, sh);
    if (x1 > x0 && y1 > y0)
        if (XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                                      AllPlanes, ZPixmap)) {
            p.area = {x0, y0, x1 - x0, y1 - y0};
            for (int y = 0; y < y1 - y0; ++y)
                for (int x = 0; x < x1 - x0; ++x) {
                    const unsigned long px = XGetPixel(image, x, y);
                    const int r = int((px & image->red_mask) >> __builtin_ctzl(image->red_mask));
                    const int g = int((px & image->green_mask) >> __builtin_ctzl(image->green_mask));
                    const int b = int((px & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                    p.luma.push_back((299 * r + 587 * g + 114 * b) / 1000);
                    p.neutral.push_back(std::max({r, g, b}) - std::min({r, g, b}) <= 12);
                }
            XDestroyImage(image);
        }
    XCloseDisplay(display);
    return p;
}

// The baseline of a line's ink counted a row at a time: the lowest row holding a third of the
// fullest row's ink (a descender's rows hold far less: the letters end on the baseline).
std::optional<int> baselineOf(const std::vector<int>& rows, int top) {
    const int most = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
    if (most < 3) return std::nullopt;
    std::optional<int> base;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] * 3 >= most) base = top + int(i);
    return base;
}

// The grey text's core (the suggestion's grey, not its pale edges), any of its ink, and the typed
// text's dark ink, on the editor's pale field.
bool greyCore(const Pixels& px, int x, int y) { return px.plain(x, y) && px.at(x, y) >= 100 && px.at(x, y) <= 190; }
bool greyInk(const Pixels& px, int x, int y) { return px.plain(x, y) && px.at(x, y) >= 100 && px.at(x, y) <= 215; }
bool typedCore(const Pixels& px, int x, int y) { return px.at(x, y) < 100; }

// Why the grey text is not on the typed line, if it is not: it follows the typed ink left of it
// on its row, over no host text, its baseline within a pixel of the typed text's (both judged
// from the pixels, descenders left out), and, the editor's text being set in a fixed-pitch
// face of `cell` px, its words start where the cells of `grey` (the grey text, as far as it
// shows) put them.
std::optional<std::string> offTypedLine(const Placement& p, double cell, const std::string& grey) {
    if (!p.typedInk) return "no typed text just before the grey text";
    const int gap = p.grey.x - p.typedInk->maxX();
    if (gap < -2 || gap > 30) return "the grey text is not right after the typed text (gap " + std::to_string(gap) + " px)";
    if (p.darkUnderGrey > 8) return "the grey text is drawn over the host's own text";
    const int top = std::min(p.grey.y, p.typedInk->y) - 6, bottom = std::max(p.grey.maxY(), p.typedInk->maxY()) + 6;
    const Pixels px = grab({p.typedInk->x, top, p.grey.maxX() - p.typedInk->x, bottom - top});
    if (px.luma.empty()) return "the screen could not be read";
    std::vector<int> greyRows(std::size_t(px.area.height)), typedRows(std::size_t(px.area.height));
    std::vector<bool> greyColumn(std::size_t(std::max(0, p.grey.width)));
    // The typed text's pale edges pass for grey: grey within two pixels of its dark ink is none.
    auto nearTyped = [&](int x, int y) {
        for (int ny = std::max(px.area.y, y - 2); ny < std::min(px.area.maxY(), y + 3); ++ny)
            for (int nx = std::max(px.area.x, x - 2); nx < std::min(px.area.maxX(), x + 3); ++nx)
                if (typedCore(px, nx, ny)) return true;
        return false;
    };
    for (int y = px.area.y; y < px.area.maxY(); ++y) {
        if (y >= p.grey.y && y < p.grey.maxY())
            for (int x = std::max(p.grey.x, px.area.x); x < std::min(p.grey.maxX(), px.area.maxX()); ++x) {
                if (!greyInk(px, x, y) || nearTyped(x, y)) continue;
                greyColumn[std::size_t(x - p.grey.x)] = true;
                greyRows[std::size_t(y - px.area.y)] += greyCore(px, x, y);
            }
        for (int x = px.area.x; x < std::min(p.typedInk->maxX(), px.area.maxX()); ++x)
            typedRows[std::size_t(y - px.area.y)] += typedCore(px, x, y);
    }
    const auto greyBase = baselineOf(greyRows, px.area.y), typedBase = baselineOf(typedRows, px.area.y);
    if (!greyBase || !typedBase) return "no grey or no typed ink to tell a baseline from";
    if (std::abs(*greyBase - *typedBase) > 1)
        return "the grey text's baseline is at " + std::to_string(*greyBase) + ", the typed text's at " +
               std::to_string(*typedBase);

    // Where the grey words' ink starts: after a blank wider than the gaps between letters.
    std::vector<int> starts;
    int blank = 1 << 20;
    for (std::size_t i = 0; i < greyColumn.size(); ++i) {
        if (greyColumn[i] && blank >= std::max(4.0, 0.45 * cell)) starts.push_back(p.grey.x + int(i));
        blank = greyColumn[i] ? 0 : blank + 1;
    }
    std::vector<std::size_t> wordAt;  // the words' first characters in the grey text
    for (std::size_t i = 0; i < grey.size(); ++i)
        if (grey[i] != ' ' && (i == 0 || grey[i - 1] == ' ')) wordAt.push_back(i);
    for (std::size_t k = 1; k < std::min(starts.size(), wordAt.size()); ++k) {
        const double pitch = double(starts[k] - starts[0]) / double(wordAt[k] - wordAt[0]);
        if (std::abs(pitch / cell - 1) > 0.08) {
            std::ostringstream why;
            why << "the grey text's letters are " << pitch << " px apart (its word " << k + 1 << " starts at "
                << starts[k] << ", the first at " << starts[0] << "), the editor's cells " << cell
                << " px: it is not drawn in the editor's fixed-pitch face";
            return why.str();
        }
    }
    return std::nullopt;
}

class ReachWrap : public ReachSuite {
protected:
    // The grey text shown now, once it settles on the typed line (the last look within a
    // moment), and why it is not on that line if it never does.
    std::pair<std::optional<Placement>, std::optional<std::string>> settledGrey(std::optional<Placement> shown,
                                                                                  double cell, const std::string& grey) {
        std::optional<std::string> problem = shown ? offTypedLine(*shown, cell, grey) : std::optional<std::string>("no grey text");
        for (int i = 0; problem && i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (auto again = desk().suggestion()) {
                shown = again;
                problem = offTypedLine(*again, cell, grey);
            }
        }
        return {shown, problem};
    }

    // The field's text once it holds more whole words of `whole` than `before` (or `before`
    // when none came within a while).
    std::string moreWordsOf(const std::string& whole, const std::string& before) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < until) {
            auto read = desk().text();
            if (read && read->size() > before.size() && whole.compare(0, read->size(), *read) == 0 &&
                (read->size() == whole.size() || whole[read->size()] == ' '))
                return *read;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return before;
    }
};

// A short paragraph, then a phrase ending some ten characters before the column's edge: its
// suggestion runs past the edge, Control+F types it (piece by piece where the grey text stops
// at the field's edge), the editor wraps it onto the paragraph's next line, and the next
// suggestion there is drawn after the typed words on that line, not a line higher over the
// paragraph's first line.
TEST_F(ReachWrap, ASuggestionAcrossTheColumnsEdgeIsTakenToItsEnd) {
    open("ghostwriter");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    const std::string above = "Dear Anna,\n";
    const std::string filler =
        "We walked along the river all afternoon and talked about the garden, the new fence and the "
        "apple trees by the shed";
    ASSERT_TRUE(desk().type("Dear Anna,"));
    ASSERT_TRUE(desk().key("Return"));
    ASSERT_TRUE(desk().type(filler));
    ASSERT_EQ(desk().textOnce(above + filler), above + filler) << desk().diagnostics();
    // Where the column wraps the filler: its first character on the paragraph's second line.
    const int start = static_cast<int>(above.size());
    auto first = desk().rangeBox(start, start + 1);
    ASSERT_TRUE(first) << "the field's characters have no place on screen" << desk().diagnostics();
    int wrapAt = 0;
    for (int i = 1; i < static_cast<int>(filler.size()) && !wrapAt; ++i)
        if (auto box = desk().rangeBox(start + i, start + i + 1); box && box->y > first->y + first->height / 2)
            wrapAt = i;
    ASSERT_GT(wrapAt, static_cast<int>(typed.size() + 12)) << "the filler did not wrap" << desk().diagnostics();
    // The editor's cell: its fixed-pitch face's advance, from where the first line's characters start.
    auto twentieth = desk().rangeBox(start + 20, start + 21);
    ASSERT_TRUE(twentieth) << desk().diagnostics();
    const double cell = (twentieth->x - first->x) / 20.0;
    ASSERT_TRUE(desk().key("Escape"));
    ASSERT_TRUE(desk().key("ctrl+a BackSpace"));
    ASSERT_EQ(desk().textOnce(""), "") << desk().diagnostics();

    const std::size_t cut = filler.rfind(' ', wrapAt - 10 - typed.size());
    ASSERT_NE(cut, std::string::npos);
    const std::string phrase = above + filler.substr(0, cut + 1) + typed;
    const std::string whole = phrase + reply;
    ASSERT_TRUE(desk().type("Dear Anna,"));
    ASSERT_TRUE(desk().key("Return"));
    ASSERT_TRUE(desk().type(phrase.substr(above.size())));
    ASSERT_EQ(desk().textOnce(phrase), phrase) << desk().diagnostics();

    // Each piece of the reply shown is typed by Control+F until the whole reply is in.
    std::string now = phrase;
    std::optional<Placement> firstShown;
    for (int piece = 0; now != whole; ++piece) {
        ASSERT_LT(piece, 4) << "the reply was not typed in whole by Control+F" << desk().diagnostics();
        auto [shown, problem] = settledGrey(desk().awaitSuggestion(), cell, whole.substr(now.size()));
        ASSERT_TRUE(shown) << "no grey text after \"" << now << "\"" << desk().diagnostics();
        if (problem) desk().saveShot("piece " + std::to_string(piece));
        EXPECT_FALSE(problem) << "after \"" << now << "\": " << *problem << desk().diagnostics();
        if (!firstShown) firstShown = shown;
        ASSERT_TRUE(desk().key("ctrl+f"));
        const std::string before = now;
        now = moreWordsOf(whole, before);
        ASSERT_NE(now, before) << "Control+F typed no whole words of the reply" << desk().diagnostics();
    }

    // The next suggestion, at the caret after the wrap: the stand-in's reply again (its words
    // start where they did, whatever their case).
    auto [next, problem] = settledGrey(desk().awaitSuggestion(), cell, reply);
    ASSERT_TRUE(next) << "no grey text after the reply" << desk().diagnostics();
    if (problem) desk().saveShot("after the wrap");
    EXPECT_FALSE(problem) << "after the wrap: " << *problem << desk().diagnostics();
    // It stands a line below the first grey text: the reply did reach past the column's edge.
    EXPECT_GT(next->grey.y, firstShown->grey.y + firstShown->grey.height / 2)
        << "the grey text after the reply stands no lower than the first: the reply did not reach past the "
           "column's edge, or the grey text after it is drawn on the line above" << desk().diagnostics();
}

}  // namespace
}  // namespace moxel::test::reach
