// A new user's walk with the real program on a desktop of its own: a fresh home, Ollama on this
// computer (our stand-in on loopback) and the program drawn as on a user's desktop, by the scene
// graph's own renderer on its render thread. The wizard is taken by Return and clicks on what the
// accessibility bus shows; "Open Scratchpad" leaves the caret in the scratchpad, so the words
// typed at once land there; the grey suggestion then shows on screen right of the typed words,
// and Tab takes its next word. The same in Home's "Try it". What the fields hold is read over the
// accessibility bus; what shows is read from the screen's pixels.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ShownElements.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SourceTree.h"
#include "support/SpawnedProgram.h"

namespace moxel::test {
namespace {

using Element = ShownElement;

std::string outputOf(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    ::pclose(pipe);
    return out;
}

ScreenRect rectOf(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4) return {};
    return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

// The pixels of a screen rectangle, read from the root window.
class ScreenPatch {
public:
    explicit ScreenPatch(const ScreenRect& area) : area_(area) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        const int w = std::clamp(area.maxX(), 0, DisplayWidth(d, DefaultScreen(d))) - std::max(area.x, 0);
        const int h = std::clamp(area.maxY(), 0, DisplayHeight(d, DefaultScreen(d))) - std::max(area.y, 0);
        if (w > 0 && h > 0) {
            area_ = {std::max(area.x, 0), std::max(area.y, 0), w, h};
            if (XImage* image = XGetImage(d, DefaultRootWindow(d), area_.x, area_.y, unsigned(w), unsigned(h), AllPlanes, ZPixmap)) {
                pixels_.resize(std::size_t(w) * std::size_t(h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const unsigned long p = XGetPixel(image, x, y);
                        pixels_[std::size_t(y) * std::size_t(w) + std::size_t(x)] = {
                            int((p & image->red_mask) >> __builtin_ctzl(image->red_mask)),
                            int((p & image->green_mask) >> __builtin_ctzl(image->green_mask)),
                            int((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask))};
                    }
                XDestroyImage(image);
            }
        }
        XCloseDisplay(d);
    }
    struct Rgb {
        int r = 0, g = 0, b = 0;
        int lo() const { return std::min({r, g, b}); }
        int hi() const { return std::max({r, g, b}); }
    };
    bool empty() const { return pixels_.empty(); }
    Rgb at(int x, int y) const { return pixels_[std::size_t(y - area_.y) * std::size_t(area_.width) + std::size_t(x - area_.x)]; }
    const ScreenRect& area() const { return area_; }

    // The typed words: the rows holding the text's dark ink, and the column where it ends.
    struct Typed {
        int top = -1, bottom = -1, right = -1;
    };
    Typed typed() const {
        Typed t;
        for (int y = area_.y; y < area_.maxY() && t.top < 0; ++y)
            for (int x = area_.x; x < area_.maxX() && t.top < 0; ++x)
                if (at(x, y).hi() < 110) t.top = y;
        if (t.top < 0) return t;
        // The first line only: the rows down to the first row without dark ink.
        for (int y = t.top; y < area_.maxY(); ++y) {
            bool dark = false;
            for (int x = area_.x; x < area_.maxX() && !dark; ++x) dark = at(x, y).hi() < 110;
            if (!dark) break;
            t.bottom = y;
        }
        for (int yy = t.top; yy <= t.bottom; ++yy)
            for (int x = area_.x; x < area_.maxX(); ++x)
                if (at(x, yy).hi() < 110) t.right = std::max(t.right, x);
        return t;
    }
    // Grey text's pixels (the guess's grey and its edges on the paper) in the rows of the typed
    // line, right of `fromX`.
    int greyRightOf(int fromX, int top, int bottom) const {
        int n = 0;
        for (int y = std::max(top - 4, area_.y); y <= std::min(bottom + 4, area_.maxY() - 1); ++y)
            for (int x = std::max(fromX, area_.x); x < area_.maxX(); ++x) {
                const Rgb p = at(x, y);
                if (p.hi() - p.lo() <= 16 && p.lo() >= 80 && p.hi() <= 225) ++n;
            }
        return n;
    }

private:
    ScreenRect area_;
    std::vector<Rgb> pixels_;
};

class NewUserDesktop : public ::testing::Test {
protected:
    // Ollama on this computer (the stand-in), no settings yet.
    virtual AppUnderTestSetup programSetup() {
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.underTests = true;
        setup.firstRun = true;
        setup.arguments = {};
        return setup;
    }
    void SetUp() override {
        ASSERT_TRUE(screen.connected()) << "no X display";
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama.on(OllamaStandIn::chat, continuingChat({" tulips", " and", " roses."}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" tulips", " and", " roses."}));
        AppUnderTestSetup setup = programSetup();
        // Drawn as on a user's desktop: the scene graph's own renderer, not the software one.
        setup.environment["QT_QUICK_BACKEND"] = std::nullopt;
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
    }

    std::vector<Element> elements() { return shownElements(MOXEL_ATSPI_FIND, app->pid()); }
    std::optional<Element> find(const std::string& name, const std::string& role = {}) {
        for (Element& e : elements())
            if (e.name == name && (role.empty() || e.role == role) && e.rect.width > 0) return e;
        return std::nullopt;
    }
    std::optional<Element> await(const std::string& name, const std::string& role = {},
                                 std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::optional<Element> found;
        eventually([&] { return (found = find(name, role)).has_value(); }, limit);
        return found;
    }
    void click(const ScreenRect& r) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2) +
                            " click 1"));
    }
    // Clicks the element once it shows and is enabled.
    void press(const std::string& name, const std::string& role = {}) {
        std::optional<Element> e;
        ASSERT_TRUE(eventually([&] { return (e = find(name, role)) && e->enabled; }, std::chrono::seconds(60)))
            << "\"" << name << "\" never showed enabled" << diagnostics();
        click(e->rect);
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 60 " + keys)) << keys; }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))) << text; }

    // A text field of the program by its accessible name: its text and screen rectangle.
    struct Field {
        std::string text;
        ScreenRect rect;
    };
    // (An editable text field: the heading of Home's "Try it" has its field's name.)
    std::optional<Field> field(const std::string& name) {
        auto j = nlohmann::json::parse(outputOf(std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(app->pid()) + " " +
                                                shellWord(name) + " --role text 2>/dev/null"),
                                       nullptr, false);
        if (!j.is_object() || !j.contains("text")) return std::nullopt;
        Field f;
        f.text = j.value("text", std::string());
        if (auto r = j.find("rect"); r != j.end()) f.rect = rectOf(*r);
        return f;
    }
    bool holds(const std::string& name, const std::function<bool(const std::string&)>& wanted,
               std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return eventually([&] {
            auto f = field(name);
            return f && wanted(f->text);
        }, limit);
    }
    std::string textOf(const std::string& name) {
        auto f = field(name);
        return f ? f->text : std::string("<unread>");
    }

    // The focused element of the program, as "role name".
    std::string focused() {
        for (const Element& e : elements())
            if (e.focused) return e.role + " " + e.name;
        return {};
    }

    // Grey text on screen right of the words typed on the field's first line.
    bool greyAfterTheTypedWords(const ScreenRect& area) {
        ScreenPatch patch(area);
        if (patch.empty()) return false;
        const auto typed = patch.typed();
        if (typed.right < 0) return false;
        // Past the typed words' end, the space typed after them and the caret.
        return patch.greyRightOf(typed.right + 14, typed.top, typed.bottom) > 40;
    }

    // Types `typed` into the field `name` (which has the keyboard) and waits for the grey
    // suggestion to show on screen after it; then Tab takes its next word.
    void suggestionTakenWithTab(const std::string& name, const std::string& typed, const std::string& afterTab) {
        type(typed);
        ASSERT_TRUE(holds(name, [&](const std::string& t) { return t == typed; }))
            << "the typed words did not land in \"" << name << "\"; it holds \"" << textOf(name) << "\"" << diagnostics();
        auto f = field(name);
        ASSERT_TRUE(f && f->rect.width > 0) << diagnostics();
        EXPECT_TRUE(eventually([&] { return greyAfterTheTypedWords(f->rect); }, std::chrono::seconds(30)))
            << "no grey suggestion showed after the typed words in \"" << name << "\"" << diagnostics();
        shoot(name);
        key("Tab");
        EXPECT_TRUE(holds(name, [&](const std::string& t) { return t == afterTab; }))
            << "Tab did not take the next word; \"" << name << "\" holds \"" << textOf(name) << "\"" << diagnostics();
    }

    // The screen as it stands, into the folder MOXEL_NEWUSER_SHOTS names (when it does), to be
    // looked at.
    void shoot(const std::string& name) {
        const char* folder = std::getenv("MOXEL_NEWUSER_SHOTS");
        if (!folder || !*folder) return;
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '-');
        (void)outputOf("import -window root " + shellWord(std::string(folder) + "/" + file + ".png") + " 2>&1");
    }

    // The wizard by Return and clicks, with Ollama on this computer at the stand-in's address,
    // up to its last step.
    void throughTheWizardToAccess() {
        // Welcome: the main window takes the keyboard, Return presses "Get started".
        auto heading = await("Write ahead of yourself");
        ASSERT_TRUE(heading) << "the wizard did not open" << diagnostics();
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(heading->rect.x + heading->rect.width / 2) + " " +
                            std::to_string(heading->rect.y + heading->rect.height / 2)));
        ASSERT_TRUE(eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
        })) << "the main window could not take the keyboard" << diagnostics();
        key("Return");
        if (!await("Three keys and a semicolon", {}, std::chrono::seconds(10))) press("Get started", "push button");
        ASSERT_TRUE(await("Three keys and a semicolon")) << diagnostics();

        // Keys, then the model: Ollama on this computer at the stand-in's address.
        press("Next: Model", "push button");
        ASSERT_TRUE(await("Get your writing model")) << diagnostics();
        press("Ollama on this computer");
        auto address = await("Address");
        ASSERT_TRUE(address) << diagnostics();
        click(address->rect);
        key("ctrl+a BackSpace");
        type(ollama.base());
        press("Connect", "push button");
        press("moxel-writer:1b");
        press("Next: Access", "push button");
        ASSERT_TRUE(await("Let it work in your apps")) << diagnostics();
    }

    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        if (app)
            for (const Element& e : elements()) out += "\n  " + e.role + " \"" + e.name + "\"" + (e.enabled ? "" : " (disabled)");
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(NewUserDesktop, FromTheWizardToGreyTextInTheScratchpadAndInTryIt) {
    throughTheWizardToAccess();
    if (HasFatalFailure()) return;

    // "Open Scratchpad", and the words typed at once land in the scratchpad.
    press("Open Scratchpad", "push button");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(await("Scratchpad")) << diagnostics();
    suggestionTakenWithTab("Scratchpad", "In the garden we planted ", "In the garden we planted tulips");
    if (HasFatalFailure()) return;

    // Home from the keyboard: Tab from the start of the page goes through the tab bar, then the
    // finder, then "Try it".
    press("Home");
    ASSERT_TRUE(await("Find", "text")) << diagnostics();
    std::vector<std::string> walked{focused()};
    for (int i = 0; i < 40 && walked.back() != "text Try it"; ++i) {
        const std::string before = walked.back();
        key("Tab");
        std::string now;
        eventually([&] { return (now = focused()) != before && !now.empty(); }, std::chrono::seconds(3));
        walked.push_back(now);
    }
    const auto at = [&](const std::string& name) {
        const auto found = std::find(walked.begin(), walked.end(), name);
        return found == walked.end() ? -1 : int(found - walked.begin());
    };
    std::string order;
    for (const std::string& w : walked) order += "\n  " + w;
    for (const char* tab : {"page tab Home", "page tab Write", "page tab Templates", "page tab Add-ons", "page tab Settings"})
        EXPECT_GE(at(tab), 0) << tab << " never took the focus; the walk:" << order;
    EXPECT_GT(at("text Find"), at("page tab Settings")) << "the finder comes after the tab bar; the walk:" << order;
    EXPECT_GT(at("text Try it"), at("text Find")) << "\"Try it\" comes after the finder; the walk:" << order;

    // Home's "Try it": a click into it, the same sentence, grey text, Tab.
    std::optional<Field> box;
    ASSERT_TRUE(eventually([&] { return (box = field("Try it")) && box->rect.width > 0; })) << diagnostics();
    click(box->rect);
    suggestionTakenWithTab("Try it", "In the garden we planted ", "In the garden we planted tulips");
    if (HasFatalFailure()) return;

    // Back to Write: its page is made anew, and the scratchpad shows the draft written there.
    press("Write", "page tab");
    ASSERT_TRUE(holds("Scratchpad", [](const std::string& t) { return t == "In the garden we planted tulips"; }))
        << "the scratchpad holds \"" << textOf("Scratchpad") << "\"" << diagnostics();
    std::optional<Field> pad;
    ASSERT_TRUE(eventually([&] { return (pad = field("Scratchpad")) && pad->rect.width > 0; })) << diagnostics();
    EXPECT_TRUE(eventually([&] {
        ScreenPatch patch(pad->rect);
        return !patch.empty() && patch.typed().right >= 0;
    })) << "the scratchpad's words are not drawn" << diagnostics();
    shoot("Scratchpad again");
}

// A new user makes a template with a blank in the Templates tab and uses it in a GTK editor at
// a quick typist's pace: the trigger, then Tab the moment the card offering the template shows
// opens the fill card, the name typed goes into the card, Return types the whole text. Five times
// in a row, with no miss.
class NewUserTemplates : public NewUserDesktop {
protected:
    void SetUp() override {
        // Keys typed on a loaded machine may be released late: no repeats of their own (a Return
        // held past the repeat delay by a busy display server types line breaks into the editor
        // once the card has closed).
        if (Display* display = XOpenDisplay(nullptr)) {
            XAutoRepeatOff(display);
            XCloseDisplay(display);
        }
        NewUserDesktop::SetUp();
    }
    void TearDown() override {
        editor.reset();
        NewUserDesktop::TearDown();
    }
    // The editor's text, over the accessibility bus.
    std::optional<std::string> editorText() {
        if (!editor) return std::nullopt;
        auto j = nlohmann::json::parse(outputOf(std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(editor->pid()) +
                                                " '*' --role text 2>/dev/null"),
                                       nullptr, false);
        if (!j.is_object() || !j.contains("text")) return std::nullopt;
        return j.value("text", std::string());
    }
    bool editorHolds(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return eventually([&] { return editorText() == wanted; }, limit);
    }
    // A window of the program is shown that `fits` (by its size: the cards' windows tell nothing
    // over the accessibility bus).
    bool windowShown(const std::function<bool(const ScreenRect&)>& fits) {
        for (const ScreenWindow& w : screen.viewableWindows(app->pid()))
            if (fits(w.frame)) return true;
        return false;
    }
    // The fill card: as wide as the card with the room for its shadow, and taller than any caret
    // list card (five rows and the key bar, 264 at most), which can be as wide.
    bool cardShown() {
        return windowShown([](const ScreenRect& r) { return r.width >= 500 && r.width <= 530 && r.height > 280; });
    }
    // The card that offers the typed template: a window of the program short of the main
    // window's size (nothing else of it shows while the editor is in front).
    bool offerShown() {
        return windowShown([](const ScreenRect& r) { return r.width < 1000 && r.height >= 80 && r.height < 600; });
    }
    bool focusEditor() {
        return eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(editor->pid()) + " --class mousepad windowraise windowfocus --sync");
        }, std::chrono::seconds(20));
    }
    // Mousepad started, its text field read over the accessibility bus.
    void startMousepad() {
        SpawnedProgram::Launch launch;
        launch.program = "/usr/bin/mousepad";
        launch.arguments = {"--disable-server"};
        editor = std::make_unique<SpawnedProgram>(launch);
        ASSERT_TRUE(editor->started());
        ASSERT_TRUE(eventually([&] { return editorText().has_value(); }, std::chrono::seconds(30)))
            << "mousepad showed no text field";
    }
    // The wizard to its end and the scratchpad opened, then mousepad.
    void scratchpadThenMousepad() {
        throughTheWizardToAccess();
        if (HasFatalFailure()) return;
        press("Open Scratchpad", "push button");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(await("Scratchpad")) << diagnostics();
        startMousepad();
    }
    std::unique_ptr<SpawnedProgram> editor;
};

TEST_F(NewUserTemplates, ATemplateMadeInTheTemplatesTabFillsInAGtkEditorFiveTimesInARow) {
    throughTheWizardToAccess();
    if (HasFatalFailure()) return;
    press("Open Scratchpad", "push button");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(await("Scratchpad")) << diagnostics();

    // The Templates tab: a new template, its title, then its text with a blank named "name".
    press("Templates", "page tab");
    press("New template", "push button");
    auto title = await("Title", "text");
    ASSERT_TRUE(title) << diagnostics();
    click(title->rect);
    type("hi");
    auto text = await("Template text");
    ASSERT_TRUE(text) << diagnostics();
    click(text->rect);
    key("End");
    type("Hi there, ");
    press("Blank", "link");
    ASSERT_TRUE(await("Name", "text")) << "the blank's form did not open" << diagnostics();
    type("name");
    press("Done", "push button");
    ASSERT_TRUE(eventually([&] { return !find("Done", "push button"); }, std::chrono::seconds(10))) << diagnostics();
    key("End");
    type(", welcome aboard!");
    ASSERT_TRUE(await("Shortcut semicolon hi, hi, Hi there, name, welcome aboard!", "list item", std::chrono::seconds(20)))
        << "the template was not made as typed" << diagnostics();
    shoot("template made");

    // The editor, and the template used five times at 150 ms a key.
    startMousepad();
    if (HasFatalFailure()) return;
    const std::string filled = "Hi there, Dana, welcome aboard!";
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(focusEditor()) << "mousepad could not take the keyboard";
        key("ctrl+a BackSpace");
        ASSERT_TRUE(editorHolds("")) << editorText().value_or("<unread>");
        // The trigger, and Tab as soon as the card offering the template shows, as a quick typist
        // taps them.
        ASSERT_TRUE(xdotool("key --delay 150 semicolon h i"));
        ASSERT_TRUE(eventually([&] { return offerShown(); }, std::chrono::seconds(10)))
            << "no card offered the template; the editor holds \"" << editorText().value_or("<unread>") << "\""
            << diagnostics();
        ASSERT_TRUE(xdotool("key Tab"));
        // The card takes the keys: the editor keeps the trigger, no tab in it; what is typed next
        // goes to the card.
        ASSERT_TRUE(editorHolds(";hi", std::chrono::seconds(5)))
            << "after ;hi and Tab the editor holds \"" << editorText().value_or("<unread>") << "\"" << diagnostics();
        // The name is typed into the card the writer sees.
        ASSERT_TRUE(eventually([&] { return cardShown(); }, std::chrono::seconds(10))) << "the card did not show" << diagnostics();
        if (round == 1) shoot("the card in mousepad");
        type("Dana");
        key("Return");
        EXPECT_TRUE(editorHolds(filled))
            << "the editor holds \"" << editorText().value_or("<unread>") << "\"" << diagnostics();
        if (HasFailure()) return;
    }
    shoot("filled in mousepad");
}

// A new user picks an emoji from the list at the caret in a GTK editor with Tab: the emoji takes
// the place of its query, and the program runs on (the list's insert asked for no answer, and
// calling the empty answer ended the program).
class NewUserEmoji : public NewUserTemplates {
protected:
    // The list at the caret: a window of the program of a card's size bearing the program's bare
    // name, where its other windows over a field carry their own before it ("Marks — Amber Moxel",
    // the grey text's, the notes').
    bool listShown() {
        for (const ScreenWindow& w : screen.viewableWindows(app->pid()))
            if (w.title == "Amber Moxel" && w.frame.width < 1000 && w.frame.height >= 80 && w.frame.height < 600) return true;
        return false;
    }
};

TEST_F(NewUserEmoji, TabOnTheEmojiListTypesTheEmojiInAGtkEditorAndTheProgramRunsOn) {
    scratchpadThenMousepad();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(focusEditor()) << "mousepad could not take the keyboard";
    const std::string before = "Thank you for ";
    type(before + "::smil");
    ASSERT_TRUE(editorHolds(before + "::smil")) << editorText().value_or("<unread>");
    ASSERT_TRUE(eventually([&] { return listShown(); }, std::chrono::seconds(10)))
        << "the emoji list did not open at the caret" << diagnostics();
    shoot("the emoji list in mousepad");
    key("Tab");
    const auto emojiTyped = [&] {
        const std::optional<std::string> text = editorText();
        return text && text->rfind(before, 0) == 0 && text->size() > before.size() && text->find(':') == std::string::npos &&
               static_cast<unsigned char>((*text)[before.size()]) >= 0xF0;  // a character beyond the basic plane
    };
    EXPECT_TRUE(eventually(emojiTyped, std::chrono::seconds(10)))
        << "Tab did not type the emoji in place of its query; the editor holds \"" << editorText().value_or("<unread>")
        << "\"" << diagnostics();
    // The insert's answer came on the main thread as the keys went out: the program still
    // answers over the accessibility bus after it.
    EXPECT_TRUE(await("Scratchpad", {}, std::chrono::seconds(10))) << "the program no longer answers" << diagnostics();
    EXPECT_TRUE(app->running()) << "the program ended after Tab" << diagnostics();
    shoot("the emoji typed in mousepad");
}

// A new user meets the spelling tip in a GTK editor under a window manager (which holds Alt+Tab
// for itself): the caret moved into a misspelt word shows "Press Tab to fix it", and Tab fixes the
// word, typing no tab; Escape closes the tip and changes nothing.
class NewUserSpellingTip : public NewUserTemplates {
protected:
    std::optional<ScreenWindow> tip() {
        for (const ScreenWindow& w : screen.viewableWindows(app->pid()))
            if (w.title.rfind("Mark ", 0) == 0) return w;
        return std::nullopt;
    }
    // The typed words with the caret moved into the misspelt one, until its tip shows.
    bool tipAtTheTypo(const std::string& typed, int rights) {
        return eventually([&] {
            key("ctrl+a BackSpace");
            type(typed);
            if (!editorHolds(typed)) return false;
            std::string moves = "Home";
            for (int i = 0; i < rights; ++i) moves += " Right";
            std::this_thread::sleep_for(std::chrono::seconds(2));  // the marks read after the last word
            key(moves);
            return eventually([&] { return tip().has_value(); }, std::chrono::seconds(6));
        }, std::chrono::seconds(90));
    }
};

TEST_F(NewUserSpellingTip, TabFixesTheWordAndEscapeClosesTheTipInAGtkEditor) {
    scratchpadThenMousepad();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(focusEditor()) << "mousepad could not take the keyboard";
    const std::string typo = "I will xylofone ", fixed = "I will xylophone ";
    ASSERT_TRUE(tipAtTheTypo(typo, 9)) << "no tip with the caret in the misspelt word" << diagnostics();
    shoot("the spelling tip in mousepad");
    key("Tab");
    EXPECT_TRUE(editorHolds(fixed)) << "Tab did not fix the word; the editor holds \"" << editorText().value_or("<unread>")
                                    << "\"" << diagnostics();
    EXPECT_TRUE(eventually([&] { return !tip().has_value(); })) << "the tip stayed" << diagnostics();

    ASSERT_TRUE(tipAtTheTypo(typo, 9)) << "no tip the second time" << diagnostics();
    key("Escape");
    EXPECT_TRUE(eventually([&] { return !tip().has_value(); }, std::chrono::seconds(5))) << "Escape did not close the tip"
                                                                                           << diagnostics();
    EXPECT_EQ(editorText(), typo) << "Escape changed the text";
}

// A new user dismisses the grey text in a GTK editor with Escape, twenty times in a row: each
// time the words typed bring it, and Escape takes it away.
class NewUserEscape : public NewUserTemplates {
protected:
    // The editor's text field on screen, over the accessibility bus.
    std::optional<ScreenRect> editorRect() {
        if (!editor) return std::nullopt;
        auto j = nlohmann::json::parse(outputOf(std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(editor->pid()) +
                                                " '*' --role text 2>/dev/null"),
                                       nullptr, false);
        if (!j.is_object() || !j.contains("rect")) return std::nullopt;
        return rectOf(j["rect"]);
    }
};

TEST_F(NewUserEscape, EscapeTakesTheGreyTextAwayInAGtkEditorTwentyTimesInARow) {
    scratchpadThenMousepad();
    if (HasFatalFailure()) return;
    std::optional<ScreenRect> area;
    ASSERT_TRUE(eventually([&] { return (area = editorRect()) && area->width > 0; }, std::chrono::seconds(10)));
    // The first line of the field only (the grey text is drawn right of the typed words).
    area->height = std::min(area->height, 40);
    int missed = 0;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(focusEditor()) << "mousepad could not take the keyboard";
        key("ctrl+a BackSpace");
        ASSERT_TRUE(editorHolds("")) << editorText().value_or("<unread>");
        type("In spring I will plant");
        ASSERT_TRUE(editorHolds("In spring I will plant"));
        ASSERT_TRUE(eventually([&] { return greyAfterTheTypedWords(*area); }, std::chrono::seconds(20)))
            << "no grey text came after the typed words" << diagnostics();
        key("Escape");
        if (!eventually([&] { return !greyAfterTheTypedWords(*area); }, std::chrono::seconds(3))) {
            ++missed;
            shoot("escape missed " + std::to_string(round));
            ADD_FAILURE() << "Escape left the grey text on screen" << diagnostics();
        }
    }
    EXPECT_EQ(missed, 0);
}

// A new user who keeps to the keyboard takes the wizard to its end by keys alone, with Ollama on
// this computer (the stand-in): Return on the welcome and keys steps; on the model step Tab to
// "Ollama on this computer" and Space, Tab to the address, Return there connects, Tab to the
// listed model and Space, Return goes on; on the access step the privacy note stands whole above
// the controls, and Return opens the scratchpad, where the words typed next land.
class NewUserWizardByKeys : public NewUserDesktop {
protected:
    // Presses `keys` once the heading `from` shows, and again while it still shows, until `to` does.
    void keyOn(const std::string& keys, const std::string& from, const std::string& to) {
        ASSERT_TRUE(await(from)) << "\"" << from << "\" never showed" << diagnostics();
        ASSERT_TRUE(eventually([&] {
            if (find(to)) return true;
            if (find(from)) key(keys);
            return await(to, {}, std::chrono::seconds(5)).has_value();
        }, std::chrono::seconds(40))) << keys << " on \"" << from << "\" did not bring \"" << to << "\"" << diagnostics();
    }
    // Tab until the focused element is `wanted` ("role name"), at most 30 times; the walk is told
    // when it never gets there.
    void tabTo(const std::string& wanted) {
        std::string walk, now = focused();
        for (int i = 0; i < 30 && now != wanted; ++i) {
            const std::string before = now;
            key("Tab");
            eventually([&] { return (now = focused()) != before && !now.empty(); }, std::chrono::seconds(3));
            walk += "\n  " + now;
        }
        ASSERT_EQ(now, wanted) << "Tab never reached " << wanted << "; the walk:" << walk << diagnostics();
    }
};

TEST_F(NewUserWizardByKeys, TheWizardToItsEndByKeysWithOllama) {
    // Welcome: the main window takes the keyboard.
    auto heading = await("Write ahead of yourself");
    ASSERT_TRUE(heading) << "the wizard did not open" << diagnostics();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(heading->rect.x + heading->rect.width / 2) + " " +
                        std::to_string(heading->rect.y + heading->rect.height / 2)));
    ASSERT_TRUE(eventually([&] {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    })) << "the main window could not take the keyboard" << diagnostics();
    keyOn("Return", "Write ahead of yourself", "Three keys and a semicolon");
    if (HasFatalFailure()) return;
    keyOn("Return", "Three keys and a semicolon", "Get your writing model");
    if (HasFatalFailure()) return;

    // The model: Ollama on this computer, at the stand-in's address.
    tabTo("page tab Ollama on this computer");
    if (HasFatalFailure()) return;
    key("space");
    ASSERT_TRUE(await("Address", "text")) << diagnostics();
    tabTo("text Address");
    if (HasFatalFailure()) return;
    key("ctrl+a BackSpace");
    type(ollama.base());
    key("Return");
    ASSERT_TRUE(await("moxel-writer:1b", "radio button")) << "Return in the address did not connect" << diagnostics();
    tabTo("radio button moxel-writer:1b");
    if (HasFatalFailure()) return;
    key("space");
    std::optional<Element> next;
    ASSERT_TRUE(eventually([&] { return (next = find("Next: Access", "push button")) && next->enabled; }))
        << "Space did not choose the model" << diagnostics();
    shoot("wizard by keys model");
    keyOn("Return", "Get your writing model", "Let it work in your apps");
    if (HasFatalFailure()) return;

    // Access: Return opens the scratchpad once the way on is open.
    std::optional<Element> open;
    ASSERT_TRUE(eventually([&] { return (open = find("Open Scratchpad", "push button")) && open->enabled; }))
        << diagnostics();
    // The privacy note under the permissions stands whole above the controls, at the wizard's size.
    auto whole = [&] {
        for (const Element& e : elements())
            if (e.name.rfind("Amber Moxel looks only at the window", 0) == 0 && e.rect.height > 0)
                return e.rect.y >= 0 && e.rect.maxY() <= open->rect.y;
        return false;
    };
    EXPECT_TRUE(eventually(whole, std::chrono::seconds(10))) << "the privacy note is cut at the window's foot" << diagnostics();
    shoot("wizard by keys access");
    keyOn("Return", "Let it work in your apps", "Scratchpad");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(find("Let it work in your apps")) << "the wizard is still showing" << diagnostics();
    type("Written by keys");
    EXPECT_TRUE(holds("Scratchpad", [](const std::string& t) { return t == "Written by keys"; }))
        << "the scratchpad holds \"" << textOf("Scratchpad") << "\"" << diagnostics();
}

// A new user offline: the built-in model cannot be downloaded, and the wizard says so, whole,
// where the user is looking: the failure, its reason and "Try Again" inside the window without
// scrolling.
class NewUserOffline : public NewUserDesktop {
protected:
    AppUnderTestSetup programSetup() override {
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::builtIn;
        setup.modelHost = MOXEL_MODEL_HOST;
        setup.standInServer = MOXEL_MODEL_SERVER;
        setup.hostInBuildTree = true;
        setup.placeModelFiles = false;
        setup.firstRun = true;
        setup.arguments = {};
        return setup;
    }
    std::optional<Element> startingWith(const std::string& prefix) {
        for (Element& e : elements())
            if (e.name.rfind(prefix, 0) == 0 && e.rect.width > 0) return e;
        return std::nullopt;
    }
};

TEST_F(NewUserOffline, TheBuiltInModelsFailedDownloadIsToldWholeInTheWizard) {
    auto heading = await("Write ahead of yourself");
    ASSERT_TRUE(heading) << "the wizard did not open" << diagnostics();
    press("Get started", "push button");
    ASSERT_TRUE(await("Three keys and a semicolon")) << diagnostics();
    press("Next: Model", "push button");
    ASSERT_TRUE(await("Get your writing model")) << diagnostics();
    press("Download", "push button");
    std::optional<Element> failure;
    ASSERT_TRUE(eventually([&] { return (failure = startingWith("Couldn\u2019t download ")).has_value(); }, std::chrono::seconds(60)))
        << "no download failure showed" << diagnostics();
    auto frame = find("Amber Moxel", "frame");
    ASSERT_TRUE(frame) << diagnostics();
    auto again = await("Try Again", "push button", std::chrono::seconds(5));
    ASSERT_TRUE(again) << diagnostics();
    auto reason = startingWith("The model hub can\u2019t be reached");
    ASSERT_TRUE(reason) << "the failure gave no reason" << diagnostics();
    const auto inside = [&](const ScreenRect& r) {
        return r.x >= frame->rect.x && r.y >= frame->rect.y && r.maxX() <= frame->rect.maxX() && r.maxY() <= frame->rect.maxY();
    };
    for (const Element* e : {&*failure, &*again, &*reason})
        EXPECT_TRUE(inside(e->rect)) << "\"" << e->name << "\" stands outside the window at " << e->rect.x << "," << e->rect.y
                                     << " " << e->rect.width << "x" << e->rect.height;
    shoot("offline wizard");
    // The way on stays open.
    auto next = find("Next: Access", "push button");
    ASSERT_TRUE(next) << diagnostics();
    EXPECT_TRUE(next->enabled);
}

}  // namespace
}  // namespace moxel::test
