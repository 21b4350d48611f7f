// The real program on a desktop of its own, its main window on the Write tab, Ollama on this
// computer (our stand-in on loopback) as the model, and Debian's hunspell dictionaries behind the
// spell checker. xdotool types into the scratchpad as a new user would: the grey suggestion shows
// after the text and Tab takes its next word; a misspelt word is fixed once finished, and the
// Backspace right after puts the typed word back. The text is read over the accessibility bus.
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

class WriteDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected()) << "no X display";
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.preferences = {{"onboardingComplete", PreferenceValue(true)},
                             {"mainTab", PreferenceValue(std::string("write"))}};
        setup.arguments = {};
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
    }

    std::optional<Field> scratchpad() {
        const std::string command = std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(app->pid()) + " Scratchpad 2>/dev/null";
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
        auto f = scratchpad();
        return f ? f->text : std::string("<unread>");
    }
    bool textIs(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return eventually([&] { return text() == wanted; }, limit);
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)) << keys; }
    void type(const std::string& typed) { ASSERT_TRUE(xdotool("type --delay 80 " + shellWord(typed))) << typed; }
    std::string diagnostics() { return std::string(app->running() ? "" : "\nthe program has ended") + "\nscratchpad: \"" + text() + "\"\nlast read: " + lastRead + "\nprogram's standard error:\n" + app->errorTail(); }

    std::string lastRead;
    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(WriteDesktop, GreySuggestionTakenWithTabAndATypoFixedThenPutBack) {
    std::optional<Field> pad;
    ASSERT_TRUE(eventually([&] { return (pad = scratchpad()) && pad->rect.width > 0; }, std::chrono::seconds(60)))
        << "the scratchpad never showed" << diagnostics();
    // The pointer clicks into the scratchpad, and the window takes the keyboard.
    const int x = pad->rect.x + 40, y = pad->rect.y + 40;
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();

    // Typing brings the model's words as grey text after the caret; Tab takes the next word.
    bool taken = eventually(
        [&] {
            key("ctrl+a BackSpace");
            type("What a");
            if (!textIs("What a")) return false;
            const ScreenRect line{pad->rect.x + 90, pad->rect.y, pad->rect.width - 90, 80};
            if (!eventually([&] { return screen.greyPixels(line) > 30; }, std::chrono::seconds(10))) return false;
            key("Tab");
            return textIs("What a lovely", std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(taken) << "no grey suggestion was taken with Tab" << diagnostics();

    // A misspelt word is fixed once finished; the Backspace right after puts it back.
    key("Escape");
    type(". I will recieve ");
    ASSERT_TRUE(textIs("What a lovely. I will receive ")) << "the typo was not fixed" << diagnostics();
    key("BackSpace");
    ASSERT_TRUE(textIs("What a lovely. I will recieve ")) << "Backspace did not put the word back" << diagnostics();
    EXPECT_EQ(scratchpad()->caret, 30);  // still after the space
}

}  // namespace
}  // namespace moxel::test
