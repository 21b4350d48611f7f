// The real program on a desktop of its own (Xvfb, the accessibility bus) over a library stand-in
// on loopback serving a signed shelf of 200 packs of ten templates each; the program's build
// information names the stand-in, its key and its authority. Driven with xdotool as a new user
// would: browse, choose a topic, show more, preview, teach a pack, search the library, teach one
// template from the Templates search, and open a link that picks three templates with xdg-open
// while the program runs. What the window shows is read over the accessibility bus.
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

#include "Library/ExtensionRegistry.h"
#include "Library/LibraryKeys.h"
#include "Templates/TemplatePack.h"
#include "library/LibraryFeeds.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/LibraryStandIn.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SpawnedProgram.h"
#include "templates/TemplateTestSupport.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

constexpr int packCount = 200;
constexpr int templatesPerPack = 10;
const char* const topics[] = {"sales", "support", "hr", "legal"};

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Element = ShownElement;

std::vector<Element> elements(pid_t pid) { return placedElements(MOXEL_ATSPI_ELEMENTS, pid); }

std::string packID(int i) { return "lib.p" + std::to_string(i); }
std::string packName(int i) { return packID(i) + " name"; }
std::string trigger(int i, int j) { return "p" + std::to_string(i) + "t" + std::to_string(j); }
// A template's label: the first line of its text, as it has no title.
std::string label(int i, int j) { return "Text of " + trigger(i, j); }

TemplatePack pack(int i) {
    std::vector<Template> templates;
    for (int j = 0; j < templatesPerPack; ++j) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%06d%06d", i, j);
        templates.push_back(makeTemplate(trigger(i, j), label(i, j), id));
    }
    TemplatePack p = makePack(packID(i), packName(i), std::move(templates));
    p.description = "Templates for " + packID(i);
    return p;
}

class LibraryDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected()) << "no X display";
        // The shelf: its packs' bytes and the index the openssl command line signs.
        std::vector<nlohmann::json> listed;
        for (int i = 0; i < packCount; ++i) {
            const std::string bytes = pack(i).encoded();
            const std::string path = ExtensionRegistry::packagePrefix(Shelf::templates, Source::library) + packID(i) + ".json";
            auto item = test::listed(packID(i), path, ExtensionRegistry::sha256(bytes), "1.0.0");
            item["tags"] = {topics[i % 4]};
            listed.push_back(item);
            library.serve("/" + path, {.body = bytes});
        }
        const nlohmann::json document = test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::templates),
                                                            "2026-10-26T12:00:00Z", listed);
        library.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library),
                      {.body = test::envelopeSignedByOpenSSL(shelfKey, keys.path(), document.dump())});

        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.arguments = {};
        setup.preferences.emplace("mainTab", PreferenceValue(std::string("templates")));
        app = std::make_unique<AppUnderTest>(setup);
        // Its build information beside the program: the stand-in as its library.
        const fs::path resources = app->programFolder() / "resources";
        fs::create_directories(resources);
        for (const auto& entry : fs::directory_iterator(fs::path(MOXEL_SOURCE_RESOURCES)))
            fs::create_symlink(entry.path(), resources / entry.path().filename());
        test::writeWhole(resources / "info.json", nlohmann::json{{AppConfiguration::libraryKeyName, shelfKey.publicPEM},
                                                                 {AppConfiguration::libraryAddressName, library.base()},
                                                                 {AppConfiguration::libraryAuthorityName, LibraryStandIn::authority()}}
                                                      .dump());
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
    }

    std::optional<Element> find(const std::function<bool(const Element&)>& wanted) {
        for (Element& e : elements(app->pid()))
            if (wanted(e)) return e;
        return std::nullopt;
    }
    std::optional<Element> named(const std::string& name) {
        return find([&](const Element& e) { return e.name == name; });
    }
    std::optional<Element> await(const std::string& name, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::optional<Element> found;
        eventually([&] { return (found = named(name)).has_value(); }, limit);
        return found;
    }
    bool gone(const std::string& name) {
        return eventually([&] { return !named(name).has_value(); });
    }
    void click(const Element& e) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(e.x()) + " " + std::to_string(e.y()) + " click 1"));
    }
    void press(const std::string& name) {
        auto e = await(name);
        ASSERT_TRUE(e) << "no \"" << name << "\"" << diagnostics();
        click(*e);
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)); }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))); }
    void focusWindow() {
        ASSERT_TRUE(eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
        })) << "the main window could not take the keyboard" << diagnostics();
    }
    // Turns the wheel over `over` (down or up) until `name` shows, then a little further so
    // that it is well inside the page.
    std::optional<Element> scrolledTo(const std::string& name, const Element& over, bool down = true) {
        // No --sync: a move to where the pointer already is would wait for a motion that never comes.
        const std::string wheel = "mousemove " + std::to_string(over.x()) + " " + std::to_string(over.y()) +
                                  " click --repeat 12 --delay 10 " + (down ? "5" : "4");
        for (int turn = 0; turn < 80 && !named(name); ++turn) xdotool(wheel);
        if (!named(name)) return std::nullopt;
        xdotool(wheel);
        std::optional<Element> found;
        eventually([&] { return (found = named(name)).has_value(); }, std::chrono::seconds(5));
        return found;
    }
    // The running program's private home, for a tool started beside it.
    SpawnedProgram::Launch beside(std::string program, std::vector<std::string> arguments, const std::string& errors) const {
        const fs::path root = app->root();
        SpawnedProgram::Launch launch;
        launch.program = std::move(program);
        launch.arguments = std::move(arguments);
        launch.errorFile = root / errors;
        launch.environment = {
            {"HOME", app->home().string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_DATA_DIRS", (root / "data").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
            {"TMPDIR", (root / "tmp").string()},
            {"XDG_CURRENT_DESKTOP", std::nullopt},
            {"DESKTOP_SESSION", std::nullopt},
            {"BROWSER", std::nullopt},
            {"QT_QUICK_BACKEND", "software"},
            {"MOXEL_UNDER_TESTS", "1"},
        };
        return launch;
    }
    // Runs a tool beside the program to its end; whether it ended well.
    bool run(std::string program, std::vector<std::string> arguments, const std::string& errors) {
        SpawnedProgram tool(beside(std::move(program), std::move(arguments), errors));
        if (!tool.started()) return false;
        eventually([&] { return !tool.running(); }, std::chrono::seconds(60));
        const auto status = tool.stop(SIGTERM, std::chrono::seconds(5));
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
    // Tells on standard error which step the test is at.
    void step(const std::string& what) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "[%3llds] %s\n", static_cast<long long>(seconds), what.c_str());
    }
    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        if (app)
            for (const Element& e : elements(app->pid())) out += "\n  " + e.role + " \"" + e.name + "\"";
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    TemporaryFolder keys;
    FeedKey shelfKey = FeedKey::make(keys.path(), "library");
    LibraryStandIn library;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

TEST_F(LibraryDesktop, ANewUserBrowsesSearchesAndTeachesFromTheLibrary) {
    // The library's place from the sidebar: the first 24 of 200 packs.
    step("The library's place from the sidebar");
    std::optional<Element> sidebar;
    ASSERT_TRUE(eventually(
        [&] {
            std::optional<Element> leftmost;
            for (Element& e : elements(app->pid()))
                if (e.name == "Browse the library" && (!leftmost || e.rect.x < leftmost->rect.x)) leftmost = e;
            return (sidebar = leftmost).has_value();
        },
        std::chrono::seconds(60)))
        << "the Templates tab did not open" << diagnostics();
    focusWindow();
    click(*sidebar);
    auto first = await(packName(0));
    ASSERT_TRUE(first) << "no pack card from the stand-in" << diagnostics();
    ASSERT_TRUE(await("Moxel knows 0 of 200")) << diagnostics();

    // A topic narrows the shelf to its 50 packs; All brings every pack back.
    step("A topic narrows the shelf to its 50 packs; All brings every pack back");
    press("Support");
    EXPECT_TRUE(gone(packName(0))) << "a sales pack under the support topic" << diagnostics();
    ASSERT_TRUE(await(packName(1))) << diagnostics();
    EXPECT_TRUE(scrolledTo("Show 24 more \u00b7 26 left", *first)) << diagnostics();
    auto all = scrolledTo("All", *first, false);
    ASSERT_TRUE(all) << diagnostics();
    click(*all);
    ASSERT_TRUE(await(packName(0))) << diagnostics();

    // 24 cards at a time.
    step("24 cards at a time");
    auto more = scrolledTo("Show 24 more \u00b7 176 left", *first);
    ASSERT_TRUE(more) << diagnostics();
    click(*more);
    EXPECT_TRUE(scrolledTo("Show 24 more \u00b7 152 left", *first)) << diagnostics();
    EXPECT_TRUE(named(packName(47))) << "the second page of cards" << diagnostics();
    ASSERT_TRUE(scrolledTo("All", *first, false)) << diagnostics();

    // A preview of one pack: its first three templates and the count of the rest.
    step("A preview of one pack");
    press("Show templates in " + packName(1));
    ASSERT_TRUE(await(label(1, 0))) << diagnostics();
    EXPECT_TRUE(named(label(1, 2))) << diagnostics();
    EXPECT_TRUE(named("and 7 more")) << diagnostics();

    // Teaching a whole pack: announced, counted, and its card leaves the grid.
    step("Teaching a whole pack");
    press("Teach Moxel " + packName(0));
    ASSERT_TRUE(await("Moxel knows " + packName(0) + " now")) << diagnostics();
    ASSERT_TRUE(await("Moxel knows 1 of 200")) << diagnostics();

    // Searching the library through the Templates search: the one pack that holds the words.
    step("Searching the library through the Templates search");
    press("Search templates");
    type(trigger(137, 4));
    ASSERT_TRUE(await(packName(137), std::chrono::seconds(90))) << diagnostics();
    EXPECT_TRUE(gone(packName(1))) << diagnostics();
    EXPECT_TRUE(await(label(137, 4))) << "the matching template on its pack's card" << diagnostics();
    key("ctrl+a BackSpace");
    ASSERT_TRUE(await(packName(1))) << diagnostics();

    // One template taught alone from the Templates search, on the learned pack's page.
    step("One template taught alone from the Templates search");
    auto learned = find([&](const Element& e) { return e.name.rfind(packName(0) + ",", 0) == 0 && e.rect.x < first->rect.x; });
    ASSERT_TRUE(learned) << "no sidebar row for the learned pack" << diagnostics();
    click(*learned);
    press("Search templates");
    type(trigger(150, 3));
    press("Teach Moxel " + label(150, 3));
    ASSERT_TRUE(gone("Teach Moxel " + label(150, 3))) << "the taught template stays offered" << diagnostics();
    ASSERT_TRUE(eventually([&] {
        return find([&](const Element& e) { return e.name.rfind(packName(150) + ",", 0) == 0; }).has_value();
    })) << "the pack of the one template is not in the sidebar" << diagnostics();
    key("ctrl+a BackSpace");

    // A link that picks three templates, opened with xdg-open while the program runs.
    step("A link that picks three templates");
    std::string entry = readText(fs::path(MOXEL_SOURCE_RESOURCES) / "app.ambermoxel.desktop");
    const std::string exec = "\nExec=ambermoxel ";
    const size_t at = entry.find(exec);
    ASSERT_NE(at, std::string::npos);
    entry.replace(at, exec.size(), "\nExec=" + (app->programFolder() / fs::path(MOXEL_APP_PROGRAM).filename()).string() + " ");
    fs::create_directories(app->root() / "data/applications");
    std::ofstream(app->root() / "data/applications/app.ambermoxel.desktop") << entry;
    ASSERT_TRUE(run("/usr/bin/xdg-mime", {"default", "app.ambermoxel.desktop", "x-scheme-handler/ambermoxel"}, "mime.txt"))
        << readText(app->root() / "mime.txt");
    // Names as a web page may write them: out of order, in capitals, with a space.
    const std::string link = "ambermoxel://library/template-packs/" + packID(42) + "?templates=" + trigger(42, 5) + ",P42T1,%20" +
                             trigger(42, 3);
    ASSERT_TRUE(run("/usr/bin/xdg-open", {link}, "opened.txt")) << readText(app->root() / "opened.txt");
    ASSERT_TRUE(await("by Amber Moxel \u00b7 3 of its 10 templates")) << diagnostics();
    for (int j : {1, 3, 5}) EXPECT_TRUE(named(label(42, j))) << j << diagnostics();
    EXPECT_FALSE(named(label(42, 2))) << diagnostics();
    press("Teach Moxel 3 templates from " + packName(42));
    ASSERT_TRUE(await("Knows these")) << diagnostics();
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace moxel::test
