// The real program on a desktop of its own (Xvfb, the accessibility bus): one of the user's own
// templates edited with xdotool as a user would, "${" and a few letters with Tab, "|" with the
// arrows and Return, Ctrl+Z, Return on a selected badge, a badge dragged to another line; the
// list at the caret never takes the X input focus; the stored file is read with Python's json
// after the pause and after leaving.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

std::string output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

using Element = ShownElement;

std::vector<Element> elements(pid_t pid) { return placedElements(MOXEL_ATSPI_ELEMENTS, pid); }

const char* const helloID = "00000000-0000-4000-8000-000000000003";

class EditorDesktop : public ::testing::Test {
protected:
    // Starts the program on the Templates tab over a synced folder holding one own template.
    void start() {
        ASSERT_TRUE(screen.connected()) << "no X display";
        std::string pattern = (fs::temp_directory_path() / "moxel-editor-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        synced = pattern;
        fs::create_directories(synced / "Templates");
        Template hello;
        hello.id = helloID;
        hello.trigger = "hello";
        hello.text = "Hello there";
        hello.title = "Warm hello";
        std::ofstream(synced / "MyTemplates.json", std::ios::binary) << TemplatePack::mine({hello}, std::nullopt).encoded();
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.arguments = {};
        setup.preferences.emplace("mainTab", PreferenceValue(std::string("templates")));
        setup.preferences.emplace("templatesInICloud", PreferenceValue(true));
        setup.preferences.emplace("templatesCloudFolder", PreferenceValue(synced.string()));
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        std::error_code error;
        if (!synced.empty()) fs::remove_all(synced, error);
    }

    std::optional<Element> named(const std::string& name) {
        for (Element& e : elements(app->pid()))
            if (e.name == name) return e;
        return std::nullopt;
    }
    std::optional<Element> await(const std::string& name) {
        std::optional<Element> found;
        eventually([&] { return (found = named(name)).has_value(); }, std::chrono::seconds(60));
        return found;
    }
    void click(const Element& e, int dx = 0, int dy = 0) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(e.x() + dx) + " " + std::to_string(e.y() + dy) + " click 1"));
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)); }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 80 " + shellWord(text))); }
    std::string mainWindow() {
        return output("xdotool search --all --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' | head -1");
    }
    // The list at the caret's own window, while it shows.
    std::string listWindow() {
        return output("xdotool search --all --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Blanks and fields$' | head -1");
    }
    // The text of the stored template, as Python's json reads the own templates' file.
    std::string stored() {
        const std::string script = "import json,sys; d=json.load(open(sys.argv[1])); print([t['text'] for t in d['templates']][0])";
        return output("python3 -c " + shellWord(script) + " " + shellWord((synced / "MyTemplates.json").string()) + " 2>&1");
    }
    bool storedBecomes(const std::string& expected) {
        return eventually([&] { return stored() == expected; });
    }
    std::string diagnostics() {
        std::string out = "\nstored: " + stored() + "\nshowing elements:";
        if (app)
            for (const Element& e : elements(app->pid()))
                out += "\n  " + e.role + " \"" + e.name + "\"" + (e.focused ? " focused" : "");
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
    fs::path synced;
};

}  // namespace

TEST_F(EditorDesktop, AFieldTypedPickedUndoneAndOpenedAsAUserWould) {
    start();
    auto card = await("Shortcut semicolon hello, Warm hello, Hello there, No blanks");
    ASSERT_TRUE(card) << "the Templates tab did not open" << diagnostics();
    ASSERT_TRUE(eventually([&] { return xdotool("windowfocus " + mainWindow()); })) << diagnostics();
    click(*card);
    auto text = await("Template text");
    ASSERT_TRUE(text) << "no editor for an own template" << diagnostics();
    click(*text);
    key("ctrl+End");

    // "${" and a few letters open the list at the caret in a window of its own, which never
    // takes the X input focus; Tab takes its first row as a badge.
    type(" ${your na");
    std::string list;
    ASSERT_TRUE(eventually([&] { return !(list = listWindow()).empty(); })) << "no list at the caret" << diagnostics();
    EXPECT_NE(output("xdotool getwindowfocus"), list);
    EXPECT_EQ(output("xdotool getwindowfocus"), mainWindow());
    key("Tab");
    ASSERT_TRUE(storedBecomes("Hello there ${me.name}")) << diagnostics();
    EXPECT_TRUE(eventually([&] { return listWindow().empty(); })) << "the list stays after Tab" << diagnostics();

    // "|" lists the ways to write it; Down and Return pick one.
    type("|");
    ASSERT_TRUE(eventually([&] { return !listWindow().empty(); })) << diagnostics();
    EXPECT_NE(output("xdotool getwindowfocus"), listWindow());
    key("Down Return");
    ASSERT_TRUE(storedBecomes("Hello there ${me.name|first}")) << diagnostics();

    // Ctrl+Z takes the way back, then the field.
    key("ctrl+z");
    ASSERT_TRUE(storedBecomes("Hello there ${me.name}")) << diagnostics();

    // Return on the selected badge opens its form; Escape closes it.
    key("shift+Left Return");
    ASSERT_TRUE(await("Check it in the card first")) << "no field form" << diagnostics();
    key("Escape");

    // "@" and a word type a field too; leaving the page stores at once.
    key("ctrl+End");
    type(" @your email");
    ASSERT_TRUE(eventually([&] { return !listWindow().empty(); })) << diagnostics();
    key("Tab");
    key("Return");
    type("Bye");
    ASSERT_TRUE(storedBecomes("Hello there ${me.name} ${me.email}\nBye")) << diagnostics();

    // The name's badge (a button named as it is spoken) dragged past "Bye" moves to that line,
    // taking its space along and getting one after "Bye".
    auto badge = await("Your name");
    ASSERT_TRUE(badge) << "the badge is not read out" << diagnostics();
    const int toX = badge->rect.x - 40, toY = badge->y() + 2 * badge->rect.height;  // right of "Bye"
    std::string drag = "mousemove --sync " + std::to_string(badge->x()) + " " + std::to_string(badge->y()) + " mousedown 1";
    for (int step = 1; step <= 12; ++step)
        drag += " sleep 0.05 mousemove --sync " + std::to_string(badge->x() + (toX - badge->x()) * step / 12) + " " +
                std::to_string(badge->y() + (toY - badge->y()) * step / 12);
    drag += " sleep 0.2 mouseup 1";
    ASSERT_TRUE(xdotool(drag));
    ASSERT_TRUE(storedBecomes("Hello there ${me.email}\nBye ${me.name}")) << diagnostics();
    key("ctrl+z");
    ASSERT_TRUE(storedBecomes("Hello there ${me.name} ${me.email}\nBye")) << diagnostics();

    auto cards = await("Show as cards");
    ASSERT_TRUE(cards) << diagnostics();
    click(*cards);
    ASSERT_TRUE(storedBecomes("Hello there ${me.name} ${me.email}\nBye")) << diagnostics();
    EXPECT_EQ(app->errorTail(200).find("Binding loop"), std::string::npos) << app->errorTail(200);
}

}  // namespace moxel::test
