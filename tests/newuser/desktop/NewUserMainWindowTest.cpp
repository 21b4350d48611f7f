// A new user's way through the main window with the real program on a desktop of its own (set
// up, Ollama on this computer as the stand-in on loopback), by clicks on what the accessibility
// bus shows:
// - Quit ends the program whatever windows were opened: About opened from the chevron menu and
//   closed again (by Escape, or as its close button closes it), then the chevron menu's "Quit
//   Amber Moxel" or SIGTERM: the process ends, with status 0.
// - The Model page has its way back: opened from the Add-ons tab's "More models", its back link
//   returns to the tab's overview, which the tab shows from then on.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SourceTree.h"
#include "support/SpawnedProgram.h"

namespace moxel::test {
namespace {

// What the window manager sends when the window's close button is pressed.
bool askToClose(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

class NewUserMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected()) << "no X display";
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    }
    void TearDown() override {
        if (app) app->stop();
    }

    // A fresh start of the program (one that still runs is ended first).
    void start() {
        if (app) app->stop();
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.preferences["onboardingComplete"] = PreferenceValue(true);
        // Started as a user starts it: the main window opens.
        setup.arguments = {};
        setup.environment["QT_QUICK_BACKEND"] = std::nullopt;
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }

    std::optional<ShownElement> find(const std::string& name, const std::string& role = {}) {
        for (ShownElement& e : shownElements(MOXEL_ATSPI_FIND, app->pid()))
            if (e.name == name && (role.empty() || e.role == role) && e.rect.width > 0 && e.enabled) return e;
        return std::nullopt;
    }
    void press(const std::string& name, const std::string& role = {}) {
        std::optional<ShownElement> e;
        ASSERT_TRUE(eventually([&] { return (e = find(name, role)).has_value(); }, std::chrono::seconds(60)))
            << "\"" << name << "\" never showed" << diagnostics();
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(e->x()) + " " + std::to_string(e->y()) + " click 1"));
    }
    // A window of the program on screen, by its title.
    std::optional<ScreenWindow> shownWindow(const std::string& title) {
        for (ScreenWindow& w : screen.viewableWindows(app->pid()))
            if (w.title == title) return w;
        return std::nullopt;
    }
    std::optional<ScreenWindow> aboutWindow() { return shownWindow("About Amber Moxel"); }
    // The chevron menu's About, then the window closed again, by Escape or as its close button
    // closes it.
    void openAndCloseAbout(bool byEscape) {
        press("Menu");
        if (HasFatalFailure()) return;
        press("About Amber Moxel");
        if (HasFatalFailure()) return;
        std::optional<ScreenWindow> about;
        ASSERT_TRUE(eventually([&] { return (about = aboutWindow()).has_value(); })) << "About did not open" << diagnostics();
        if (byEscape) {
            ASSERT_TRUE(eventually([&] { return xdotool("windowfocus --sync " + std::to_string(about->id)); })) << diagnostics();
            ASSERT_TRUE(xdotool("key Escape"));
        } else {
            ASSERT_TRUE(askToClose(about->id));
        }
        ASSERT_TRUE(eventually([&] { return !aboutWindow(); })) << "About stayed open" << diagnostics();
        EXPECT_TRUE(shownWindow("Amber Moxel")) << "the main window went with About" << diagnostics();
    }
    // The process ends by itself, with status 0.
    void endsCleanly() {
        EXPECT_TRUE(eventually([&] { return !app->running(); }, std::chrono::seconds(30)))
            << "the program still runs after the quit" << diagnostics();
        if (app->running()) return;
        const auto status = app->stop();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status) << diagnostics();
    }
    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        for (const ShownElement& e : shownElements(MOXEL_ATSPI_FIND, app->pid()))
            out += "\n  " + e.role + " \"" + e.name + "\"" + (e.enabled ? "" : " (disabled)");
        return out + "\nprogram's standard error (last lines):\n" + app->errorTail();
    }
    // The screen as it stands, into the folder MOXEL_NEWUSER_SHOTS names (when it does).
    void shoot(const std::string& name) {
        const char* folder = std::getenv("MOXEL_NEWUSER_SHOTS");
        if (!folder || !*folder) return;
        (void)std::system(("import -window root " + shellWord(std::string(folder) + "/" + name + ".png") + " 2>/dev/null").c_str());
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

class NewUserQuit : public NewUserMainWindow {};

TEST_F(NewUserQuit, QuitEndsTheProgramAfterAboutWasOpenedAndClosed) {
    struct Case {
        const char* name;
        bool closeByEscape;
        bool bySignal;
    };
    const Case cases[] = {
        {"Escape, then Quit Amber Moxel", true, false},
        {"the window's close, then SIGTERM", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (HasFatalFailure()) return;
        openAndCloseAbout(c.closeByEscape);
        if (HasFatalFailure()) return;
        if (c.bySignal) {
            ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
        } else {
            press("Menu");
            if (HasFatalFailure()) return;
            press("Quit Amber Moxel");
            if (HasFatalFailure()) return;
        }
        endsCleanly();
    }
}

class NewUserModelPage : public NewUserMainWindow {};

TEST_F(NewUserModelPage, TheAddOnsTabShowsItsOverviewAgainAfterTheModelPage) {
    start();
    if (HasFatalFailure()) return;
    const auto shows = [&](const std::string& name) { return find(name).has_value(); };
    const auto overview = [&] { return shows("Teach Moxel new tricks") && !shows("Where suggestions come from"); };
    const auto modelPage = [&] { return shows("Where suggestions come from") && shows("Back to Add-ons"); };

    press("Add-ons", "page tab");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(overview, std::chrono::seconds(30))) << "the tab did not show its overview" << diagnostics();
    press("More models");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(modelPage, std::chrono::seconds(30))) << "the Model page did not open" << diagnostics();
    shoot("model-page-with-its-back-link");
    // Another tab and back: the tab keeps the page it showed.
    press("Home", "page tab");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return !shows("Where suggestions come from"); })) << diagnostics();
    press("Add-ons", "page tab");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(modelPage, std::chrono::seconds(30))) << diagnostics();

    // Its back link: the overview, with its ways on to the extensions and the phrasebooks.
    press("Back to Add-ons");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(overview, std::chrono::seconds(30))) << "the back link did not lead to the overview" << diagnostics();
    // From now on the tab shows its overview, by a click and by Ctrl+4.
    press("Home", "page tab");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return !shows("Teach Moxel new tricks"); })) << diagnostics();
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus --sync");
    })) << "the main window could not take the keyboard" << diagnostics();
    ASSERT_TRUE(xdotool("key ctrl+4"));
    ASSERT_TRUE(eventually(overview, std::chrono::seconds(30))) << "Ctrl+4 did not show the overview" << diagnostics();
    EXPECT_TRUE(shows("Browse the library") || eventually([&] {
        for (const ShownElement& e : shownElements(MOXEL_ATSPI_FIND, app->pid()))
            if (e.name.rfind("Browse all", 0) == 0) return true;
        return false;
    })) << "the overview offers no way to the extensions" << diagnostics();
    shoot("addons-overview-after-the-model-page");
}

}  // namespace
}  // namespace moxel::test
