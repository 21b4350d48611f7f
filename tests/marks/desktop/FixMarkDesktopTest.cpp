// Typo fixing and spelling marks in the program itself, on a desktop of its own, over our Qt and
// GTK hosts' fields: a misspelt word typed at speed is fixed in the field, the fix mark's copper
// stroke shows right under the fixed word, and Backspace puts the word back as it was typed; a
// word with no sure correction stays as typed and is marked under it. What the field holds
// and where its characters stand come from the host's own reports; the stroke is found in the
// screen's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/SourceTree.h"

namespace moxel::test {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The box of the copper pixels (the pencil stroke's colour, over anything) in an area of the
// screen, if there are any.
std::optional<ScreenRect> copperIn(Display* display, ScreenRect area) {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    area.x = std::max(area.x, 0), area.y = std::max(area.y, 0);
    area.width = std::min(area.width, attributes.width - area.x);
    area.height = std::min(area.height, attributes.height - area.y);
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    XImage* image = XGetImage(display, root, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    int left = area.width, right = -1, top = area.height, bottom = -1;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
            if (r - b < 60 || r - g < 30) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    XDestroyImage(image);
    if (right < 0) return std::nullopt;
    return ScreenRect{area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

class FixMarkDesktop : public ::testing::Test {
protected:
    void start(const char* hostProgram) {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "no X display";
        screen = std::make_unique<ScreenProbe>();
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = hostProgram;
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
        setup.preferences = preferences;
        app = std::make_unique<AppUnderTest>(std::move(setup));
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
        if (display) XCloseDisplay(display);
    }

    std::string text() {
        auto report = host->sendJSON("report single");
        return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
    }
    ScreenRect rectOf(const std::string& verb) {
        auto j = host->sendJSON(verb + " single");
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // Where the caret stands at UTF-16 offset `at` of the field.
    ScreenRect caretAt(int at) {
        if (host->send("caret single " + std::to_string(at)) != std::optional<std::string>("ok")) return {};
        ScreenRect r;
        eventually([&] { return (r = rectOf("caretrect")).height > 0; }, std::chrono::seconds(3));
        return r;
    }
    std::string diagnostics() {
        std::string out = "\nfield: \"" + text() + "\"\nwindows of the program:";
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            out += " [" + w.title + " " + std::to_string(w.frame.x) + "," + std::to_string(w.frame.y) + " " +
                   std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "]";
        return out + "\nprogram log:\n" + app->errorTail(40);
    }

    void fixMarkAndPutBack();
    // Types `typed` into the single-line field (again, until it is marked) and finds the mark's
    // copper stroke: none when it never came (the failure is told).
    void typeMisspelt(const std::string& typed, std::optional<ScreenRect>& stroke) {
        ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
        const ScreenRect field = rectOf("geometry");
        const ScreenRect around{field.x - 20, field.y - 10, field.width + 40, field.height + 40};
        ASSERT_TRUE(eventually(
            [&] {
                if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
                xdotool("type --delay 40 " + shellWord(typed));
                if (!eventually([&] { return text() == typed; }, std::chrono::seconds(4))) return false;
                return eventually([&] { return (stroke = copperIn(display, around)).has_value(); }, std::chrono::seconds(5));
            },
            std::chrono::seconds(90)))
            << "no mark under the misspelt word" << diagnostics();
    }
    void misspeltWordIsMarked();
    void restingOnAMarkOpensItsCard();
    void returnWhileLitFixesTheTypo();
    void tipTabFixesAndEscapeCloses();

    PreferenceTable preferences;  // settings of the program beyond its model source

    Display* display = nullptr;
    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<OllamaStandIn> ollama;
    std::unique_ptr<AppUnderTest> app;
};

void FixMarkDesktop::fixMarkAndPutBack() {
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    const ScreenRect field = rectOf("geometry");
    ASSERT_GT(field.width, 0);
    // Where the mark may show: the field and a little below it.
    const ScreenRect around{field.x - 20, field.y - 10, field.width + 40, field.height + 40};

    // The program's key tap and field reads may come up after the first keys: type the words
    // again until the field shows them fixed. The copper stroke is looked for while it shows.
    std::optional<ScreenRect> stroke;
    ASSERT_TRUE(eventually(
        [&] {
            if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
            xdotool("type --delay 40 " + shellWord("I recieve "));
            return eventually([&] { return text() == "I receive "; }, std::chrono::seconds(4));
        },
        std::chrono::seconds(90)))
        << "the typo was never fixed" << diagnostics();
    EXPECT_TRUE(eventually([&] { return (stroke = copperIn(display, around)).has_value(); }, std::chrono::seconds(4)))
        << "no fix mark under the field" << diagnostics();

    // Backspace right after the fix puts the typed word back.
    ASSERT_TRUE(xdotool("key BackSpace"));
    EXPECT_TRUE(eventually([&] { return text() == "I recieve "; })) << "not put back" << diagnostics();
    ASSERT_TRUE(stroke.has_value());

    // The stroke stood under "receive" (offsets 2 to 9) as the field showed it when it was fixed.
    ASSERT_TRUE(host->send("set single " + nlohmann::json("I receive ").dump()).has_value());
    const ScreenRect start = caretAt(2), end = caretAt(9);
    ASSERT_GT(start.height, 0);
    const std::string where = "stroke [" + std::to_string(stroke->x) + ".." + std::to_string(stroke->maxX()) +
                              "], word [" + std::to_string(start.x) + ".." + std::to_string(end.x) + "]" + diagnostics();
    EXPECT_NEAR(stroke->x, start.x, 4) << "the stroke's left end; " << where;
    // The stroke ends a point past the word; Qt's own extents of a range run a few points past
    // its last letter (the mark follows them), so up to 8 points are allowed on the right.
    EXPECT_GE(stroke->maxX(), end.x - 4) << "the stroke's right end; " << where;
    EXPECT_LE(stroke->maxX(), end.x + 8) << "the stroke's right end; " << where;
    EXPECT_GE(stroke->y, start.y + start.height / 2) << "the stroke is under the word";
    EXPECT_LE(stroke->maxY(), start.maxY() + 8) << "the stroke is right under the word";
}

// A word the spell checker has no sure correction for stays as typed and gets a spelling mark:
// a copper stroke just under it, a moment after the last key.
void FixMarkDesktop::misspeltWordIsMarked() {
    const std::string typed = "Hi zzxqjv there";
    std::optional<ScreenRect> stroke;
    typeMisspelt(typed, stroke);
    if (!stroke) return;
    EXPECT_EQ(text(), typed) << "the word stays as typed";

    const ScreenRect start = caretAt(3), end = caretAt(9);
    ASSERT_GT(start.height, 0);
    const std::string where = "stroke [" + std::to_string(stroke->x) + ".." + std::to_string(stroke->maxX()) +
                              "], word [" + std::to_string(start.x) + ".." + std::to_string(end.x) + "]";
    EXPECT_NEAR(stroke->x, start.x, 4) << where;
    EXPECT_GE(stroke->maxX(), end.x - 4) << where;
    EXPECT_LE(stroke->maxX(), end.x + 8) << where;
    EXPECT_GE(stroke->y, start.y + start.height / 2) << "under the word; " << where;
    EXPECT_LE(stroke->maxY(), start.maxY() + 8) << "right under the word; " << where;
}

// The pointer resting on a mark opens its card just under the word; leaving it closes the card.
void FixMarkDesktop::restingOnAMarkOpensItsCard() {
    const std::string typed = "Hi zzxqjv there";
    std::optional<ScreenRect> stroke;
    typeMisspelt(typed, stroke);
    if (!stroke) return;
    const ScreenRect field = rectOf("geometry");

    auto card = [&]() -> std::optional<ScreenWindow> {
        // The card's window is titled "Mark"; the canvas's "Marks".
        for (auto& w : screen->viewableWindows(app->pid()))
            if (w.title.rfind("Mark ", 0) == 0) return w;
        return std::nullopt;
    };
    const int x = stroke->x + stroke->width / 2, y = stroke->y - 4;
    std::optional<ScreenWindow> shown;
    ASSERT_TRUE(eventually([&] {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        return eventually([&] { return (shown = card()).has_value(); }, std::chrono::seconds(3));
    }, std::chrono::seconds(30)))
        << "no card for the mark under the pointer" << diagnostics();
    // The card's face starts 2 points left of the word's box, 30 points into its window (room
    // for the shadow), and stands just under the word.
    EXPECT_NEAR(shown->frame.x + 30, stroke->x - 2, 8) << diagnostics();
    EXPECT_GE(shown->frame.y + 12, stroke->maxY() - 4) << diagnostics();
    EXPECT_LE(shown->frame.y + 12, stroke->maxY() + 16) << diagnostics();

    xdotool("mousemove " + std::to_string(field.x + field.width / 2) + " " + std::to_string(field.maxY() + 300));
    EXPECT_TRUE(eventually([&] { return !card().has_value(); }, std::chrono::seconds(5)))
        << "the card stayed after the pointer left" << diagnostics();
}

// Holding the show key lights the field's marks; Return then fixes the marked typo in the field
// and never reaches it (no new line is typed); letting go puts the lights out.
void FixMarkDesktop::returnWhileLitFixesTheTypo() {
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    // A misspelt word put into the field (not typed, so not fixed as typed) is marked once the
    // caret moves.
    const ScreenRect field = rectOf("geometry");
    const ScreenRect around{field.x - 20, field.y - 10, field.width + 40, field.height + 40};
    const std::string typo = "I recieve letters", fixedText = "I receive letters";
    ASSERT_TRUE(eventually(
        [&] {
            host->send("set single " + nlohmann::json(typo).dump());
            xdotool("key End");
            return eventually([&] { return copperIn(display, around).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(60)))
        << "the typo was never marked" << diagnostics();

    // The lit notes stand in a window of their own, titled "Notes" (the count pill's is "Notes count").
    auto lights = [&] {
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.title.rfind("Notes \u2014", 0) == 0) return true;
        return false;
    };
    bool lit = false, fixed = false;
    eventually(
        [&] {
            xdotool("keydown XF86Fn");
            lit = eventually(lights, std::chrono::seconds(3));
            if (lit) {
                xdotool("key Return");
                fixed = eventually([&] { return text() == fixedText; }, std::chrono::seconds(5));
            }
            xdotool("keyup XF86Fn");
            return fixed || text() != typo;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(lit) << "holding the show key lit nothing" << diagnostics();
    ASSERT_TRUE(fixed) << "Return did not fix the lit typo" << diagnostics();
    EXPECT_EQ(text(), fixedText) << "Return never reaches the field";
    EXPECT_TRUE(eventually([&] { return !lights(); })) << "the lights stayed on" << diagnostics();
}

// The caret moved into a marked word shows its tip ("Press Tab to fix it"): Tab fixes the word as
// the tip's first suggestion and types no tab; Escape closes a tip and changes nothing.
void FixMarkDesktop::tipTabFixesAndEscapeCloses() {
    ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    const ScreenRect field = rectOf("geometry");
    const ScreenRect around{field.x - 20, field.y - 10, field.width + 40, field.height + 40};
    const std::string typo = "I recieve letters", fixedText = "I receive letters";
    auto tip = [&]() -> std::optional<ScreenWindow> {
        for (auto& w : screen->viewableWindows(app->pid()))
            if (w.title.rfind("Mark ", 0) == 0) return w;
        return std::nullopt;
    };
    // The typo put into the field and marked, then the caret moved into it (after "reci").
    auto tipShown = [&] {
        return eventually(
            [&] {
                host->send("set single " + nlohmann::json(typo).dump());
                xdotool("key End");
                if (!eventually([&] { return copperIn(display, around).has_value(); }, std::chrono::seconds(4)))
                    return false;
                xdotool("key --delay 80 Home Right Right Right Right Right Right");
                return eventually([&] { return tip().has_value(); }, std::chrono::seconds(4));
            },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(tipShown()) << "no tip with the caret in the marked word" << diagnostics();
    ASSERT_TRUE(xdotool("key Tab"));
    EXPECT_TRUE(eventually([&] { return text() == fixedText; }, std::chrono::seconds(5)))
        << "Tab did not fix the word" << diagnostics();
    EXPECT_EQ(text().find('\t'), std::string::npos) << "Tab reached the field" << diagnostics();
    EXPECT_TRUE(eventually([&] { return !tip().has_value(); })) << "the tip stayed" << diagnostics();

    ASSERT_TRUE(tipShown()) << "no tip the second time" << diagnostics();
    ASSERT_TRUE(xdotool("key Escape"));
    EXPECT_TRUE(eventually([&] { return !tip().has_value(); }, std::chrono::seconds(5)))
        << "Escape did not close the tip" << diagnostics();
    EXPECT_EQ(text(), typo) << "Escape changed the field";
}

class FixMarkQt : public FixMarkDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class FixMarkGtk : public FixMarkDesktop {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

TEST_F(FixMarkQt, TypoTypedAtSpeedIsFixedMarkedUnderTheWordAndPutBackByBackspace) { fixMarkAndPutBack(); }

TEST_F(FixMarkGtk, TypoTypedAtSpeedIsFixedMarkedUnderTheWordAndPutBackByBackspace) { fixMarkAndPutBack(); }

TEST_F(FixMarkQt, MisspeltWordLeftAsTypedIsMarkedUnderIt) { misspeltWordIsMarked(); }

TEST_F(FixMarkGtk, MisspeltWordLeftAsTypedIsMarkedUnderIt) { misspeltWordIsMarked(); }

TEST_F(FixMarkQt, RestingOnAMarkOpensItsCardUnderTheWord) { restingOnAMarkOpensItsCard(); }

TEST_F(FixMarkQt, TheTipsTabFixesTheWordAndEscapeClosesIt) { tipTabFixesAndEscapeCloses(); }

TEST_F(FixMarkGtk, TheTipsTabFixesTheWordAndEscapeClosesIt) { tipTabFixesAndEscapeCloses(); }

// The show key lights at once, so one press of Return finds the lights on.
class LitReturnQt : public FixMarkDesktop {
protected:
    void SetUp() override {
        preferences["showDelay"] = PreferenceValue(0.0);
        // The Globe key, stored; the test holds it as XF86Fn.
        const std::string globe = R"({"modifiers":{"_0":["globe"]}})";
        preferences["showKey"] = PreferenceValue(PreferenceBytes(globe.begin(), globe.end()));
        start(MOXEL_QT_HOST);
    }
};

TEST_F(LitReturnQt, ReturnWhileTheShowKeyIsHeldFixesTheLitTypo) { returnWhileLitFixesTheTypo(); }

}  // namespace
}  // namespace moxel::test
