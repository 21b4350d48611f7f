// The notes count pill in the program itself, on a desktop of its own with a compositor (where the
// pill's window is not cut to its capsule and its shadow margins show): while the show key is held
// over a marked field of the Qt host, pointer motion and clicks over the pill's margins reach the
// window beneath it, and the capsule takes the pointer. The window beneath is the test's own, so
// that what reaches it is read from the X server itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

#include "support/SourceTree.h"

extern char** environ;

namespace moxel::test {
namespace {

bool pillEventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string pointText(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

class NotesPillDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "no X display";
        screen = std::make_unique<ScreenProbe>();

        // A compositor blends the pill's shadow: the program then leaves its window whole.
        char program[] = "xcompmgr";
        char* argv[] = {program, nullptr};
        ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0) << "xcompmgr did not start";
        const Atom selection = XInternAtom(display, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        ASSERT_TRUE(pillEventually([&] { return XGetSelectionOwner(display, selection) != 0; }))
            << "the compositor never took its selection";

        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = MOXEL_QT_HOST;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        ollama = std::make_unique<OllamaStandIn>();
        ollama->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama->on(OllamaStandIn::chat, OllamaStandIn::chatReply({"."}));
        ollama->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({"."}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama->base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.environment["LANG"] = "en_US.UTF-8";
        // The show key lights at once.
        setup.preferences["showDelay"] = PreferenceValue(0.0);
        // The Globe key, stored; the test holds it as XF86Fn.
        const std::string globe = R"({"modifiers":{"_0":["globe"]}})";
        setup.preferences["showKey"] = PreferenceValue(PreferenceBytes(globe.begin(), globe.end()));
        app = std::make_unique<AppUnderTest>(std::move(setup));
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (holding) xdotool("keyup XF86Fn");
        if (app) app->stop();
        if (host) host->finish();
        if (compositor > 0) {
            ::kill(compositor, SIGTERM);
            ::waitpid(compositor, nullptr, 0);
        }
        if (display) {
            if (beneath) XDestroyWindow(display, beneath);
            XCloseDisplay(display);
        }
    }

    ScreenRect rectOf(const std::string& verb) {
        auto j = host->sendJSON(verb + " single");
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // The program's shown window whose title starts with `title` (the program's name follows).
    std::optional<ScreenWindow> windowTitled(const std::string& title) {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.title.rfind(title, 0) == 0) return w;
        return std::nullopt;
    }
    std::string diagnostics() {
        std::string out = "\nwindows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + w.title + " " + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        return out + "\nprogram log:\n" + app->errorTail(40);
    }

    // The count pill's frame once the show key held down shows it (pressed again while it does
    // not, the program may come up after the first press), within a bound.
    std::optional<ScreenRect> litPill() {
        std::optional<ScreenWindow> pill = windowTitled("Notes count");
        if (pill) return pill->frame;
        pillEventually(
            [&] {
                if (holding) xdotool("keyup XF86Fn");
                holding = xdotool("keydown XF86Fn");
                return pillEventually([&] { return (pill = windowTitled("Notes count")).has_value(); }, std::chrono::seconds(3));
            },
            std::chrono::seconds(60));
        if (!pill) return std::nullopt;
        return pill->frame;
    }

    // A plain window of the test's own over `area`, above the host's and below anything the
    // program shows later, telling the test of every click and pointer motion it gets.
    void putWindowBeneath(const ScreenRect& area) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
        attributes.event_mask = ButtonPressMask | PointerMotionMask;
        beneath = XCreateWindow(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                                unsigned(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        beneathArea = area;
        XMapRaised(display, beneath);
        XSync(display, False);
    }
    // Whether the window beneath got an event of `type` at the screen point (x, y), within a bound;
    // every event before it is passed over.
    bool beneathGot(int type, int x, int y, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return pillEventually(
            [&] {
                while (XPending(display) > 0) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.xany.window != beneath || event.type != type) continue;
                    if (type == ButtonPress && event.xbutton.x_root == x && event.xbutton.y_root == y) return true;
                    if (type == MotionNotify && event.xmotion.x_root == x && event.xmotion.y_root == y) return true;
                }
                return false;
            },
            limit);
    }
    // The top-level window the X server finds under the pointer, its input shapes considered.
    unsigned long windowUnderPointer() {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask)) return 0;
        return child;
    }
    void passOverEvents() {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    Display* display = nullptr;
    pid_t compositor = -1;
    ::Window beneath = 0;
    ScreenRect beneathArea;
    bool holding = false;
    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<OllamaStandIn> ollama;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(NotesPillDesktop, MarginsLetThePointerThroughToTheWindowBeneathAndTheCapsuleTakesIt) {
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(pillEventually([&] { return host->sendJSON("report single").value("focused", false); }));
    // A misspelt word put into the field (not typed, so not fixed as typed) is marked and counted.
    const std::string typo = "I recieve letters";
    ASSERT_TRUE(host->send("set single " + nlohmann::json(typo).dump()).has_value());
    ASSERT_TRUE(xdotool("key End"));
    ScreenRect caret;
    ASSERT_TRUE(pillEventually([&] { return (caret = rectOf("caretrect")).height > 0; }));

    // The pill stands just right of the line's end, in a window reaching 30 points to either side
    // of its capsule, 12 above and 40 below: the window beneath spans all that and more.
    putWindowBeneath({caret.x - 80, caret.y - 60, 480, caret.height + 160});

    // A click on the window beneath is a click the field's application may take as a caret move:
    // the program reads the field again and the lights go out. Each step lights them afresh.
    std::optional<ScreenRect> frame;
    auto lit = [&] {
        frame = litPill();
        ASSERT_TRUE(frame) << "holding the show key showed no count pill" << diagnostics();
        ASSERT_GE(frame->x, beneathArea.x) << diagnostics();
        ASSERT_GE(frame->y, beneathArea.y) << diagnostics();
        ASSERT_LE(frame->maxX(), beneathArea.maxX()) << diagnostics();
        ASSERT_LE(frame->maxY(), beneathArea.maxY()) << diagnostics();
        ASSERT_GT(frame->width, 60 + 24) << "a capsule wider than high between the margins" << diagnostics();
    };

    // Points of the margins, from the pill window's edges: its capsule stands 30 points in from
    // either side and 12 down from the top, 24 high, with 40 points of shadow below.
    struct Margin {
        const char* where;
        std::function<std::pair<int, int>(const ScreenRect&)> at;
    };
    const Margin margins[] = {
        {"the left margin", [](const ScreenRect& f) { return std::pair{f.x + 10, f.y + 24}; }},
        {"the right margin", [](const ScreenRect& f) { return std::pair{f.maxX() - 10, f.y + 24}; }},
        {"the shadow below", [](const ScreenRect& f) { return std::pair{f.x + f.width / 2, f.y + 12 + 24 + 20}; }},
        {"the margin above the capsule", [](const ScreenRect& f) { return std::pair{f.x + f.width / 2, f.y + 4}; }},
    };
    for (const Margin& m : margins) {
        lit();
        if (HasFatalFailure()) return;
        const auto [x, y] = m.at(*frame);
        passOverEvents();
        ASSERT_TRUE(xdotool("mousemove --sync " + pointText(x, y)));
        EXPECT_TRUE(beneathGot(MotionNotify, x, y)) << "pointer motion over " << m.where << " never reached the window beneath";
        ASSERT_TRUE(xdotool("click 1"));
        EXPECT_TRUE(beneathGot(ButtonPress, x, y)) << "a click on " << m.where << " never reached the window beneath";
    }

    // The capsule takes the pointer: the X server finds the pill's window under it there, and a
    // click on it never reaches the window beneath. (Whether the notes list then opens is left
    // out: the program hears every click of the session as a possible caret move in the field in
    // front, which can put the lights out before the pill's own click is handled.)
    lit();
    if (HasFatalFailure()) return;
    const std::optional<ScreenWindow> pill = windowTitled("Notes count");
    ASSERT_TRUE(pill) << diagnostics();
    const int x = frame->x + frame->width / 2, y = frame->y + 24;
    passOverEvents();
    ASSERT_TRUE(xdotool("mousemove --sync " + pointText(x, y)));
    EXPECT_EQ(windowUnderPointer(), pill->id) << "the capsule's window is not the one under the pointer" << diagnostics();
    ASSERT_TRUE(xdotool("click 1"));
    EXPECT_FALSE(beneathGot(ButtonPress, x, y, std::chrono::seconds(1))) << "the capsule's click went through it";

    ASSERT_TRUE(xdotool("keyup XF86Fn"));
    holding = false;
}

}  // namespace
}  // namespace moxel::test
