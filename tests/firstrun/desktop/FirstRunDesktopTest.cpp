// The real program started as a new user would start it (fresh configuration, data and cache
// folders, no settings file) on a desktop of its own: the wizard opens, and each step is taken
// with xdotool as a user would (Return, clicks on what the accessibility bus shows, typing),
// choosing Ollama on this computer (our stand-in on loopback). The wizard ends with the main
// window saying "Ready in your apps", and typing in the Qt host's field brings a suggestion that
// the whole-accept key types into it. The program is the one the README's first-run section
// names.
//
// The built-in choice: a copy of the program whose build information trusts a test signing key,
// a model-build list signed with it that moves the writing model to a small real model file, and
// the loopback hub stand-in as the model gateway (a setting). The download moves the meter, the
// real model server loads the file, and the main window says "Ready in your apps".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Library/LibraryKeys.h"
#include "Library/SignedFile.h"
#include "Models/BuiltInModel.h"
#include "Library/ModelBuildFeed.h"
#include "Library/ModelList.h"
#include "Platform/FilePreferences.h"
#include "models/FeedKeys.h"
#include "support/ShownElements.h"
#include "support/AppUnderTest.h"
#include "support/HubStandIn.h"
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

using Element = test::ShownElement;

// The showing, named elements of the process, read over the accessibility bus.
std::vector<Element> elements(pid_t pid) { return test::shownElements(MOXEL_ATSPI_FIND, pid); }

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
    // The first element whose name begins with `start`.
    std::optional<Element> findStarting(const std::string& start, const std::string& role = {}) {
        for (Element& e : elements(app->pid()))
            if (e.name.rfind(start, 0) == 0 && (role.empty() || e.role == role) && e.rect.width > 0) return e;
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
    // The access step ends with whichever way it offers: the scratchpad once access works, else skipping.
    void finishAccessStep() {
        std::optional<Element> finish;
        ASSERT_TRUE(eventually([&] {
            if (auto open = find("Open Scratchpad", "push button"); open && open->enabled) finish = open;
            else finish = find("Skip for Now", "push button");
            return finish.has_value();
        })) << diagnostics();
        click(*finish);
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
        // The suggestion's window at the caret (override-redirect) is cut to its glyphs: its grey
        // pixels right of the caret are the suggestion's, which may be only a word's last letters
        // ("ir" after "the").
        for (const ScreenWindow& w : screen.viewableWindows(app->pid())) {
            if (!w.overrideRedirect || !(w.frame.x <= at.x + 40 && w.frame.maxX() >= at.x && w.frame.y < at.maxY() && w.frame.maxY() > at.y))
                continue;
            const int left = std::max(w.frame.x, at.x + 1);
            if (w.frame.maxX() > left && screen.greyPixels({left, w.frame.y, w.frame.maxX() - left, w.frame.height}) > 8)
                return true;
        }
        return false;
    }
    // Types `typed` into the Qt host's field until a suggestion shows at the caret, takes it whole
    // with Control+F, and answers whether the field then passes `taken`.
    bool takeSuggestion(const std::string& typed, const std::function<bool(const std::string&)>& taken) {
        return eventually(
            [&] {
                key("Escape");
                if (host->send("focus single") != std::optional<std::string>("ok")) return false;
                if (!eventually([&] { return host->sendJSON("report single").value("focused", false); },
                                std::chrono::seconds(10)))
                    return false;
                key("ctrl+a BackSpace");
                type(typed);
                if (!eventually([&] { return fieldText() == typed; }, std::chrono::seconds(10))) return false;
                // The grey text on screen at the caret, in a window of the program.
                if (!eventually([&] { return suggestionShown(); }, std::chrono::seconds(15))) return false;
                key("ctrl+f");
                return eventually([&] { return taken(fieldText()); }, std::chrono::seconds(5));
            },
            std::chrono::seconds(120));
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
    finishAccessStep();
    if (HasFatalFailure()) return;

    // The main window says suggestions are ready, and the choice was stored.
    // The margin's status block is read as one element: its status line, then the model's.
    ASSERT_TRUE(eventually([&] { return findStarting("Ready in your apps, ").has_value(); }, std::chrono::seconds(90)))
        << diagnostics();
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
    EXPECT_TRUE(takeSuggestion(typed, [&](const std::string& now) { return now == typed + " lovely spring flowers."; }))
        << "no suggestion reached the Qt host's field; it holds \"" << fieldText() << "\"" << diagnostics();
}

// The built-in source end to end: the installed copy carries its own build information.
class FirstRunBuiltInDesktop : public FirstRunDesktop {
protected:
    // A llama-server of the program's model host runs with the file of that digest.
    bool serverLoads(const std::string& sha256) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code error;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
            if (error || exe.parent_path() != app->hostFolder() || exe.filename() != "llama-server") continue;
            std::string line = test::readWhole(entry.path() / "cmdline");
            std::replace(line.begin(), line.end(), '\0', ' ');
            for (const std::string& word : {std::string("/blobs/") + sha256, std::string("/snapshots/") + sha256.substr(0, 40)})
                if (line.find(word) != std::string::npos) return true;
        }
        return false;
    }
    // The first percentage in a meter's spoken description ("12 percent, …").
    static int percent(const std::string& description) {
        return description.empty() || !std::isdigit(static_cast<unsigned char>(description[0])) ? -1
                                                                                                : std::atoi(description.c_str());
    }
};

TEST_F(FirstRunBuiltInDesktop, NewUserDownloadsTheBuiltInModelWithTheMeterMovingToReady) {
    std::string weights = test::readWhole(MOXEL_REAL_MODEL);
    ASSERT_GT(weights.size(), 2'000'000u) << "no model file at " << MOXEL_REAL_MODEL;
    // The writing model and its instruction part, each a loadable model file of its own.
    const HubFile writer = HubFile::literal(weights);
    const HubFile instructions = HubFile::literal(weights + std::string(4096, '\0'));
    const BuiltInModel* quenta = nullptr;
    for (const BuiltInModel& row : BuiltInModel::catalog())
        if (row.id == BuiltInModel::defaultWritingID) quenta = &row;
    ASSERT_TRUE(quenta && quenta->instructionsID);

    HubStandIn hub;
    const std::string writerPath = "/gw/m/" + writer.sha256() + "/" + quenta->file;
    const std::string partFile = quenta->instructions().file;
    hub.serve(writerPath, writer);
    const std::string partPath = "/gw/m/" + instructions.sha256() + "/" + partFile;
    hub.serve(partPath, instructions);
    auto gate = std::make_shared<test::Gate>();
    HubStandIn::Behaviour held;
    held.holdAfter = int64_t(weights.size() / 3);
    held.gate = gate;
    hub.once(writerPath, held);

    // The list the library would publish: the small build in front of the shipped one.
    test::TemporaryFolder keys;
    const test::FeedKey key = test::FeedKey::make(keys.path(), "library");
    ModelList::Build small(writer.sha256().substr(0, 40), quenta->file, writer.size(), writer.sha256(), ModelList::gateway,
                           {{*quenta->instructionsID,
                             ModelList::Part{instructions.sha256().substr(0, 40), partFile, instructions.size(),
                                             instructions.sha256(), ModelList::gateway}}},
                           "0.0");
    ModelList list("2026-12-01T00:00:00Z",
                   {{quenta->id, ModelList::Model{{small, ModelList::Build(*quenta)}, {}}}});
    ASSERT_NO_THROW(list.validate());

    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    setup.source = AppUnderTestSetup::Source::builtIn;
    setup.modelHost = MOXEL_MODEL_HOST;
    setup.standInServer = MOXEL_MODEL_SERVER;
    setup.hostInBuildTree = true;
    setup.placeModelFiles = false;
    setup.firstRun = true;
    setup.arguments = {};
    app = std::make_unique<AppUnderTest>(setup);
    ASSERT_FALSE(app->root().empty());
    // Its build information (the resources folder beside the program), the stored list, and
    // the gateway address as the only setting.
    const fs::path resources = app->programFolder() / "resources";
    fs::create_directories(resources);
    for (const auto& entry : fs::directory_iterator(fs::path(moxel::test::sourceDir()) / "resources"))
        fs::create_symlink(entry.path(), resources / entry.path().filename());
    test::writeWhole(resources / "info.json",
                     nlohmann::json{{AppConfiguration::libraryKeyName, key.publicPEM}}.dump());
    fs::create_directories(app->dataFolder());
    test::writeWhole(app->dataFolder() / ModelBuildFeed::fileName,
                     SignedFile::seal(ModelList::json(list).dump(), ModelList::shelfName, key.key));
    fs::create_directories(app->preferencesFile().parent_path());
    test::writeWhole(app->preferencesFile(),
                     FilePreferences::encode(PreferenceTable{{ModelGateway::addressKey, PreferenceValue(hub.url("/gw/"))}}));
    if (auto problem = app->start()) FAIL() << *problem;

    auto heading = await("Write ahead of yourself");
    ASSERT_TRUE(heading) << "the wizard did not open" << diagnostics();
    focusWizard(*heading);
    press("Get started", "push button");
    ASSERT_TRUE(await("Three keys and a semicolon")) << diagnostics();
    press("Next: Model", "push button");
    ASSERT_TRUE(await("Get your writing model")) << diagnostics();

    // The built-in choice is the first; the small model's card, then Download.
    press(quenta->name + ", " + quenta->summary);
    ASSERT_TRUE(await("Ready to download " + quenta->name)) << diagnostics();
    press("Download", "push button");

    // Held a third of the way: the meter shows part of the file.
    ASSERT_TRUE(gate->waitUntilReached(1, std::chrono::seconds(60))) << "the download never began" << diagnostics();
    ASSERT_TRUE(await("Downloading " + quenta->name + "\u2026")) << diagnostics();
    std::optional<Element> meter;
    ASSERT_TRUE(eventually([&] {
        meter = find("Downloading", "progress bar");
        return meter && percent(meter->description) > 0;
    })) << diagnostics();
    const int partWay = percent(meter->description);
    EXPECT_LT(partWay, 100) << meter->description;
    gate->open();

    // Downloaded and checked; the step goes on.
    ASSERT_TRUE(await(quenta->name + " is ready", {}, std::chrono::seconds(90))) << diagnostics();
    // Both files came from the gateway the setting names, by the listed digests.
    std::set<std::string> fetched;
    for (const RecordedRequest& request : hub.requests())
        if (request.method == "GET") fetched.insert(request.path);
    EXPECT_TRUE(fetched.count(writerPath) && fetched.count(partPath)) << fetched.size() << " files fetched";
    press("Next: Access", "push button");
    ASSERT_TRUE(await("Let it work in your apps")) << diagnostics();
    finishAccessStep();
    if (HasFatalFailure()) return;

    // The real model server has loaded the downloaded file.
    ASSERT_TRUE(eventually([&] { return findStarting("Ready in your apps, ").has_value(); }, std::chrono::seconds(120)))
        << diagnostics();
    EXPECT_TRUE(serverLoads(writer.sha256())) << "no llama-server of the program runs the downloaded file" << diagnostics();
    nlohmann::json stored;
    EXPECT_TRUE(eventually([&] {
        std::ifstream in(app->preferencesFile());
        stored = nlohmann::json::parse(in, nullptr, false);
        if (!stored.is_object()) return false;
        auto source = stored.value("inferenceSource", nlohmann::json::object());
        return source.is_object() && source.value("text", std::string()) == "builtIn";
    })) << "stored: " << stored.dump();

    // What the small model says (random words) follows the typed ones in the Qt host's field.
    ASSERT_TRUE(xdotool("search --onlyvisible --pid " + std::to_string(host->pid()) + " --name . windowraise %@"));
    const std::string typed = "Thanks for the";
    EXPECT_TRUE(takeSuggestion(typed, [&](const std::string& now) { return now.size() > typed.size() && now.starts_with(typed); }))
        << "no suggestion reached the Qt host's field; it holds \"" << fieldText() << "\"" << diagnostics();
}

}  // namespace
}  // namespace moxel::test
