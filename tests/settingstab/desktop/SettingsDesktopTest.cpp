// The real program on a desktop of its own (Xvfb, the accessibility bus), driven with xdotool as
// a user would: the settings search finds "Start when you log in" and brings its card to the
// top, and its switch writes the autostart entry (which desktop-file-validate accepts) and
// removes it again; HTML put on the clipboard by xclip and pasted into the signature keeps only
// its bold words and its web and mail links; an accept key recorded by pressing it on the
// Keyboard card takes a suggestion's next word in the Qt host.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

#include "support/ShownElements.h"
#include "support/AppUnderTest.h"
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

class SettingsDesktop : public ::testing::Test {
protected:
    void TearDown() override {
        if (app) app->stop();
    }
    std::optional<Element> find(const std::string& name, const std::string& role = {}) {
        for (Element& e : elements(app->pid()))
            if (e.name == name && (role.empty() || e.role == role) && e.rect.width > 0) return e;
        return std::nullopt;
    }
    std::optional<Element> await(const std::string& name, const std::string& role = {}) {
        std::optional<Element> found;
        eventually([&] { return (found = find(name, role)).has_value(); }, std::chrono::seconds(60));
        return found;
    }
    void click(const Element& e) {
        const int x = e.rect.x + e.rect.width / 2, y = e.rect.y + e.rect.height / 2;
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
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

TEST_F(SettingsDesktop, SearchFindsTheLoginSwitchWhichWritesAndRemovesTheAutostartEntry) {
    ASSERT_TRUE(screen.connected()) << "no X display";
    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    setup.source = AppUnderTestSetup::Source::ollama;
    setup.ollamaAddress = ollama.base();
    setup.ollamaModel = "moxel-writer:1b";
    setup.underTests = true;
    setup.preferences.emplace("mainTab", PreferenceValue(std::string("settings")));
    setup.arguments = {};
    app = std::make_unique<AppUnderTest>(setup);
    if (auto problem = app->start()) FAIL() << *problem;
    const fs::path entry = app->root() / "config" / "autostart" / "app.ambermoxel.desktop";
    ASSERT_FALSE(fs::exists(entry));

    auto search = await("Search Settings");
    ASSERT_TRUE(search) << "the Settings tab did not open" << diagnostics();
    // The General card is the last: far below the top of the column until the search finds it.
    click(*search);
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();
    click(*search);
    ASSERT_TRUE(xdotool("type --delay 60 " + shellWord("start when")));
    ASSERT_TRUE(xdotool("key --delay 60 Return"));
    std::optional<Element> toggle;
    ASSERT_TRUE(eventually([&] {
        toggle = find("Start when you log in", "check box");
        // Brought up to the top of the column, beside the margin's search field.
        return toggle && toggle->rect.y > search->rect.y - 120 && toggle->rect.y < search->rect.y + 500;
    })) << (toggle ? "at y " + std::to_string(toggle->rect.y) + ", the search field at " + std::to_string(search->rect.y)
                   : std::string("no switch"))
        << diagnostics();

    click(*toggle);
    ASSERT_TRUE(eventually([&] { return fs::exists(entry); })) << diagnostics();
    const std::string validate = "desktop-file-validate '" + entry.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << "desktop-file-validate refuses the entry";

    click(*toggle);
    ASSERT_TRUE(eventually([&] { return !fs::exists(entry); })) << diagnostics();
}

#ifdef MOXEL_QT_HOST
TEST_F(SettingsDesktop, AnAcceptKeyRecordedByPressingItTakesTheNextWordInTheQtHost) {
    ASSERT_TRUE(screen.connected()) << "no X display";
    SpawnedProgram::Launch hostLaunch;
    hostLaunch.program = MOXEL_QT_HOST;
    SpawnedProgram host(hostLaunch);
    ASSERT_TRUE(host.waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";
    ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
    ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    setup.source = AppUnderTestSetup::Source::ollama;
    setup.ollamaAddress = ollama.base();
    setup.ollamaModel = "moxel-writer:1b";
    // Not marked as under tests: the road watches keys and reads fields as it does for a user.
    setup.preferences.emplace("mainTab", PreferenceValue(std::string("settings")));
    setup.arguments = {};
    app = std::make_unique<AppUnderTest>(setup);
    if (auto problem = app->start()) FAIL() << *problem;

    auto search = await("Search Settings");
    ASSERT_TRUE(search) << "the Settings tab did not open" << diagnostics();
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();
    click(*search);
    ASSERT_TRUE(xdotool("type --delay 60 " + shellWord("accept the next")));
    ASSERT_TRUE(xdotool("key --delay 60 Return"));
    // The word key's button, named by its row and the key it holds.
    const std::string prefix = "Accept the next word, ";
    const auto keyButton = [&]() -> std::optional<Element> {
        for (Element& e : elements(app->pid()))
            if (e.role == "push button" && e.name.rfind(prefix, 0) == 0 && e.rect.width > 0) return e;
        return std::nullopt;
    };
    std::optional<Element> button;
    ASSERT_TRUE(eventually([&] { return (button = keyButton()).has_value(); })) << diagnostics();
    const std::string before = button->name;
    click(*button);
    ASSERT_TRUE(xdotool("key --delay 60 ctrl+j"));
    ASSERT_TRUE(eventually([&] { return (button = keyButton()) && button->name != before; })) << diagnostics();
    EXPECT_NE(button->name.find('J'), std::string::npos) << button->name;

    // In the Qt host, brought in front of the main window: the suggestion's next word comes with
    // the new key.
    ASSERT_TRUE(eventually([&] {
        xdotool("search --onlyvisible --pid " + std::to_string(host.pid()) + " --name . windowactivate");
        host.send("focus single");
        return host.sendJSON("report single").value("focused", false);
    })) << "the host's field never took the focus" << diagnostics();
    ASSERT_TRUE(xdotool("type --delay 60 " + shellWord("Thanks for the")));
    const auto text = [&] { return host.sendJSON("report single").value("text", std::string()); };
    ASSERT_TRUE(eventually([&] { return text() == "Thanks for the"; })) << text();
    // Once the grey words of the whole text are shown, the new key takes the next one. Words
    // typed earlier had suggestions of their own, shown and dropped while the rest was typed:
    // the grey line counts once the model was asked about the whole text (the program has
    // dropped the earlier ones by then).
    const auto askedAboutAll = [&] {
        for (OllamaStandIn::Endpoint endpoint : {OllamaStandIn::chat, OllamaStandIn::compatible})
            for (const auto& body : ollama.bodies(endpoint))
                if (body.is_object() && body.dump().find("Thanks for the") != std::string::npos) return true;
        return false;
    };
    // The grey line's window at the caret (override-redirect) is cut to its glyphs: its grey
    // pixels right of the caret are the suggestion's.
    const auto greyLineShown = [&] {
        auto j = host.sendJSON("caretrect single");
        if (!j.is_object()) return false;
        ScreenRect at{j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
        if (at.height <= 0) return false;
        for (const ScreenWindow& w : screen.viewableWindows(app->pid())) {
            if (!w.overrideRedirect || !(w.frame.x <= at.x + 40 && w.frame.maxX() >= at.x && w.frame.y < at.maxY() &&
                                         w.frame.maxY() > at.y))
                continue;
            const int left = std::max(w.frame.x, at.x + 1);
            if (w.frame.maxX() > left && screen.greyPixels({left, w.frame.y, w.frame.maxX() - left, w.frame.height}) > 8)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually([&] { return askedAboutAll() && greyLineShown(); }))
        << "no suggestion was shown for the whole text (the model " << (askedAboutAll() ? "was" : "was not")
        << " asked about it)" << diagnostics();
    ASSERT_TRUE(xdotool("key --delay 60 ctrl+j"));
    EXPECT_TRUE(eventually([&] { return text() == "Thanks for the lovely"; })) << text() << diagnostics();
    host.finish();
}
#endif

TEST_F(SettingsDesktop, SignatureKeepsOnlyBoldAndWebLinksOfHtmlPastedFromTheClipboard) {
    ASSERT_TRUE(screen.connected()) << "no X display";
    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    setup.source = AppUnderTestSetup::Source::ollama;
    setup.ollamaAddress = ollama.base();
    setup.ollamaModel = "moxel-writer:1b";
    setup.underTests = true;
    setup.preferences.emplace("mainTab", PreferenceValue(std::string("templates")));
    setup.arguments = {};
    app = std::make_unique<AppUnderTest>(setup);
    if (auto problem = app->start()) FAIL() << *problem;

    auto details = await("Your details", "push button");
    ASSERT_TRUE(details) << "no Your details in the Templates tab" << diagnostics();
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();
    click(*details);
    auto field = await("Signature");
    ASSERT_TRUE(field) << "no signature field" << diagnostics();
    click(*field);

    // What a web page's copy puts on the clipboard, held by xclip as its owner.
    const fs::path html = app->root() / "copied.html";
    std::ofstream(html) << "<meta charset='utf-8'><b style='font-size:30px;color:red'>Ned Fernhill</b> "
                           "<i>Sales</i> <a href='javascript:alert(1)'>run</a> <a href='file:///etc/passwd'>open</a> "
                           "<a href='https://fernhill.example/'>site</a> <a href='mailto:ned@fernhill.example'>mail</a>";
    SpawnedProgram::Launch launch;
    launch.program = "/usr/bin/xclip";
    launch.arguments = {"-quiet", "-selection", "clipboard", "-t", "text/html", "-i", html.string()};
    SpawnedProgram clipboard(launch);
    ASSERT_TRUE(clipboard.started());
    ASSERT_TRUE(eventually([] {
        return std::system("xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q text/html") == 0;
    })) << "xclip does not hold the clipboard";

    ASSERT_TRUE(xdotool("key --delay 60 ctrl+v"));
    // The signature is stored with the writer's details.
    const auto stored = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(app->root(), fs::directory_options::skip_permission_denied)) {
            if (entry.path().filename() != "Me.json") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("Ned Fernhill") != std::string::npos) return text;
        }
        return std::string();
    };
    std::string saved;
    ASSERT_TRUE(eventually([&] { return !(saved = stored()).empty(); })) << diagnostics();
    const auto me = nlohmann::json::parse(saved, nullptr, false);
    std::string signature;
    const std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& j) {
        if (j.is_string() && j.get<std::string>().find("Ned Fernhill") != std::string::npos) signature = j.get<std::string>();
        if (j.is_structured())
            for (const auto& item : j) look(item);
    };
    look(me);
    EXPECT_EQ(signature, "**Ned Fernhill** Sales run open [site](https://fernhill.example/) [mail](mailto:ned@fernhill.example)")
        << saved;
    clipboard.stop(SIGTERM);
}

}  // namespace
}  // namespace moxel::test
