// The action menu in the program itself, on a desktop of its own, over the Qt and GTK hosts'
// fields:
// words are selected, the selection shortcut opens the menu beside them, Return runs the first
// action (an extension's model rewrite, written by an Ollama stand-in on loopback), and the
// host's own report of its field shows the rewrite in place of exactly the selected words.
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

const std::string rewrite = "small cat";

const std::string package =
    "// moxel {\"id\":\"test.edits\",\"name\":\"Edits\",\"version\":\"1.0.0\",\"author\":\"Ana\","
    "\"description\":\"Edits selected text.\"}\n"
    "moxel.define({ id: 'test.edits', name: 'Edits', version: '1.0.0', author: 'Ana', description: "
    "'Edits selected text.', actions: [{ id: 'shorter', title: 'Make shorter', instruction: 'Make it shorter.' }] });\n";

class SelectionMenuDesktop : public ::testing::Test {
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
        ollama->on(OllamaStandIn::chat, OllamaStandIn::chatReply({rewrite}));
        ollama->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({rewrite}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama->base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = false;  // a storage folder known in advance, for the package
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder() / "Extensions");
        std::ofstream(app->dataFolder() / "Extensions" / "test.edits.js", std::ios::binary) << package;
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    std::string text(const std::string& field = "single") {
        auto report = host->sendJSON("report " + field);
        return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
    }
    // The program's window just below the selection, if one is mapped.
    std::optional<ScreenWindow> menuBelow(const ScreenRect& field) {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid())) {
            const bool near = w.frame.y >= field.y - 12 && w.frame.y <= field.maxY() + 40;
            if (near && w.frame.height >= 140) return w;
        }
        return std::nullopt;
    }
    ScreenRect frameOf(const std::string& name) {
        auto j = host->sendJSON("geometry " + name);
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    std::string diagnostics() {
        std::string out = "\nwindows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        return out + "\nprogram log:\n" + app->errorTail(30);
    }

    void rewritesTheSelection(const std::string& name);

    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<OllamaStandIn> ollama;
    std::unique_ptr<AppUnderTest> app;
};

class SelectionMenuQt : public SelectionMenuDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class SelectionMenuGtk : public SelectionMenuDesktop {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

void SelectionMenuDesktop::rewritesTheSelection(const std::string& name) {
    const std::string before = "the big cat sat there";
    ASSERT_EQ(host->send("set " + name + " " + nlohmann::json(before).dump()), std::optional<std::string>("ok"));
    ASSERT_EQ(host->send("focus " + name), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + name).value("focused", false); }));
    // The program's key tap may come up after the first keys: press the shortcut until the menu
    // answers it.
    std::optional<ScreenWindow> menu;
    ASSERT_TRUE(eventually(
        [&] {
            host->send("select " + name + " 4 11");  // "big cat"
            xdotool("key ctrl+super+slash");
            return eventually([&] { return (menu = menuBelow(frameOf(name))).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << "no action menu after the shortcut" << diagnostics();
    EXPECT_EQ(text(name), before) << "the shortcut reached the field";

    ASSERT_TRUE(xdotool("key Return"));
    std::string last;
    EXPECT_TRUE(eventually([&] { return (last = text(name)) == "the small cat sat there"; }, std::chrono::seconds(30)))
        << "the rewrite never replaced the selection: " << last << diagnostics();
    EXPECT_TRUE(eventually([&] { return !menuBelow(frameOf(name)); })) << "the menu stayed open" << diagnostics();
    std::string sent;
    for (auto endpoint : {OllamaStandIn::chat, OllamaStandIn::compatible}) {
        for (const auto& body : ollama->bodies(endpoint)) {
            const std::string dumped = body.dump();
            if (dumped.find("big cat") != std::string::npos) sent = dumped;
        }
    }
    EXPECT_NE(sent.find("Task: Make it shorter.\\n\\n<text>big cat</text>"), std::string::npos)
        << "the model was asked to rewrite the selected words: " << sent;
}

// Letters typed right behind the shortcut, while the program still reads the selection, narrow
// the menu once it opens; none reaches the field (where it would replace the selection).
TEST_F(SelectionMenuQt, LettersTypedRightBehindTheShortcutGoToTheMenuNotTheField) {
    const std::string before = "the big cat sat there";
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    std::optional<ScreenWindow> menu;
    ASSERT_TRUE(eventually(
        [&] {
            // The key tap may come up after the first keys: the field is set again each time.
            host->send("set single " + nlohmann::json(before).dump());
            host->send("select single 4 11");  // "big cat"
            xdotool("key --delay 0 ctrl+super+slash s h o");
            return eventually([&] { return (menu = menuBelow(frameOf("single"))).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << "no action menu after the shortcut" << diagnostics();
    std::string last;
    EXPECT_FALSE(eventually([&] { return (last = text()) != before; }, std::chrono::seconds(1)))
        << "letters typed behind the shortcut reached the field: " << last << diagnostics();
    // The menu narrowed to "Make shorter": Return runs it.
    ASSERT_TRUE(xdotool("key Return"));
    EXPECT_TRUE(eventually([&] { return (last = text()) == "the small cat sat there"; }, std::chrono::seconds(30)))
        << "the rewrite never replaced the selection: " << last << diagnostics();
}

TEST_F(SelectionMenuQt, TheShortcutOpensTheMenuAndTheRewriteReplacesExactlyTheSelection) {
    rewritesTheSelection("single");
}

TEST_F(SelectionMenuGtk, TheShortcutOpensTheMenuAndTheRewriteReplacesExactlyTheSelection) {
    rewritesTheSelection("single");
}

}  // namespace
}  // namespace moxel::test
