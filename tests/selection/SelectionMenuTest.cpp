// The selection menu controller on a fake panel and a fake reader: opening on the selection (or
// the general items), keys narrowing and moving the list, digits and Tab, the run of an action
// and the write in place of the selection with its refusals.
#include <gtest/gtest.h>

#include <QString>

#include "Keys/KeyCodes.h"
#include "support/QtTestApp.h"
#include "SelectionMenu/SelectionMenu.h"

namespace moxel {
namespace {

// Stands in for the panel and records what the menu asks of it. The menu owns its panel through a
// unique_ptr, so the record is a shared Log that the test also holds and can read without reaching
// the panel.
struct FakePanel final : ActionPanel {
    struct Log {
        int shows = 0, hides = 0;
        ActionCard card;
        Rect anchor;
        bool visible = false;
        bool placeable = true;
    };
    explicit FakePanel(std::shared_ptr<Log> log) : log(std::move(log)) {}
    bool show(const ActionCard& card, const Rect& anchor) override {
        ++log->shows;
        log->card = card;
        log->anchor = anchor;
        // The card and the anchor are recorded before this answer, so a test can see what was
        // asked for even when the panel finds no place. The visible flag is left as it was.
        if (!log->placeable) return false;
        log->visible = true;
        return true;
    }
    void hide() override {
        ++log->hides;
        log->visible = false;
    }
    bool visible() const override { return log->visible; }
    std::shared_ptr<Log> log;
};

// The id is the title's slug after "pack.", and the last argument builds a text from the title and
// the chosen argument. The title is copied into that lambda and not moved, because the same call
// also passes it on as the action's title.
SelectionAction action(std::string title, std::vector<std::string> arguments = {},
                       std::optional<SelectionAction::SlashCommand> slash = std::nullopt,
                       std::optional<std::string> model = std::nullopt) {
    std::string id = "pack." + SelectionAction::slug(title);
    std::string category = SelectionAction::transform;
    return SelectionAction::make(id, title, "text.cursor", std::move(arguments), std::move(model), "Pack", std::nullopt,
                                 category, std::move(slash),
                                 [title](const std::optional<std::string>& a) { return title + a.value_or(""); });
}

// The state around one menu: the fields above the callbacks say what the fake world answers, and
// the vectors and counters record what the menu did. A test changes the answers first and then
// presses keys. The callbacks and the world refer back to this object, so a Rig must stay where it
// was built and is not to be copied or moved.
struct Rig {
    std::shared_ptr<FakePanel::Log> panel = std::make_shared<FakePanel::Log>();
    // The order matters to the tests that press digits. Translate gives one row for each argument,
    // so the rows are Make shorter, French, German, Fix grammar, Summarise and Emojify, and 4 is
    // Fix grammar.
    std::vector<SelectionAction> actions = {action("Make shorter"), action("Translate", {"French", "German"}),
                                            action("Fix grammar"), action("Summarise"), action("Emojify")};
    std::optional<EditableSelection> selection;
    // With holdReads set, reads wait here in the order they were asked for, and a test answers
    // them by hand to play a slow or late answer.
    std::vector<SelectionMenu::Completion> pendingReads;
    bool holdReads = false;
    // What stands before the selection. An empty text counts as the start of a sentence, so a
    // result then gets a capital; without one the menu could not tell.
    std::optional<std::string> before = std::string("");
    SelectionWrite answer = SelectionWrite::written;
    std::vector<std::string> written;
    std::vector<std::string> copied;
    std::vector<std::pair<std::string, std::string>> failed;
    std::vector<std::shared_ptr<OwnTextView>> failedIn;  // the own view of each failure, if any
    std::vector<std::tuple<std::string, std::string, int>> replaced;
    int refused = 0, beeps = 0, spinners = 0, spinnersHidden = 0;
    std::vector<Rect> spinnerAt;  // where each spinner beside a rectangle stood
    // Whether the screen draws the spinner inside an own view, and the ranges it was drawn after.
    bool drawsInViews = false;
    std::vector<UTF16Range> spinnerInView;
    // The same number as the selection's pid, so the menu's application counts as being in front
    // until a test changes this.
    pid_t front = 42;
    // The desktop's word of activations and desktop switches.
    struct Leaves final : DesktopLeaves {};
    int leaveWatches = 0;
    std::function<void()> leaveChanged;
    // One action handed over to run. Its done callback is kept and not called, so the run stays
    // unfinished until the test calls it with a text or an error.
    struct Ran {
        std::string title;
        std::optional<std::string> argument, note;
        std::string text;
        SelectionMenu::Ran done;
    };
    std::vector<Ran> runs;
    // The program's own items and rows, and what nothing selected opens instead.
    std::function<std::vector<ActionMenu::Item>(bool selected)> appItems = [](bool) {
        return std::vector<ActionMenu::Item>{};
    };
    std::function<bool(const ActionMenu::Row&, const std::optional<EditableSelection>&, std::function<void()>)> appRow;
    std::function<bool()> nothingSelected;
    // Declared last and so destroyed first, while the fields that its world refers to are still
    // alive.
    std::shared_ptr<SelectionMenu> menu;

    // The selection, the program around the menu and the screen, answered from this rig.
    struct World final : SelectionSource, SelectionMenu::Desk, SelectionMenu::Screen {
        explicit World(Rig& r) : r(r) {}
        Rig& r;
        void read(std::set<std::string>, SelectionMenu::Completion done) override {
            // Held reads are stored and answered later. Otherwise the answer comes within the
            // call, which is why the tests can look at an open menu right after toggle.
            if (r.holdReads) return r.pendingReads.push_back(std::move(done));
            done(r.selection);
        }
        void replace(std::string text, EditableSelection, std::set<std::string>,
                     std::function<void(SelectionWrite)> done) override {
            // Only a write that succeeds is recorded, so an empty list of written texts means that
            // no text reached the other application.
            if (r.answer == SelectionWrite::written) r.written.push_back(text);
            done(r.answer);
        }
        std::optional<std::string> textBefore(const EditableSelection&, int64_t) override { return r.before; }
        std::set<std::string> excluded() override { return {}; }
        std::vector<SelectionAction> actions() override { return r.actions; }
        pid_t frontPID() override { return r.front; }
        std::optional<std::string> appName(pid_t) override { return "gedit"; }
        Point pointer() override { return Point{5, 6}; }
        bool nothingSelected() override { return r.nothingSelected && r.nothingSelected(); }
        void copy(const std::string& text) override { r.copied.push_back(text); }
        std::vector<ActionMenu::Item> appItems(bool selected) override { return r.appItems(selected); }
        bool appRow(const ActionMenu::Row& row, const std::optional<EditableSelection>& selection,
                    std::function<void()> finished) override {
            // With no handler set the answer is false, as it is when a handler turns the row down.
            return r.appRow && r.appRow(row, selection, std::move(finished));
        }
        void run(const SelectionAction& a, std::optional<std::string> argument, std::optional<std::string> note,
                 std::string text, SelectionMenu::Ran done) override {
            r.runs.push_back({a.title, argument, note, text, std::move(done)});
        }
        std::unique_ptr<ActionPanel> makePanel() override { return std::make_unique<FakePanel>(r.panel); }
        void beep() override { ++r.beeps; }
        void showSpinner(const Rect& caret) override {
            ++r.spinners;
            r.spinnerAt.push_back(caret);
        }
        bool showSpinnerIn(OwnTextView&, UTF16Range range) override {
            // The answer false sends the menu on to showSpinner with a rectangle. Both ways add to
            // the same counter, so spinners counts each spinner once, wherever it was drawn.
            if (!r.drawsInViews) return false;
            ++r.spinners;
            r.spinnerInView.push_back(range);
            return true;
        }
        void hideSpinner() override { ++r.spinnersHidden; }
        std::unique_ptr<DesktopLeaves> watchLeaves(std::function<void()> changed) override {
            ++r.leaveWatches;
            r.leaveChanged = std::move(changed);
            return std::make_unique<Leaves>();
        }
    };

    Rig() {
        testing::qtApp();
        EditableSelection s;
        // The default selection: eleven UTF-16 units from offset 4, three words, in the
        // application that is in front. Its rectangle is 80 wide and 18 high at 200, 300.
        s.pid = 42;
        s.bundleID = "editor";
        s.text = "the cat sat";
        s.range = {4, 11};
        s.bounds = Rect{200, 300, 80, 18};
        selection = s;
        auto world = std::make_shared<World>(*this);
        menu = std::make_shared<SelectionMenu>(SelectionMenu::Dependencies{world, world, world, 0});
        menu->onFailed = [this](const std::string& title, const std::string& message,
                                const std::shared_ptr<OwnTextView>& view) {
            failed.emplace_back(title, message);
            failedIn.push_back(view);
        };
        menu->onRefused = [this] { ++refused; };
        menu->onReplaced = [this](const std::string& a, const std::string& b, int keys) { replaced.emplace_back(a, b, keys); };
    }

    // The whole text arrives as a single key press, however long it is. So type("sum") counts as
    // one key, and type("12") is not the same as pressing 1 and then 2.
    void type(const std::string& text) { menu->handleKey(KeyCode::unknown, text); }
    void key(uint16_t code) { menu->handleKey(code, ""); }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& row : panel->card.rows) out.push_back(row.title);
        return out;
    }
};

TEST(SelectionMenuTest, TheSelectionDeskAndScreenAreRequired) {
    Rig rig;
    auto world = std::make_shared<Rig::World>(rig);
    // Each entry leaves out exactly one of the three, so a constructor that checked only some of
    // them would fail on the entry it misses.
    const SelectionMenu::Dependencies missing[] = {{nullptr, world, world, 0}, {world, nullptr, world, 0},
                                                   {world, world, nullptr, 0}};
    for (const auto& d : missing) EXPECT_THROW(SelectionMenu{d}, std::invalid_argument);
}

TEST(SelectionMenuTest, TheShortcutOpensBesideTheSelectionAndAgainCloses) {
    Rig rig;
    rig.menu->toggle(true);
    ASSERT_TRUE(rig.menu->isOpen());
    EXPECT_EQ(rig.panel->anchor, (Rect{200, 300, 80, 18}));
    EXPECT_EQ(rig.panel->card.scope, "on 3 words");
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"Make shorter", "French", "German", "Fix grammar", "Summarise",
                                                      "Emojify"}));
    rig.menu->toggle(true);
    EXPECT_FALSE(rig.menu->isOpen());
    EXPECT_FALSE(rig.panel->visible);

    // Two presses before the first read answers open once, for the second read.
    rig.holdReads = true;
    rig.menu->toggle(true);
    // Closing gives up the read that is still pending. Its answer comes later with a good
    // selection and must still open nothing, or a menu would appear for a press already taken
    // back.
    rig.menu->close();
    rig.menu->toggle(true);
    ASSERT_EQ(rig.pendingReads.size(), 2u);
    rig.pendingReads[0](rig.selection);
    EXPECT_FALSE(rig.menu->isOpen());
    rig.pendingReads[1](rig.selection);
    EXPECT_TRUE(rig.menu->isOpen());
}

TEST(SelectionMenuTest, NothingSelectedOpensTheGeneralItemsAtThePointerOrBeeps) {
    Rig rig;
    rig.selection.reset();
    rig.menu->toggle(false);
    EXPECT_FALSE(rig.menu->isOpen());  // no general items: a beep, no menu
    EXPECT_EQ(rig.beeps, 1);

    rig.appItems = [](bool selected) {
        return std::vector<ActionMenu::Item>{ActionMenu::Item::make("tone", selected ? "Selected tone" : "Tone", "",
                                                                    {"Formal"}, false, std::nullopt, "",
                                                                    ActionMenu::Scope::general, std::nullopt, "")};
    };
    bool notes = false;
    // The assignment sets the flag and also returns true, which tells the menu that something else
    // was opened. With toggle(true) that answer keeps the menu shut; with toggle(false) the menu
    // opens on the general items in spite of the handler.
    rig.nothingSelected = [&] { return notes = true; };
    rig.menu->toggle(true);
    EXPECT_TRUE(notes);
    EXPECT_FALSE(rig.menu->isOpen());
    rig.menu->toggle(false);
    ASSERT_TRUE(rig.menu->isOpen());
    // The pointer at 5, 6 is turned into a rectangle 1 wide and 18 high, so the panel is placed
    // under it as it would be under a caret.
    EXPECT_EQ(rig.panel->anchor, (Rect{5, 6, 1, 18}));
    EXPECT_EQ(rig.panel->card.scope, "nothing selected");
    EXPECT_EQ(rig.titles(), std::vector<std::string>{"Formal"});
}

TEST(SelectionMenuTest, KeysNarrowMoveAndCountWhateverTheyDo) {
    Rig rig;
    rig.menu->toggle(true);
    rig.type("/");  // a first slash is ignored
    EXPECT_EQ(rig.menu->state()->query, "");
    rig.type("\xEF\x9C\x82");  // a function key's character (U+F702) changes nothing
    rig.type("s");
    rig.type("/");  // after other text it filters
    EXPECT_EQ(rig.menu->state()->query, "s/");
    rig.key(KeyCode::deleteKey);
    EXPECT_EQ(rig.menu->state()->query, "s");
    // The shortcut counts as the first key. The ignored slash, the function key, s, the second
    // slash and Delete make five more, although only three of them changed the query.
    EXPECT_EQ(rig.menu->state()->keys, 6);
    rig.key(KeyCode::deleteKey);
    // The query is empty again, so all six rows are listed and going up from the first one lands
    // on index 5.
    rig.key(KeyCode::up);  // wraps to the last row
    EXPECT_EQ(rig.panel->card.index, 5);
    rig.key(KeyCode::down);
    EXPECT_EQ(rig.panel->card.index, 0);
    rig.key(KeyCode::deleteKey);  // an empty query: Delete closes
    EXPECT_FALSE(rig.menu->isOpen());
}

TEST(SelectionMenuTest, DigitsRunARowOnlyWhenThereIsSuchARowAndNothingIsTyped) {
    struct Case {
        std::vector<std::string> typed;
        std::optional<std::string> ran;  // nothing: the query holds the keys
    };
    // A digit runs a row only when it comes alone, names a row and finds the query empty. There is
    // no row 0, and the text 12 is no single digit; in the last case t is already in the query, so
    // 2 is added to it.
    const Case cases[] = {
        {{"3"}, "Translate"},  // the third row is German
        {{"0"}, std::nullopt},
        {{"12"}, std::nullopt},
        {{"7"}, std::nullopt},  // six rows only
        {{"t", "2"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.menu->toggle(true);
        for (const std::string& t : c.typed) rig.type(t);
        // The menu must still be open here: a digit that runs nothing is typed into the query and
        // does not close the list.
        if (!c.ran) {
            EXPECT_TRUE(rig.menu->isOpen()) << c.typed.back();
            EXPECT_TRUE(rig.runs.empty());
            continue;
        }
        ASSERT_EQ(rig.runs.size(), 1u);
        EXPECT_EQ(rig.runs[0].title, *c.ran);
        EXPECT_EQ(rig.runs[0].argument, "German");
        EXPECT_FALSE(rig.menu->isOpen());
    }
}

TEST(SelectionMenuTest, TabTakesTheGuessOrRunsTheRow) {
    Rig rig;
    rig.menu->toggle(true);
    rig.type("sum");
    EXPECT_EQ(rig.panel->card.guess, "marise");
    // The first Tab only fills the query with the guess. With the title complete there is no guess
    // left, so the second Tab runs the chosen row.
    rig.key(KeyCode::tab);
    EXPECT_EQ(rig.menu->state()->query, "summarise");
    EXPECT_TRUE(rig.runs.empty());
    rig.key(KeyCode::tab);
    ASSERT_EQ(rig.runs.size(), 1u);
    EXPECT_EQ(rig.runs[0].title, "Summarise");

    // A query at the limit takes no more keys, and Tab then runs the row.
    Rig full;
    full.menu->toggle(true);
    full.type("m");
    // One letter and then limit - 1 more bring the query to exactly the limit. The next key leaves
    // its length as it was.
    full.type(std::string(ActionMenu::queryLimit - 1, 'a'));
    EXPECT_EQ(full.menu->state()->query.size(), ActionMenu::queryLimit);
    full.type("b");
    EXPECT_EQ(full.menu->state()->query.size(), ActionMenu::queryLimit);
}

TEST(SelectionMenuTest, ANoteTypedAfterAnActionsNameGoesWithIt) {
    Rig rig;
    rig.menu->toggle(true);
    // The misspelt name still finds Make shorter, and the words after it travel apart from the
    // selected text: the run gets the selection unchanged and the note as its own value.
    rig.type("make shortr for twitter");
    rig.key(KeyCode::returnKey);
    ASSERT_EQ(rig.runs.size(), 1u);
    EXPECT_EQ(rig.runs[0].title, "Make shorter");
    EXPECT_EQ(rig.runs[0].note, "for twitter");
    EXPECT_EQ(rig.runs[0].text, "the cat sat");
    EXPECT_EQ(rig.spinners, 1);
}

TEST(SelectionMenuTest, TheResultReplacesTheSelectionSentenceCasedOrGoesToTheClipboard) {
    struct Case {
        const char* name;
        SelectionWrite answer;
        std::optional<std::string> before;
        std::vector<std::string> written;
        std::vector<std::string> copied;
        std::optional<std::string> message;
    };
    // The result is the same lower-case text in each case, so the capital comes from what stands
    // before the selection. When the text changed meanwhile, the result goes neither to the
    // application nor to the clipboard; only a refused write puts it there, with its capital
    // already set.
    const Case cases[] = {
        {"written after a sentence end", SelectionWrite::written, std::string("Done. "), {"The dog ran"}, {}, std::nullopt},
        {"written mid-sentence", SelectionWrite::written, std::string("and "), {"the dog ran"}, {}, std::nullopt},
        {"changed meanwhile", SelectionWrite::changed, std::string(""), {}, {},
         "The text changed while Make shorter ran, so nothing was typed."},
        {"refused", SelectionWrite::refused, std::string(""), {}, {"The dog ran"},
         "gedit would not take it. Your clipboard has the result: press Ctrl+V."},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.answer = c.answer;
        rig.before = c.before;
        rig.menu->toggle(true);
        // Nothing was typed, so Return takes the first row, Make shorter, which is the name the
        // messages use.
        rig.key(KeyCode::returnKey);
        ASSERT_EQ(rig.runs.size(), 1u) << c.name;
        rig.runs[0].done(std::string("the dog ran"), nullptr);
        EXPECT_EQ(rig.written, c.written) << c.name;
        EXPECT_EQ(rig.copied, c.copied) << c.name;
        if (c.message) {
            ASSERT_EQ(rig.failed.size(), 1u) << c.name;
            EXPECT_EQ(rig.failed[0], std::make_pair(std::string("Make shorter"), *c.message)) << c.name;
            // The refused callback fires for both kinds of failure, a changed text as well as a
            // write that was turned down.
            EXPECT_EQ(rig.refused, 1) << c.name;
        } else {
            EXPECT_TRUE(rig.failed.empty()) << c.name;
            ASSERT_EQ(rig.replaced.size(), 1u) << c.name;
            EXPECT_EQ(std::get<0>(rig.replaced[0]), "the cat sat");
            EXPECT_EQ(std::get<2>(rig.replaced[0]), 2) << c.name;  // the shortcut and Return
        }
    }
}

TEST(SelectionMenuTest, AFailedRunReportsItsSentenceAndOnlyTheLatestRunTakesTheSpinnerDown) {
    Rig rig;
    rig.menu->toggle(true);
    rig.key(KeyCode::returnKey);
    // The menu opens again while the first run is unfinished, so two runs are under way at once
    // and the spinner belongs to the second.
    rig.menu->toggle(true);
    rig.type("4");  // Fix grammar
    ASSERT_EQ(rig.runs.size(), 2u);
    EXPECT_TRUE(rig.menu->working());
    // An error without words of its own is reported as the action's title followed by "failed"; an
    // error with a message is passed on as it stands, as the second run shows.
    rig.runs[0].done(std::nullopt, std::make_exception_ptr(std::runtime_error("")));
    EXPECT_TRUE(rig.menu->working());  // not the latest run
    ASSERT_EQ(rig.failed.size(), 1u);
    EXPECT_EQ(rig.failed[0].second, "Make shorter failed");
    rig.runs[1].done(std::nullopt, std::make_exception_ptr(std::runtime_error("The model is still loading.")));
    EXPECT_FALSE(rig.menu->working());
    EXPECT_EQ(rig.failed[1].second, "The model is still loading.");
    EXPECT_EQ(rig.failedIn, (std::vector<std::shared_ptr<OwnTextView>>{nullptr, nullptr})) << "no own view";
}

TEST(SelectionMenuTest, AnActionWithAScriptCommandTypesItsResultAsGivenWithoutASpinner) {
    Rig rig;
    rig.actions = {action("Shout", {}, SelectionAction::SlashCommand{"pack", "shout"})};
    // After a sentence end an ordinary result would get a capital. The result of a script command
    // is written exactly as returned, so "the CAT" keeps its small t.
    rig.before = std::string("Done. ");
    rig.menu->toggle(true);
    rig.type("shout please");  // no note for a script command
    rig.key(KeyCode::returnKey);
    EXPECT_TRUE(rig.runs.empty());  // the note form only fits note-taking actions
    // Closes the menu that is still open on a query without rows; without this the next toggle
    // would close it and not open a new one.
    rig.key(KeyCode::escape);
    rig.menu->toggle(true);
    rig.key(KeyCode::returnKey);
    ASSERT_EQ(rig.runs.size(), 1u);
    EXPECT_EQ(rig.spinners, 0);
    rig.runs[0].done(std::string("the CAT"), nullptr);
    EXPECT_EQ(rig.written, std::vector<std::string>{"the CAT"});
}

TEST(SelectionMenuTest, LeavingTheApplicationOrAnUnplaceablePanelCloses) {
    Rig rig;
    rig.menu->toggle(true);
    // The application in front is still the one the selection came from, so the check leaves the
    // menu open. Only the change of front to another pid closes it.
    rig.menu->closeIfLeft();
    EXPECT_TRUE(rig.menu->isOpen());
    rig.front = 7;
    rig.menu->closeIfLeft();
    EXPECT_FALSE(rig.menu->isOpen());

    // The read succeeds but the panel finds no place. The menu must then not count as open, or it
    // would take keys for a list that nobody sees, and it beeps to say so.
    rig.panel->placeable = false;
    rig.front = 42;
    rig.menu->toggle(true);
    EXPECT_FALSE(rig.menu->isOpen());
    EXPECT_EQ(rig.beeps, 1);
}

// Another window activated or the desktop switched: the menu closes at once when its application
// is no longer in front, and stays when it still is. The watch starts with the first show and is
// kept for the menu's life.
TEST(SelectionMenuTest, AnActivationOrADesktopSwitchClosesTheMenuLeftBehind) {
    Rig rig;
    EXPECT_EQ(rig.leaveWatches, 0) << "nothing watched before the menu shows";
    rig.menu->toggle(true);
    ASSERT_TRUE(rig.menu->isOpen());
    ASSERT_EQ(rig.leaveWatches, 1);
    // The callback that the menu handed to watchLeaves; calling it plays the desktop's word that a
    // window was activated.
    ASSERT_TRUE(rig.leaveChanged);
    rig.leaveChanged();  // a window of the same application
    EXPECT_TRUE(rig.menu->isOpen());
    rig.front = 7;
    rig.leaveChanged();
    EXPECT_FALSE(rig.menu->isOpen()) << "closed without waiting for the timed watch";

    rig.front = 42;
    rig.menu->toggle(true);
    ASSERT_TRUE(rig.menu->isOpen());
    EXPECT_EQ(rig.leaveWatches, 1) << "one watch for the menu's life";
    rig.front = 0;  // a desktop with nothing in front
    rig.leaveChanged();
    EXPECT_FALSE(rig.menu->isOpen());
    // The watch outlives the closed menu, so its callback can still come and must do nothing then.
    rig.leaveChanged();  // closed: nothing happens
    EXPECT_FALSE(rig.menu->isOpen());
}

// ---- Text selected in the program's own views

struct FakeView final : OwnTextView {
    // The view's text, kept as UTF-8, while range counts UTF-16 units. The two differ as soon as a
    // character outside ASCII stands before the selection.
    std::string content;
    UTF16Range range;
    bool takesEdits = true, oneLine = false, hasKeyboard = true;
    // Makes the write itself fail while editable still answers true, which takesEdits cannot do:
    // that one is seen when the menu opens.
    bool refusesWrites = false;  // the view takes no edits by the time the result comes
    std::optional<Rect> at = Rect{40, 50, 1, 16};
    std::vector<std::pair<UTF16Range, std::string>> writes;

    bool editable() override { return takesEdits; }
    bool singleLine() override { return oneLine; }
    bool focused() override { return hasKeyboard; }
    std::string text() override { return content; }
    UTF16Range selection() override { return range; }
    std::optional<Rect> selectionRect() override { return at; }
    bool replace(UTF16Range r, const std::string& text) override {
        if (refusesWrites) return false;
        // Recorded after the refusal check, so a write that was turned down leaves no trace and
        // the tests can count the real ones.
        writes.emplace_back(r, text);
        // The replacement goes through QString because the range is in UTF-16 units. On UTF-8
        // bytes an emoji, four bytes but two units, would put the cut in the wrong place.
        content = QString::fromStdString(content)
                      .replace(int(r.location), int(r.length), QString::fromStdString(text))
                      .toStdString();
        return true;
    }
};

// The shortcut in an own view opens the actions at its selection; the result replaces exactly
// the range as it was, sentence-cased after the text before it, one line in a single-line view;
// a selection changed meanwhile is left alone and said.
TEST(SelectionMenuOwnView, TheResultReplacesTheViewsSelection) {
    struct Case {
        const char* name;
        std::string content;
        UTF16Range range;
        bool oneLine;
        std::string result;
        std::string editedMeanwhile;  // empty: not edited
        std::string after;
        bool said;
        bool refusesWrite = false;
    };
    // The offset 10 is the length of "Hi there, ", so that result loses its capital, while after
    // "Done. " it gains one. A line break is kept in a normal view; in a single-line view each run
    // of breaks and the spaces round it becomes one space, and the break at the end is dropped.
    // The emoji takes two units and the space one, hence the offset 3, and a result that starts
    // with a digit has no case to change.
    const Case cases[] = {
        {"mid-sentence", "Hi there, the cat sat. Bye", {10, 11}, false, "The dog ran", "",
         "Hi there, the dog ran. Bye", false},
        {"after a sentence end", "Done. the cat sat", {6, 11}, false, "the dog\nran", "", "Done. The dog\nran", false},
        {"single line: lines joined", "Done. the cat sat", {6, 11}, true, "the dog  \n\n  ran\r\n", "",
         "Done. The dog ran", false},
        {"a pair of UTF-16 units before it", "\xF0\x9F\x98\x80 the cat sat", {3, 11}, false, "42 dogs", "",
         "\xF0\x9F\x98\x80 42 dogs", false},
        {"edited while it ran", "Hi there, the cat sat. Bye", {10, 11}, false, "the dog ran",
         "Hi there, the cow sat. Bye", "Hi there, the cow sat. Bye", true},
        {"made read-only while it ran", "Hi there, the cat sat. Bye", {10, 11}, false, "the dog ran", "",
         "Hi there, the cat sat. Bye", true, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        auto view = std::make_shared<FakeView>();
        view->content = c.content;
        view->range = c.range;
        view->oneLine = c.oneLine;
        rig.menu->openOwn(view);
        ASSERT_TRUE(rig.menu->isOpen()) << c.name;
        EXPECT_TRUE(rig.menu->isOpenInThisApp()) << c.name;
        EXPECT_EQ(rig.panel->anchor, (Rect{40, 50, 1, 16})) << c.name;
        EXPECT_EQ(rig.panel->card.scope, "on 3 words") << c.name;
        EXPECT_EQ(rig.titles().front(), "Make shorter") << c.name;
        rig.key(KeyCode::returnKey);
        ASSERT_EQ(rig.runs.size(), 1u) << c.name;
        EXPECT_EQ(rig.runs[0].text, "the cat sat") << c.name;
        // Only the content changes; the range stays as it was. The menu can notice this only by
        // comparing the text in the range with the text it sent off.
        if (!c.editedMeanwhile.empty()) view->content = c.editedMeanwhile;
        view->refusesWrites = c.refusesWrite;
        rig.runs[0].done(c.result, nullptr);
        EXPECT_EQ(view->content, c.after) << c.name;
        // A failed case must leave no write at all and a good one exactly one, so a result typed
        // twice would fail as well.
        EXPECT_EQ(view->writes.size(), c.said ? 0u : 1u) << c.name;
        if (c.said) {
            EXPECT_EQ(rig.failed, (std::vector<std::pair<std::string, std::string>>{
                                      {"Make shorter", "The text changed while Make shorter ran, so nothing was typed."}}))
                << c.name;
            EXPECT_EQ(rig.failedIn, (std::vector<std::shared_ptr<OwnTextView>>{view})) << c.name << ": in its view";
            EXPECT_EQ(rig.refused, 1) << c.name;
        } else {
            EXPECT_TRUE(rig.failed.empty()) << c.name;
        }
        EXPECT_TRUE(rig.written.empty() && rig.replaced.empty()) << c.name << ": nothing goes to another application";
    }
}

// A run that fails in an own view reports its sentence with that view.
TEST(SelectionMenuOwnView, AFailedRunNamesTheViewItRanIn) {
    Rig rig;
    auto view = std::make_shared<FakeView>();
    view->content = "Hi there, the cat sat. Bye";
    view->range = {10, 11};
    rig.menu->openOwn(view);
    rig.key(KeyCode::returnKey);
    ASSERT_EQ(rig.runs.size(), 1u);
    rig.runs[0].done(std::nullopt, std::make_exception_ptr(std::runtime_error("")));
    EXPECT_EQ(rig.failed, (std::vector<std::pair<std::string, std::string>>{{"Make shorter", "Make shorter failed"}}));
    // Failures and their views are stored by the same callback, so the entries of the two lists
    // belong together by index.
    EXPECT_EQ(rig.failedIn, (std::vector<std::shared_ptr<OwnTextView>>{view}));
    EXPECT_TRUE(view->writes.empty());
}

// A view that takes no edits (read-only, a password), an empty selection or no view at all
// opens the general items alone at the pointer, and with none of those it beeps.
TEST(SelectionMenuOwnView, NoUsableSelectionOpensTheGeneralItemsOrBeeps) {
    // The three ways to have nothing usable: 0 is a view that takes no edits, 1 a caret without a
    // selection, 2 no view at all.
    for (int which = 0; which < 3; ++which) {
        Rig rig;
        auto view = std::make_shared<FakeView>();
        view->content = "the cat sat";
        view->range = {0, 3};
        if (which == 0) view->takesEdits = false;
        if (which == 1) view->range = {3, 0};
        rig.menu->openOwn(which == 2 ? nullptr : view);
        EXPECT_FALSE(rig.menu->isOpen()) << which;
        EXPECT_EQ(rig.beeps, 1) << which;

        // Set only after the first attempt has beeped. It gives no item when told that something
        // is selected, so a list with Tone in it proves that the menu asked for the general items.
        rig.appItems = [](bool selected) {
            return selected ? std::vector<ActionMenu::Item>{}
                            : std::vector<ActionMenu::Item>{ActionMenu::Item::make(
                                  "tone", "Tone", "", {}, false, std::nullopt, "", ActionMenu::Scope::general,
                                  std::nullopt, "")};
        };
        rig.menu->openOwn(which == 2 ? nullptr : view);
        ASSERT_TRUE(rig.menu->isOpen()) << which;
        EXPECT_EQ(rig.titles(), std::vector<std::string>{"Tone"}) << which;
        EXPECT_EQ(rig.panel->card.scope, "nothing selected") << which;
        // A caret without a selection still has a rectangle in its view, and the menu stands
        // there. A view that takes no edits gives no anchor, just as a missing one does.
        if (which == 1) EXPECT_EQ(rig.panel->anchor, (Rect{40, 50, 1, 16})) << which;
        else EXPECT_EQ(rig.panel->anchor, (Rect{5, 6, 1, 18})) << which << ": at the pointer";
    }
}

// The leave watch closes a menu in an own view when the view's selection (or, with nothing
// selected, its caret) moves or the view loses the keyboard; otherwise it stays open.
TEST(SelectionMenuOwnView, MovingTheSelectionOrTheFocusCloses) {
    // One pass with three characters selected and one with a bare caret at the same offset, since
    // both must be watched.
    for (UTF16Range opened : {UTF16Range{4, 3}, UTF16Range{4, 0}}) {
        for (int which = 0; which < 3; ++which) {
            Rig rig;
            // Without a general item the pass with the bare caret would only beep, and there would
            // be no open menu to watch.
            rig.appItems = [](bool) {
                return std::vector<ActionMenu::Item>{ActionMenu::Item::make(
                    "tone", "Tone", "", {}, false, std::nullopt, "", ActionMenu::Scope::general, std::nullopt, "")};
            };
            auto view = std::make_shared<FakeView>();
            view->content = "the cat sat";
            view->range = opened;
            rig.menu->openOwn(view);
            ASSERT_TRUE(rig.menu->isOpen()) << opened.length << " " << which;
            // Case 1 moves the start by one and keeps the length, so comparing lengths alone would
            // not notice it. Case 0 changes nothing and is the one that must stay open.
            if (which == 1) view->range = {5, opened.length};
            if (which == 2) view->hasKeyboard = false;
            rig.menu->closeIfLeft();
            EXPECT_EQ(rig.menu->isOpen(), which == 0) << "selected " << opened.length << ", case " << which;
        }
    }
}

// The working spinner stands after the selection: inside an own view after its last character
// when the screen can draw it there, else beside the end of the selection's last line, else
// beside the selection (the rectangle 1 pt wide at its right edge, at most 18 pt high).
TEST(SelectionMenuOwnView, TheSpinnerStandsAfterTheSelection) {
    struct Case {
        const char* name;
        bool own;
        bool drawsInViews;
        std::optional<Rect> end;  // the selection's last line in another application
        std::optional<UTF16Range> inView;
        std::optional<Rect> at;
    };
    // The mark lies just inside the right edge. A last line at 200 that is 30 wide gives 200 + 30
    // - 1 = 229, and the selection's own rectangle, 80 wide, gives 279. For the own view a
    // rectangle 1 wide at 40 stays at 40. Drawing in views makes no difference to the last two,
    // which have no view.
    const Case cases[] = {
        {"an own view that takes the mark", true, true, std::nullopt, UTF16Range{10, 11}, std::nullopt},
        {"an own view that cannot", true, false, std::nullopt, std::nullopt, Rect{40, 50, 1, 16}},
        {"a field's last line", false, true, Rect{200, 318, 30, 18}, std::nullopt, Rect{229, 318, 1, 18}},
        {"a field without one", false, true, std::nullopt, std::nullopt, Rect{279, 300, 1, 18}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.drawsInViews = c.drawsInViews;
        rig.selection->end = c.end;
        auto view = std::make_shared<FakeView>();
        view->content = "Hi there, the cat sat. Bye";
        view->range = {10, 11};
        if (c.own) rig.menu->openOwn(view);
        else rig.menu->toggle(true);
        rig.key(KeyCode::returnKey);
        ASSERT_EQ(rig.runs.size(), 1u) << c.name;
        EXPECT_TRUE(rig.menu->working()) << c.name;
        // Exactly one of the two places is filled in each case, so this pair of checks also fails
        // when a spinner is drawn both in the view and beside it.
        EXPECT_EQ(rig.spinnerInView.empty() ? std::nullopt : std::optional<UTF16Range>(rig.spinnerInView[0]), c.inView)
            << c.name;
        EXPECT_EQ(rig.spinnerAt.empty() ? std::nullopt : std::optional<Rect>(rig.spinnerAt[0]), c.at) << c.name;
        rig.runs[0].done(std::string("The dog ran"), nullptr);
        EXPECT_FALSE(rig.menu->working()) << c.name;
    }
}

// A row of the program's own gets the selected text wherever it was selected: another
// application's selection with its application, an own view's text with none.
TEST(SelectionMenuOwnView, AnOwnRowGetsTheSelectedTextWhereverItWasSelected) {
    for (bool own : {false, true}) {
        Rig rig;
        // With the actions gone the program's own row is the only one, so Return is sure to choose
        // it.
        rig.actions.clear();
        rig.appItems = [](bool selected) {
            return selected ? std::vector<ActionMenu::Item>{ActionMenu::Item::make(
                                  "save", "Save", "", {}, false, std::nullopt, "", ActionMenu::Scope::selection,
                                  std::nullopt, "")}
                            : std::vector<ActionMenu::Item>{};
        };
        std::vector<std::optional<EditableSelection>> given;
        // Keeps the selection each call receives, which is what the test is about. The handler
        // answers false and leaves the finished callback uncalled, and the menu must close all the
        // same.
        rig.appRow = [&](const ActionMenu::Row& row, const std::optional<EditableSelection>& selection,
                                 std::function<void()>) {
            EXPECT_EQ(row.id, "save");
            given.push_back(selection);
            return false;
        };
        auto view = std::make_shared<FakeView>();
        view->content = "Hi there, the dog ran. Bye";
        view->range = {10, 11};
        if (own) rig.menu->openOwn(view);
        else rig.menu->toggle(true);
        ASSERT_TRUE(rig.menu->isOpen()) << own;
        rig.key(KeyCode::returnKey);
        EXPECT_FALSE(rig.menu->isOpen()) << own;
        ASSERT_EQ(given.size(), 1u) << own;
        // An own view's text must also arrive as a selection and not as an empty optional; its
        // empty bundleID is what sets it apart from text of another application.
        ASSERT_TRUE(given[0]) << own;
        EXPECT_EQ(given[0]->text, own ? "the dog ran" : "the cat sat") << own;
        EXPECT_EQ(given[0]->bundleID, own ? "" : "editor") << own;
        EXPECT_TRUE(view->writes.empty()) << own;
    }
}

}  // namespace
}  // namespace moxel
