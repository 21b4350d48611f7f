// A phrasebook switched by its line command in the program itself, on a desktop of its own with
// a window manager, over the GTK host's field: the command typed and accepted switches the
// phrasebook on, the card shows just below the caret where the command's text was once the field
// shows it gone, the keyboard focus never goes to it, a click on it lands in the host's field
// under it, and it goes after its time. The requests the Ollama stand-in on loopback receives
// carry the phrasebook's words once it is on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

#include "support/SourceTree.h"

namespace moxel::test {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

const std::string book = nlohmann::json{{"schemaVersion", 3},
                                        {"id", "shelf.legal"},
                                        {"name", "Legal"},
                                        {"version", "1.0.0"},
                                        {"author", "Ana"},
                                        {"description", "Words of the law."},
                                        {"domain", "Law"},
                                        {"terms", {"estoppel", "tort", "lien"}}}
                             .dump();

class PhrasebookCardDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "no X display";
        screen = std::make_unique<ScreenProbe>();
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = MOXEL_GTK_HOST;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama.on(OllamaStandIn::chat, continuingChat({" and more"}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" and more"}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = false;  // a storage folder known in advance, for the phrasebook
        // Installed and switched off: the command switches it on.
        setup.preferences = {{"disabledExtensions", PreferenceValue(std::vector<std::string>{"shelf.legal"})}};
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder() / "Phrases");
        std::ofstream(app->dataFolder() / "Phrases" / "shelf.legal.json", std::ios::binary) << book;
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
        if (display) XCloseDisplay(display);
    }

    std::string text(const std::string& field = "single") {
        auto report = host->sendJSON("report " + field);
        return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
    }
    ScreenRect rectOf(const std::string& verb, const std::string& field = "single") {
        auto j = host->sendJSON(verb + " " + field);
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // The card: the program's window 360 points wide.
    std::optional<ScreenWindow> card() {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.width == 360) return w;
        return std::nullopt;
    }
    // The window that has the keyboard focus, and whether it is the card or inside it.
    bool focusOnCard(unsigned long cardId) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        for (Window w = focus; w && w != PointerRoot;) {
            if (w == cardId) return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root) break;
            w = parent;
        }
        return false;
    }
    std::string prompts() {
        std::string all;
        for (auto endpoint : {OllamaStandIn::chat, OllamaStandIn::compatible})
            for (const auto& body : ollama.bodies(endpoint)) all += body.dump() + "\n";
        return all;
    }
    std::string diagnostics() {
        std::string out = "\nfield: \"" + text() + "\"\nwindows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        return out + "\nprogram log:\n" + app->errorTail(40);
    }

    Display* display = nullptr;
    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(PhrasebookCardDesktop, ALineCommandSwitchesThePhrasebookOnWithACardBelowTheCaretThatNeverTakesFocus) {
    const std::string line = "Dear Sam, /book-legal";
    ScreenRect accepted;  // the caret where the command was accepted
    ScreenRect caret;     // the caret once the command's text is gone
    // The program's key tap, focus watch and phrasebooks may come up after the first keys: type
    // the command and accept it until the command is taken from the field.
    ASSERT_TRUE(eventually(
        [&] {
            host->send("focus multi");
            host->send("focus single");
            if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
            if (!eventually([&] { return text().empty(); }, std::chrono::seconds(3))) return false;
            xdotool("type --delay 60 " + shellWord(line));
            if (!eventually([&] { return text() == line; }, std::chrono::seconds(4))) return false;
            accepted = rectOf("caretrect");
            xdotool("key Tab");
            if (!eventually([&] { return text() == "Dear Sam, " && card().has_value(); }, std::chrono::seconds(6)))
                return false;
            caret = rectOf("caretrect");
            return true;
        },
        std::chrono::seconds(90)))
        << "the command was never taken" << diagnostics();
    const std::optional<ScreenWindow> shown = card();
    ASSERT_TRUE(shown) << diagnostics();

    // Just below the caret where the command's text was, a little to its left (the command's
    // text is some 70 points wide: not below the caret where the command was accepted).
    ASSERT_GT(caret.height, 0);
    ASSERT_GT(accepted.x - caret.x, 40);
    EXPECT_NEAR(shown->frame.y, caret.y + caret.height + 6, 4) << diagnostics();
    EXPECT_NEAR(shown->frame.x, caret.x - 12, 4) << diagnostics();

    // The keyboard stays with the host's field while the card shows.
    EXPECT_FALSE(focusOnCard(shown->id));
    EXPECT_TRUE(host->sendJSON("report single").value("focused", false));

    // The phrasebook is on: the next request carries its field and words.
    xdotool("type --delay 60 " + shellWord("The"));
    EXPECT_TRUE(eventually([&] { return prompts().find("estoppel") != std::string::npos; }, std::chrono::seconds(20)))
        << prompts() << diagnostics();
    EXPECT_NE(prompts().find("works in law"), std::string::npos);

    // Typing hid it; the command again (now switching it off) brings it back, and a click on it
    // lands in the host's multi-line field that lies under it.
    const ScreenRect multi = rectOf("geometry", "multi");
    ASSERT_GT(multi.height, 0);
    std::optional<ScreenWindow> again;
    ASSERT_TRUE(eventually(
        [&] {
            host->send("focus single");
            xdotool("key --delay 60 ctrl+a BackSpace");
            xdotool("type --delay 60 " + shellWord(line));
            if (!eventually([&] { return text() == line; }, std::chrono::seconds(4))) return false;
            xdotool("key Tab");
            return eventually([&] { return (again = card()).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << diagnostics();
    EXPECT_FALSE(focusOnCard(again->id));
    const int top = std::max(again->frame.y, multi.y) + 1;
    const int bottom = std::min(again->frame.y + again->frame.height, multi.y + multi.height) - 1;
    ASSERT_LT(top, bottom) << "the card lies over no part of the multi-line field" << diagnostics();
    const int x = std::max(again->frame.x, multi.x) + 20, y = (top + bottom) / 2;
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    EXPECT_TRUE(eventually([&] { return host->sendJSON("report multi").value("focused", false); }))
        << "the click did not reach the field under the card" << diagnostics();

    // The card goes by itself after its time.
    host->send("focus single");
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    std::optional<ScreenWindow> last;
    ASSERT_TRUE(eventually(
        [&] {
            xdotool("key --delay 60 ctrl+a BackSpace");
            xdotool("type --delay 60 " + shellWord(line));
            if (!eventually([&] { return text() == line; }, std::chrono::seconds(4))) return false;
            xdotool("key Tab");
            return eventually([&] { return (last = card()).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << diagnostics();
    EXPECT_TRUE(eventually([&] { return !card().has_value(); }, std::chrono::seconds(10)))
        << "the card stayed" << diagnostics();
}

}  // namespace
}  // namespace moxel::test
