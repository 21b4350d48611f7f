// A terminal that tells the accessibility bus nothing, read from the screen, its cursor a bar
// that does not blink (xterm): two lines typed one after the other, the second with a comma in
// it, each get their grey text, the suggestion after the comma as well as after the words that
// follow it, and the whole suggestion typed in reaches the terminal's `cat`. In qterminal at a
// blinking bar, the same after a prompt whose line wraps onto a second row.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reach/ReachSuite.h"

namespace moxel::test::reach {
namespace {

class ReachScreenTerminalLines : public ReachSuite {
protected:
    // The suite's cases run in more than one terminal: a case in another one than the last
    // case's starts it on a desk of its own.
    void open(const std::string& name) {
        if (desk_ && desk_->app().name != name) desk_.reset();
        ReachSuite::open(name);
    }

    // Writes `text` on the terminal as its shell would before the line `cat` reads (a prompt).
    bool print(const std::string& text) {
        std::ifstream in(desk().folder() / "cat.pid");
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return false;
        const int line = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (line < 0) return false;
        const bool written = ::write(line, text.data(), text.size()) == ssize_t(text.size());
        ::close(line);
        return written;
    }

    // Grey text after the words typed so far; a request that ran out of time on a loaded
    // machine is asked again as a user would, by typing the last letter again.
    bool awaitShown(const std::string& last) {
        for (int again = 0;; ++again) {
            if (desk().awaitSuggestion()) return true;
            auto outcome = desk().lastAskedOutcome();
            if (again == 3 || (outcome != "timeout" && outcome != "late")) return false;
            if (!desk().key("BackSpace") || !desk().type(last)) return false;
        }
    }

    // Types the line in `parts`, each part awaited for its grey text, takes the whole last
    // suggestion and sends the line.
    void line(const std::vector<std::string>& parts) {
        std::string words;
        for (const std::string& part : parts) {
            SCOPED_TRACE(words + part);
            ASSERT_TRUE(desk().type(part));
            words += part;
            ASSERT_TRUE(awaitShown(part.substr(part.size() - 1)))
                << "no grey text after \"" << words << "\"" << desk().diagnostics();
            // Grey text for these words, not what is left of the last suggestion.
            auto asked = desk().prompts();
            EXPECT_TRUE(!asked.empty() && asked.back().find(words) != std::string::npos)
                << "the model was last asked about other words" << desk().diagnostics();
        }
        ASSERT_TRUE(desk().key("ctrl+f"));
        ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
        // The posted words are drawn before the line is sent.
        ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
        ASSERT_EQ(sendLine(words + reply), words + reply) << desk().diagnostics();
    }

    // Takes one word of the grey text with Tab in `terminal`, then the rest with Control+F.
    void tabThenTheRest(const std::string& terminal);
};

TEST_F(ReachScreenTerminalLines, TwoLinesAndACommaAtASteadyBarCursor) {
    open("xterm");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    line({typed});
    if (HasFatalFailure()) return;
    line({"Dear Sam", ",", " thanks for the"});
    if (HasFatalFailure()) return;
    // The grey text in the terminal's cells: one letter a cell, as the typed letters.
    ASSERT_TRUE(desk().type(typed));
    ASSERT_TRUE(awaitShown(typed.substr(typed.size() - 1))) << desk().diagnostics();
    auto shown = desk().suggestion();
    ASSERT_TRUE(shown) << desk().diagnostics();
    auto problem = desk().offCells(*shown, int(typed.size()), int(reply.size()));
    if (problem) desk().saveShot("cells");
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();
}

// The line typed as a burst (keys 1 ms apart) right after the terminal took the focus: the first
// capture already shows every key with the bar after them, and nothing changes after it.
TEST_F(ReachScreenTerminalLines, ABurstAtASteadyBarCursor) {
    open("xterm");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().tapText(typed, 1));
    ASSERT_TRUE(awaitShown(typed.substr(typed.size() - 1))) << "no grey text after the burst" << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
    ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
    ASSERT_EQ(sendLine(typed + reply), typed + reply) << desk().diagnostics();
}

// One word taken with Tab, then the rest with Control+F: after the word the rest of the grey
// text stands after the caret, in the terminal's cells, and is typed whole. At xterm's bar, and at
// qterminal's steady block and blinking bar, whose typed face the program's own faces do not match
// by width (at the bar no cell is told by the caret's own width: the typed line's ink tells it).
TEST_F(ReachScreenTerminalLines, TabThenTheRestAtASteadyBarCursor) { tabThenTheRest("xterm"); }

// The terminal closed while grey text stands at its caret (its shell ended, or it was quit): the
// grey text goes with its window. (Before, a terminal off the accessibility bus told nothing of
// its window going, and the grey text stayed on the screen over whatever lay below.)
TEST_F(ReachScreenTerminalLines, TheGreyTextGoesWithTheTerminalsWindow) {
    open("xterm");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_TRUE(awaitShown(typed.substr(typed.size() - 1))) << "no grey text after the words" << desk().diagnostics();
    ASSERT_TRUE(desk().closeApplication()) << "the terminal did not end" << desk().diagnostics();
    EXPECT_TRUE(desk().awaitNoSuggestion()) << "the grey text stayed after its terminal's window closed"
                                            << desk().diagnostics();
    // The next case in this terminal starts one of its own.
    desk_.reset();
}

TEST_F(ReachScreenTerminalLines, TabThenTheRestAtABlinkingBarCursor) { tabThenTheRest("qterminal-blinking-bar"); }

// A long prompt and a command typed after it in a terminal of its default width: the line wraps
// and the caret stands on its second row, where the grey text shows right after it, in the
// terminal's cells, and is typed whole.
TEST_F(ReachScreenTerminalLines, AWrappedPromptRowAtABlinkingBarCursor) {
    open("qterminal-blinking-bar");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    const std::string prompt = "root@vm:/work/walk/w104# ", command = "echo Spring is here and we are planning";
    auto columns = desk().columns();
    ASSERT_TRUE(columns);
    const int row = int(prompt.size() + command.size()) - *columns;
    ASSERT_GT(row, 0) << "the line does not wrap in " << *columns << " columns";
    ASSERT_LT(row + int(reply.size()), *columns) << "the suggestion would wrap again";
    ASSERT_TRUE(print(prompt));
    ASSERT_TRUE(desk().type(command));
    ASSERT_TRUE(awaitShown(command.substr(command.size() - 1)))
        << "no grey text on the wrapped row" << desk().diagnostics();
    // In the cells after the caret's: the key cap stands after the grey text, so its second
    // word's cell tells. The typed cells' end is told best by the caret's bar, shown for half of
    // its blink: looked at for a while.
    std::optional<std::string> problem = "no grey text after the caret";
    for (int i = 0; i < 40 && problem; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (auto shown = desk().suggestion()) problem = desk().offCells(*shown, row, int(reply.size()), reply);
    }
    if (problem) desk().saveShot("wrapped");
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
    ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
    ASSERT_EQ(sendLine(command + reply), command + reply) << desk().diagnostics();
}

class ReachScreenTerminalBlockLines : public ReachScreenTerminalLines {};

TEST_F(ReachScreenTerminalBlockLines, TabThenTheRestAtASteadyBlockCursor) { tabThenTheRest("qterminal"); }

void ReachScreenTerminalLines::tabThenTheRest(const std::string& terminal) {
    open(terminal);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().type(typed));
    ASSERT_TRUE(awaitShown(typed.substr(typed.size() - 1))) << desk().diagnostics();
    ASSERT_TRUE(desk().key("Tab"));
    const std::string word = " lovely";
    // The rest shows after the word, right after the caret on the caret's line.
    bool rest = false;
    std::optional<std::string> problem = "no grey text after the word";
    for (int i = 0; i < 40 && problem; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (auto shown = desk().suggestion()) {
            rest = true;
            const std::string after = reply.substr(word.size());
            // In qterminal the key cap stands after the grey text: its second word's cell tells.
            problem = desk().offCells(*shown, int((typed + word).size()), int(after.size()),
                                      terminal.starts_with("qterminal") ? after : "");
        }
    }
    if (problem) desk().saveShot("after-tab");
    EXPECT_TRUE(rest) << "the rest was not left shown after one word" << desk().diagnostics();
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
    ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
    ASSERT_EQ(sendLine(typed + reply), typed + reply) << desk().diagnostics();
}

}  // namespace
}  // namespace moxel::test::reach
