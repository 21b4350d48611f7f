// The real program on a desktop of its own (Xvfb, the accessibility bus), its Extensions gallery
// reached and driven with xdotool as a new user would; what it shows is read over the
// accessibility bus. Outside addresses go to a closed loopback port: in the first suite the library
// is out of reach; in the others the program's build information names a library stand-in on
// loopback (signed indexes of the maker's shelf and the community's, and their packages), and
// what is taught or unlearned is also looked for in the store's folder on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Library/ExtensionRegistry.h"
#include "Library/LibraryKeys.h"
#include "library/LibraryFeeds.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

using Element = ShownElement;

std::vector<Element> elements(pid_t pid) { return placedElements(MOXEL_ATSPI_ELEMENTS, pid); }

class ExtensionsGalleryDesktop : public ::testing::Test {
protected:
    void SetUp() override { launch(); }
    // Starts the program on the Add-ons tab; `beside` runs before it starts, with its folders made.
    void launch(const std::function<void(AppUnderTest&)>& beside = {}) {
        ASSERT_TRUE(screen.connected()) << "no X display";
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.arguments = {};
        setup.preferences.emplace("mainTab", PreferenceValue(std::string("addOns")));
        // Nothing leaves the machine: every outside address goes through a proxy that is not there.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            setup.environment[name] = std::string("http://127.0.0.1:9");
        // Loopback stand-ins are reached directly.
        for (const char* name : {"no_proxy", "NO_PROXY"}) setup.environment[name] = std::string("127.0.0.1,localhost");
        app = std::make_unique<AppUnderTest>(setup);
        if (beside) beside(*app);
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
    std::optional<Element> await(const std::string& name) {
        std::optional<Element> found;
        eventually([&] { return (found = named(name)).has_value(); }, std::chrono::seconds(60));
        return found;
    }
    void click(const Element& e) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(e.x()) + " " + std::to_string(e.y()) + " click 1"));
    }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))); }
    bool gone(const std::string& name) {
        return eventually([&] { return !named(name).has_value(); });
    }
    // The first element whose name begins with `start`, waited for.
    std::optional<Element> awaitStarting(const std::string& start) {
        std::optional<Element> found;
        eventually([&] { return (found = find([&](const Element& e) { return e.name.rfind(start, 0) == 0; })).has_value(); },
                   std::chrono::seconds(60));
        return found;
    }
    // Turns the wheel over `over` (down or up) until an element whose name begins with `start` shows whole
    // inside the main window.
    std::optional<Element> scrolledTo(const std::string& start, const Element& over, bool down = true) {
        // No --sync: a move to where the pointer already is would wait for a motion that never comes.
        const std::string wheel =
            "mousemove " + std::to_string(over.x()) + " " + std::to_string(over.y()) + " click --repeat 3 --delay 10 " + (down ? "5" : "4");
        std::optional<Element> found;
        auto inside = [&] {
            found.reset();
            std::optional<Element> frame;
            for (Element& e : elements(app->pid())) {
                if (e.role == "frame" && e.name == "Amber Moxel") frame = e;
                if (e.name.rfind(start, 0) == 0) found = e;
            }
            return frame && found && found->rect.y >= frame->rect.y &&
                   found->rect.y + found->rect.height <= frame->rect.y + frame->rect.height;
        };
        for (int turn = 0; turn < 30 && !inside(); ++turn) xdotool(wheel);
        // The page may still be gliding: the place counts once two readings agree.
        std::optional<Element> before;
        eventually(
            [&] {
                const bool still = inside() && before && before->rect.y == found->rect.y;
                before = found;
                return still;
            },
            std::chrono::seconds(10));
        return inside() ? found : std::nullopt;
    }
    void focusWindow() {
        ASSERT_TRUE(eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
        })) << "the main window could not take the keyboard" << diagnostics();
    }
    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        if (app)
            for (const Element& e : elements(app->pid())) out += "\n  " + e.role + " \"" + e.name + "\"";
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

}  // namespace

// From the Add-ons tab to the gallery with its filter chips; a search typed into its field; the
// community shelf waits behind its gate until the user allows other people's extensions in the
// consent question, and the gate comes back when they turn them off.
TEST_F(ExtensionsGalleryDesktop, ANewUserBrowsesSearchesAndAllowsTheCommunity) {
    auto browse = await("Browse the library");
    ASSERT_TRUE(browse) << "no Add-ons overview" << diagnostics();
    focusWindow();
    click(*browse);
    auto search = await("Search extensions");
    ASSERT_TRUE(search) << "no gallery" << diagnostics();
    EXPECT_TRUE(await("Teach from File\u2026")) << diagnostics();
    EXPECT_TRUE(find([](const Element& e) { return e.name.rfind("All, ", 0) == 0; })) << "no filter chips" << diagnostics();

    // The community shelf waits: the gate asks, its shelf is empty.
    auto gate = await("Allow extensions from other people");
    ASSERT_TRUE(gate) << diagnostics();
    EXPECT_FALSE(named("Extensions from other people are allowed"));

    click(*search);
    type("zzz");
    // The typed search reaches the gallery's field, and its lines for a search that matches
    // nothing reach the bus as they read.
    EXPECT_TRUE(eventually([&] { return (search = named("Search extensions")) && search->text == "zzz"; }))
        << diagnostics();
    EXPECT_TRUE(await("No extension from the community matches \u201Czzz\u201D.")) << diagnostics();
    EXPECT_TRUE(eventually([&] {
        return find([](const Element& e) {
                   return e.name == "No extension matches \u201Czzz\u201D." || e.name.rfind("Couldn\u2019t reach the library", 0) == 0;
               }).has_value();
    })) << diagnostics();

    // The gate's Allow asks first; the question's own Allow lets the community in. The search
    // emptied the shelf above the gate (the built-in writing checker no longer shows), so the
    // gate is looked for again where it stands now.
    gate = await("Allow extensions from other people");
    ASSERT_TRUE(gate) << diagnostics();
    auto allow = find([&](const Element& e) {
        return e.name == "Allow" && e.rect.y >= gate->rect.y && e.rect.y < gate->rect.y + gate->rect.height;
    });
    ASSERT_TRUE(allow) << diagnostics();
    click(*allow);
    ASSERT_TRUE(await("Allow extensions from other people?")) << "no consent question" << diagnostics();
    std::optional<Element> answer;
    ASSERT_TRUE(eventually([&] {
        return (answer = find([&](const Element& e) {
                    return e.name == "Allow" && (e.rect.x != allow->rect.x || e.rect.y != allow->rect.y);
                })).has_value();
    })) << diagnostics();
    click(*answer);
    // Allowed: the gate gives way to its "Turn off" link, which closes the community again.
    auto turnOff = await("Turn off");
    ASSERT_TRUE(turnOff) << diagnostics();
    EXPECT_FALSE(named("Allow extensions from other people")) << diagnostics();
    click(*turnOff);
    EXPECT_TRUE(await("Allow extensions from other people")) << diagnostics();
    EXPECT_FALSE(named("Turn off")) << diagnostics();
}

namespace {

// A package file: its header line, then the script that defines it.
std::string script(const std::string& id, const std::string& members) {
    const nlohmann::json header = {{"id", id}, {"name", id + " name"}, {"version", "1.0.0"}, {"author", "Ana"},
                                   {"description", "What " + id + " does."}};
    return "// moxel " + header.dump() + "\nmoxel.define({ id: '" + id + "', name: '" + id +
           " name', version: '1.0.0', author: 'Ana', description: 'What " + id + " does.', " + members + " });\n";
}

// One command, /yell, whose page shows what it makes of "hi".
const std::string shouting = R"(commands: {
    shout: { title: 'Shout', nameFrom: 'names', usage: '<words>', examples: ['hi'],
        run: function (ctx) { return ctx.args.toUpperCase(); } }
}, settings: [{ id: 'names', title: 'Names', type: 'text', value: '/yell' }])";
const std::string counting = "commands: { count: { title: 'Count', run: function (ctx) { return '' + ctx.args.length; } } }";
const std::string echoing = "commands: { echo: { title: 'Echo', run: function (ctx) { return ctx.args; } } }";

const std::string fromLibrary = "lib.shout";
const std::string fromCommunity = "folk.count";
const std::string fromFile = "mine.echo";

// The library stand-in: the maker's extensions shelf holds one package, the community's another,
// both indexes signed by keys the program's build information names.
class ExtensionsLibraryDesktop : public ExtensionsGalleryDesktop {
protected:
    void SetUp() override {
        for (auto [source, id, members] : {std::tuple{Source::library, fromLibrary, shouting},
                                           std::tuple{Source::community, fromCommunity, counting}}) {
            const std::string bytes = script(id, members);
            const std::string path = ExtensionRegistry::packagePrefix(Shelf::extensions, source) + id + ".js";
            library.serve("/" + path, {.body = bytes});
            const nlohmann::json document =
                indexDocument(ExtensionRegistry::rawValue(source), ExtensionRegistry::rawValue(Shelf::extensions),
                              "2026-10-26T12:00:00Z", {listed(id, path, ExtensionRegistry::sha256(bytes), "1.0.0")});
            library.serve("/" + ExtensionRegistry::indexPath(Shelf::extensions, source),
                          {.body = envelopeSignedByOpenSSL(source == Source::library ? libraryKey : communityKey, keys.path(),
                                                           document.dump())});
        }
        launch([&](AppUnderTest& app) {
            const fs::path resources = app.programFolder() / "resources";
            fs::create_directories(resources);
            for (const auto& entry : fs::directory_iterator(fs::path(MOXEL_SOURCE_RESOURCES)))
                fs::create_symlink(entry.path(), resources / entry.path().filename());
            writeWhole(resources / "info.json", nlohmann::json{{AppConfiguration::libraryKeyName, libraryKey.publicPEM},
                                                               {AppConfiguration::communityKeyName, communityKey.publicPEM},
                                                               {AppConfiguration::libraryAddressName, library.base()},
                                                               {AppConfiguration::libraryAuthorityName, LibraryStandIn::authority()}}
                                                    .dump());
        });
    }

    // The store's folder of the running program (its storage under the program's own TMPDIR).
    fs::path storeFolder() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(app->root() / "tmp", error))
            if (entry.path().filename().string().rfind("AmberMoxel-tests-", 0) == 0) return entry.path() / "Extensions";
        return app->root() / "tmp" / "no storage";
    }
    // The button `name` inside the window of the question `question`.
    std::optional<Element> inQuestion(const Element& question, const std::string& name) {
        std::optional<Element> button;
        eventually([&] {
            return (button = find([&](const Element& e) {
                        return e.name == name && e.rect.x >= question.rect.x && e.rect.y >= question.rect.y &&
                               e.rect.x + e.rect.width <= question.rect.x + question.rect.width &&
                               e.rect.y + e.rect.height <= question.rect.y + question.rect.height;
                    })).has_value();
        });
        return button;
    }
    fs::path stored(const std::string& id) const { return storeFolder() / (id + ".js"); }
    bool storedEventually(const std::string& id, bool wanted) {
        return eventually([&] { return fs::exists(stored(id)) == wanted; });
    }
    // From the Add-ons overview to the gallery, once the overview counts the library's two.
    void openGallery() {
        auto browse = await("Browse all 2");
        ASSERT_TRUE(browse) << "no Add-ons overview over the library" << diagnostics();
        focusWindow();
        click(*browse);
        ASSERT_TRUE(await("Search extensions")) << "no gallery" << diagnostics();
    }
    void step(const std::string& what) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "[%3llds] %s\n", static_cast<long long>(seconds), what.c_str());
    }

    TemporaryFolder keys;
    FeedKey libraryKey = FeedKey::make(keys.path(), "library");
    FeedKey communityKey = FeedKey::make(keys.path(), "community");
    LibraryStandIn library;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

// Teaching from the maker's library: the tile's Teach writes the package into the store and the
// gallery says Moxel knows it; its page runs its example; Unlearn takes the file away again and
// the page offers it to teach.
TEST_F(ExtensionsLibraryDesktop, ANewUserTeachesFromTheLibraryUsesItAndUnlearnsIt) {
    step("The gallery over the stand-in");
    openGallery();
    const std::string name = fromLibrary + " name";
    auto tile = awaitStarting(name + ", ");
    ASSERT_TRUE(tile) << "no tile from the library stand-in" << diagnostics();
    EXPECT_FALSE(fs::exists(stored(fromLibrary)));

    step("Teach from its tile");
    auto teach = await("Teach " + name);
    ASSERT_TRUE(teach) << diagnostics();
    click(*teach);
    ASSERT_TRUE(await("Moxel knows " + name + " now")) << "no banner" << diagnostics();
    EXPECT_TRUE(gone("Teach " + name)) << "the taught tile still offers to teach" << diagnostics();
    ASSERT_TRUE(storedEventually(fromLibrary, true)) << storeFolder() << diagnostics();
    EXPECT_EQ(readWhole(stored(fromLibrary)), script(fromLibrary, shouting));

    step("Its page runs its example");
    tile = awaitStarting(name + ", ");
    ASSERT_TRUE(tile) << diagnostics();
    click(*tile);
    auto recipe = awaitStarting("Type /yell hi, then ");
    ASSERT_TRUE(recipe) << "no recipe card on its page" << diagnostics();
    EXPECT_TRUE(eventually([&] {
        recipe = awaitStarting("Type /yell hi, then ");
        return recipe && recipe->name.size() > 4 && recipe->name.compare(recipe->name.size() - 4, 4, ": HI") == 0;
    })) << "the example's result: " << (recipe ? recipe->name : "") << diagnostics();

    step("Unlearn it from its page");
    auto unlearn = await("Unlearn " + name);
    ASSERT_TRUE(unlearn) << diagnostics();
    click(*unlearn);
    ASSERT_TRUE(storedEventually(fromLibrary, false)) << "the package stays in the store" << diagnostics();
    EXPECT_TRUE(await("Teach Moxel " + name)) << "the page does not offer it again" << diagnostics();
    EXPECT_TRUE(gone("Unlearn " + name)) << diagnostics();
    EXPECT_TRUE(app->running());
}

class ExtensionsFileDesktop : public ExtensionsLibraryDesktop {};

}  // namespace

// The community's tile waits behind "Allow first" and nothing is taught; Teach from File… with a
// package file asks the question for other people's extensions before it is learned; once allowed,
// the community's tile teaches.
TEST_F(ExtensionsFileDesktop, TheCommunityWaitsAndTeachFromFileAsksFirst) {
    step("The gallery over the stand-in");
    openGallery();
    const std::string theirs = fromCommunity + " name";
    auto gate = await("Allow extensions from other people");
    ASSERT_TRUE(gate) << diagnostics();
    auto heading = await("From the community");
    ASSERT_TRUE(heading) << diagnostics();
    ASSERT_TRUE(scrolledTo(theirs + ", ", *heading)) << "no community tile" << diagnostics();
    gate = await("Allow extensions from other people");
    ASSERT_TRUE(gate) << diagnostics();
    EXPECT_TRUE(await("Allow first")) << diagnostics();
    EXPECT_FALSE(named("Teach " + theirs)) << "the community teaches before it is allowed" << diagnostics();
    EXPECT_FALSE(fs::exists(stored(fromCommunity)));

    step("Allow first asks; cancelled, nothing is taught");
    auto allowFirst = await("Allow first");
    ASSERT_TRUE(allowFirst) << diagnostics();
    click(*allowFirst);
    auto asked = await("Allow extensions from other people?");
    ASSERT_TRUE(asked) << "no consent question" << diagnostics();
    auto cancel = inQuestion(*asked, "Cancel");
    ASSERT_TRUE(cancel) << diagnostics();
    click(*cancel);
    ASSERT_TRUE(gone("Allow extensions from other people?")) << diagnostics();
    EXPECT_TRUE(named("Allow first")) << diagnostics();
    EXPECT_FALSE(named("Teach " + theirs)) << diagnostics();
    EXPECT_FALSE(fs::exists(stored(fromCommunity)));

    step("Teach from File\u2026 with a package file");
    const fs::path file = app->home() / (fromFile + ".js");
    writeWhole(file, script(fromFile, echoing));
    // Back at the top of the gallery, under the window's own bar.
    ASSERT_TRUE(scrolledTo("Back to Add-ons", *heading, false)) << diagnostics();
    auto fromDisk = await("Teach from File\u2026");
    ASSERT_TRUE(fromDisk) << diagnostics();
    click(*fromDisk);
    ASSERT_TRUE(await("Teach from File")) << "no file dialog" << diagnostics();
    focusWindow();
    ASSERT_TRUE(xdotool("key ctrl+l"));
    ASSERT_TRUE(xdotool("key --delay 40 ctrl+a BackSpace"));
    ASSERT_TRUE(xdotool("type --delay 20 " + shellWord(file.string())));
    ASSERT_TRUE(xdotool("key Return"));

    step("The question for other people's extensions comes first");
    auto question = await("Allow extensions from other people?");
    ASSERT_TRUE(question) << "no consent question" << diagnostics();
    EXPECT_FALSE(fs::exists(stored(fromFile))) << "learned before the answer";
    auto answer = inQuestion(*question, "Allow");
    ASSERT_TRUE(answer) << diagnostics();
    click(*answer);
    ASSERT_TRUE(await("Moxel knows " + fromFile + " name now")) << "no banner" << diagnostics();
    ASSERT_TRUE(storedEventually(fromFile, true)) << storeFolder() << diagnostics();
    EXPECT_EQ(readWhole(stored(fromFile)), script(fromFile, echoing));
    EXPECT_TRUE(fs::exists(file)) << "the chosen file is the user's own";

    step("Allowed, the community's tile teaches");
    auto teach = await("Teach " + theirs);
    ASSERT_TRUE(teach) << diagnostics();
    EXPECT_FALSE(named("Allow first")) << diagnostics();
    click(*teach);
    ASSERT_TRUE(storedEventually(fromCommunity, true)) << storeFolder() << diagnostics();
    EXPECT_TRUE(await("Moxel knows " + theirs + " now")) << diagnostics();
    EXPECT_TRUE(app->running());
}

}  // namespace moxel::test
