// The caret menus in the program itself, on a desktop of its own, over the Qt host's field: "/"
// opens the slash menu at the caret, typed letters filter it, Return runs the finished command
// whose text the model (an Ollama stand-in on loopback) writes, and the host's own report of its
// field reads back the written text. The command comes from an extension placed in the
// program's storage before it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel::test {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

const std::string written = "Lunch at noon suits me.";

const std::string extension =
    "// moxel {\"id\":\"test.reply\",\"name\":\"Replies\",\"version\":\"1.0.0\",\"author\":\"Ana\","
    "\"description\":\"Writes replies.\"}\n"
    "moxel.define({ id: 'test.reply', name: 'Replies', version: '1.0.0', author: 'Ana', description: "
    "'Writes replies.', commands: {\n"
    "  reply: { title: 'Reply for me', written: [{ input: 'lunch', output: 'Lunch at noon suits me.' }],\n"
    "    run: function (ctx) { return { ask: { instruction: 'Write a short reply.', text: ctx.args || 'lunch' } }; } },\n"
    "  shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase(); } }\n"
    "} });\n";

class CaretMenuDesktop : public ::testing::Test {
protected:
    void start(const char* hostProgram) {
        screen = std::make_unique<ScreenProbe>();
        ASSERT_TRUE(screen->connected()) << "no X display";
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = hostProgram;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        ollama = std::make_unique<OllamaStandIn>();
        ollama->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama->on(OllamaStandIn::chat, OllamaStandIn::chatReply({written}));
        ollama->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({written}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama->base();
        setup.ollamaModel = "moxel-writer:1b";
        // A storage folder of its own, known in advance, so that the extension can be placed.
        setup.underTests = false;
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder() / "Extensions");
        std::ofstream(app->dataFolder() / "Extensions" / "test.reply.js", std::ios::binary) << extension;
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    std::string text() {
        auto report = host->sendJSON("report single");
        return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
    }
    ScreenRect caret() {
        auto j = host->sendJSON("caretrect single");
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // The program's window just below the caret (the list keeps its top 4 below the caret's
    // bottom, inside its 12-point margin), if one is mapped.
    std::optional<ScreenWindow> listBelow(const ScreenRect& at) {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid())) {
            const bool below = std::abs(w.frame.y - (at.maxY() + 4 - 12)) <= 8;
            const bool across = std::abs(w.frame.x - (at.x - 30)) <= 40;
            if (below && across && w.frame.height >= 84) return w;
        }
        return std::nullopt;
    }
    std::string diagnostics() {
        std::string out = "\nwindows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        return out + "\nprogram log:\n" + app->errorTail(30);
    }

    void slashOpensFiltersAndRuns();

    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<OllamaStandIn> ollama;
    std::unique_ptr<AppUnderTest> app;
};

void CaretMenuDesktop::slashOpensFiltersAndRuns() {
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    // The program's key tap and focus watch may come up after the first keys: type the opening
    // word until the field takes it and the menu answers a slash.
    std::optional<ScreenWindow> opened;
    ASSERT_TRUE(eventually(
        [&] {
            if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
            xdotool("type --delay 80 " + shellWord("Hi /"));
            if (!eventually([&] { return text() == "Hi /"; }, std::chrono::seconds(3))) return false;
            return eventually([&] { return (opened = listBelow(caret())).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << "no list at the caret after a slash" << diagnostics();
    const int allRows = opened->frame.height;
    EXPECT_GE(allRows, 32 * 2 + 104) << "both commands listed";

    ASSERT_TRUE(xdotool("type --delay 80 reply"));
    ASSERT_TRUE(eventually([&] { return text() == "Hi /reply"; })) << text();
    std::optional<ScreenWindow> narrowed;
    ASSERT_TRUE(eventually([&] {
        narrowed = listBelow(caret());
        return narrowed && narrowed->frame.height == 32 + 104;
    })) << "the list did not narrow to one row" << diagnostics();

    ASSERT_TRUE(xdotool("key Return"));
    std::string last;
    EXPECT_TRUE(eventually([&] {
        last = text();
        return last.find("unch at noon suits me.") != std::string::npos;
    })) << "the command's text never reached the field: " << last << diagnostics();
    EXPECT_EQ(last.rfind("Hi ", 0), 0u) << last;
    EXPECT_EQ(last.find("/reply"), std::string::npos) << last;
    EXPECT_EQ(last.find('\n'), std::string::npos) << "Return went to the field: " << last;
    EXPECT_TRUE(eventually([&] { return !listBelow(caret()); })) << "the list stayed open" << diagnostics();
}

class CaretMenuQt : public CaretMenuDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class CaretMenuGtk : public CaretMenuDesktop {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

TEST_F(CaretMenuQt, SlashOpensTheMenuAtTheCaretLettersFilterItAndReturnRunsTheCommand) { slashOpensFiltersAndRuns(); }

TEST_F(CaretMenuGtk, SlashOpensTheMenuAtTheCaretLettersFilterItAndReturnRunsTheCommand) { slashOpensFiltersAndRuns(); }

}  // namespace
}  // namespace moxel::test
