// The caret menu controller on a fake panel and a fake field: opening at the caret, narrowing key
// by key, keys remembered while the field is read, moving, and committing rows into another
// application's field or an own editor.
#include <gtest/gtest.h>

#include "CaretMenu/ListMenus.h"
#include "Emoji/EmojiMenu.h"
#include "Extensions/EditorCommands.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/PracticeEditor.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/TextAnalysis.h"

namespace moxel {
namespace {

struct FakePanel final : ListPanel {
    struct Log {
        int opens = 0, updates = 0, closes = 0;
        std::vector<SlashEntry> rows;
        int index = -1;
        ListLook look;
        std::vector<SlashEntry> measured;
        bool visible = false;
        std::optional<Rect> caret;  // where it was last placed
    };
    explicit FakePanel(std::shared_ptr<Log> log) : log(std::move(log)) {}
    bool open(const std::vector<SlashEntry>& rows, int index, const ListLook& look, const Rect& caret,
              const std::vector<SlashEntry>& measured) override {
        ++log->opens;
        log->rows = rows, log->index = index, log->look = look, log->measured = measured, log->visible = true;
        log->caret = caret;
        return true;
    }
    bool move(const Rect& caret) override {
        log->caret = caret;
        return true;
    }
    void update(const std::vector<SlashEntry>& rows, int index, const ListLook& look) override {
        ++log->updates;
        log->rows = rows, log->index = index, log->look = look;
    }
    void close() override {
        ++log->closes;
        log->visible = false;
    }
    bool visible() const override { return log->visible; }
    void orderFront() override { log->visible = true; }
    double changedAt() const override { return -1; }
    std::shared_ptr<Log> log;
};

// Another application's field: reads answer with `text` before the caret; typing edits it.
struct FakeField final : FieldPort {
    std::string text;
    std::string bundle = "org.example.Editor";
    bool refuse = false;
    std::vector<std::pair<std::string, int64_t>> typed;
    std::function<void(FieldRead)> heldRead;
    bool holdReads = false;
    int busy = 0;             // reads answered "busy" before the next one answers
    bool fromScreen = false;  // reads answer that the application draws its own text
    Rect caret{100, 100, 2, 16};
    pid_t pid = 7;
    int reads = 0;

    FieldSnapshot snapshot() const {
        FieldSnapshot s;
        s.pid = pid;
        s.bundleID = bundle;
        s.context = TextContext(text, "", "", "");
        s.caret = caret;
        s.selection = UTF16Range{int64_t(text.size()), 0};
        s.editable = true;
        return s;
    }
    RoadCancel read(std::function<void(FieldRead)> done) override {
        ++reads;
        if (busy > 0) {
            --busy;
            done(FieldRead::busy("no answer in time"));
        } else if (fromScreen) {
            done(FieldRead::canvas(CanvasHost{nullptr, 7, bundle, "Editor", std::nullopt, std::nullopt}));
        } else if (holdReads)
            heldRead = std::move(done);
        else
            done(FieldRead::ready(snapshot()));
        return {};
    }
    void insert(const std::string& t, int64_t deleting, const FieldSnapshot&, std::function<void()>,
                std::function<void(bool)> done) override {
        if (!refuse) {
            typed.emplace_back(t, deleting);
            text = text.substr(0, text.size() - std::size_t(deleting)) + t;  // ASCII deletions in these cases
        }
        if (done) done(!refuse);
    }
    void giveBack(const AcceptKey&, pid_t) override {}
    RoadCancel select(int64_t, const MarkSource&, std::function<void(bool)>) override { return {}; }
    void replace(const RoadTemplate&, int64_t, const FieldSnapshot&, std::function<void(bool, bool)>) override {}
    std::optional<pid_t> frontPID() override { return 7; }
    bool composing() override { return false; }
    bool admits(const FieldSnapshot&, std::string_view) override { return true; }
    bool replaced() override { return false; }
    RoadCancel readNearby(const FieldSnapshot&, std::function<void(std::string)>) override { return {}; }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)>) override { return {}; }
};

struct FakeEditor final : PracticeEditor, EditorCaret {
    std::string content;
    UTF16Range sel;
    std::string text() override { return content; }
    UTF16Range selection() override { return sel; }
    bool composing() override { return false; }
    bool focused() override { return true; }
    void showGuess(const std::string&) override {}
    void insert(const std::string& t, UTF16Range r) override {
        content = content.substr(0, std::size_t(r.location)) + t + content.substr(std::size_t(r.location + r.length));
        sel = UTF16Range{r.location + int64_t(t.size()), 0};
    }
    void select(UTF16Range r) override { sel = r; }
    bool hasWindow() override { return true; }
    void takeKeyboard() override {}
    void keyDown(const std::string&, uint16_t, KeyFlags) override {}
    std::optional<Rect> caretRect() override { return Rect{10, 10, 2, 16}; }
    // Each UTF-16 unit 7 points wide, from x = 10.
    std::optional<Rect> caretRect(int64_t back) override {
        return Rect{10 + 7.0 * double(std::max<int64_t>(sel.location - back, 0)), 10, 2, 16};
    }
    void type(const std::string& t) {
        content += t;
        sel = UTF16Range{int64_t(content.size()), 0};
    }
};

SlashEntry menuRow(std::string name, std::optional<std::string> usage = std::nullopt) {
    SlashEntry e;
    e.name = std::move(name);
    e.title = "Title of " + e.name;
    e.usage = std::move(usage);
    return e;
}

struct MenusRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
    std::shared_ptr<FakePanel::Log> slashLog = std::make_shared<FakePanel::Log>();
    std::shared_ptr<FakePanel::Log> emojiLog = std::make_shared<FakePanel::Log>();
    std::vector<std::function<void()>> waits;
    std::shared_ptr<ListMenus> menus;
    std::vector<SlashEntry> rows = {menuRow("translate"), menuRow("tra"), menuRow("shout", "<text>"), menuRow("date"),
                                    menuRow("~signature"), menuRow("~sig")};
    ListMenus::Settings settings;
    int runs = 0, completed = 0;
    std::vector<std::pair<std::string, std::string>> picks;

    // The settings and rows as the test sets them.
    struct Source final : ListMenus::Source {
        explicit Source(MenusRig& rig) : r(rig) {}
        ListMenus::Settings settings() override { return r.settings; }
        std::vector<SlashEntry> catalog() override { return r.rows; }
        MenusRig& r;
    };

    // The window watch of the process a menu is open in: `moved` tells of a move while it lives.
    struct Watch final : WindowMoves {
        explicit Watch(MenusRig& rig) : r(rig) {}
        ~Watch() override {
            r.watching.reset();
            r.moved = nullptr;
        }
        MenusRig& r;
    };
    std::optional<pid_t> watching;
    std::function<void()> moved;

    std::vector<double> waitSeconds;  // beside `waits`
    int panels = 0;                   // made; the first is the slash menu's

    // `prepared`: the slash menu's panel is made at once, ahead of first use.
    explicit MenusRig(bool prepared = true) {
        ListMenus::Dependencies d{
            field, clock,
            [this](double seconds, std::function<void()> work) {
                waits.push_back(std::move(work));
                waitSeconds.push_back(seconds);
            },
            [this]() -> std::unique_ptr<ListPanel> {
                return std::make_unique<FakePanel>(panels++ == 0 ? slashLog : emojiLog);
            },
            std::make_shared<Source>(*this)};
        d.watchWindow = [this](pid_t pid, std::function<void()> told) -> std::unique_ptr<WindowMoves> {
            EXPECT_FALSE(watching) << "one watch at a time";
            watching = pid;
            moved = std::move(told);
            return std::make_unique<Watch>(*this);
        };
        menus = std::make_shared<ListMenus>(std::move(d));
        menus->onRunExternal = [this](const FieldSnapshot&) {
            ++runs;
            return true;
        };
        menus->onCompleted = [this] { ++completed; };
        menus->onPick = [this](const std::string& pick, const std::string& trigger) { picks.emplace_back(pick, trigger); };
        if (prepared) menus->warm();
    }
    // The menus go first: a watch they hold tells the rig when it ends.
    ~MenusRig() { menus.reset(); }
    // The user typed `text`; the read shows it and is offered to the menus as the app model does.
    void shows(const std::string& text) {
        field->text = text;
        const auto trigger = menus->settings().emojiTrigger;
        if (trigger && EmojiMenu::typing(text, *trigger))
            menus->presentEmoji(text, nullptr, field->snapshot());
        else
            menus->presentSlash(text, nullptr, field->snapshot());
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const auto& r : slashLog->rows) names.push_back(r.name);
        return names;
    }
};

TEST(ListMenusTest, TheSlashMenuOpensAtTheCaretAndNarrowsKeyByKey) {
    MenusRig rig;
    rig.shows("Hello /");
    ASSERT_TRUE(rig.menus->command());
    EXPECT_EQ(rig.slashLog->opens, 1);
    EXPECT_EQ(rig.shown(), (std::vector<std::string>{"date", "shout", "tra", "translate"}));
    EXPECT_EQ(rig.slashLog->look, (ListLook{ListKind::commands, "/", {"Tab", "complete"}}));
    EXPECT_EQ(rig.slashLog->measured.size(), 4u + 4u) << "measured over the name space, then the shown rows";

    rig.menus->narrow("t", 0);
    rig.menus->narrow("r", 0);
    EXPECT_EQ(rig.menus->command()->query, "tr");
    EXPECT_EQ(rig.shown(), (std::vector<std::string>{"tra", "translate"}));
    // Narrowing to nothing hides the panel but keeps the query; a backspace brings the rows back.
    rig.menus->narrow("x", 0);
    EXPECT_FALSE(rig.menus->command());
    ASSERT_TRUE(rig.menus->closed());
    EXPECT_EQ(rig.menus->closed()->query, "trx");
    EXPECT_FALSE(rig.slashLog->visible);
    rig.menus->narrow("\b", 0);
    ASSERT_TRUE(rig.menus->command());
    EXPECT_EQ(rig.menus->command()->index, 0);
    EXPECT_TRUE(rig.slashLog->visible);
    // A space ends it; one close counted for the open menu.
    const int closes = rig.menus->closes();
    rig.menus->narrow(" ", 0);
    EXPECT_FALSE(rig.menus->command());
    EXPECT_FALSE(rig.menus->closed());
    EXPECT_EQ(rig.menus->closes(), closes + 1);
    rig.menus->close();
    EXPECT_EQ(rig.menus->closes(), closes + 1) << "closing nothing counts nothing";
}

// Nothing makes the slash menu's panel before a key is typed; after one, the first pause of
// `preparePause` in typing makes it (a key during the wait moves it on), and the first slash
// opens in it. A slash before the pause makes it on the spot, and the wait makes no second one.
TEST(ListMenusTest, TheSlashMenusPanelIsMadeAtTheFirstPauseInTyping) {
    const double pause = ListMenus::preparePause;
    {
        MenusRig rig(false);
        EXPECT_EQ(rig.panels, 0);
        EXPECT_TRUE(rig.waits.empty()) << "no wait before a key";
        rig.menus->keyTyped();
        ASSERT_EQ(rig.waits.size(), 1u);
        EXPECT_DOUBLE_EQ(rig.waitSeconds[0], pause);
        rig.clock->advance(duration(pause * 0.6));
        rig.menus->keyTyped();
        EXPECT_EQ(rig.waits.size(), 1u) << "one wait at a time";
        rig.clock->advance(duration(pause * 0.4));
        rig.waits[0]();
        EXPECT_EQ(rig.panels, 0) << "typing went on during the wait";
        ASSERT_EQ(rig.waits.size(), 2u);
        EXPECT_NEAR(rig.waitSeconds[1], pause * 0.6, 1e-9);
        rig.clock->advance(duration(pause * 0.6));
        rig.waits[1]();
        EXPECT_EQ(rig.panels, 1);
        rig.menus->keyTyped();
        EXPECT_EQ(rig.waits.size(), 2u) << "a made panel needs no wait";
        rig.shows("Hi /");
        EXPECT_EQ(rig.slashLog->opens, 1);
        EXPECT_EQ(rig.panels, 1);
    }
    {
        MenusRig rig(false);
        rig.menus->keyTyped();
        rig.shows("Hi /");
        EXPECT_EQ(rig.slashLog->opens, 1);
        EXPECT_EQ(rig.panels, 1);
        rig.clock->advance(duration(pause));
        for (std::size_t i = 0; i < rig.waits.size(); ++i) rig.waits[i]();
        EXPECT_EQ(rig.panels, 1);
    }
}

// Each key that narrows an open menu leaves a line with the new query and the whole milliseconds
// since the key; a key that empties the menu leaves none.
// While a menu is open in another application's field, its window is watched: a move reads the
// field again and the panel goes to the caret there. A read of another field, or one without a
// caret, leaves it; moves told while a read is under way read once more after it; closing ends
// the watch.
TEST(ListMenusTest, AMenuFollowsTheCaretWhenItsFieldsWindowMoves) {
    for (const bool emoji : {false, true}) {
        SCOPED_TRACE(emoji ? "emoji" : "slash");
        MenusRig rig;
        auto& log = emoji ? *rig.emojiLog : *rig.slashLog;
        rig.shows(emoji ? "Hi ::jo" : "Hi /tr");
        ASSERT_TRUE(emoji ? rig.menus->emoji().has_value() : rig.menus->command().has_value());
        ASSERT_EQ(rig.watching, std::optional<pid_t>(7));
        EXPECT_EQ(log.caret, (Rect{100, 100, 2, 16}));

        rig.field->caret = Rect{340, 260, 2, 16};
        rig.moved();
        EXPECT_EQ(log.caret, (Rect{340, 260, 2, 16}));
        EXPECT_EQ(rig.menus->field()->caret, (Rect{340, 260, 2, 16})) << "the menu's field knows its caret moved";

        // A key typed since it opened: the panel keeps its place beside the mark, as far from it
        // as the caret moved on screen. A read that finds more typed than the last one it was
        // offered: at the caret.
        rig.field->caret = Rect{347, 260, 2, 16};
        rig.shows(emoji ? "Hi ::joy" : "Hi /tra");
        rig.field->caret = Rect{447, 300, 2, 16};
        rig.moved();
        EXPECT_EQ(log.caret, (Rect{440, 300, 2, 16}));
        rig.field->text += emoji ? "f" : "n";
        rig.field->caret = Rect{461, 300, 2, 16};
        rig.moved();
        EXPECT_EQ(log.caret, (Rect{461, 300, 2, 16}));

        // Another field in front, or a read without a caret: the panel stays.
        rig.field->pid = 8;
        rig.field->caret = Rect{500, 500, 2, 16};
        rig.moved();
        rig.field->pid = 7;
        rig.field->caret = Rect{0, 0, 0, 0};
        rig.moved();
        EXPECT_EQ(log.caret, (Rect{461, 300, 2, 16}));

        // Moves told while the read is under way: one more read once it answers.
        rig.field->holdReads = true;
        rig.field->caret = Rect{200, 150, 2, 16};
        const int reads = rig.field->reads;
        rig.moved();
        rig.moved();
        rig.moved();
        EXPECT_EQ(rig.field->reads, reads + 1);
        auto first = std::move(rig.field->heldRead);
        first(FieldRead::ready(rig.field->snapshot()));
        EXPECT_EQ(rig.field->reads, reads + 2);
        EXPECT_EQ(log.caret, (Rect{200, 150, 2, 16}));
        rig.field->holdReads = false;
        auto second = std::move(rig.field->heldRead);
        rig.field->caret = Rect{210, 150, 2, 16};
        second(FieldRead::ready(rig.field->snapshot()));
        EXPECT_EQ(log.caret, (Rect{210, 150, 2, 16}));
        EXPECT_EQ(rig.field->reads, reads + 2);

        emoji ? rig.menus->closeEmoji() : rig.menus->close();
        EXPECT_FALSE(rig.watching) << "a closed menu watches nothing";
    }
    // An own editor's menu watches no window.
    MenusRig rig;
    auto editor = std::make_shared<FakeEditor>();
    editor->type("Hi /tr");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    ASSERT_TRUE(rig.menus->command());
    EXPECT_FALSE(rig.watching);
}

TEST(ListMenusTest, NarrowingSaysItsQueryAndHowLongAfterTheKey) {
    MenusRig rig;
    rig.settings.emojiTrigger = ":";
    std::vector<std::string> lines;
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        if (area == "SLASH" || area == "EMOJI") lines.push_back(std::string(area) + " " + std::string(message));
    });
    rig.shows("Hi /");
    rig.clock->advance(std::chrono::milliseconds(250));
    rig.menus->narrow("t", 0.125);
    rig.menus->narrow("q", 0.125);
    rig.shows("Hi :smi");
    rig.menus->narrow("l", 0.25);
    Log::setSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"SLASH narrowed to /t 125 ms after the key",
                                               "EMOJI narrowed to :smil 0 ms after the key"}));
}

TEST(ListMenusTest, TheHighlightWrapsAndSurvivesTheSameWord) {
    MenusRig rig;
    rig.shows("/");
    EXPECT_TRUE(rig.menus->move(false));
    EXPECT_EQ(rig.menus->command()->index, 3) << "up from the first is the last";
    EXPECT_TRUE(rig.menus->move(true));
    EXPECT_EQ(rig.menus->command()->index, 0) << "down from the last is the first";
    rig.menus->move(true);
    rig.shows("/");
    EXPECT_EQ(rig.menus->command()->index, 1) << "the same word keeps its row";
    rig.shows("/t");
    EXPECT_EQ(rig.menus->command()->index, 0) << "another word starts at the first row";
    rig.menus->close();
    EXPECT_FALSE(rig.menus->move(true));
}

TEST(ListMenusTest, TemplateRowsShowWithoutTheirTildeUnderTheTemplatesPrefix) {
    MenusRig rig;
    rig.shows("Thanks ;si");
    ASSERT_TRUE(rig.menus->command());
    EXPECT_EQ(rig.menus->command()->query, "~si");
    EXPECT_EQ(rig.shown(), (std::vector<std::string>{"sig", "signature"}));
    EXPECT_EQ(rig.slashLog->look.kind, ListKind::templates);
    EXPECT_EQ(rig.slashLog->look.sigil, ";");
    EXPECT_EQ(rig.slashLog->look.hint.verb, "use");
}

TEST(ListMenusTest, CommittingWritesIntoTheFieldAsTheRowSays) {
    struct Case {
        const char* name;
        std::string text;   // before the caret
        int moves;          // downs before the commit
        std::string after;  // the field after
        int runs, completed;
        std::optional<std::string> suppressed;
    };
    const std::vector<Case> cases = {
        {"a partly typed command is completed", "Hi /tran", 0, "Hi /translate", 0, 1, "translate"},
        {"a finished command runs", "Hi /date", 0, "Hi /date", 1, 0, "date"},
        {"a command waiting for its text only closes", "Hi /shout", 0, "Hi /shout", 0, 0, "shout"},
        {"a template is filled, then run after a fresh read", "Hi ;signa", 0, "Hi ;signature", 1, 0, "~signature"},
        {"the highlighted row is the one committed", "Hi /tr", 1, "Hi /translate", 0, 1, "translate"},
    };
    for (const auto& c : cases) {
        MenusRig rig;
        rig.shows(c.text);
        ASSERT_TRUE(rig.menus->command()) << c.name;
        for (int i = 0; i < c.moves; ++i) rig.menus->move(true);
        EXPECT_TRUE(rig.menus->commit()) << c.name;
        for (auto& wait : rig.waits) wait();
        EXPECT_EQ(rig.field->text, c.after) << c.name;
        EXPECT_EQ(rig.runs, c.runs) << c.name;
        EXPECT_EQ(rig.completed, c.completed) << c.name;
        EXPECT_EQ(rig.menus->suppressed(), c.suppressed) << c.name;
        if (c.runs == 0) {
            EXPECT_FALSE(rig.menus->command()) << c.name;
        }
    }
}

// The read a commit writes against may find the application too busy to answer: it is tried again
// (twice, while the menu is still open) before the commit gives up, for the slash and emoji menus.
TEST(ListMenusTest, ACommitReadThatFindsTheApplicationBusyIsTriedAgain) {
    struct Case {
        const char* name;
        const char* typed;
        int busy;
        bool closeMeanwhile;
        bool written;
    };
    for (const Case& c : {Case{"slash, busy once", "Hi /date", 1, false, true},
                          Case{"slash, busy twice", "Hi /date", 2, false, true},
                          Case{"slash, busy three times", "Hi /date", 3, false, false},
                          Case{"slash, closed while waiting", "Hi /date", 1, true, false},
                          Case{"emoji, busy twice", "Great ::smile", 2, false, true}}) {
        MenusRig rig;
        rig.settings.emojiTrigger = "::";
        rig.shows(c.typed);
        rig.field->busy = c.busy;
        EXPECT_TRUE(rig.menus->commit()) << c.name;
        if (c.closeMeanwhile) rig.menus->close();
        // Each retry waits on the main thread; running one may schedule the next.
        for (std::size_t i = 0; i < rig.waits.size(); ++i) rig.waits[i]();
        EXPECT_EQ(rig.runs + int(rig.field->typed.size()) > 0, c.written) << c.name;
        EXPECT_EQ(int(rig.waits.size()), c.closeMeanwhile ? 1 : std::min(c.busy, ListMenus::commitReadRetries)) << c.name;
    }
}

// A field read from the screen: the commit works on the text of the read that last showed the
// menu together with the keys that narrowed it since.
TEST(ListMenusTest, AFieldReadFromTheScreenCommitsWhatTheKeysNarrowedTheMenuTo) {
    struct Case {
        const char* name;
        const char* shown;  // the text the last read showed
        const char* keys;   // typed since
        int runs;
        std::vector<std::pair<std::string, int64_t>> typed;
    };
    for (const Case& c : {Case{"the command finished by keys runs", "Hi /", "date", 1, {}},
                          Case{"a name finished after the read runs", "Hi /dat", "e", 1, {}},
                          Case{"a partly typed name is completed", "Hi /", "tran", 0, {{"/translate", 5}}},
                          Case{"nothing typed since", "Hi /date", "", 1, {}}}) {
        MenusRig rig;
        rig.shows(c.shown);
        ASSERT_TRUE(rig.menus->command()) << c.name;
        rig.field->fromScreen = true;
        for (const char* k = c.keys; *k; ++k) rig.menus->narrow(std::string(1, *k), 0);
        EXPECT_TRUE(rig.menus->commit()) << c.name;
        EXPECT_EQ(rig.runs, c.runs) << c.name;
        EXPECT_EQ(rig.field->typed, c.typed) << c.name;
    }
}

TEST(ListMenusTest, ARowThatIsOneOfSeveralForATriggerIsRecordedAsPickedWhenRunOrFilled) {
    MenusRig rig;
    SlashEntry legal = menuRow("~sign");
    legal.pick = "legal-id";
    SlashEntry office = menuRow("~sign");
    office.pick = "office-id";
    rig.rows = {legal, office};
    rig.shows("Regards ;sign");
    ASSERT_TRUE(rig.menus->command());
    EXPECT_EQ(rig.slashLog->look.hint.verb, "use this one from now on");
    rig.menus->move(true);
    EXPECT_TRUE(rig.menus->commit());
    EXPECT_EQ(rig.picks, (std::vector<std::pair<std::string, std::string>>{{"office-id", "sign"}}));
    EXPECT_EQ(rig.runs, 1);
    // A completed command name records nothing.
    MenusRig plain;
    plain.shows("Hi /tran");
    plain.menus->commit();
    EXPECT_TRUE(plain.picks.empty());
}

TEST(ListMenusTest, AFinishedOrDismissedWordDoesNotReopenUntilItChanges) {
    MenusRig rig;
    rig.shows("Hi /tran");
    rig.menus->commit();
    rig.shows("Hi /translate");
    EXPECT_FALSE(rig.menus->command()) << "the completed word stays closed";
    rig.shows("Hi /translat");
    EXPECT_TRUE(rig.menus->command()) << "another word opens it again";
    // A refused insertion lets the same word open the menu again.
    MenusRig refused;
    refused.field->refuse = true;
    refused.shows("Hi /tran");
    refused.menus->commit();
    EXPECT_FALSE(refused.menus->suppressed());
}

// The runner closes the menu as it runs the line; a read of the line taken before the command's
// text replaced it does not open the menu again, and the list stays closed once the text is in.
TEST(ListMenusTest, ARunCommandsWordDoesNotReopenTheMenuFromALateRead) {
    MenusRig rig;
    rig.menus->onRunExternal = [&rig](const FieldSnapshot&) {
        ++rig.runs;
        rig.menus->close();
        return true;
    };
    rig.shows("Hi /date");
    ASSERT_TRUE(rig.menus->command());
    EXPECT_TRUE(rig.menus->commit());
    EXPECT_EQ(rig.runs, 1);
    rig.shows("Hi /date");
    EXPECT_FALSE(rig.menus->command()) << "a late read of the run word reopened the menu";
    EXPECT_FALSE(rig.slashLog->visible);
    rig.shows("Hi Today is Monday.");
    rig.shows("Hi Today is Monday. /da");
    EXPECT_TRUE(rig.menus->command()) << "a new word opens it again";
    // A command nobody runs leaves the word free.
    MenusRig idle;
    idle.menus->onRunExternal = [](const FieldSnapshot&) { return false; };
    idle.shows("Hi /date");
    idle.menus->commit();
    EXPECT_FALSE(idle.menus->suppressed());
}

TEST(ListMenusTest, TheCommitUsesTheWordTheFieldShowsWhenItsReadArrives) {
    MenusRig rig;
    rig.shows("Hi /tr");
    rig.menus->move(true);  // "translate" highlighted
    rig.field->holdReads = true;
    EXPECT_TRUE(rig.menus->commit()) << "the key is taken before the read answers";
    rig.field->text = "Hi /da";
    rig.field->heldRead(FieldRead::ready(rig.field->snapshot()));
    EXPECT_EQ(rig.field->text, "Hi /date") << "the new word's first row";
}

TEST(ListMenusTest, EmojiMenuOpensAtItsTriggerAndInsertsTheEmoji) {
    MenusRig rig;
    rig.settings.emojiTrigger = "::";
    rig.shows("Great ::smile");
    ASSERT_TRUE(rig.menus->emoji());
    EXPECT_FALSE(rig.menus->command());
    EXPECT_EQ(rig.emojiLog->look.kind, ListKind::emoji);
    EXPECT_EQ(rig.emojiLog->look.hint.verb, "insert");
    EXPECT_TRUE(rig.menus->commit());
    EXPECT_EQ(rig.field->typed.size(), 1u);
    EXPECT_EQ(rig.field->typed.at(0).second, 7) << "::smile replaced";
    EXPECT_EQ(rig.field->typed.at(0).first, "\U0001F604");
    EXPECT_FALSE(rig.menus->emoji());

    // Opening the slash menu closes the emoji menu, and the other way round.
    rig.shows("x ::jo");
    ASSERT_TRUE(rig.menus->emoji());
    rig.menus->presentSlash("x ::jo /", nullptr, rig.field->snapshot());
    EXPECT_FALSE(rig.menus->emoji());
    EXPECT_TRUE(rig.menus->command());
    rig.menus->presentEmoji("x ::jo", nullptr, rig.field->snapshot());
    EXPECT_FALSE(rig.menus->command());

    // With the emoji trigger off the emoji menu never opens and its keys are not followed.
    rig.settings.emojiTrigger.reset();
    rig.menus->closeEmoji();
    rig.shows("x ::jo");
    EXPECT_FALSE(rig.menus->emoji());
    rig.menus->followEmoji(":");
    EXPECT_FALSE(rig.menus->emojiKeys());
}

// A row's text and an emoji replace exactly what was typed for them, counted in the field's
// UTF-16 units: the mark (a slash, the templates prefix, the emoji trigger, which may be an emoji
// itself) and the word after it; nothing before them goes.
TEST(ListMenusTest, ACommitReplacesExactlyTheTypedMarkAndWord) {
    SlashEntry arrow = menuRow("ar");
    arrow.insert = "\u2192";
    SlashEntry tick = menuRow("~tick");
    tick.insert = "\u2713";
    struct Case {
        const char* name;
        std::string prefix;                 // templates prefix
        std::optional<std::string> trigger;  // emoji trigger
        std::string text;                   // before the caret
        std::string inserted;
        int64_t deleting;
    };
    const std::vector<Case> cases = {
        {"a command's text over the slash and word", ";", "::", "Hi /ar", "\u2192", 3},
        {"a template row's text over the templates prefix and word", ";", "::", "Hi ;ti", "\u2713", 3},
        {"the same under a longer templates prefix", ";;", "::", "Hi ;;ti", "\u2713", 4},
        {"an emoji over a two-colon trigger", ";", "::", "Hi ::smile", "\U0001F604", 7},
        {"an emoji over a one-unit trigger", ";", "\u00A6", "Hi \u00A6smile", "\U0001F604", 6},
        {"an emoji over a trigger outside the basic plane", ";", "\U0001F525", "Hi \U0001F525smile", "\U0001F604", 7},
    };
    for (const auto& c : cases) {
        MenusRig rig;
        rig.rows = {arrow, tick};
        rig.settings.templatePrefix = c.prefix;
        rig.settings.emojiTrigger = c.trigger;
        rig.shows(c.text);
        ASSERT_TRUE(rig.menus->command() || rig.menus->emoji()) << c.name;
        EXPECT_TRUE(rig.menus->commit()) << c.name;
        ASSERT_EQ(rig.field->typed.size(), 1u) << c.name;
        EXPECT_EQ(rig.field->typed[0].first, c.inserted) << c.name;
        EXPECT_EQ(rig.field->typed[0].second, c.deleting) << c.name;
    }
}

TEST(ListMenusTest, KeysTypedWhileTheFieldIsReadAreFollowedUntilItShowsThem) {
    MenusRig rig;
    rig.menus->followSlash("/");
    rig.menus->followSlash("t");
    rig.menus->followSlash("r");
    EXPECT_EQ(rig.menus->slashKeys(), "/tr");
    EXPECT_EQ(rig.menus->reread("Hi /t"), 0.030);
    EXPECT_EQ(rig.menus->reread("Hi /tr"), std::nullopt);
    EXPECT_FALSE(rig.menus->slashKeys());

    // Never shown: 30, 45, 60, 75, 90, 105 ms, then the keys are given up.
    rig.menus->followSlash("/");
    std::vector<double> waits;
    while (auto wait = rig.menus->reread("Hi")) waits.push_back(*wait);
    EXPECT_EQ(waits, (std::vector<double>{0.030, 0.045, 0.060, 0.075, 0.090, 0.105}));
    EXPECT_FALSE(rig.menus->slashKeys());

    // A two-character templates prefix is followed character by character.
    rig.settings.templatePrefix = ";;";
    rig.menus->followSlash(";");
    EXPECT_EQ(rig.menus->slashKeys(), ";");
    rig.menus->followSlash(";");
    EXPECT_EQ(rig.menus->slashKeys(), ";;");
    rig.menus->forgetKeys(true, false);
    rig.menus->followSlash(";");
    rig.menus->followSlash("x");
    EXPECT_FALSE(rig.menus->slashKeys()) << "any other second key forgets it";
}

TEST(ListMenusTest, InAnOwnEditorTheMenuCommitsInPlaceAndClosesWithoutRows) {
    MenusRig rig;
    auto editor = std::make_shared<FakeEditor>();
    std::vector<std::string> ran;
    rig.menus->onRun = [&](const std::shared_ptr<PracticeEditor>&) {
        ran.push_back(editor->content);
        return true;
    };
    editor->type("Note /tra");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    ASSERT_TRUE(rig.menus->command());
    rig.menus->move(true);  // "translate"
    EXPECT_TRUE(rig.menus->commit());
    EXPECT_EQ(editor->content, "Note /translate");
    EXPECT_EQ(rig.menus->suppressed(), "translate");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    EXPECT_FALSE(rig.menus->command());

    editor->content.clear();
    editor->type("Hi ;sig");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    rig.menus->move(true);  // "~signature"
    EXPECT_TRUE(rig.menus->commit());
    EXPECT_EQ(editor->content, "Hi ;signature");
    EXPECT_EQ(ran, std::vector<std::string>{"Hi ;signature"}) << "the filled name runs at once";

    // An editor word without rows closes the menu at once (no hidden memory).
    editor->type(" /zzz");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    EXPECT_FALSE(rig.menus->command());
    EXPECT_FALSE(rig.menus->closed());
    // Without a runner, a finished command closes the menu and answers false.
    rig.menus->onRun = nullptr;
    editor->content.clear();
    editor->type("/date");
    rig.menus->presentSlash(editor->content, editor, std::nullopt);
    EXPECT_FALSE(rig.menus->commit());
    EXPECT_FALSE(rig.menus->command());
}

// In an own editor a menu stands at the mark that was typed for it, not at the caret after the word.
TEST(ListMenusTest, InAnOwnEditorAMenuOpensAtItsTypedMark) {
    struct Case {
        std::string typed;
        std::optional<std::string> emojiTrigger;
        int64_t mark;  // UTF-16 offset of the slash, the templates prefix or the emoji trigger
    };
    const Case cases[] = {
        {"Note /tra", std::nullopt, 5},
        {"/sh", std::nullopt, 0},
        {"Hi ;sig", std::nullopt, 3},
        {"Great ::smi", "::", 6},
        {"ok \xF0\x9F\x99\x82smi", "\xF0\x9F\x99\x82", 3},  // an emoji trigger is two UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MenusRig rig;
        rig.settings.emojiTrigger = c.emojiTrigger;
        auto editor = std::make_shared<FakeEditor>();
        editor->content = c.typed;
        editor->sel = UTF16Range{utf16Length(c.typed), 0};
        if (c.emojiTrigger) rig.menus->presentEmoji(c.typed, editor, std::nullopt);
        else rig.menus->presentSlash(c.typed, editor, std::nullopt);
        const auto& log = c.emojiTrigger ? rig.emojiLog : rig.slashLog;
        ASSERT_EQ(log->opens, 1);
        ASSERT_TRUE(log->caret);
        EXPECT_DOUBLE_EQ(log->caret->x, 10 + 7.0 * double(c.mark));
    }
}

TEST(ListMenusTest, APanelPickCommitsThatRowAndALatePickDoesNothing) {
    MenusRig rig;
    rig.shows("Hi /tr");
    ASSERT_TRUE(rig.menus->commandPanel());
    rig.menus->commandPanel()->onSelect(1);
    EXPECT_EQ(rig.field->text, "Hi /translate");
    rig.menus->commandPanel()->onSelect(0);
    EXPECT_EQ(rig.field->text, "Hi /translate") << "the menu closed meanwhile";
}

}  // namespace
}  // namespace moxel
