// The program in the applications people use, each from Debian's archive on a desktop of its
// own with a window manager: typed into as a user types, the grey text shows at the caret on
// its line, the word-accept and whole-accept keys type it in, and the field reads back exactly,
// on the first line and on the second.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "reach/ReachSuite.h"

namespace moxel::test::reach {
namespace {

class Reach : public ReachSuite {
protected:
    // The phrase typed at the caret, its suggestion checked on screen, one word taken with Tab
    // and the rest with Control+F; `before` is what the field holds ahead of the phrase.
    void typeAndAccept(const std::string& before, const char* line) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(desk().type(typed));
        ASSERT_EQ(desk().textOnce(before + typed), before + typed) << desk().diagnostics();
        auto shown = awaitShown(before + typed);
        ASSERT_TRUE(shown) << "no grey text after the typed words" << desk().diagnostics();
        auto problem = settledOffLine(*shown);
        if (problem) desk().saveShot(line);
        EXPECT_FALSE(problem) << *problem << desk().diagnostics();

        const std::size_t took = tookCount();
        ASSERT_TRUE(desk().key("Tab"));
        ASSERT_EQ(desk().textOnce(before + typed + firstWord), before + typed + firstWord) << desk().diagnostics();
        // The rest is judged once the program has settled the word: the grey text on screen
        // before that may still be the whole suggestion.
        EXPECT_EQ(awaitTook(took), "took") << "the word taken was not confirmed" << desk().diagnostics();
        EXPECT_TRUE(desk().awaitSuggestion()) << "the rest was not left shown after one word" << desk().diagnostics();
        ASSERT_TRUE(desk().key("ctrl+f"));
        ASSERT_EQ(desk().textOnce(before + typed + reply), before + typed + reply) << desk().diagnostics();
    }

    // The program's records of words taken, and the outcome of the first one after `count`
    // (nothing when none ended within a while).
    std::size_t tookCount() {
        std::size_t n = 0;
        for (const auto& record : desk().records()) n += record.value("kind", "") == "took";
        return n;
    }
    std::optional<std::string> awaitTook(std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::size_t n = 0;
            for (const auto& record : desk().records())
                if (record.value("kind", "") == "took" && n++ == count) return record.value("outcome", "");
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Why the grey text is not on the typed text's line, if it is not. The drawing may still
    // settle onto the line: the last look within a moment is judged.
    std::optional<std::string> settledOffLine(const Placement& shown) {
        auto problem = offLine(shown);
        for (int i = 0; problem && i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (auto again = desk().suggestion()) problem = offLine(*again);
        }
        return problem;
    }

    // The grey text after the typed words. A request that ran out of time on a loaded machine
    // is asked again as a user would, by typing the last letter again; whatever else ended it
    // stands.
    std::optional<Placement> awaitShown(const std::string& expected) {
        for (int again = 0;; ++again) {
            auto shown = desk().awaitSuggestion();
            if (shown || again == 3) return shown;
            auto outcome = desk().lastAskedOutcome();
            if (outcome != "timeout" && outcome != "late") return shown;
            if (!desk().key("BackSpace") || !desk().type(expected.substr(expected.size() - 1))) return shown;
            if (desk().textOnce(expected) != expected) return shown;
        }
    }

    void twoLines(const std::string& field = "") {
        ASSERT_TRUE(desk().awaitReady(field)) << "the program never showed a suggestion" << desk().diagnostics();
        typeAndAccept("", "first line");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(desk().key("Return"));
        // A paragraph of a word processor is a field of its own.
        std::string above = desk().app().kind == HostKind::writer ? "" : typed + reply + "\n";
        typeAndAccept(above, "second line");
    }
};

// Each application's suite starts it once; a browser or the word processor takes longer to
// come up than an editor.
class ReachMousepad : public Reach {};
class ReachGedit : public Reach {};
class ReachGnomeTextEditor : public Reach {};
class ReachFeatherpad : public Reach {};
class ReachKwrite : public Reach {};
class ReachWriter : public Reach {};
class ReachFirefox : public Reach {};
class ReachChromium : public Reach {};

TEST_F(ReachMousepad, SuggestsAndTakesOnTwoLines) {
    open("mousepad");
    if (!HasFatalFailure()) twoLines();
}

TEST_F(ReachGedit, SuggestsAndTakesOnTwoLines) {
    open("gedit");
    if (!HasFatalFailure()) twoLines();
}

TEST_F(ReachGnomeTextEditor, SuggestsAndTakesOnTwoLines) {
    open("gnome-text-editor");
    if (!HasFatalFailure()) twoLines();
}

TEST_F(ReachFeatherpad, SuggestsAndTakesOnTwoLines) {
    open("featherpad");
    if (!HasFatalFailure()) twoLines();
}

// A first line longer than the window is wide, wrapped by the editor: the phrase on the next
// line gets its grey text on its own line, not on the wrapped line above it.
TEST_F(ReachFeatherpad, SuggestsAfterASoftWrap) {
    open("featherpad");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    const std::string wrapped =
        "We walked along the river all afternoon and talked about the garden, the new fence, the "
        "apple trees by the shed and the long summer evenings we spent there when we were young";
    ASSERT_TRUE(desk().type(wrapped));
    ASSERT_TRUE(desk().key("Escape"));
    ASSERT_TRUE(desk().key("Return"));
    ASSERT_EQ(desk().textOnce(wrapped + "\n"), wrapped + "\n") << desk().diagnostics();
    typeAndAccept(wrapped + "\n", "after a soft wrap");
}

// The phrase typed near the end of a visual line, so that its suggestion runs past the editor's
// soft wrap: the grey text shown is what fits before the wrap and Control+F types it; the rest
// then shows on the next visual line, at the caret, and Control+F types it too.
TEST_F(ReachFeatherpad, ASuggestionAcrossASoftWrapIsTakenToItsEnd) {
    open("featherpad");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    const std::string filler =
        "We walked along the river all afternoon and talked about the garden, the new fence, the "
        "apple trees by the shed and the long summer evenings we spent there when we were young";
    // Where the editor wraps this text: the first character on the second visual line.
    ASSERT_TRUE(desk().type(filler));
    ASSERT_EQ(desk().textOnce(filler), filler) << desk().diagnostics();
    auto first = desk().rangeBox(0, 1);
    ASSERT_TRUE(first) << "the field's characters have no place on screen" << desk().diagnostics();
    int wrapAt = 0;
    for (int i = 1; i < static_cast<int>(filler.size()) && !wrapAt; ++i)
        if (auto box = desk().rangeBox(i, i + 1); box && box->y > first->y + first->height / 2) wrapAt = i;
    ASSERT_GT(wrapAt, static_cast<int>(typed.size() + 12)) << "the filler did not wrap" << desk().diagnostics();
    ASSERT_TRUE(desk().key("Escape"));
    ASSERT_TRUE(desk().key("ctrl+a BackSpace"));
    ASSERT_EQ(desk().textOnce(""), "") << desk().diagnostics();

    // The same words again up to a word's end that leaves the phrase ending some ten characters
    // before the wrap, so that the suggestion's words reach past it.
    const std::size_t cut = filler.rfind(' ', wrapAt - 10 - typed.size());
    ASSERT_NE(cut, std::string::npos);
    const std::string phrase = filler.substr(0, cut + 1) + typed;
    const std::string whole = phrase + reply;
    ASSERT_TRUE(desk().type(phrase));
    ASSERT_EQ(desk().textOnce(phrase), phrase) << desk().diagnostics();
    auto shown = awaitShown(phrase);
    ASSERT_TRUE(shown) << "no grey text after the typed words" << desk().diagnostics();
    auto problem = settledOffLine(*shown);
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();

    // What the keys take is the grey text shown, the words that fit before the field's edge;
    // the rest then shows at the caret, after the wrap on the next visual line, until the whole
    // reply is typed.
    std::string now = phrase;
    std::optional<Placement> last = shown;
    for (int piece = 0; now != whole; ++piece) {
        ASSERT_LT(piece, 4) << "the reply was not typed in whole by Control+F" << desk().diagnostics();
        if (piece > 0) {
            last = desk().awaitSuggestion();
            ASSERT_TRUE(last) << "the rest of the suggestion was not shown after \"" << now << "\""
                              << desk().diagnostics();
            // A piece after the wrap stands at the caret on its new line, judged by the caret's
            // own box: a word typed at the wrap may carry descenders, which its ink would count.
            const int firstLine = shown->grey.y + shown->grey.height / 2;
            std::optional<ScreenRect> caret = desk().caretBox();
            if (caret && caret->y > firstLine) {
                auto atCaret = [&] {
                    caret = desk().caretBox();
                    if (!caret) return false;
                    const int middle = last->grey.y + last->grey.height / 2;
                    return std::abs(last->grey.x - caret->maxX()) <= 12 && middle >= caret->y &&
                           middle <= caret->maxY();
                };
                for (int look = 0; !atCaret() && look < 20; ++look) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (auto again = desk().suggestion()) last = again;
                }
                if (!atCaret()) desk().saveShot("after the wrap");
                EXPECT_TRUE(atCaret()) << "the grey text after the wrap stands at " << last->grey.x << ","
                                       << last->grey.y << ", not at the caret" << desk().diagnostics();
            }
        }
        ASSERT_TRUE(desk().key("ctrl+f"));
        // The field holds more whole words of the reply.
        const std::string before = now;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (now == before && std::chrono::steady_clock::now() < until) {
            auto read = desk().text();
            if (read && read->size() > before.size() && whole.compare(0, read->size(), *read) == 0 &&
                (read->size() == whole.size() || whole[read->size()] == ' '))
                now = *read;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(now, before) << "Control+F typed no whole words of the reply" << desk().diagnostics();
    }
    // The last piece stood on a line below the first: the suggestion did reach past the wrap.
    EXPECT_GT(last->grey.y, shown->grey.y + shown->grey.height / 2)
        << "the suggestion did not reach past the wrap, so the case proved nothing" << desk().diagnostics();
}

TEST_F(ReachKwrite, SuggestsAndTakesOnTwoLines) {
    open("kwrite");
    if (!HasFatalFailure()) twoLines();
}

// KDE's full editor with its default plugins: a language server client among them reports
// transient objects focused after edits ("No LSP server for this document.").
class ReachKate : public Reach {};

TEST_F(ReachKate, SuggestsAndTakesOnTwoLines) {
    open("kate");
    if (!HasFatalFailure()) twoLines();
}

TEST_F(ReachWriter, SuggestsAndTakesOnTwoLines) {
    open("writer");
    if (!HasFatalFailure()) twoLines();
}

TEST_F(ReachFirefox, TextareaSuggestsAndTakesOnTwoLines) {
    open("firefox");
    if (!HasFatalFailure()) twoLines("area");
}

TEST_F(ReachFirefox, ContentEditableSuggestsAndTakesOnTwoLines) {
    open("firefox");
    if (!HasFatalFailure()) twoLines("edit");
}

// Registered to run on a desktop without a window manager: no window is named the active one,
// the input focus is left to follow the pointer, and the field had focus before the program
// started, so no focus event names the application either.
class ReachWithoutWindowManager : public Reach {};

TEST_F(ReachWithoutWindowManager, SuggestsInTheWindowUnderThePointer) {
    desk_ = std::make_unique<ReachDesk>(*application("firefox"));
    if (auto problem = desk().startApplication()) FAIL() << *problem << desk().diagnostics();
    // The pointer comes over the field (and the keyboard with it) before the program starts.
    ASSERT_TRUE(desk().pointAt("area")) << "the field has no place on screen" << desk().diagnostics();
    if (auto problem = desk().startProgram()) FAIL() << *problem << desk().diagnostics();
    ASSERT_TRUE(desk().awaitReady("area")) << "the program never showed a suggestion" << desk().diagnostics();
    // The accepted words are typed into the same window: the key poster finds it as the reader does.
    typeAndAccept("", "first line");
}

TEST_F(ReachChromium, TextareaSuggestsAndTakesOnTwoLines) {
    open("chromium");
    if (!HasFatalFailure()) twoLines("area");
}

TEST_F(ReachChromium, ContentEditableSuggestsAndTakesOnTwoLines) {
    open("chromium");
    if (!HasFatalFailure()) twoLines("edit");
}

// A terminal's shell line: the terminal's text and cursor, its line typed into. One line only,
// since Return would run it.
class ReachTerminal : public Reach {
protected:
    void promptLine();
};
// The same at the terminal's default cursor, a block.
class ReachTerminalBlockCursor : public ReachTerminal {};

TEST_F(ReachTerminal, SuggestsAndTakesOnThePromptLine) {
    open("xfce4-terminal");
    if (!HasFatalFailure()) promptLine();
}

TEST_F(ReachTerminalBlockCursor, SuggestsAndTakesOnThePromptLine) {
    open("xfce4-terminal-block");
    if (!HasFatalFailure()) promptLine();
}

// Escape ("not now") under openbox, which holds Alt+Escape for itself: the grey text goes, and
// the key is the program's, not the shell's (which would take it as the start of a Meta key and
// put its next key to another use).
TEST_F(ReachTerminal, EscapeTakesTheGreyTextAwayAndTypesNothing) {
    open("xfce4-terminal");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
    ASSERT_TRUE(awaitShown(typed)) << "no grey text after the typed words" << desk().diagnostics();
    ASSERT_TRUE(desk().key("Escape"));
    EXPECT_TRUE(desk().awaitNoSuggestion()) << "the grey text stayed after Escape" << desk().diagnostics();
    EXPECT_EQ(desk().textOnce(typed), typed) << "Escape reached the shell's line" << desk().diagnostics();
}

// The whole suggestion is taken at once: after a single word, a busy machine may not have drawn
// the word in time, and then the rest is withdrawn (the word stays typed).
void ReachTerminal::promptLine() {
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
    auto shown = awaitShown(typed);
    ASSERT_TRUE(shown) << "no grey text after the typed words" << desk().diagnostics();
    auto problem = settledOffLine(*shown);
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();
    // The model is asked for the shell's line and what precedes it: the empty rows of the
    // screen under it are no text after the caret.
    auto asked = desk().prompts();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().find("Text already after the insertion point"), std::string::npos)
        << "the screen's empty rows were sent as text after the caret:\n" << asked.back();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_EQ(desk().textOnce(typed + reply), typed + reply) << desk().diagnostics();
}

// Our Qt host's plain text editor: the grey text on the typed text's baseline.
class ReachQtHost : public Reach {};

TEST_F(ReachQtHost, SuggestsAndTakesOnTwoLines) {
    open("qt");
    if (!HasFatalFailure()) twoLines();
}

// Terminals that tell the accessibility bus nothing of their text, read from the screen: the
// caret is found there, the words before it are read from there, and the grey text's words are
// typed into the terminal, which hands its lines to `cat`.
class ReachScreenTerminal : public Reach {
protected:
    // Types `words` on the terminal's line (a key every `everyMs` when given), takes the whole
    // suggestion and sends the line.
    void screenLine(const std::string& words, std::optional<int> everyMs = std::nullopt) {
        SCOPED_TRACE(words);
        if (everyMs) {
            ASSERT_TRUE(desk().tapText(words, *everyMs));
        } else {
            ASSERT_TRUE(desk().type(words));
        }
        ASSERT_TRUE(desk().awaitSuggestion()) << "no grey text after the typed words" << desk().diagnostics();
        ASSERT_TRUE(desk().key("ctrl+f"));
        ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
        // The posted words are drawn before the line is sent.
        ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
        ASSERT_EQ(sendLine(words + reply), words + reply) << desk().diagnostics();
    }
};

// A Qt terminal at its default cursor, a block that does not blink.
TEST_F(ReachScreenTerminal, SuggestsAtASteadyBlockCursor) {
    open("qterminal");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    screenLine(typed);
}

// The same terminal at its default width, the phrase typed so that it ends a few columns before
// the window's right edge and the reply runs past it: the grey text shown is the reply's words
// that fit in the window, Control+F types them, and the rest then shows at the caret, the
// words the terminal wraps onto its next row among them, until Control+F has typed the whole
// reply.
class ReachScreenTerminalEdge : public ReachScreenTerminal {
protected:
    std::size_t took() {
        std::size_t n = 0;
        for (const auto& record : desk().records()) n += record.value("kind", "") == "took";
        return n;
    }

    // The phrase typed to end `left` columns before the edge, after words of filler.
    void edgeLine(int left) {
        SCOPED_TRACE(std::to_string(left) + " columns left after the phrase");
        auto columns = desk().columns();
        auto window = desk().applicationWindow();
        ASSERT_TRUE(columns && window) << "the terminal's size is not known" << desk().diagnostics();
        const std::string words =
            "We walked along the river all afternoon and talked about the garden, the new fence, the "
            "apple trees by the shed and the long summer evenings we spent there when we were young";
        const int ahead = *columns - left - int(typed.size());
        ASSERT_TRUE(ahead > 2 && ahead < int(words.size())) << *columns << " columns";
        std::string filler = words.substr(0, std::size_t(ahead));
        if (filler[filler.size() - 2] == ' ') filler[filler.size() - 2] = '.';
        filler.back() = ' ';
        const std::string line = filler + typed;
        ASSERT_TRUE(desk().type(line));
        auto first = desk().awaitSuggestion();
        ASSERT_TRUE(first) << "no grey text after the typed words" << desk().diagnostics();
        // What fits is in the window; a first word that does not fit at all is drawn whole.
        if (left > int(firstWord.size())) {
            if (first->grey.maxX() > window->maxX()) desk().saveShot("at the edge");
            EXPECT_LE(first->grey.maxX(), window->maxX())
                << "the grey text runs past the window's right edge at " << window->maxX() << desk().diagnostics();
        }

        // Control+F until no grey text is left of the suggestion; each press waits for the
        // program's record of the words it typed. The rest is told from a picture of what stood
        // before by its place, and from the next suggestion (asked once the whole one was
        // taken) by the model's being asked again.
        const std::size_t asked = desk().prompts().size();
        std::optional<Placement> last = first;
        for (int piece = 0;; ++piece) {
            ASSERT_LT(piece, 4) << "the reply was not typed in whole by Control+F" << desk().diagnostics();
            const std::size_t before = took();
            ASSERT_TRUE(desk().key("ctrl+f"));
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (took() == before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_GT(took(), before) << "Control+F typed nothing" << desk().diagnostics();
            std::string outcome;
            for (const auto& record : desk().records())
                if (record.value("kind", "") == "took") outcome = record.value("outcome", "");
            ASSERT_EQ(outcome, "took") << "the words typed were not confirmed" << desk().diagnostics();
            std::optional<Placement> next;
            until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!next && desk().prompts().size() == asked && std::chrono::steady_clock::now() < until) {
                auto now = desk().suggestion();
                if (now && (now->grey.x != last->grey.x || now->grey.y != last->grey.y)) next = now;
                else std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!next || desk().prompts().size() != asked) break;
            last = next;
        }
        // The last piece stood on the row below the first: the reply did reach past the edge.
        EXPECT_GT(last->grey.y, first->grey.y + first->grey.height / 2)
            << "no piece of the suggestion stood on the next row" << desk().diagnostics();
        // The next suggestion may show by now: Return is no accept key.
        ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
        ASSERT_EQ(sendLine(line + reply), line + reply) << desk().diagnostics();
    }
};

TEST_F(ReachScreenTerminalEdge, ASuggestionAtTheWindowsEdgeIsTakenToItsEnd) {
    open("qterminal");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    // " lovely spring" fits, " lovely" fits, nothing fits.
    for (int left : {17, 10, 4}) {
        edgeLine(left);
        if (HasFatalFailure()) return;
    }
}

// xterm as it starts with no options: its core bitmap font's one-pixel strokes and a steady
// block the line's height, which the letters' descenders reach down to. Typed slowly (a key
// every 200 ms), then as a burst on the next line.
// A suite of its own: a suite's desk is opened once, by its first case.
class ReachDefaultXterm : public ReachScreenTerminal {};

TEST_F(ReachDefaultXterm, SuggestsAtTheDefaultXtermBlock) {
    open("xterm-default");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    screenLine("I will be happy to", 200);
    if (HasFatalFailure()) return;
    screenLine("Thank you for your reply", 0);
}

// A word processor that draws its own page and tells the accessibility bus nothing of its text
// (AbiWord, at a GTK desktop's default blink): it hides its caret while keys come and shows it
// again only a whole blink after the last one. Five lines typed one after the other each get
// their grey text, and the whole suggestion taken is confirmed on screen. (Before, the caret was
// looked for 1.2 s from the read's start, and on most lines it showed too late to be confirmed.)
// The grey text stands on the typed words' baseline from the first line on, before and after its
// face is measured (before, the face estimated for a page whose ink matched no face well enough
// put it three to four pixels low).
class ReachScreenWriter : public Reach {
protected:
    // Grey text after the words typed; a request that ran out of time on a loaded machine is
    // asked again as a user would, by typing the last letter again.
    std::optional<Placement> awaitGrey() {
        for (int again = 0;; ++again) {
            if (auto shown = desk().awaitSuggestion()) return shown;
            auto outcome = desk().lastAskedOutcome();
            if (again == 3 || (outcome != "timeout" && outcome != "late")) return std::nullopt;
            if (!desk().key("BackSpace") || !desk().type(typed.substr(typed.size() - 1))) return std::nullopt;
        }
    }
    // Why the grey text does not stand on the typed words' baseline right after them, if it
    // does not, from the last look within a moment. (The key cap that comes beside the grey text
    // meanwhile is no concern here.)
    std::optional<std::string> settledOnBaseline(Placement shown) {
        auto problem = [](const Placement& p) -> std::optional<std::string> {
            if (!p.typedInk) return "no typed text just before the grey text";
            const int gap = p.grey.x - p.typedInk->maxX();
            if (gap < -2 || gap > 30) return "the grey text is not right after the typed text (gap " + std::to_string(gap) + " px)";
            if (std::abs(p.greyBaseline - p.typedBaseline) > 1)
                return "the grey text's baseline is at " + std::to_string(p.greyBaseline) + ", the typed text's at " +
                       std::to_string(p.typedBaseline);
            return std::nullopt;
        };
        auto found = problem(shown);
        for (int i = 0; found && i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (auto again = desk().suggestion()) found = problem(*again);
        }
        return found;
    }
};

TEST_F(ReachScreenWriter, SuggestsOnEveryLineAtACaretHiddenForAWholeBlinkAfterTheKeys) {
    open("abiword");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    for (int line = 1; line <= 5; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        ASSERT_TRUE(desk().type(typed));
        auto shown = awaitGrey();
        ASSERT_TRUE(shown) << "no grey text after the typed words" << desk().diagnostics();
        auto problem = settledOnBaseline(*shown);
        if (problem) desk().saveShot("line " + std::to_string(line));
        EXPECT_FALSE(problem) << *problem << desk().diagnostics();
        const std::size_t took = tookCount();
        ASSERT_TRUE(desk().key("ctrl+f"));
        ASSERT_EQ(awaitTook(took), "took") << "the suggestion taken was not confirmed" << desk().diagnostics();
        ASSERT_TRUE(desk().key("Return"));
    }
}

// An editor that reports transient objects focused right after every edit, as an editor's
// diagnostics list does (one with no extent on screen, one inside a hidden container): the grey
// text stays, and the rest stays shown after one word is taken. (Where the grey text sits is the
// other cases' concern.)
class ReachPhantomFocus : public Reach {};

TEST_F(ReachPhantomFocus, TransientFocusedObjectsKeepTheSuggestion) {
    open("qt-phantom");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
    ASSERT_TRUE(awaitShown(typed)) << "no grey text after the typed words" << desk().diagnostics();
    ASSERT_TRUE(desk().key("Tab"));
    ASSERT_EQ(desk().textOnce(typed + firstWord), typed + firstWord) << desk().diagnostics();
    EXPECT_TRUE(desk().awaitSuggestion()) << "the rest was not left shown after one word" << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_EQ(desk().textOnce(typed + reply), typed + reply) << desk().diagnostics();
}

// A host that answers every edit with focus reports over passing objects: cells named after words,
// gone before anyone can ask about them, then a panel of the window that takes no text. Those
// that follow the accept keys' words are theirs, and the rest of the suggestion stays for the
// next key.
class ReachPassingCells : public Reach {};

TEST_F(ReachPassingCells, WordCellsGoneAtOnceAfterAnAcceptKeepTheSuggestion) {
    open("qt-cells");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
    ASSERT_TRUE(awaitShown(typed)) << "no grey text after the typed words" << desk().diagnostics();
    ASSERT_TRUE(desk().key("Tab"));
    ASSERT_EQ(desk().textOnce(typed + firstWord), typed + firstWord) << desk().diagnostics();
    EXPECT_TRUE(desk().awaitSuggestion()) << "the rest was not left shown after one word" << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_EQ(desk().textOnce(typed + reply), typed + reply) << desk().diagnostics();
}

// A spreadsheet's cell, typed into from the sheet: with the phrase alone in the cell (in two rows),
// and after words that run past the cell's right edge over the empty cells beside it.
class ReachCalcCell : public Reach {};

TEST_F(ReachCalcCell, SuggestsAndTakesInACell) {
    open("calc");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    typeAndAccept("", "short text");
    if (HasFatalFailure()) return;
    // Return enters the cell and moves to the one below: a cell of its own, a row lower.
    ASSERT_TRUE(desk().key("Return"));
    ASSERT_EQ(desk().textOnce(""), "") << desk().diagnostics();
    typeAndAccept("", "short text a row lower");
}

TEST_F(ReachCalcCell, SuggestsAndTakesInACellWhoseTextOverflows) {
    open("calc");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().focusField("")) << desk().diagnostics();
    const std::string before = "We walked along the river all afternoon. ";
    ASSERT_TRUE(desk().type(before));
    ASSERT_EQ(desk().textOnce(before), before) << desk().diagnostics();
    typeAndAccept(before, "overflowing text");
}

// A spreadsheet's sheet holds a million cells and manages them itself. With the focus moved onto
// it, the program still suggests in another application within the usual wait, and it ends on
// SIGTERM at once.
class ReachCalc : public Reach {};

TEST_F(ReachCalc, ASheetInFocusCostsNoOtherApplicationItsSuggestion) {
    auto editor = application("mousepad");
    ASSERT_TRUE(editor);
    // The program's focus notes tell when it has turned to the sheet.
    editor->programEnvironment["MOXEL_LOG"] = "debug";
    desk_ = std::make_unique<ReachDesk>(*editor);
    if (auto problem = desk().start()) FAIL() << *problem << desk().diagnostics();
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();

    auto count = [&](const std::string& text) {
        std::string all = desk().program().errorText();
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    };
    std::size_t moves = count("focus changed");
    ReachDesk calc(*application("calc"));
    if (auto problem = calc.startApplication()) FAIL() << *problem << calc.diagnostics();
    // Tab moves the focus within the sheet; the program turns to it.
    bool turned = false;
    for (int i = 0; i < 20 && !turned; ++i) {
        ASSERT_TRUE(calc.key("Tab"));
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!turned && std::chrono::steady_clock::now() < until) {
            turned = count("focus changed") > moves;
            if (!turned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(turned) << "the program never saw the focus move to the sheet\n" << desk().program().errorTail();

    // Back in the editor, a suggestion as ever. A request ended early on a loaded machine is
    // asked again as a user would, by typing the last letter again; a reader held by the sheet
    // answers none of them.
    ASSERT_TRUE(desk().focusField("")) << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
    auto shown = desk().awaitSuggestion();
    for (int again = 0; again < 3 && !shown; ++again) {
        ASSERT_TRUE(desk().key("BackSpace") && desk().type(typed.substr(typed.size() - 1)));
        ASSERT_EQ(desk().textOnce(typed), typed) << desk().diagnostics();
        shown = desk().awaitSuggestion();
    }
    EXPECT_TRUE(shown) << "no grey text after the sheet had the focus" << desk().diagnostics();

    ::kill(desk().program().pid(), SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (desk().program().running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(desk().program().running()) << "the program did not end on SIGTERM\n" << desk().program().errorTail();
}

}  // namespace
}  // namespace moxel::test::reach
