// The real program started as a new user would start it (fresh configuration, data and cache
// folders, no settings file) on a desktop of its own: the wizard opens, and each step is taken
// with xdotool as a user would (Return, clicks on what the accessibility bus shows, typing),
// choosing Ollama on this computer (our stand-in on loopback). The wizard ends with the main
// window saying "Ready in your apps", and typing in the Qt host's field brings a suggestion that
// the whole-accept key types into it. The program is the one the README's first-run section
// names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct Element {
    std::string role, name;
    bool enabled = false;
    ScreenRect rect;
};

// The showing, named elements of the process, read over the accessibility bus.
std::vector<Element> elements(pid_t pid) {
    std::vector<Element> out;
    FILE* pipe = ::popen((std::string(MOXEL_ATSPI_FIND) + " " + std::to_string(pid) + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        Element e;
        e.role = j.value("role", std::string());
        e.name = j.value("name", std::string());
        e.enabled = j.value("enabled", false);
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            e.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        out.push_back(std::move(e));
    }
    return out;
}

// The README's first-run command: the indented line after its "## The first run" heading.
std::string readmeFirstRunCommand() {
    std::ifstream in(MOXEL_README);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## The first run";
        else if (inSection && line.rfind("    ", 0) == 0) return line.substr(4);
    }
    return {};
}

class FirstRunDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected()) << "no X display";
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = MOXEL_QT_HOST;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the Qt host did not start";

        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    std::optional<Element> find(const std::string& name, const std::string& role = {}) {
        for (Element& e : elements(app->pid()))
            if (e.name == name && (role.empty() || e.role == role) && e.rect.width > 0) return e;
        return std::nullopt;
    }
    // Waits until an element of that name shows, and answers it.
    std::optional<Element> await(const std::string& name, const std::string& role = {},
                                 std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::optional<Element> found;
        eventually([&] { return (found = find(name, role)).has_value(); }, limit);
        return found;
    }
    void click(const Element& e) {
        const int x = e.rect.x + e.rect.width / 2, y = e.rect.y + e.rect.height / 2;
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    }
    // Clicks the element once it shows and is enabled.
    void press(const std::string& name, const std::string& role = {}) {
        std::optional<Element> e;
        ASSERT_TRUE(eventually([&] { return (e = find(name, role)) && e->enabled; }, std::chrono::seconds(60)))
            << "\"" << name << "\" never showed enabled" << diagnostics();
        click(*e);
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 60 " + keys)) << keys; }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))) << text; }
    // The program's main window with the keyboard (no window manager here: the pointer over the
    // window and the input focus set on it).
    void focusWizard(const Element& inside) {
        const int x = inside.rect.x + inside.rect.width / 2, y = inside.rect.y + inside.rect.height / 2;
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
        ASSERT_TRUE(eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
        })) << "the main window could not take the keyboard" << diagnostics();
    }
    std::string fieldText() {
        auto report = host->sendJSON("report single");
        return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
    }
    bool suggestionShown() {
        auto j = host->sendJSON("caretrect single");
        if (!j.is_object()) return false;
        ScreenRect at{j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
        if (at.height <= 0) return false;
        bool overlay = false;
        for (const ScreenWindow& w : screen.viewableWindows(app->pid()))
            if (w.frame.x <= at.x + 40 && w.frame.maxX() >= at.x && w.frame.y < at.maxY() && w.frame.maxY() > at.y) overlay = true;
        return overlay && screen.greyPixels({at.x + std::max(at.width, 1) + 2, at.y, 200, std::max(at.height, 8)}) > 20;
    }
    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        if (app)
            for (const Element& e : elements(app->pid())) out += "\n  " + e.role + " \"" + e.name + "\"" + (e.enabled ? "" : " (disabled)");
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(FirstRunDesktop, NewUserGoesThroughTheWizardWithOllamaToASuggestion) {
    const std::string command = readmeFirstRunCommand();
    ASSERT_FALSE(command.empty()) << "the README has no first-run command";
    const fs::path program = fs::path(moxel::test::sourceDir()) / command;
    ASSERT_TRUE(fs::exists(program) && fs::equivalent(program, MOXEL_APP_PROGRAM))
        << "the README's command \"" << command << "\" is not the program built here";

    AppUnderTestSetup setup;
    setup.program = program;
    setup.source = AppUnderTestSetup::Source::ollama;
    setup.underTests = true;
    setup.firstRun = true;
    setup.arguments = {};
    app = std::make_unique<AppUnderTest>(setup);
    if (auto problem = app->start()) FAIL() << *problem;
    ASSERT_FALSE(fs::exists(app->preferencesFile()));

    // Welcome: Return presses "Get started".
    auto heading = await("Write ahead of yourself");
    ASSERT_TRUE(heading) << "the wizard did not open" << diagnostics();
    ASSERT_TRUE(await("Step 1 of 4, Welcome"));
    focusWizard(*heading);
    key("Return");
    // Where the keyboard went elsewhere after all, the button does the same.
    if (!await("Three keys and a semicolon", {}, std::chrono::seconds(10))) press("Get started", "push button");
    ASSERT_TRUE(await("Three keys and a semicolon")) << diagnostics();
    ASSERT_TRUE(await("Step 1, Welcome, done. Go back"));

    // Keys: on with the forward button.
    press("Next: Model", "push button");
    ASSERT_TRUE(await("Get your writing model")) << diagnostics();

    // Model: Ollama on this computer, at the stand-in's address.
    press("Ollama on this computer");
    auto address = await("Address");
    ASSERT_TRUE(address) << diagnostics();
    click(*address);
    key("ctrl+a BackSpace");
    type(ollama.base());
    press("Connect", "push button");
    press("moxel-writer:1b");
    press("Next: Access", "push button");
    ASSERT_TRUE(await("Let it work in your apps")) << diagnostics();

    // Access: the desktop's checks. Finished with whichever way the step offers.
    std::optional<Element> finish;
    ASSERT_TRUE(eventually([&] {
        if (auto open = find("Open Scratchpad", "push button"); open && open->enabled) finish = open;
        else finish = find("Skip for Now", "push button");
        return finish.has_value();
    })) << diagnostics();
    click(*finish);

    // The main window says suggestions are ready, and the choice was stored.
    ASSERT_TRUE(await("Ready in your apps", {}, std::chrono::seconds(90))) << diagnostics();
    ASSERT_TRUE(await("Sections"));
    nlohmann::json stored;
    EXPECT_TRUE(eventually([&] {
        std::ifstream in(app->preferencesFile());
        stored = nlohmann::json::parse(in, nullptr, false);
        // The settings file keeps each value with its type.
        if (!stored.is_object()) return false;
        auto complete = stored.value("onboardingComplete", nlohmann::json::object());
        auto source = stored.value("inferenceSource", nlohmann::json::object());
        return complete.is_object() && complete.value("bool", false) && source.is_object() &&
               source.value("text", std::string()) == "ollama";
    })) << "stored: " << stored.dump();

    // The host's window over the program's main window, as a user would bring it forward.
    ASSERT_TRUE(xdotool("search --onlyvisible --pid " + std::to_string(host->pid()) + " --name . windowraise %@"));

    // A suggestion in the Qt host's field, taken whole with Control+F.
    const std::string typed = "Thanks for the";
    bool taken = eventually(
        [&] {
            key("Escape");
            if (host->send("focus single") != std::optional<std::string>("ok")) return false;
            if (!eventually([&] { return host->sendJSON("report single").value("focused", false); }, std::chrono::seconds(10)))
                return false;
            key("ctrl+a BackSpace");
            type(typed);
            if (!eventually([&] { return fieldText() == typed; }, std::chrono::seconds(10))) return false;
            // The grey text on screen at the caret, in a window of the program.
            if (!eventually([&] { return suggestionShown(); }, std::chrono::seconds(15))) return false;
            key("ctrl+f");
            return eventually([&] { return fieldText() == typed + " lovely spring flowers."; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(120));
    EXPECT_TRUE(taken) << "no suggestion reached the Qt host's field; it holds \"" << fieldText() << "\"" << diagnostics();
}

}  // namespace
}  // namespace moxel::test
