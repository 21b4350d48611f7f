// The accessibility reader against a real VTE terminal (xfce4-terminal): its text, cursor and
// character extents are read as a field's, not left to the screen. The shell's prompt ends in
// the words, so the cursor stands after them without a key typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Accessibility/AccessibilityReader.h"
#include "DesktopHost.h"
#include "Linux/AtspiReaderPlatform.h"
#include "support/SpawnedProgram.h"

namespace moxel {
namespace {

using testing::eventually;

class TerminalDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/xfce4-terminal")) GTEST_SKIP() << "xfce4-terminal is not installed";
        home_ = std::filesystem::temp_directory_path() / ("moxel-terminal-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        main = std::make_shared<ManualMainQueue>();
        reader = makeDesktopAccessibilityReader(main);
        test::SpawnedProgram::Launch launch;
        launch.program = "/usr/bin/xfce4-terminal";
        launch.arguments = {"--disable-server", "--geometry", "60x8+40+40", "-x", "/bin/bash", "--norc", "--noprofile"};
        launch.environment = {{"HOME", home_.string()},
                              {"XDG_CONFIG_HOME", (home_ / "config").string()},
                              {"PS1", "$ Thanks for the"}};
        terminal = std::make_unique<test::SpawnedProgram>(launch);
        ASSERT_TRUE(terminal->started());
    }
    void TearDown() override {
        reader.reset();
        terminal.reset();
        if (!home_.empty()) std::filesystem::remove_all(home_);
    }

    FieldRead read() {
        std::optional<FieldRead> answer;
        reader->read(RunningApplication{terminal->pid(), "xfce4-terminal", "Terminal"}, {}, nullptr,
                     [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    }

    std::filesystem::path home_;
    std::shared_ptr<ManualMainQueue> main;
    std::shared_ptr<AccessibilityReader> reader;
    std::unique_ptr<test::SpawnedProgram> terminal;
};

TEST_F(TerminalDesktop, PromptLineIsReadFromTheTerminalsText) {
    std::optional<FieldSnapshot> snapshot;
    std::string last = "never read";
    // The terminal comes onto the bus, gets the focus and draws its prompt a moment after it starts.
    bool read = eventually(
        [&] {
            auto r = this->read();
            if (auto* reason = r.blockedReason()) last = "blocked: " + *reason;
            if (r.canvasHost()) last = "left to the screen";
            if (!r.snapshot()) return false;
            last = "prefix \"" + r.snapshot()->context.prefix + "\"";
            if (!r.snapshot()->context.prefix.ends_with("$ Thanks for the")) return false;
            snapshot = *r.snapshot();
            return true;
        },
        1200);
    ASSERT_TRUE(read) << last;
    EXPECT_FALSE(snapshot->canvas);
    EXPECT_TRUE(snapshot->editable);
    EXPECT_EQ(snapshot->pid, terminal->pid());
    // The caret is the cursor's cell, right of the words, one line tall, inside the window.
    EXPECT_EQ(snapshot->caret.width, 0);
    EXPECT_GT(snapshot->caret.height, 8);
    EXPECT_GT(snapshot->caret.x, 40 + 10 * 8);
    EXPECT_LT(snapshot->caret.x, 40 + 60 * 20);
    ASSERT_TRUE(snapshot->frame);
    EXPECT_GE(snapshot->caret.x, snapshot->frame->minX());
    EXPECT_LE(snapshot->caret.maxY(), snapshot->frame->maxY());
}

}  // namespace
}  // namespace moxel
