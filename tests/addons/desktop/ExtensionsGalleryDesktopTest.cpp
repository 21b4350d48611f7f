// The real program on a desktop of its own (Xvfb, the accessibility bus), its Extensions gallery
// reached and driven with xdotool as a new user would; what it shows is read over the
// accessibility bus. Outside addresses go to a closed loopback port, so the library is out of reach.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

std::string output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    return text;
}

struct Element {
    std::string role, name, text;
    ScreenRect rect;
    int x() const { return rect.x + rect.width / 2; }
    int y() const { return rect.y + rect.height / 2; }
};

std::vector<Element> elements(pid_t pid) {
    std::vector<Element> out;
    std::istringstream lines(output(std::string(MOXEL_ATSPI_ELEMENTS) + " " + std::to_string(pid) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        Element e;
        e.role = j.value("role", std::string());
        e.name = j.value("name", std::string());
        e.text = j.value("text", std::string());
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            e.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        if (e.rect.width > 0) out.push_back(std::move(e));
    }
    return out;
}

class ExtensionsGalleryDesktop : public ::testing::Test {
protected:
    void SetUp() override {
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
        app = std::make_unique<AppUnderTest>(setup);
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

    // The gate's Allow asks first; the question's own Allow lets the community in.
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

}  // namespace moxel::test
