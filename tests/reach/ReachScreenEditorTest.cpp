// An editor that tells the accessibility bus nothing of its text (FeatherPad started outside the
// session's bus), in a face whose letters differ in width, its caret a thin bar: its field is read
// from the screen. One word of the first grey text taken with Tab leaves the rest right after the
// new caret, on the typed line and over none of the typed letters, and Control+F then types the
// rest whole, as the saved file tells.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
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
};

TEST_F(ReachScreenEditor, TabThenTheRestInAProportionalFace) {
    open("featherpad-screen");
    if (HasFatalFailure()) return;
    // The first grey text in the editor is taken from at once, as a new user does: typed until
    // the program, just started, shows one.
    std::optional<Placement> whole;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!whole && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(desk().focusField("")) << desk().diagnostics();
        ASSERT_TRUE(desk().type(typed));
        whole = awaitGreyText();
    }
    ASSERT_TRUE(whole) << "the program never showed a suggestion" << desk().diagnostics();
    ASSERT_TRUE(desk().key("Tab"));
    // The rest stands past where the whole suggestion began (the word is typed there now), right
    // after the typed ink: the last look within a while is judged.
    std::optional<std::string> problem = "no grey text after the word";
    for (int i = 0; i < 60 && problem; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto shown = desk().suggestion();
        if (!shown) continue;
        if (shown->grey.x < whole->grey.x + 20) problem = "the grey text still stands where the whole suggestion did";
        else problem = offLine(*shown, 5);
    }
    if (problem) desk().saveShot("after-tab");
    EXPECT_FALSE(problem) << *problem << desk().diagnostics();
    ASSERT_TRUE(desk().key("ctrl+f"));
    ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
    ASSERT_TRUE(desk().awaitStillWindow()) << desk().diagnostics();
    EXPECT_EQ(savedText(typed + reply), typed + reply) << desk().diagnostics();
}

}  // namespace
}  // namespace moxel::test::reach
