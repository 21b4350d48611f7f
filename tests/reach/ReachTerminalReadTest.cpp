// A VTE terminal read through the accessibility bus while the machine is busy (the case keeps
// a processor busy itself): the terminal tells of its cursor's move before its text holds the
// key, and the program must not take that read. Each phrase typed on the shell's line gets its grey text, and the model was last asked
// for the line with every typed key in it, not one letter short.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "reach/ReachSuite.h"

namespace moxel::test::reach {
namespace {

// A thread that keeps one processor busy while it lives, so the terminal, its accessibility bus
// and the program wait for processor time as on a loaded machine.
class BusyLoop {
public:
    BusyLoop()
        : thread_([this] {
              volatile unsigned long spins = 0;
              while (!stop_.load(std::memory_order_relaxed)) spins = spins + 1;
          }) {}
    ~BusyLoop() {
        stop_ = true;
        thread_.join();
    }
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ReachTerminalRead : public ReachSuite {
protected:
    // What the last request to the model said its reply must begin with.
    std::string lastReplyStart() {
        static const std::string marker = "Your reply must begin with these exact characters, then continue the writing:\n";
        auto asked = desk().prompts();
        if (asked.empty()) return "";
        const std::string& prompt = asked.back();
        auto at = prompt.rfind(marker);
        if (at == std::string::npos) return "";
        std::string start = prompt.substr(at + marker.size());
        while (!start.empty() && start.back() == '\n') start.pop_back();
        return start;
    }

    // The grey text after `phrase`. A request that ran out of time on a loaded machine is asked
    // again as a user would, by typing the last letter again; whatever else ended it stands.
    std::optional<Placement> awaitShown(const std::string& phrase) {
        for (int again = 0;; ++again) {
            auto shown = desk().awaitSuggestion();
            if (shown || again == 3) return shown;
            auto outcome = desk().lastAskedOutcome();
            if (outcome != "timeout" && outcome != "late") return shown;
            if (!desk().key("BackSpace") || !desk().type(phrase.substr(phrase.size() - 1))) return shown;
            if (desk().textOnce(phrase) != phrase) return shown;
        }
    }

};

// Phrases typed one after another, each on the line emptied after the one before.
TEST_F(ReachTerminalRead, EveryPhraseIsAskedForWithItsLastKey) {
    open("xfce4-terminal");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(desk().awaitReady("")) << "the program never showed a suggestion" << desk().diagnostics();
    BusyLoop busy;
    for (const std::string phrase : {"Thanks for the", "See you at the", "Dear Sam, thanks for",
                                     "We walked along the river", "Thanks for the", "Thanks for the"}) {
        SCOPED_TRACE(phrase);
        ASSERT_TRUE(desk().type(phrase));
        ASSERT_EQ(desk().textOnce(phrase), phrase) << desk().diagnostics();
        auto shown = awaitShown(phrase);
        const std::string start = lastReplyStart();
        EXPECT_TRUE(shown) << "no grey text after the typed words" << desk().diagnostics();
        // The model is asked for the line's last clause: it ends where the typed keys end.
        EXPECT_TRUE(start.size() >= phrase.size() && start.compare(start.size() - phrase.size(), phrase.size(), phrase) == 0)
            << "the model was last asked to begin with \"" << start << "\"" << desk().diagnostics();
        // The line is emptied with the shell's own keys (Escape would start a key of its own
        // with the next one).
        ASSERT_TRUE(desk().key("ctrl+e ctrl+u"));
        ASSERT_EQ(desk().textOnce(""), "") << desk().diagnostics();
        ASSERT_TRUE(desk().awaitNoSuggestion()) << desk().diagnostics();
    }
}

}  // namespace
}  // namespace moxel::test::reach
