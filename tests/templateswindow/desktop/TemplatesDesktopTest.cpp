// The real program on a desktop of its own (Xvfb, the accessibility bus), its Templates tab driven
// with xdotool as a user would; what the tab shows is read over the accessibility bus and the
// template file on disk with Python's json after each step. The templates live in a synced folder
// the settings name, so a test can lay them out before the program starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

std::string output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    return text;
}

using Element = ShownElement;

std::vector<Element> elements(pid_t pid) { return placedElements(MOXEL_ATSPI_ELEMENTS, pid); }

Template made(std::string trigger, std::string text, std::string id, std::optional<std::string> category,
              std::string title) {
    Template t;
    t.id = std::move(id);
    t.trigger = std::move(trigger);
    t.text = std::move(text);
    t.category = std::move(category);
    t.title = std::move(title);
    return t;
}

class TemplatesDesktop : public ::testing::Test {
protected:
    // Starts the program on the Templates tab over the synced folder, laid out by `lay` first.
    void start(const std::function<void(const fs::path&)>& lay) {
        ASSERT_TRUE(screen.connected()) << "no X display";
        std::string pattern = (fs::temp_directory_path() / "moxel-synced-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        synced = pattern;
        fs::create_directories(synced / "Templates");
        lay(synced);
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.arguments = {};
        setup.preferences.emplace("mainTab", PreferenceValue(std::string("templates")));
        setup.preferences.emplace("templatesInICloud", PreferenceValue(true));
        setup.preferences.emplace("templatesCloudFolder", PreferenceValue(synced.string()));
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        std::error_code error;
        if (!synced.empty()) fs::remove_all(synced, error);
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
    bool gone(const std::string& name) {
        return eventually([&] { return !named(name).has_value(); });
    }
    // A template's card: a button read from its shortcut on.
    std::optional<Element> card(const std::string& trigger) {
        const std::string start = "Shortcut semicolon " + trigger + ",";
        return find([&](const Element& e) { return e.role == "push button" && e.name.rfind(start, 0) == 0; });
    }
    std::optional<Element> awaitCard(const std::string& trigger) {
        std::optional<Element> found;
        eventually([&] { return (found = card(trigger)).has_value(); }, std::chrono::seconds(60));
        return found;
    }
    void click(const Element& e) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(e.x()) + " " + std::to_string(e.y()) + " click 1"));
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)); }
    void type(const std::string& text) { ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))); }
    void focusWindow() {
        ASSERT_TRUE(eventually([&] {
            return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
        })) << "the main window could not take the keyboard" << diagnostics();
    }
    // What Python's json reads in the own templates' file: `expression` over `d`.
    std::string stored(const std::string& expression) {
        const std::string script = "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression + ")";
        std::string out = output("python3 -c " + shellWord(script) + " " + shellWord((synced / "MyTemplates.json").string()) +
                                 " 2>&1");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    bool storedBecomes(const std::string& expression, const std::string& expected) {
        return eventually([&] { return stored(expression) == expected; });
    }
    std::string diagnostics() {
        std::string out = "\nshowing elements:";
        if (app)
            for (const Element& e : elements(app->pid()))
                out += "\n  " + e.role + " \"" + e.name + "\"" + (e.focused ? " focused" : "") + (e.selected ? " selected" : "");
        if (app) out += "\nprogram's standard error (last lines):\n" + app->errorTail();
        return out;
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
    fs::path synced;
};

const char* const invoiceID = "00000000-0000-4000-8000-000000000001";
const char* const quoteID = "00000000-0000-4000-8000-000000000002";
const char* const helloID = "00000000-0000-4000-8000-000000000003";

// Three templates of the user's own in two categories, and a learned pack of one.
void threeTemplates(const fs::path& folder) {
    std::vector<Template> mine{made("invoice", "Your invoice ${1:number} is due.", invoiceID, "Sales", "Invoice reminder"),
                               made("quote", "Here is the quote you asked for.", quoteID, "Sales", "Quote"),
                               made("hello", "Hello there, thanks for writing.", helloID, "Replies", "Warm hello")};
    std::ofstream(folder / "MyTemplates.json", std::ios::binary)
        << TemplatePack::mine(mine, std::vector<std::string>{"Sales", "Replies"}).encoded();
    TemplatePack support("com.example.support", "Support", "1.0.0", "Fernhill", "", std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         {made("refund", "Your refund is on its way.", "00000000-0000-4000-8000-0000000000aa",
                               std::nullopt, "Refund sent")});
    std::ofstream(folder / "Templates" / "com.example.support.json", std::ios::binary) << support.encoded();
}

}  // namespace

// Someone with no templates yet: the welcome leads to a new category, named in the sidebar and
// kept with Return, and to the library.
TEST_F(TemplatesDesktop, TheWelcomeLeadsANewUserToANewCategoryAndTheLibrary) {
    start([](const fs::path&) {});
    auto newCategory = await("New category");
    ASSERT_TRUE(newCategory) << "no welcome" << diagnostics();
    focusWindow();
    click(*newCategory);
    auto field = await("New category's name");
    ASSERT_TRUE(field) << "no naming row" << diagnostics();
    ASSERT_TRUE(eventually([&] { auto f = named("New category's name"); return f && f->focused; }))
        << "the name field has not the keyboard" << diagnostics();
    type("Clients");
    key("Return");
    ASSERT_TRUE(storedBecomes("d.get('categories')", "['Clients']")) << stored("d") << diagnostics();
    ASSERT_TRUE(await("Clients, 0 templates")) << diagnostics();

    // The welcome stays while there is no template; its library button leads to the library.
    auto all = await("All yours, 0 templates");
    ASSERT_TRUE(all) << diagnostics();
    click(*all);
    // The welcome's button, not the sidebar's row of the same name.
    std::optional<Element> library;
    ASSERT_TRUE(eventually([&] {
        return (library = find([&](const Element& e) { return e.name == "Browse the library" && e.rect.x > all->rect.x + 300; }))
            .has_value();
    })) << diagnostics();
    click(*library);
    EXPECT_TRUE(eventually([&] {
        auto row = find([&](const Element& e) { return e.name == "Browse the library" && e.rect.x < all->rect.x + 300; });
        return row && row->selected;
    })) << "the library's place is chosen" << diagnostics();
    EXPECT_TRUE(eventually([&] {
        return !find([&](const Element& e) { return e.name == "New category" && e.rect.x > all->rect.x + 300; });
    })) << "the welcome gives way to the library" << diagnostics();
}

// Search from the sidebar, walk the grid with the arrow keys and open a template with Return;
// step with Down and Up in the list beside it; back to the cards, delete one through its trash's
// question and drag another onto a category.
TEST_F(TemplatesDesktop, SearchWalkOpenStepDragAndDeleteAsAUserWould) {
    start(threeTemplates);
    auto search = await("Search templates");
    ASSERT_TRUE(search) << "the Templates tab did not open" << diagnostics();
    focusWindow();
    click(*search);
    type("hello");
    auto found = awaitCard("hello");
    ASSERT_TRUE(found) << diagnostics();
    // A card is read as one element: nothing of its face lies below its button.
    EXPECT_TRUE(found->inner.empty()) << "below the card: " << (found->inner.empty() ? "" : found->inner.front())
                                      << " (" << found->inner.size() << " elements)";
    EXPECT_EQ(found->name, "Shortcut semicolon hello, Warm hello, Hello there, thanks for writing., No blanks");
    EXPECT_TRUE(eventually([&] { return !card("invoice"); })) << "the search keeps only what it finds" << diagnostics();
    key("ctrl+a BackSpace");
    ASSERT_TRUE(awaitCard("invoice")) << diagnostics();

    // Into the grid with Tab (it starts on its first card, ;hello), then the arrows: Right,
    // Right, Left stand on the second card, ;invoice, and Return opens it.
    bool inGrid = false;
    for (int tabs = 0; tabs < 12 && !inGrid; ++tabs) {
        key("Tab");
        inGrid = eventually([&] { return find([](const Element& e) { return e.focused && e.role == "list"; }).has_value(); },
                            std::chrono::seconds(2));
    }
    ASSERT_TRUE(inGrid) << "Tab does not reach the grid" << diagnostics();
    key("Right Right Left");
    ASSERT_TRUE(eventually([&] {
        auto focused = find([](const Element& e) { return e.focused && e.role == "push button"; });
        return focused && focused->name.rfind("Shortcut semicolon invoice,", 0) == 0;
    })) << "the card the arrows stand on is not the focused one" << diagnostics();
    key("Return");
    ASSERT_TRUE(await("Template text")) << "no editor for an own template" << diagnostics();
    ASSERT_TRUE(await("Shortcut, semicolon invoice")) << diagnostics();

    // The list beside it: a click on a row, then Down and Up.
    auto row = find([](const Element& e) { return e.role == "list item" && e.name.rfind("Shortcut semicolon invoice,", 0) == 0; });
    ASSERT_TRUE(row) << diagnostics();
    click(*row);
    ASSERT_TRUE(await("Shortcut, semicolon invoice")) << diagnostics();
    key("Down");
    ASSERT_TRUE(await("Shortcut, semicolon quote")) << diagnostics();
    key("Up");
    ASSERT_TRUE(await("Shortcut, semicolon invoice")) << diagnostics();
    EXPECT_EQ(stored("[t['trigger'] for t in d['templates']]"), "['invoice', 'quote', 'hello']") << "reading changes nothing";

    // Back to the cards. "quote" through its card's menu: Delete… opens the trash's question;
    // Escape closes it with nothing deleted, and only the question's Delete deletes.
    auto cards = await("Show as cards");
    ASSERT_TRUE(cards) << diagnostics();
    click(*cards);
    auto all = await("All yours, 3 templates");
    ASSERT_TRUE(all) << diagnostics();
    click(*all);
    auto quote = awaitCard("quote");
    ASSERT_TRUE(quote) << diagnostics();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(quote->x()) + " " + std::to_string(quote->y()) + " click 3"));
    auto deleteItem = await("Delete\u2026");
    ASSERT_TRUE(deleteItem) << "no card menu" << diagnostics();
    click(*deleteItem);
    std::optional<Element> confirm;
    ASSERT_TRUE(eventually([&] { return (confirm = find([](const Element& e) { return e.name == "Delete" && e.role == "push button"; })).has_value(); }))
        << diagnostics();
    EXPECT_EQ(stored("len(d['templates'])"), "3") << "nothing goes before the question is answered";
    key("Escape");
    ASSERT_TRUE(eventually([&] { return !find([](const Element& e) { return e.name == "Delete" && e.role == "push button"; }); }))
        << "Escape leaves the question open" << diagnostics();
    EXPECT_EQ(stored("len(d['templates'])"), "3") << "Escape deletes nothing";
    quote = awaitCard("quote");
    ASSERT_TRUE(quote) << diagnostics();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(quote->x()) + " " + std::to_string(quote->y()) + " click 3"));
    deleteItem = await("Delete\u2026");
    ASSERT_TRUE(deleteItem) << "no card menu" << diagnostics();
    click(*deleteItem);
    ASSERT_TRUE(eventually([&] { return (confirm = find([](const Element& e) { return e.name == "Delete" && e.role == "push button"; })).has_value(); }))
        << "no question" << diagnostics();
    EXPECT_EQ(stored("len(d['templates'])"), "3") << "nothing goes before the question is answered";
    click(*confirm);
    ASSERT_TRUE(storedBecomes("[t['trigger'] for t in d['templates']]", "['invoice', 'hello']")) << diagnostics();

    // "hello" dragged onto Sales moves there.
    auto hello = awaitCard("hello");
    auto sales = await("Sales, 1 template");
    ASSERT_TRUE(hello && sales) << diagnostics();
    std::string drag = "mousemove --sync " + std::to_string(hello->x()) + " " + std::to_string(hello->y()) + " mousedown 1";
    for (int step = 1; step <= 12; ++step) {
        const int x = hello->x() + (sales->x() - hello->x()) * step / 12, y = hello->y() + (sales->y() - hello->y()) * step / 12;
        drag += " sleep 0.05 mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
    }
    drag += " sleep 0.2 mouseup 1";
    ASSERT_TRUE(xdotool(drag));
    ASSERT_TRUE(storedBecomes("[t.get('category') for t in d['templates'] if t['trigger'] == 'hello']", "['Sales']"))
        << stored("d") << diagnostics();
    ASSERT_TRUE(await("Sales, 2 templates")) << diagnostics();
    EXPECT_EQ(app->errorTail(200).find("Binding loop"), std::string::npos) << app->errorTail(200);
}

// The trash itself, with the mouse: the pointer over a card shows its trash, a click on the trash
// asks (the template is not opened), and the question's Delete deletes.
TEST_F(TemplatesDesktop, ACardsTrashShowsUnderThePointerAndItsClickAsks) {
    start(threeTemplates);
    auto quote = awaitCard("quote");
    ASSERT_TRUE(quote) << "the Templates tab did not open" << diagnostics();
    focusWindow();
    // Hidden, the trash is no element; the pointer over the card shows it in the card's bottom
    // trailing corner.
    EXPECT_FALSE(named("Delete ;quote")) << "the trash shows with the pointer away" << diagnostics();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(quote->x()) + " " + std::to_string(quote->y())));
    auto trash = await("Delete ;quote");
    ASSERT_TRUE(trash) << "the pointer over the card does not show its trash" << diagnostics();
    EXPECT_TRUE(trash->x() > quote->x() && trash->y() > quote->y() && trash->rect.x + trash->rect.width <= quote->rect.x + quote->rect.width &&
                trash->rect.y + trash->rect.height <= quote->rect.y + quote->rect.height)
        << "the trash is not in the card's corner" << diagnostics();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(trash->x()) + " " + std::to_string(trash->y()) + " sleep 0.3 click 1"));
    std::optional<Element> confirm;
    ASSERT_TRUE(eventually([&] { return (confirm = find([](const Element& e) { return e.name == "Delete" && e.role == "push button"; })).has_value(); }))
        << "the trash's click did not ask" << diagnostics();
    EXPECT_FALSE(named("Template text")) << "the trash's click opened the template";
    EXPECT_EQ(stored("len(d['templates'])"), "3") << "nothing goes before the question is answered";
    click(*confirm);
    ASSERT_TRUE(storedBecomes("[t['trigger'] for t in d['templates']]", "['invoice', 'hello']")) << stored("d") << diagnostics();
    EXPECT_TRUE(gone("Delete ;quote")) << diagnostics();
    EXPECT_FALSE(named("Template text")) << diagnostics();
}

// The pointer inside a card's face: the card rises under it, and along the foot, over "Missing a
// space", it shows the warning's tooltip, whole; away from the card the tooltip goes. (The face is
// no element of its own, so the pointer walks the foot line until the tooltip shows.)
TEST_F(TemplatesDesktop, ThePointerInsideACardsFaceLiftsItAndShowsTheMissingSpaceTooltip) {
    start([](const fs::path& folder) {
        std::vector<Template> mine{made("dear", "Dear${1:name}, thanks for writing.", invoiceID, "Replies", "Dear you"),
                                   made("quote", "Here is the quote you asked for.", quoteID, "Replies", "Quote")};
        std::ofstream(folder / "MyTemplates.json", std::ios::binary)
            << TemplatePack::mine(mine, std::vector<std::string>{"Replies"}).encoded();
    });
    auto dear = awaitCard("dear");
    ASSERT_TRUE(dear) << "the Templates tab did not open" << diagnostics();
    focusWindow();
    const std::string tip = "A blank runs into the word beside it. Open it to put a space in.";
    EXPECT_FALSE(named(tip)) << "the tooltip shows with the pointer away" << diagnostics();
    // The lift: the resting card rises under the pointer, so its white paper climbs into the rows
    // along its top edge (fewer of them are not white), and settles again once the pointer leaves.
    const ScreenRect topEdge{dear->rect.x + 24, dear->rect.y - 3, dear->rect.width - 48, 6};
    const int resting = screen.inkPixels(topEdge);
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(dear->x()) + " " + std::to_string(dear->y())));
    int raised = resting;
    EXPECT_TRUE(eventually([&] { return (raised = screen.inkPixels(topEdge)) < resting; }, std::chrono::seconds(5)))
        << "the card does not rise under the pointer (" << resting << " pixels along its top edge are not white, still " << raised << ")";
    ASSERT_TRUE(xdotool("mousemove --sync 2 2"));
    EXPECT_TRUE(eventually([&] { return screen.inkPixels(topEdge) == resting; }, std::chrono::seconds(5))) << "the card stays raised";
    // The foot line's middle: 12 above the card's bottom edge, in a line box of 16.675.
    const int footY = dear->rect.y + dear->rect.height - 20;
    std::optional<Element> shown;
    for (int x = dear->rect.x + 24; x < dear->rect.x + dear->rect.width - 16 && !shown; x += 16) {
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(footY)));
        eventually([&] { return (shown = named(tip)).has_value(); }, std::chrono::milliseconds(1200));
    }
    ASSERT_TRUE(shown) << "no point of the card's foot shows the warning's tooltip" << diagnostics();
    EXPECT_EQ(shown->role, "tool tip");
    EXPECT_GT(shown->rect.x, dear->rect.x + 16) << "the tooltip is not under the warning beside the foot line";
    // The tag reaches past the card's bottom edge: what lies there is drawn, not cut by the card.
    const int cardBottom = dear->rect.y + dear->rect.height;
    ASSERT_GT(shown->rect.y + shown->rect.height, cardBottom + 4) << "the tooltip does not reach past the card";
    const ScreenRect past{shown->rect.x + 2, cardBottom + 1, shown->rect.width - 4, shown->rect.y + shown->rect.height - cardBottom - 3};
    const int inkShown = screen.inkPixels(past), greyShown = screen.greyPixels(past);
    ASSERT_TRUE(xdotool("mousemove --sync 2 2"));
    EXPECT_TRUE(gone(tip)) << diagnostics();
    const int inkAway = screen.inkPixels(past), greyAway = screen.greyPixels(past);
    // The tag's grey text and edge there while shown, the page's plain colour once it is gone.
    EXPECT_GT(greyShown, greyAway + 50) << "the tooltip is cut at the card's edge (" << greyShown << " grey pixels shown, "
                                        << greyAway << " away; " << inkShown << " and " << inkAway << " not white)";
}

// A learned pack's template opens on its reading page; its try button opens Write with the
// shortcut typed into the scratchpad, and the template comes out there.
TEST_F(TemplatesDesktop, ALearnedTemplateIsReadAndTriedInWrite) {
    start(threeTemplates);
    auto pack = await("Support, 1 template");
    ASSERT_TRUE(pack) << diagnostics();
    focusWindow();
    click(*pack);
    auto refund = awaitCard("refund");
    ASSERT_TRUE(refund) << diagnostics();
    click(*refund);
    auto tryIt = await("Try ;refund");
    ASSERT_TRUE(tryIt) << "no reading page with its try button" << diagnostics();
    EXPECT_FALSE(named("Template text")) << "a learned template is not edited";
    click(*tryIt);
    ASSERT_TRUE(eventually([&] {
        auto pad = named("Scratchpad");
        return pad && pad->text.find("Your refund is on its way.") != std::string::npos;
    }, std::chrono::seconds(60))) << (named("Scratchpad") ? named("Scratchpad")->text : std::string("no scratchpad")) << diagnostics();
}

}  // namespace moxel::test
