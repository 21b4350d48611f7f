// The caret menus through the real app model, as a user meets them typing in another
// application's field: "/" opens the slash menu over the program's own catalogue, typed letters
// narrow it, Return (through the key tap's handlers) completes a name or runs a finished command
// whose text the model server (a stand-in on loopback) writes, and the field reads back right.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <QCoreApplication>

#include "CaretMenu/CaretMenus.h"
#include "CaretMenu/ListMenuPanel.h"
#include "Overlay/SuggestionPanel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "appmodel/AppModelRoad.h"
#include "inference/CenterTestFakes.h"
#include "library/StoreFixtures.h"
#include "Pipeline/SuggestionPipeline.h"
#include "support/ModelServerStandIn.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;
using test::ModelServerStandIn;

class StandInRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit StandInRuntime(const ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), base_(server.base()), key_(server.key()) {}
    std::optional<std::string> base() const override { return base_; }
    std::string key() const override { return key_; }

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }

private:
    std::string base_;
    std::string key_;
};

const std::string commands = R"(commands: {
    reply: { title: 'Reply for me', written: [{ input: 'lunch', output: 'Lunch at noon suits me.' }],
        run: function (ctx) { return { ask: { instruction: 'Write a short reply.', text: ctx.args || 'lunch' } }; } },
    shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase(); } },
    'book-law': { title: 'Law words', run: function () { return 'law'; } }
})";

struct MenuRoad {
    test::TemporaryFolder storage;
    ModelServerStandIn server{"menu-key"};
    std::shared_ptr<StandInRuntime> runtime = std::make_shared<StandInRuntime>(server);
    std::unique_ptr<RoadRig> rig;

    explicit MenuRoad(std::vector<std::string> books = {}, std::vector<Template> templates = {}) {
        if (!templates.empty())
            std::ofstream(storage.path() / "MyTemplates.json", std::ios::binary)
                << TemplatePack::mine(std::move(templates), std::nullopt).encoded();
        std::filesystem::create_directories(storage.path() / "Extensions");
        std::ofstream(storage.path() / "Extensions/test.reply.js", std::ios::binary)
            << test::script("test.reply", "1.0.0", commands);
        if (!books.empty()) std::filesystem::create_directories(storage.path() / "Phrases");
        for (const auto& id : books)
            std::ofstream(storage.path() / "Phrases" / (id + ".json"), std::ios::binary) << test::phrasebook(id);
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] {
            return store.loadedFromDisk() && !store.scripts().empty() && store.allowedPhrasebooks().size() == books.size();
        }));
        server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Lunch at noon suits me."}));
    }
    ListMenus& menus() { return rig->model->caretMenus()->menus(); }
    // Script runs and model requests answer on other threads: the main queue is drained until
    // `done`, for at most 30 s.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            rig->run([] { return false; }, 0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void typeEach(const std::string& keys) {
        for (char c : keys) {
            rig->type(std::string(1, c));
            rig->run([] { return false; }, 0.3);
        }
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        if (menus().command())
            for (const auto& row : menus().command()->entries) names.push_back(row.name);
        return names;
    }
    KeyVerdict press(uint16_t code) { return rig->model->keyboard().handlers().keyDown(KeyDown{code}); }
};

TEST(CaretMenusInTheRoad, SlashOpensTheMenuAndTypedLettersNarrowIt) {
    MenuRoad road;
    road.rig->show("Hi ");
    road.typeEach("/");
    ASSERT_TRUE(road.menus().command()) << road.rig->shown();
    EXPECT_EQ(road.rowNames(), (std::vector<std::string>{"book-law", "reply", "shout"}));
    EXPECT_TRUE(road.rig->model->keyClaims().covers(KeyCode::returnKey, 0)) << "Return is claimed while it is open";
    road.typeEach("re");
    EXPECT_EQ(road.menus().command()->query, "re");
    EXPECT_EQ(road.rowNames(), std::vector<std::string>{"reply"});
    // A space ends the word: the menu closes and gives the keys back.
    road.typeEach(" ");
    EXPECT_FALSE(road.menus().command());
    EXPECT_FALSE(road.rig->model->keyClaims().covers(KeyCode::returnKey, 0));
    EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::next);
}

TEST(CaretMenusInTheRoad, ReturnCompletesAPartlyTypedNameThenRunsTheFinishedCommand) {
    MenuRoad road;
    road.rig->show("Hi ");
    road.typeEach("/rep");
    ASSERT_TRUE(road.menus().command());
    EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Hi /reply"; })) << road.rig->shown();
    // The field is read again: the completed name is held for the accept key, which runs it.
    EXPECT_FALSE(road.menus().command()) << "a completed name does not reopen the menu";
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->pipeline().pendingLine().has_value(); }));
    road.rig->key(KeyboardTap::Input::accept(false));
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("unch at noon suits me.") != std::string::npos; }))
        << road.rig->shown();

    // The finished name: Return runs it and the model's text takes the command's place.
    road.rig->show("Hi ");
    road.typeEach("/reply");
    ASSERT_TRUE(road.menus().command()) << road.rig->shown();
    EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("unch at noon suits me.") != std::string::npos; }))
        << road.rig->shown();
    EXPECT_EQ(road.rig->shown().rfind("Hi ", 0), 0u) << road.rig->shown();
    EXPECT_EQ(road.rig->shown().find("/reply"), std::string::npos) << road.rig->shown();
    EXPECT_FALSE(road.menus().command());
    const auto bodies = road.server.bodies(ModelServerStandIn::chat);
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies.back().dump().find("Write a short reply."), std::string::npos);
}

// A template's name completed from the menu runs once it is written, after the menu has closed.
// The keys typed meanwhile stay claimed for the card the command may open: all the way to the
// fill card its blanks open, or until the command has typed a template without blanks, and no
// longer.
TEST(CaretMenusInTheRoad, TypedKeysStayClaimedFromTheMenuToTheCardItsCommandMayOpen) {
    struct Case {
        const char* typed;
        bool card;
    };
    for (const Case& c : {Case{";th", true}, Case{";si", false}}) {
        SCOPED_TRACE(c.typed);
        MenuRoad road({}, {test::makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}."),
                           test::makeTemplate("sig", "Thanks, Ned")});
        ASSERT_TRUE(road.waitFor([&] { return road.rig->model->templates().loaded(); }));
        road.rig->show("Re: ");
        road.typeEach(c.typed);
        ASSERT_TRUE(road.menus().command()) << road.rig->shown();
        EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
        // A letter typed at any moment on the way is claimed (the name is written and read again
        // on a timer of the event loop).
        int unclaimed = 0;
        auto claims = [&] { return road.rig->model->keyClaims(); };
        ASSERT_TRUE(road.waitFor([&] {
            QCoreApplication::processEvents();
            if (c.card ? claims().withoutControlOrCommand : road.rig->shown() == "Re: thanks, Ned") return true;
            if (!claims().covers(0, 0)) ++unclaimed;
            return false;
        })) << road.rig->shown();
        EXPECT_EQ(unclaimed, 0) << "the typed keys were let go on the way";
        if (!c.card)
            EXPECT_TRUE(road.waitFor([&] { return !claims().covers(0, 0); })) << "still claimed once the command ended";
    }
}

TEST(CaretMenusInTheRoad, TheCatalogueListsScriptCommandsFirstAndEachPhrasebookAsASwitch) {
    MenuRoad road({"shelf.legal", "shelf.law"});
    ExtensionStore& store = road.rig->model->extensions().store();
    auto titles = [&] {
        std::map<std::string, std::pair<std::string, std::optional<bool>>> rows;
        for (const auto& row : road.menus().catalog()) {
            EXPECT_FALSE(rows.count(row.name)) << "a name listed twice: " << row.name;
            rows[row.name] = {row.title, row.active};
        }
        return rows;
    };
    auto rows = titles();
    ASSERT_TRUE(rows.count("book-legal"));
    EXPECT_EQ(rows["book-legal"].first, "Stop using the shelf.legal name phrasebook");
    EXPECT_EQ(rows["book-legal"].second, std::optional<bool>(true));
    EXPECT_EQ(rows["book-law"].first, "Law words") << "the script's command keeps its name over the phrasebook's";
    std::vector<std::string> order;
    for (const auto& row : road.menus().catalog()) order.push_back(row.name);
    auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("shout"), at("book-legal")) << "script commands come before the phrasebooks";
    EXPECT_LT(at("reply"), at("book-legal"));
    store.toggle("shelf.legal");
    rows = titles();
    EXPECT_EQ(rows["book-legal"].first, "Use the shelf.legal name phrasebook");
    EXPECT_EQ(rows["book-legal"].second, std::optional<bool>(false));
}

TEST(CaretMenusInTheRoad, TheEmojiTriggerOpensTheEmojiMenuAndReturnInsertsTheEmoji) {
    MenuRoad road;
    road.rig->show("Great ");
    road.typeEach("::jo");
    ASSERT_TRUE(road.menus().emoji()) << road.rig->shown();
    EXPECT_FALSE(road.menus().command());
    EXPECT_EQ(road.menus().emoji()->query, "jo");
    EXPECT_FALSE(road.rig->model->pipeline().pendingLine()) << "an emoji query prepares no command";
    road.typeEach("y");
    EXPECT_EQ(road.menus().emoji()->entries.front().insert, std::optional<std::string>("\U0001F602"));
    EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Great \U0001F602"; })) << road.rig->shown();
    EXPECT_FALSE(road.menus().emoji());

    // With the emoji menu switched off the trigger is plain text.
    road.rig->model->setEmojiEnabled(false);
    road.rig->show("Then ");
    road.typeEach("::jo");
    EXPECT_FALSE(road.menus().emoji());
}

TEST(CaretMenusInTheRoad, ArrowsMoveTheHighlightAndACommandWaitingForTextOnlyCloses) {
    MenuRoad road;
    road.rig->show("Hi ");
    road.typeEach("/");
    ASSERT_TRUE(road.menus().command());
    EXPECT_EQ(road.press(KeyCode::down), KeyVerdict::swallow);
    EXPECT_EQ(road.menus().command()->index, 1);
    EXPECT_EQ(road.press(KeyCode::up), KeyVerdict::swallow);
    EXPECT_EQ(road.menus().command()->index, 0);
    road.typeEach("shout");
    EXPECT_EQ(road.press(KeyCode::keypadEnter), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return !road.menus().command(); }));
    EXPECT_EQ(road.rig->shown(), "Hi /shout") << "nothing written: the command waits for its text";
    EXPECT_EQ(road.menus().suppressed(), "shout");
}

// Focus notices come over the accessibility bus, often late: the program may first hear that the
// application whose field the menu is open in came to the front after the menu opened. That is
// no move away: the menu stays and Return runs the command. A notice of another application
// closes it.
TEST(CaretMenusInTheRoad, ANoticeThatTheMenusOwnApplicationCameToTheFrontKeepsItOpen) {
    for (const pid_t notice : {42, 43}) {
        SCOPED_TRACE(notice);
        MenuRoad road;
        ASSERT_TRUE(road.rig->fakes.focus->deliver);
        // What the program last heard is another application in front.
        road.rig->fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::windowActivated, 77});
        road.rig->fakes.queue->drain();
        road.rig->show("Hi ");
        road.typeEach("/reply");
        ASSERT_TRUE(road.menus().command()) << road.rig->shown();
        road.rig->fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, notice});
        road.rig->fakes.queue->drain();
        if (notice == 43) {
            EXPECT_FALSE(road.menus().command());
            EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::next);
            continue;
        }
        ASSERT_TRUE(road.menus().command());
        EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
        ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("unch at noon suits me.") != std::string::npos; }))
            << road.rig->shown();
        EXPECT_EQ(road.rig->shown().find("/reply"), std::string::npos) << road.rig->shown();
    }
}

// The field's window moves while the menu is open: the menu stays open and its window goes with
// the caret, by as much as the window moved; Return then completes the name as before.
TEST(CaretMenusInTheRoad, TheMenuStandsAtTheCaretAgainWhenTheFieldsWindowMoves) {
    for (const auto kind : {FocusObserver::Event::Kind::windowMoved, FocusObserver::Event::Kind::windowResized}) {
        SCOPED_TRACE(kind == FocusObserver::Event::Kind::windowMoved ? "moved" : "resized");
        MenuRoad road;
        ASSERT_TRUE(road.rig->fakes.focus->deliver);
        road.rig->show("Hi ");
        road.typeEach("/rep");
        ASSERT_TRUE(road.menus().command()) << road.rig->shown();
        auto* panel = dynamic_cast<ListMenuPanel*>(road.menus().commandPanel());
        ASSERT_TRUE(panel && panel->visible());
        const QPoint before = panel->window()->geometry().topLeft();

        auto& laid = road.rig->access->fields["field"];
        laid.origin = Point{laid.origin.x + 150, laid.origin.y + 90};
        road.rig->access->set(road.rig->window, AX::frame, Rect{150, 90, 800, 600});
        road.rig->fakes.focus->deliver(FocusObserver::Event{kind, 42});
        ASSERT_TRUE(road.waitFor([&] { return panel->window()->geometry().topLeft() != before; }))
            << "the menu stayed where the window was" << (road.menus().command() ? "" : " (it closed)");
        EXPECT_EQ(panel->window()->geometry().topLeft(), before + QPoint(150, 90));
        ASSERT_TRUE(road.menus().command());
        EXPECT_TRUE(panel->visible());
        EXPECT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
        ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Hi /reply"; })) << road.rig->shown();
    }
}

}  // namespace
}  // namespace moxel
