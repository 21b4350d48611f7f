// The real program on a desktop of its own, its main window on the Write tab, Ollama on this
// computer (our stand-in on loopback) as the model, and Debian's hunspell dictionaries behind the
// spell checker. xdotool types into the scratchpad as a new user would: the grey suggestion shows
// after the text and Tab takes its next word; a misspelt word is fixed once finished, and the
// Backspace right after puts the typed word back; the word put back stays marked, its note in the
// margin, and a click on it opens its card, whose Return takes the fix (and the note goes). A paste
// of 40,000 bytes without a full stop leaves the program running, and the text is there again
// after a quit and a start. The text, the card and the margin's notes are read over the
// accessibility bus.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/OwnFieldDesk.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

// After the others: X11's macros (None, KeyPress) clash with names in them.
#include <X11/Xlib.h>

namespace moxel::test {
namespace {

class WriteDesktop : public OwnFieldDesk {
protected:
    void SetUp() override {
        ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
        start("write", "Scratchpad");
    }
    std::optional<Field> scratchpad() { return field(); }

    // The helper's JSON line for an element of a role ("" a text field) and name; `at`: a
    // character whose screen rectangle comes as "char".
    nlohmann::json element(const std::string& name, const std::string& role, std::optional<int> at = std::nullopt) {
        std::string command = std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(app->pid()) + " " + shellWord(name);
        if (!role.empty()) command += " --role " + shellWord(role);
        if (at) command += " --at " + std::to_string(*at);
        command += " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string out;
        char chunk[4096];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        ::pclose(pipe);
        auto j = nlohmann::json::parse(out, nullptr, false);
        return j.is_object() ? j : nlohmann::json();
    }
    bool shows(const std::string& name, const std::string& role) { return !element(name, role).is_null(); }
};

TEST_F(WriteDesktop, GreySuggestionTakenWithTabAndATypoFixedThenPutBack) {
    // The pointer clicks into the scratchpad, and the window takes the keyboard.
    ASSERT_TRUE(focusField(40, 40));
    const ScreenRect* pad = &fieldRect;

    // Typing brings the model's words as grey text after the caret; Tab takes the next word.
    bool taken = eventually(
        [&] {
            key("ctrl+a BackSpace");
            type("What a");
            if (!textIs("What a")) return false;
            const ScreenRect line{pad->x + 90, pad->y, pad->width - 90, 80};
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

TEST_F(WriteDesktop, AWordPutBackIsMarkedItsCardOpensOnAClickAndReturnTakesItsFix) {
    ASSERT_TRUE(focusField(40, 40));
    type("I will recieve ");
    ASSERT_TRUE(textIs("I will receive ")) << "the typo was not fixed" << diagnostics();
    key("BackSpace");
    ASSERT_TRUE(textIs("I will recieve ")) << "Backspace did not put the word back" << diagnostics();

    // The word put back stays marked: its note shows in the margin.
    const std::string note = "recieve, change to receive";
    ASSERT_TRUE(eventually([&] { return shows(note, "push button"); })) << "no note in the margin" << diagnostics();

    // A click on the word opens its card. The accessibility bus gives no character boxes here, so
    // the word is found on the screen: the third run of ink on the first line ("I", "will",
    // "recieve"; the grey suggestion and the caret come after it).
    const ScreenRect line{fieldRect.x, fieldRect.y, 500, 90};
    std::vector<std::pair<int, int>> runs;  // [first, last] ink columns, gaps under 5 joined
    for (int cx = line.x; cx < line.maxX(); ++cx) {
        if (screen.inkPixels({cx, line.y, 1, line.height}) == 0) continue;
        if (!runs.empty() && cx - runs.back().second < 5) runs.back().second = cx;
        else runs.push_back({cx, cx});
    }
    ASSERT_GE(runs.size(), 3u) << "no words on the first line" << diagnostics();
    const auto [first, last] = runs[2];
    int top = -1, bottom = -1;
    for (int cy = line.y; cy < line.maxY(); ++cy)
        if (screen.inkPixels({first, cy, last - first + 1, 1}) > 0) {
            if (top < 0) top = cy;
            bottom = cy;
        }
    const int x = (first + last) / 2, y = (top + bottom) / 2;
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    std::string seen;
    for (const auto& [a, b] : runs) seen += " " + std::to_string(a) + "-" + std::to_string(b);
    ASSERT_TRUE(eventually([&] { return shows("*", "dialog"); })) << "no card opened on the click at " << x << "," << y
                                                                  << " ink runs" << seen << " rows " << top << "-" << bottom
                                                                  << diagnostics();

    // Return takes the card's fix; the card closes and the margin's note goes with the mark.
    key("Return");
    ASSERT_TRUE(textIs("I will receive ")) << "Return did not take the fix" << diagnostics();
    EXPECT_TRUE(eventually([&] { return !shows("*", "dialog"); })) << "the card stayed";
    EXPECT_TRUE(eventually([&] { return !shows(note, "push button"); })) << "the margin kept the note";
}

// A paste of 40,000 bytes without a full stop (20,000 words) is checked around the caret: the
// program runs on with its window, and a misspelt word typed after the paste is still fixed.
TEST_F(WriteDesktop, ALongPasteWithoutAFullStopLeavesTheProgramAndItsWindow) {
    ASSERT_TRUE(focusField(40, 40));
    const std::string pasted = [] {
        std::string out;
        for (int i = 0; i < 20000; ++i) out += "x ";
        return out;
    }();
    const std::filesystem::path file = app->root() / "pasted.txt";
    std::ofstream(file) << pasted;
    SpawnedProgram::Launch launch;
    launch.program = "/usr/bin/xclip";
    launch.arguments = {"-quiet", "-selection", "clipboard", "-i", file.string()};
    SpawnedProgram clipboard(launch);
    ASSERT_TRUE(clipboard.started());
    ASSERT_TRUE(eventually([] { return std::system("xclip -o -selection clipboard 2>/dev/null | grep -q 'x x'") == 0; }))
        << "xclip does not hold the clipboard";
    key("ctrl+v");
    ASSERT_TRUE(textIs(pasted, std::chrono::seconds(30))) << "the paste did not arrive" << diagnostics();
    type("and recieve ");
    EXPECT_TRUE(textIs(pasted + "and receive ", std::chrono::seconds(30))) << "the typo was not fixed" << diagnostics();
    ASSERT_TRUE(app->running()) << "the program has ended" << diagnostics();
    EXPECT_TRUE(xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$'"))
        << "the main window is gone" << diagnostics();
}

// What is typed in the scratchpad is there again when the program starts after a clean quit (the
// SIGTERM a session's end sends), with the same home.
class WriteDesktopKept : public WriteDesktop {
protected:
    void SetUp() override {
        underTests = false;
        WriteDesktop::SetUp();
    }
};

TEST_F(WriteDesktopKept, TheScratchpadsTextIsThereAfterAQuitAndAStart) {
    ASSERT_TRUE(focusField(40, 40));
    type("Dear Sam, thanks");
    key("Escape");
    ASSERT_TRUE(textIs("Dear Sam, thanks")) << diagnostics();
    const std::optional<int> ended = app->stop();
    ASSERT_TRUE(ended && WIFEXITED(*ended)) << "the program did not quit" << diagnostics();
    // The program is placed again for the second start.
    std::filesystem::remove(app->programFolder() / std::filesystem::path(MOXEL_APP_PROGRAM).filename());
    if (auto problem = app->start()) FAIL() << *problem;
    EXPECT_TRUE(textIs("Dear Sam, thanks", std::chrono::seconds(60))) << "the text was not kept" << diagnostics();
}

// The show key held lights what was fixed and marked: the typed word shows struck through over
// its fix; Return then fixes every lit typo, and the release puts the lights out. The show key is
// the Globe key of a stored setting, held without a wait.
// The test display's keyboard has no Globe key. Left to xdotool, the key would be put on a spare
// key code for the one press and taken off right after it, and a tap that reads the changed map a
// moment late (a busy machine) finds nothing there and never sees the key held. The key is put on
// a spare code before the program starts, for the whole test, as a keyboard that has one.
class WriteDesktopShowKey : public WriteDesktop {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "no X display";
        int min = 0, max = 0, perCode = 0;
        XDisplayKeycodes(display, &min, &max);
        KeySym* map = XGetKeyboardMapping(display, ::KeyCode(min), max - min + 1, &perCode);
        ASSERT_TRUE(map);
        for (int code = max; code >= min && !globe; --code) {
            bool empty = true;
            for (int level = 0; level < perCode; ++level)
                if (map[(code - min) * perCode + level] != NoSymbol) empty = false;
            if (empty) globe = code;
        }
        XFree(map);
        ASSERT_NE(globe, 0) << "no free key code for the Globe key";
        KeySym keysyms[1] = {KeySym(0x100811D0)};  // XF86Fn
        XChangeKeyboardMapping(display, globe, 1, keysyms, 1);
        XSync(display, False);
        morePreferences["showDelay"] = PreferenceValue(0.0);
        const std::string stored = R"({"modifiers":{"_0":["globe"]}})";
        morePreferences["showKey"] = PreferenceValue(PreferenceBytes(stored.begin(), stored.end()));
        WriteDesktop::SetUp();
    }
    void TearDown() override {
        WriteDesktop::TearDown();
        if (!display) return;
        if (globe) {
            KeySym none[1] = {NoSymbol};
            XChangeKeyboardMapping(display, globe, 1, none, 1);
            XSync(display, False);
        }
        XCloseDisplay(display);
    }
    Display* display = nullptr;
    int globe = 0;
};

TEST_F(WriteDesktopShowKey, TheShowKeyLightsFixesAndMarksAndReturnFixesEveryLitTypo) {
    ASSERT_TRUE(focusField(40, 40));
    type("I will recieve ");
    ASSERT_TRUE(textIs("I will receive ")) << "the typo was not fixed" << diagnostics();
    key("BackSpace");
    ASSERT_TRUE(textIs("I will recieve ")) << diagnostics();
    type("teh ");
    ASSERT_TRUE(textIs("I will recieve the ")) << "the second typo was not fixed" << diagnostics();
    key("Escape");
    ASSERT_TRUE(eventually([&] { return shows("recieve, change to receive", "push button"); })) << diagnostics();

    // Above the first line nothing is drawn until the lights come on.
    int top = -1;
    for (int cy = fieldRect.y; cy < fieldRect.y + 90 && top < 0; ++cy)
        if (screen.inkPixels({fieldRect.x, cy, 400, 1}) > 0) top = cy;
    ASSERT_GT(top, fieldRect.y + 6) << "no text on the first line" << diagnostics();
    const ScreenRect above{fieldRect.x, fieldRect.y, 400, top - fieldRect.y - 3};
    ASSERT_EQ(screen.inkPixels(above), 0);
    ASSERT_TRUE(xdotool("keydown XF86Fn"));
    const bool lit = eventually([&] { return screen.inkPixels(above) > 0; }, std::chrono::seconds(10));
    if (lit) key("Return");
    const bool fixed = lit && textIs("I will receive the ");
    ASSERT_TRUE(xdotool("keyup XF86Fn"));
    ASSERT_TRUE(lit) << "holding the show key lit nothing" << diagnostics();
    ASSERT_TRUE(fixed) << "Return did not fix the lit typo" << diagnostics();
    EXPECT_TRUE(eventually([&] { return screen.inkPixels(above) == 0; })) << "the lights stayed on";
}

}  // namespace
}  // namespace moxel::test
