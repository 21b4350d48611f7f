// An editor that tells the accessibility bus nothing of its text (FeatherPad started outside the
// session's bus), in a face whose letters differ in width, its caret a thin bar: its field is read
// from the screen. One word of the first grey text taken with Tab leaves the rest right after the
// new caret, on the typed line and over none of the typed letters, and Control+F then types the
// rest whole, as the saved file tells. Set to a face of one width, its grey text, the first and
// the rest after Tab, stands one letter a typed cell.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "reach/ReachSuite.h"

namespace moxel::test::reach {
namespace {

class ReachScreenEditor : public ReachSuite {
protected:
    // Grey text after the words typed; a request that ran out of time on a loaded machine is
    // asked again as a user would, by typing the last letter again.
    std::optional<Placement> awaitGreyText() {
        for (int again = 0;; ++again) {
            if (auto shown = desk().awaitSuggestion()) return shown;
            auto outcome = desk().lastAskedOutcome();
            if (again == 3 || (outcome != "timeout" && outcome != "late")) return std::nullopt;
            if (!desk().key("BackSpace") || !desk().type(typed.substr(typed.size() - 1))) return std::nullopt;
        }
    }

    // The editor's file once saved with Control+S holds `expected` (its last line break left
    // out); what it held last otherwise.
    std::string savedText(const std::string& expected) {
        if (!desk().key("ctrl+s")) return "";
        std::string last;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(desk().folder() / "reach.txt", std::ios::binary);
            last.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            while (!last.empty() && last.back() == '\n') last.pop_back();
            if (last == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return last;
    }

    // Types until grey text shows, takes its first word with Tab and judges the rest drawn
    // after it, then types the rest with Control+F. `judged`, when given, judges the grey text's
    // face (the first grey text, and the rest after Tab): why it is wrong, if it is.
    void tabThenTheRest(const std::function<std::optional<std::string>(const Placement&, bool afterTab)>& judged = {}) {
        // The first grey text in the editor is taken from at once, as a new user does: typed
        // until the program, just started, shows one.
        std::optional<Placement> whole;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!whole && std::chrono::steady_clock::now() < until) {
            ASSERT_TRUE(desk().focusField("")) << desk().diagnostics();
            ASSERT_TRUE(desk().type(typed));
            whole = awaitGreyText();
        }
        ASSERT_TRUE(whole) << "the program never showed a suggestion" << desk().diagnostics();
        if (judged)
            if (auto problem = judged(*whole, false)) {
                desk().saveShot("first");
                ADD_FAILURE() << "the first grey text: " << *problem << desk().diagnostics();
            }
        ASSERT_TRUE(desk().key("Tab"));
        // The rest stands past where the whole suggestion began (the word is typed there now),
        // right after the typed ink: the last look within a while is judged.
        std::optional<std::string> problem = "no grey text after the word";
        for (int i = 0; i < 60 && problem; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto shown = desk().suggestion();
            if (!shown) continue;
            if (shown->grey.x < whole->grey.x + 20) problem = "the grey text still stands where the whole suggestion did";
            else problem = offLine(*shown, 5);
        }
        // Its face is judged in every look for a while after: a later read may draw it again.
        for (int i = 0; i < 30 && !problem && judged; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (auto shown = desk().suggestion()) problem = judged(*shown, true);
        }
        if (problem) desk().saveShot("after-tab");
        EXPECT_FALSE(problem) << *problem << desk().diagnostics();
        ASSERT_TRUE(desk().key("ctrl+f"));
        ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
        ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
        EXPECT_EQ(savedText(typed + reply), typed + reply) << desk().diagnostics();
    }
};

TEST_F(ReachScreenEditor, TabThenTheRestInAProportionalFace) {
    open("featherpad-screen");
    if (HasFatalFailure()) return;
    tabThenTheRest();
}

// The same editor set to a face of one width: its text stands on a grid of character cells, and
// the grey text, the first and the rest after Tab, is drawn one letter a typed cell.
class ReachScreenEditorFixedPitch : public ReachScreenEditor {
protected:
    void openFixedPitch() {
        if (desk_) return;
        auto app = application("featherpad-screen");
        ASSERT_TRUE(app);
        app->name = "featherpad-screen-mono";
        bool set = false;
        for (auto& argument : app->arguments)
            if (auto at = argument.find("DejaVu Sans,14"); at != std::string::npos)
                argument.replace(at, 14, "DejaVu Sans Mono,14"), set = true;
        ASSERT_TRUE(set) << "the editor's face is set elsewhere now";
        desk_ = std::make_unique<ReachDesk>(*app);
        if (auto problem = desk_->start()) FAIL() << *problem << desk_->diagnostics();
    }
};

TEST_F(ReachScreenEditorFixedPitch, TabThenTheRestOnTheTypedCells) {
    openFixedPitch();
    if (HasFatalFailure()) return;
    // The grey text's second word starts in its own cell of the typed text's grid: the grey
    // letters stand one a typed cell.
    tabThenTheRest([this](const Placement& shown, bool afterTab) -> std::optional<std::string> {
        const std::string word = reply.substr(0, reply.find(' ', 1));
        const std::string grey = afterTab ? reply.substr(word.size()) : reply;
        return desk().offCells(shown, int(typed.size() + (afterTab ? word.size() : 0)), int(grey.size()), grey);
    });
}

}  // namespace
}  // namespace moxel::test::reach
