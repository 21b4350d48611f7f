// A Qt 5 markdown editor that soft-wraps its paragraphs in a narrow centred column: a suggestion
// that reaches past the column's edge is typed to its end with Control+F, and the grey text after
// the wrap stands on the typed line, judged by the screen's pixels (the editor's character
// extents of every paragraph but the first are off, which is what the program mends).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "reach/ReachSuite.h"

namespace moxel::test::reach {
namespace {

// Why the grey text is not on the typed line, if it is not: it follows the typed ink left of it
// on its row, over no host text. Its baseline is held to the typed ink's within half its
// height, as the typed words may carry descenders (which their ink counts) and this case is
// about the line, not the baseline on it.
std::optional<std::string> offTypedLine(const Placement& p) {
    if (!p.typedInk) return "no typed text just before the grey text";
    const int gap = p.grey.x - p.typedInk->maxX();
    if (gap < -2 || gap > 30) return "the grey text is not right after the typed text (gap " + std::to_string(gap) + " px)";
    if (p.darkUnderGrey > 8) return "the grey text is drawn over the host's own text";
    if (std::abs(p.greyBaseline - p.typedBaseline) > p.grey.height / 2)
        return "the grey text's baseline is at " + std::to_string(p.greyBaseline) + ", the typed text's at " +
               std::to_string(p.typedBaseline);
    return std::nullopt;
}

class ReachWrap : public ReachSuite {
protected:
    // The grey text shown now, once it settles on the typed line (the last look within a
    // moment), and why it is not on that line if it never does.
    std::pair<std::optional<Placement>, std::optional<std::string>> settledGrey(std::optional<Placement> shown) {
        std::optional<std::string> problem = shown ? offTypedLine(*shown) : std::optional<std::string>("no grey text");
        for (int i = 0; problem && i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (auto again = desk().suggestion()) {
                shown = again;
                problem = offTypedLine(*again);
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
        auto [shown, problem] = settledGrey(desk().awaitSuggestion());
        ASSERT_TRUE(shown) << "no grey text after \"" << now << "\"" << desk().diagnostics();
        if (problem) desk().saveShot("piece " + std::to_string(piece));
        EXPECT_FALSE(problem) << "after \"" << now << "\": " << *problem << desk().diagnostics();
        if (!firstShown) firstShown = shown;
        ASSERT_TRUE(desk().key("ctrl+f"));
        const std::string before = now;
        now = moreWordsOf(whole, before);
        ASSERT_NE(now, before) << "Control+F typed no whole words of the reply" << desk().diagnostics();
    }

    // The next suggestion, at the caret after the wrap.
    auto [next, problem] = settledGrey(desk().awaitSuggestion());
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
