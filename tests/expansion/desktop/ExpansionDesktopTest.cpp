// Templates typed for their triggers by the program itself, on a desktop of its own, into the Qt
// host's field: a trigger typed and accepted becomes the template's text, the caret after it; a
// template with blanks opens the fill card at the caret, which takes the typed values (Backspace
// takes back a character, Escape types nothing) and types the filled text, line breaks too; a template
// with bare stops is typed and walked with Tab.
// The host's own report of its field reads back the text and the caret. The templates are placed in the program's
// storage before it starts; the model is the stand-in model server behind the model host.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "templates/TemplateTestSupport.h"

// After the others: X11's macros (None, KeyPress) clash with names in them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "support/KeysTaken.h"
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

class ExpansionDesktop : public ::testing::Test {
protected:
    void start(const char* hostProgram) {
        screen = std::make_unique<ScreenProbe>();
        ASSERT_TRUE(screen->connected()) << "no X display";
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = hostProgram;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        // The built-in source: the model host running the stand-in model server. The program runs
        // as a user's would, in a storage folder known in advance, so the templates can be placed.
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::builtIn;
        setup.modelHost = MOXEL_MODEL_HOST;
        setup.standInServer = MOXEL_STANDIN_SERVER;
        setup.standInConfig = {{"reply", " soon"}};
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder());
        std::ofstream(app->dataFolder() / "MyTemplates.json", std::ios::binary)
            << TemplatePack::mine({makeTemplate("sig", "Best wishes from the whole team",
                                                "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c41"),
                                   makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.",
                                                "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c42"),
                                   makeTemplate("meet", "Meet at ${1:noon}$0 on Friday", "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c43"),
                                   makeTemplate("dear", "Dear $1, see you on $2.$0 Bye", "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c44"),
                                   makeTemplate("lines", "Hi ${1:there},\nsee you soon.", "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c45")},
                                  std::nullopt)
                   .encoded();
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
        ASSERT_EQ(host->send("focus " + field), std::optional<std::string>("ok"));
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + field).value("focused", false); }));
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    nlohmann::json report() { return host->sendJSON("report " + field); }
    std::string text() {
        auto r = report();
        return r.is_object() ? r.value("text", std::string()) : std::string("<no report>");
    }
    ScreenRect caret() {
        auto j = host->sendJSON("caretrect " + field);
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // A window of the program over the field's caret (the grey text).
    bool atCaret() {
        const ScreenRect at = caret();
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.x <= at.x + 40 && w.frame.x + w.frame.width >= at.x && w.frame.y <= at.y + at.height + 40 &&
                w.frame.y + w.frame.height >= at.y - 40)
                return true;
        return false;
    }
    // The fill card: a window of the program as wide as the card (with the room for its shadow)
    // beside the caret, and taller than any caret list card (five rows and the key bar, 264 at
    // most): the slash card the accept key was pressed on can be as wide (521 wide for these
    // templates) and stays on screen until the program gets to closing it.
    bool cardShown() {
        const ScreenRect at = caret();
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.width >= 500 && w.frame.width <= 530 && w.frame.height > 280 && w.frame.x <= at.x + 60 &&
                w.frame.x + w.frame.width >= at.x && w.frame.y <= at.y + at.height + 60 &&
                w.frame.y + w.frame.height >= at.y - 60)
                return true;
        return false;
    }
    std::string diagnostics() {
        const ScreenRect at = caret();
        const auto beside = host->sendJSON("report " + other);
        std::string out = "\nthe other field (" + other + "): " + (beside.is_object() ? beside.dump() : "<no report>");
        out += "\ncaret at " + std::to_string(at.x) + "," + std::to_string(at.y) + "; windows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        out += "\nstorage:";
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(app->dataFolder(), error))
            out += " " + entry.path().lexically_relative(app->dataFolder()).string();
        std::string notes;
        std::istringstream log(app->errorText());
        for (std::string line; std::getline(log, line);)
            if (line.find("PIPELINE: debug") == std::string::npos && line.find("FIELD: debug") == std::string::npos &&
                notes.size() < 6000)
                notes += line + "\n";
        return out + "\nfields when the accept key did not do what was due: " + (misses.empty() ? "none" : misses) +
               "\nthe log but the road's requests:\n" + notes + "program log:\n" + app->errorTail(30);
    }
    // Types `typed`, waits for the program's grey text at the caret and presses the accept key,
    // until `done` (the program's key tap, focus watch and templates may come up after the first
    // keys).
    bool expandOnce(const std::string& typed, const std::function<bool()>& done) {
        return eventually(
            [&] {
                // A fresh focus change for the program's focus watch, which may have started after
                // the host's field took the focus.
                host->send("focus " + other);
                host->send("focus " + field);
                if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
                if (!eventually([&] { return text().empty(); }, std::chrono::seconds(3))) return false;
                xdotool("type --delay 80 " + shellWord(typed));
                if (!eventually([&] { return text() == typed; }, std::chrono::seconds(3))) return false;
                if (!eventually([&] { return atCaret(); }, std::chrono::seconds(8))) return false;
                xdotool("key Tab");
                if (eventually(done, std::chrono::seconds(4))) return true;
                misses += " " + report().dump();
                return false;
            },
            std::chrono::seconds(90));
    }

    // The host's field the templates are typed into, and the one its focus is moved from.
    std::string field = "single";
    std::string other = "multi";
    // What the field showed each time `expandOnce` tried again.
    std::string misses;
    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
};

class ExpansionQt : public ExpansionDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

TEST_F(ExpansionQt, ATriggerTypedBecomesTheTemplate) {
    const std::string expanded = "Re: best wishes from the whole team";
    ASSERT_TRUE(expandOnce("Re: ;sig", [&] { return text() == expanded; })) << text() << diagnostics();
    EXPECT_EQ(report().value("caret", -1), int(expanded.size()));
}

TEST_F(ExpansionQt, TheFilledTextLeavesTheCaretAtTheMark) {
    ASSERT_TRUE(expandOnce("Re: ;meet", [&] { return cardShown(); })) << text() << diagnostics();
    ASSERT_TRUE(eventually([] { return test::keysTaken(); })) << diagnostics();
    xdotool("key Return");  // the blank's own words
    ASSERT_TRUE(eventually([&] { return text() == "Re: meet at noon on Friday"; })) << text() << diagnostics();
    const int mark = int(std::string("Re: meet at noon").size());
    EXPECT_TRUE(eventually([&] { return report().value("caret", -1) == mark; })) << report().dump() << diagnostics();
}

TEST_F(ExpansionQt, ATemplateWithBlanksIsFilledOnTheCard) {
    ASSERT_TRUE(expandOnce("Re: ;thx", [&] { return cardShown(); })) << text() << diagnostics();
    EXPECT_EQ(text(), "Re: ;thx");  // nothing is typed while the card asks
    ASSERT_TRUE(eventually([] { return test::keysTaken(); })) << diagnostics();
    // A mistyped letter taken back with Backspace; Tab to the next blank, its second choice, Return;
    // a key at a time, as a person types them.
    xdotool("type --delay 400 Anx");
    xdotool("key --delay 400 BackSpace n Tab 2 Return");
    const std::string filled = "Re: thanks Ann, see you soon.";
    ASSERT_TRUE(eventually([&] { return text() == filled; })) << text() << diagnostics();
    EXPECT_EQ(report().value("caret", -1), int(filled.size()));
    EXPECT_TRUE(eventually([&] { return !cardShown(); }));
}

TEST_F(ExpansionQt, EscapeClosesTheCardAndTypesNothing) {
    ASSERT_TRUE(expandOnce("Re: ;thx", [&] { return cardShown(); })) << text() << diagnostics();
    ASSERT_TRUE(eventually([] { return test::keysTaken(); })) << diagnostics();
    xdotool("type --delay 400 Ann");
    xdotool("key Escape");
    ASSERT_TRUE(eventually([&] { return !cardShown() && !test::keysTaken(); })) << diagnostics();
    // Keys reach the field again; the card typed nothing.
    xdotool("type --delay 80 x");
    ASSERT_TRUE(eventually([&] { return text() == "Re: ;thxx"; })) << text() << diagnostics();
}

// A template's stops walked with Tab.
class ExpansionQtWalk : public ExpansionDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

TEST_F(ExpansionQtWalk, TheStopsOfATypedTemplateAreWalkedWithTab) {
    const std::string typed = "Re: dear , see you on . Bye";
    ASSERT_TRUE(expandOnce("Re: ;dear", [&] { return text() == typed; })) << text() << diagnostics();
    EXPECT_FALSE(cardShown());
    // The first stop is selected once the field shows the typed text.
    ASSERT_TRUE(eventually([&] { return report().value("caret", -1) == 9; })) << report().dump() << diagnostics();
    xdotool("type --delay 80 Ann");
    ASSERT_TRUE(eventually([&] { return text() == "Re: dear Ann, see you on . Bye"; })) << text() << diagnostics();
    xdotool("key Tab");
    ASSERT_TRUE(eventually([&] { return report().value("caret", -1) == 25; })) << report().dump() << diagnostics();
    xdotool("type --delay 80 Friday");
    ASSERT_TRUE(eventually([&] { return text() == "Re: dear Ann, see you on Friday. Bye"; })) << text() << diagnostics();
    // The last Tab goes to the template's mark and ends the walk; the next Tab is the field's.
    xdotool("key Tab");
    ASSERT_TRUE(eventually([&] { return report().value("caret", -1) == 32; })) << report().dump() << diagnostics();
}

class ExpansionQtLines : public ExpansionDesktop {
protected:
    void SetUp() override {
        field = "multi";
        other = "single";
        start(MOXEL_QT_HOST);
    }
};

TEST_F(ExpansionQtLines, AFilledTemplateKeepsItsLineBreaks) {
    const std::string filled = "Re: hi Ann,\nsee you soon.";
    // Again from the start when a late focus notice of the field closed the card before the keys.
    ASSERT_TRUE(eventually(
        [&] {
            if (!expandOnce("Re: ;lines", [&] { return cardShown(); })) return false;
            if (!eventually([] { return test::keysTaken(); }, std::chrono::seconds(3))) return false;
            xdotool("type --delay 80 Ann");
            xdotool("key Return");
            return eventually([&] { return text() == filled; }, std::chrono::seconds(4));
        },
        std::chrono::seconds(120)))
        << text() << diagnostics();
}

// "Save as Template" on words selected in another application opens the new template in the
// main window, which the program (started in the background) brings forward.
class SaveAsTemplateQt : public ExpansionDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
    bool mainWindowShown() {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.width >= 1000 && w.frame.height >= 600) return true;
        return false;
    }
};

TEST_F(SaveAsTemplateQt, TheSelectionMenuRowBringsTheMainWindowForward) {
    ASSERT_FALSE(mainWindowShown()) << diagnostics();
    const std::string message = "Thanks for the lovely dinner, we had a great time.";
    ASSERT_EQ(host->send("set " + field + " " + nlohmann::json(message).dump()), std::optional<std::string>("ok"));
    // The program's key tap may come up after the first keys: press the shortcut until the menu
    // answers it (a window of the program below the field).
    auto menuShown = [&] {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.height >= 140 && w.frame.width < 1000) return true;
        return false;
    };
    ASSERT_TRUE(eventually(
        [&] {
            host->send("select " + field + " 0 " + std::to_string(message.size()));
            xdotool("key ctrl+super+slash");
            return eventually(menuShown, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << "no action menu after the shortcut" << diagnostics();
    // The menu takes the typed keys once its claims are in place.
    ASSERT_TRUE(eventually([] { return test::keysTaken(); })) << diagnostics();
    xdotool("type --delay 60 'save as'");
    xdotool("key Return");
    EXPECT_TRUE(eventually([&] { return mainWindowShown(); }, std::chrono::seconds(30))) << diagnostics();
    EXPECT_EQ(text(), message) << diagnostics();
}

}  // namespace
}  // namespace moxel::test
