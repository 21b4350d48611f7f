// The real program on a desktop of its own, its main window on the Home tab. xdotool drives the
// finder as a user would: letters find a settings row with its rest shown as a guess, Tab takes
// the guess, Escape closes the card and then clears the text, and arrows with Return open the
// chosen result's place. The field's text is read over the accessibility bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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

struct Field {
    std::string text;
    int caret = -1;
    ScreenRect rect;
};

class HomeDesktop : public ::testing::Test {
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
        setup.preferences = {{"onboardingComplete", PreferenceValue(true)},
                             {"mainTab", PreferenceValue(std::string("home"))}};
        setup.arguments = {};
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
    }

    std::optional<Field> field(const std::string& name = "Find") {
        const std::string command = std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(app->pid()) + " " + shellWord(name) + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return std::nullopt;
        std::string out;
        char chunk[4096];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        ::pclose(pipe);
        lastRead = out;
        auto j = nlohmann::json::parse(out, nullptr, false);
        if (!j.is_object() || !j.contains("text")) return std::nullopt;
        Field f;
        f.text = j.value("text", std::string());
        f.caret = j.value("caret", -1);
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            f.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        return f;
    }
    std::string text() {
        auto f = field();
        return f ? f->text : std::string("<unread>");
    }
    bool textIs(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return eventually([&] { return text() == wanted; }, limit);
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)) << keys; }
    void type(const std::string& typed) { ASSERT_TRUE(xdotool("type --delay 80 " + shellWord(typed))) << typed; }
    std::string diagnostics() { return std::string(app->running() ? "" : "\nthe program has ended") + "\nfinder: \"" + text() + "\"\nlast read: " + lastRead + "\nprogram's standard error:\n" + app->errorTail(); }

    std::string lastRead;
    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(HomeDesktop, TheFinderByKeys) {
    std::optional<Field> find;
    ASSERT_TRUE(eventually([&] { return (find = field()) && find->rect.width > 0; }, std::chrono::seconds(60)))
        << "the finder never showed" << diagnostics();
    const int x = find->rect.x + 20, y = find->rect.y + find->rect.height / 2;
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();

    // Letters, then Tab takes the guess of the best title that starts with them.
    bool guessed = eventually(
        [&] {
            key("ctrl+a BackSpace");
            type("emoj");
            if (!textIs("emoj", std::chrono::seconds(5))) return false;
            key("Tab");
            return textIs("emoji list", std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(guessed) << "Tab did not take the guess" << diagnostics();
    // Escape closes the card and keeps the text; the next one clears it; the window stays.
    key("Escape");
    ASSERT_TRUE(textIs("emoji list")) << diagnostics();
    key("Escape");
    ASSERT_TRUE(textIs("")) << diagnostics();
    EXPECT_TRUE(app->running());

    // Arrows choose, Return opens the chosen place: the Home tab gives way to the Settings tab.
    type("keyb");
    ASSERT_TRUE(textIs("keyb")) << diagnostics();
    key("Down");
    key("Up");
    key("Return");
    ASSERT_TRUE(eventually([&] { return !field().has_value(); }, std::chrono::seconds(15)))
        << "Return did not open the result's place" << diagnostics();
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace moxel::test
