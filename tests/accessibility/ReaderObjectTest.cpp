// The accessibility reader object: the order of the refusals of a read, read tokens, canvas
// hosts, the element finders and their caches, and the focus observer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusObserver.h"
#include "ReaderTestSupport.h"

namespace moxel {
namespace {

using testing::FieldAccess;
using testing::LaidOutField;

class FakePlatform final : public ReaderPlatform {
public:
    std::optional<RunningApplication> front;
    bool secure = false;
    std::map<pid_t, ElementRef> applications;
    std::function<bool(pid_t, Point)> windows = [](pid_t, Point) { return true; };
    std::set<std::string> families{"Georgia", "DejaVu Sans"};
    std::vector<std::string> focusedElements;
    std::function<void()> beforeWork;
    ElementRef hint;
    std::optional<Point> mouse;
    ElementRef lastFocused(pid_t) override { return hint; }
    std::optional<Point> pointer() override { return mouse; }
    std::map<std::string, FocusedAncestry> ancestries;  // of the focus notices heard, by identity
    std::optional<FocusedAncestry> focusedAncestry(pid_t, const std::string& identity) override {
        auto it = ancestries.find(identity);
        if (it == ancestries.end()) return std::nullopt;
        return it->second;
    }

    std::optional<RunningApplication> frontApplication() override { return front; }
    bool secureInput() override { return secure; }
    ElementRef applicationElement(const RunningApplication& app) override {
        auto it = applications.find(app.pid);
        return it == applications.end() ? nullptr : it->second;
    }
    bool windowContains(pid_t pid, Point p) override { return windows(pid, p); }
    std::set<std::string> installedFamilies() override { return families; }
    void focus(const ElementRef& e) override { focusedElements.push_back(e->identity()); }
    bool starts = true;  // false: no batch of work can run (its thread is held)
    bool perform(const std::function<void()>& work) override {
        if (!starts) return false;
        if (beforeWork) beforeWork();
        work();
        return true;
    }
};

struct ReaderFixture {
    std::shared_ptr<FieldAccess> access = std::make_shared<FieldAccess>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<AccessibilityReader> reader;

    // A process id above the highest Linux gives (PID_MAX_LIMIT): never the test's own, which
    // the reader would take for this program.
    RunningApplication app{4194305, "org.example.Writer", "Writer"};
    ElementRef application = access->element("app");
    ElementRef window = access->element("window");
    ElementRef field;

    ReaderFixture() {
        AccessibilityReader::Dependencies d;
        d.access = access;
        d.watch = access->watch;
        d.platform = platform;
        d.mainQueue = main;
        d.clock = clock;
        reader = std::make_shared<AccessibilityReader>(std::move(d));
        platform->applications[app.pid] = application;
        platform->front = app;
        access->tree.link(application, window);
        access->set(window, AX::role, std::string("AXWindow"));
        access->set(window, AX::frame, Rect{0, 0, 800, 600});
        access->set(application, "AXFocusedWindow", window);
        LaidOutField f;
        f.text = u"Hello world";
        f.caret = 11;
        field = access->field("field", f);
        access->tree.link(window, field);
    }
    void focusField() { access->set(application, AX::focusedUIElement, field); }
    // A field of another window of the application takes the focus, and the last focus notice
    // names it.
    ElementRef focusFieldInAnotherWindow() {
        ElementRef other = access->element("other window");
        LaidOutField f;
        f.text = u"Elsewhere";
        f.caret = 9;
        ElementRef elsewhere = access->field("elsewhere", f);
        access->tree.link(application, other);
        access->tree.link(other, elsewhere);
        access->set(application, "AXFocusedWindow", other);
        access->set(elsewhere, AX::focused, true);
        platform->hint = elsewhere;
        return elsewhere;
    }

    FieldRead snapshot(std::set<std::string> excluded = {}, bool inputMethod = false,
                       std::optional<RunningApplication> which = std::nullopt) {
        return reader->queue().sync([&] { return reader->snapshot(which ? which : platform->front, excluded, inputMethod); });
    }
    FieldRead read(std::shared_ptr<ReadToken> token = nullptr) {
        std::optional<FieldRead> answer;
        reader->read(std::nullopt, {}, token, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    }
};

std::string reasonOf(const FieldRead& r) {
    if (auto* reason = r.blockedReason()) return *reason;
    return r.snapshot() ? "ready" : "canvas";
}

TEST(ReaderObject, RefusalsInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(ReaderFixture&)> setUp;
        std::set<std::string> excluded;
        bool inputMethod;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"secure input, even in an excluded application", [](ReaderFixture& x) { x.platform->secure = true; },
         {"org.example.Writer"}, false, "Secure input — suggestions off"},
        {"an input method", [](ReaderFixture&) {}, {}, true, "Input method active — host keeps control"},
        {"no application", [](ReaderFixture& x) { x.platform->front.reset(); }, {}, false, "No active application"},
        {"no identifier", [](ReaderFixture& x) { x.platform->front->bundleID.clear(); }, {}, false, "No active application"},
        {"this application", [](ReaderFixture& x) { x.platform->front->pid = ::getpid(); }, {}, false,
         "Use the practice field to try suggestions"},
        {"excluded", [](ReaderFixture&) {}, {"org.example.Writer"}, false, "Disabled in Writer"},
        {"excluded without a name",
         [](ReaderFixture& x) { x.platform->front->name.clear(); }, {"org.example.Writer"}, false,
         "Disabled in org.example.Writer"},
        {"a password manager in any letter case",
         [](ReaderFixture& x) { x.platform->front->bundleID = "org.KeePassXC.KeePassXC"; }, {}, false, "Protected application"},
        {"the desktop's authentication agent",
         [](ReaderFixture& x) { x.platform->front->bundleID = "polkit-gnome-authentication-agent-1"; }, {}, false,
         "Protected application"},
        {"a passphrase prompt", [](ReaderFixture& x) { x.platform->front->bundleID = "pinentry-gnome3"; }, {}, false,
         "Protected application"},
        {"the keyring's prompter", [](ReaderFixture& x) { x.platform->front->bundleID = "gcr-prompter"; }, {}, false,
         "Protected application"},
        {"an ssh passphrase helper", [](ReaderFixture& x) { x.platform->front->bundleID = "ksshaskpass"; }, {}, false,
         "Protected application"},
        {"a password field in focus",
         [](ReaderFixture& x) {
             x.focusField();
             x.access->set(x.field, AX::subrole, std::string(AX::secureTextFieldSubrole));
         },
         {}, false, "Secure input — suggestions off"},
        {"an application that does not answer",
         [](ReaderFixture& x) { x.access->busy.insert("app"); }, {}, false, "The app is busy; trying again"},
        {"no focused element and no window",
         [](ReaderFixture& x) { x.access->tree.set(x.application, "AXFocusedWindow", std::string("none")); }, {}, false,
         "No editable field focused"},
        {"a field that does not answer in time",
         [](ReaderFixture& x) {
             x.focusField();
             x.access->busy.insert("field");
         },
         {}, false, "The app is busy; trying again"},
        {"the field's own refusal",
         [](ReaderFixture& x) {
             x.focusField();
             x.access->fields["field"].caret = 0;
         },
         {}, false, "Start typing to see a suggestion"},
        {"a ready field", [](ReaderFixture& x) { x.focusField(); }, {}, false, "ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        c.setUp(x);
        EXPECT_EQ(reasonOf(x.snapshot(c.excluded, c.inputMethod)), c.reason);
    }
}

// A read that finds the application busy tells the debug log where: the read never started,
// the application named no focused element in time, or the field gave no answer in time.
TEST(ReaderObject, ABusyReadNamesWhereNoAnswerCame) {
    struct Case {
        const char* name;
        std::function<void(ReaderFixture&)> setUp;
        std::string rule;  // its start
    };
    const std::vector<Case> cases = {
        {"the work never started", [](ReaderFixture& x) { x.platform->starts = false; },
         "the read never started: the accessibility thread was held by other work"},
        {"no focused element in time", [](ReaderFixture& x) { x.access->busy.insert("app"); },
         "the application told no focused element in time"},
        {"the field's answers",
         [](ReaderFixture& x) {
             x.focusField();
             x.access->busy.insert("field");
         },
         "no answer in time: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        c.setUp(x);
        auto read = x.snapshot();
        EXPECT_TRUE(read.isBusy());
        ASSERT_TRUE(read.blockedRule());
        EXPECT_EQ(read.blockedRule()->substr(0, c.rule.size()), c.rule);
    }
}

TEST(ReaderObject, PasswordFieldTextIsNeverAsked) {
    ReaderFixture x;
    x.focusField();
    x.access->set(x.field, AX::subrole, std::string(AX::secureTextFieldSubrole));
    int before = x.access->calls;
    EXPECT_EQ(reasonOf(x.snapshot()), "Secure input — suggestions off");
    // Only the application, its focused element's subrole and nothing of the field's text.
    EXPECT_LE(x.access->calls - before, 3);
}

TEST(ReaderObject, TheLastFocusedElementIsUsedOnlyWhileItHasFocus) {
    // No focused element can be found in the tree; the last focus notification named the field.
    ReaderFixture x;
    x.platform->hint = x.field;
    x.access->set(x.field, AX::focused, true);
    EXPECT_EQ(reasonOf(x.snapshot()), "ready");
    x.access->set(x.field, AX::focused, false);
    EXPECT_EQ(reasonOf(x.snapshot()), "canvas");
}

// The field a search found (no focus notification, or one naming a container) is asked first
// on the next read while it is still the field; otherwise the tree is searched again.
TEST(ReaderObject, TheFieldASearchFoundIsCheckedBeforeSearchingAgain) {
    struct Case {
        const char* name;
        std::function<void(ReaderFixture&)> change;
        bool readAgain;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](ReaderFixture&) {}, true},
        {"showing and focused as its states say",
         [](ReaderFixture& x) {
             x.access->set(x.field, AX::states, std::vector<std::string>{"enabled", "focused", "showing", "editable"});
         },
         true},
        {"the field lost the focus", [](ReaderFixture& x) { x.access->set(x.field, AX::focused, false); }, false},
        {"the field takes no typing any more", [](ReaderFixture& x) { x.access->set(x.field, AX::editable, false); }, false},
        {"the field is not showing",
         [](ReaderFixture& x) { x.access->set(x.field, AX::states, std::vector<std::string>{"enabled", "focused"}); },
         false},
        {"the field's object is gone though it still says focused",
         [](ReaderFixture& x) {
             x.access->set(x.field, AX::states, std::vector<std::string>{"defunct", "focused", "showing"});
         },
         false},
        {"another window is active",
         [](ReaderFixture& x) {
             ElementRef other = x.access->element("other window");
             x.access->tree.link(x.application, other);
             x.access->set(x.application, "AXFocusedWindow", other);
         },
         false},
        {"a read was stopped on its way since",
         [](ReaderFixture& x) {
             auto token = std::make_shared<ReadToken>();
             x.platform->beforeWork = [token] { token->cancel(); };
             EXPECT_EQ(reasonOf(x.read(token)), "The read was not wanted any more");
             x.platform->beforeWork = nullptr;
         },
         true},
        {"no window is active and the field lost its focus meanwhile (another client grabs the keyboard)",
         [](ReaderFixture& x) {
             x.access->tree.set(x.application, "AXFocusedWindow", std::string("none"));
             x.access->set(x.field, AX::focused, false);
         },
         true},
        {"no window is active and the field's object is gone",
         [](ReaderFixture& x) {
             x.access->tree.set(x.application, "AXFocusedWindow", std::string("none"));
             x.access->set(x.field, AX::states, std::vector<std::string>{"defunct", "showing"});
         },
         false},
        {"the reader was reset", [](ReaderFixture& x) { x.reader->reset(); }, false},
        {"a focus notification names another element",
         [](ReaderFixture& x) { x.platform->hint = x.access->element("elsewhere"); }, false},
        {"a read of it went to the screen since",
         [](ReaderFixture& x) {
             x.platform->windows = [](pid_t, Point) { return false; };
             EXPECT_EQ(reasonOf(x.snapshot()), "canvas");
             x.platform->windows = [](pid_t, Point) { return true; };
         },
         false},
    };
    for (bool underContainer : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (underContainer ? ", found inside a focused container" : ""));
            ReaderFixture x;
            x.access->set(x.field, AX::focused, true);
            x.access->set(x.field, AX::interfaces, std::vector<std::string>{"Accessible", "Text", "EditableText"});
            ElementRef searched = x.application;
            if (underContainer) {
                // A word processor's notification names its document, which holds the field.
                searched = x.access->element("document");
                x.access->tree.link(x.window, searched);
                x.access->set(searched, AX::focused, true);
                x.access->set(searched, AX::interfaces, std::vector<std::string>{"Accessible", "Component"});
                x.platform->hint = searched;
            }
            x.access->set(searched, AX::focusedUIElement, x.field);
            ASSERT_EQ(reasonOf(x.snapshot()), "ready");
            // Searched now, the tree would answer an element that takes no typing.
            ElementRef button = x.access->element("button");
            x.access->tree.link(x.window, button);
            x.access->set(button, AX::role, std::string("AXButton"));
            x.access->set(button, AX::interfaces, std::vector<std::string>{"Accessible", "Action"});
            x.access->set(searched, AX::focusedUIElement, button);
            x.access->set(x.application, AX::focusedUIElement, button);
            c.change(x);
            FieldRead again = x.snapshot();
            EXPECT_EQ(again.snapshot() && again.snapshot()->context.prefix == "Hello world", c.readAgain)
                << reasonOf(again);
        }
    }
}

TEST(ReaderObject, WhileNoWindowIsActiveTheLastFocusedElementStandsIn) {
    // A keyboard grab of another client took the focus from the application's window: nothing
    // is focused and no window is active, and the field the last notification named is read.
    ReaderFixture x;
    x.platform->hint = x.field;
    x.access->set(x.field, AX::focused, false);
    x.access->tree.set(x.application, "AXFocusedWindow", std::string("none"));
    EXPECT_EQ(reasonOf(x.snapshot()), "ready");
    // Without such a notification nothing is read.
    x.platform->hint = nullptr;
    EXPECT_EQ(reasonOf(x.snapshot()), "No editable field focused");
}

// A sheet keeps the focus while one of its cells is edited; the cell editor that holds the caret
// lies beside the sheet, under the same parent, and is the field read.
TEST(ReaderObject, TheCellEditorBesideAFocusedSheetIsRead) {
    struct Case {
        const char* name;
        bool cellFocused;  // the sheet names its focused cell (which takes no typing)
        bool editorOpen;   // a cell editor holds the focus beside the sheet
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"the sheet names no focused cell", false, true, "ready"},
        {"the sheet names a cell that takes no typing", true, true, "ready"},
        {"no cell is edited", true, false, "canvas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        ElementRef document = x.access->element("document");
        ElementRef sheet = x.access->element("sheet");
        ElementRef cell = x.access->element("cell");
        x.access->tree.link(x.window, document);
        x.access->tree.link(document, sheet);
        x.access->tree.link(sheet, cell);
        x.access->set(sheet, AX::focused, true);
        x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
        x.access->set(sheet, AX::editable, true);
        x.access->set(cell, AX::interfaces, std::vector<std::string>{"Accessible", "Text"});
        x.access->set(cell, AX::editable, false);
        if (c.cellFocused) x.access->set(sheet, AX::focusedUIElement, cell);
        x.access->set(document, AX::focusedUIElement, c.editorOpen ? x.field : sheet);
        x.platform->hint = sheet;
        EXPECT_EQ(reasonOf(x.snapshot()), c.reason);
    }
}

// What a read reached: the element it found focused and the containers it went through to it,
// never the objects beside the way. A focus notice naming one of them is older than the read.
TEST(ReaderObject, AReadReachesTheFieldAndTheContainersItWentThrough) {
    struct Case {
        const char* name;
        const char* hint;  // the element the last focus notice named
        int reads;         // the later reads ask the field the search found first
        std::set<std::string> reached;
    };
    const std::vector<Case> cases = {
        {"the editor beside a focused sheet", "sheet", 1, {"field", "panel", "box"}},
        {"the same field found again", "sheet", 2, {"field", "panel", "box"}},
        {"inside the focused panel", "panel", 1, {"field", "panel", "box"}},
        {"the field itself named", "field", 1, {"field"}},
    };
    const std::vector<std::string> all{"field", "panel", "box", "sheet", "document", "window", "app"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        ElementRef document = x.access->element("document"), sheet = x.access->element("sheet"),
                   panel = x.access->element("panel"), box = x.access->element("box");
        x.access->tree.link(x.window, document);
        x.access->tree.link(document, sheet);
        x.access->tree.link(document, panel);
        x.access->tree.link(panel, box);
        x.access->tree.link(box, x.field);
        for (const auto& e : {sheet, panel}) {
            x.access->set(e, AX::focused, true);
            x.access->set(e, AX::interfaces, std::vector<std::string>{"Accessible", "Component"});
        }
        x.access->set(x.field, AX::focused, true);
        x.access->set(document, AX::focusedUIElement, x.field);
        x.access->set(panel, AX::focusedUIElement, x.field);
        x.platform->hint = x.access->element(c.hint);
        for (int i = 0; i < c.reads; ++i) ASSERT_EQ(reasonOf(x.snapshot()), "ready");
        for (const auto& id : all) EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), c.reached.count(id) > 0) << id;
    }
}

// A word processor tells of its focus late (after the keys typed into the window): a read without
// any notice finds the paragraph by searching the application, down through the window's panels,
// and the notice that comes next names one of those panels. The panels the search went through
// are reached, like the field; an object beside the way, or anything once a later read found
// another field, is not.
TEST(ReaderObject, AReadThatSearchedTheApplicationReachesThePanelsAboveTheField) {
    struct Case {
        const char* name;
        const char* notice;
        bool reached;
    };
    const std::vector<Case> cases = {
        {"the paragraph", "paragraph", true},
        {"the document holding it", "document", true},
        {"the panel above the document", "panel", true},
        {"the window's root pane", "root pane", true},
        {"a toolbar beside the way", "toolbar", false},
        {"never met", "elsewhere", false},
    };
    ReaderFixture x;
    ElementRef pane = x.access->element("root pane"), panel = x.access->element("panel"),
               document = x.access->element("document"), toolbar = x.access->element("toolbar");
    LaidOutField f;
    f.text = u"Hi /reply";
    f.caret = 9;
    ElementRef paragraph = x.access->field("paragraph", f);
    x.access->tree.link(x.window, pane);
    x.access->tree.link(pane, toolbar);
    x.access->tree.link(pane, panel);
    x.access->tree.link(panel, document);
    x.access->tree.link(document, paragraph);
    x.access->set(paragraph, AX::focused, true);
    x.access->set(x.application, AX::focusedUIElement, paragraph);
    x.platform->hint = nullptr;
    ASSERT_EQ(reasonOf(x.snapshot()), "ready");
    for (const auto& c : cases)
        EXPECT_EQ(x.reader->lastReadReached(x.access->element(c.notice)->identity()), c.reached) << c.name;

    x.access->set(paragraph, AX::focused, false);
    x.focusField();
    x.access->set(x.field, AX::focused, true);
    ASSERT_EQ(reasonOf(x.snapshot()), "ready");
    for (const char* id : {"paragraph", "document", "panel", "root pane"})
        EXPECT_FALSE(x.reader->lastReadReached(x.access->element(id)->identity())) << id << " after another field";
}

// A focused sheet read from the screen, before its host told of the cell editor it made for the
// keys typed into the cell: the editor's notice, heard later (after the words an accept key
// typed), names the editor or the cell's panel beside the sheet, under its parent (or not placed
// in the tree yet), and is older than the read; another sheet there, or an object elsewhere, is not.
TEST(ReaderObject, AReadOfAFocusedSheetFromTheScreenReachesTheCellEditorToldOfLater) {
    ReaderFixture x;
    ElementRef document = x.access->element("document"), sheet = x.access->element("sheet");
    x.access->tree.link(x.window, document);
    x.access->tree.link(document, sheet);
    x.access->set(sheet, AX::focused, true);
    x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
    x.access->set(sheet, AX::editable, true);
    x.access->set(sheet, AX::states, std::vector<std::string>{"editable", "focused", "manages-descendants"});
    x.access->set(x.application, AX::focusedUIElement, sheet);
    x.platform->hint = nullptr;
    ASSERT_EQ(reasonOf(x.snapshot()), "canvas");
    x.platform->ancestries = {
        {"paragraph", {{"cell panel", "document"}, false}},
        {"paragraph not placed yet", {{}, false}},
        {"cell panel", {{"document", "window"}, false}},
        {"other sheet", {{"document", "window"}, true}},
        {"elsewhere", {{"box", "window"}, false}},
    };
    const std::vector<std::pair<std::string, bool>> cases = {
        {"sheet", true}, {"paragraph", true}, {"paragraph not placed yet", true}, {"cell panel", true},
        {"other sheet", false}, {"elsewhere", false}, {"never told of", false}};
    for (const auto& [id, reached] : cases)
        EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), reached) << id;

    // A later read that finds a field elsewhere reaches no editor of the sheet any more.
    x.access->set(x.application, AX::focusedUIElement, x.field);
    x.access->set(x.field, AX::focused, true);
    ASSERT_EQ(reasonOf(x.snapshot()), "ready");
    EXPECT_FALSE(x.reader->lastReadReached(x.access->element("paragraph")->identity()));
}

// A focused sheet found between edits, its cell editor not made yet (a cell a row lower, after
// Return): the host makes the editor for the keys typed into the cell and, on a loaded machine,
// tells of it only after the next read. That notice names the editor beside the sheet (or not
// placed yet), older than the read; another sheet or an object elsewhere is not.
TEST(ReaderObject, AFocusedSheetAwaitingItsCellEditorReachesTheEditorToldOfLater) {
    ReaderFixture x;
    ElementRef document = x.access->element("document"), sheet = x.access->element("sheet");
    x.access->tree.link(x.window, document);
    x.access->tree.link(document, sheet);
    x.access->set(sheet, AX::focused, true);
    x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
    x.access->set(sheet, AX::states, std::vector<std::string>{"enabled", "focused", "manages-descendants"});
    x.access->set(document, AX::focusedUIElement, sheet);
    x.platform->hint = sheet;
    ASSERT_EQ(reasonOf(x.snapshot()), "No editable field focused");
    x.platform->ancestries = {
        {"editor", {{"document", "window"}, false}},
        {"editor not placed yet", {{}, false}},
        {"other sheet", {{"document", "window"}, true}},
        {"elsewhere", {{"box", "window"}, false}},
    };
    const std::vector<std::pair<std::string, bool>> cases = {
        {"sheet", true},        {"editor", true},     {"editor not placed yet", true},
        {"other sheet", false}, {"elsewhere", false}, {"never told of", false}};
    for (const auto& [id, reached] : cases)
        EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), reached) << id;
}

// The root pane of the window a read found the focus in tells of its focus once the window has
// the keyboard, which a loaded host does after the keys typed into it: a word processor's window
// read from the screen while nothing in it tells of focus, and a spreadsheet's window taking the
// keyboard back from the grab of an accept key while its cell editor is read. That notice is
// older than the read; a root pane of another window, or any other object of the window, is
// not, and neither is the pane once a later read found the focus in another window.
TEST(ReaderObject, TheRootPaneOfTheWindowAReadFoundTheFocusInIsToldOfLater) {
    struct Read {
        const char* name;
        bool field;  // the read found a focused field (else nothing focused: the screen)
        std::string reason;
    };
    const std::vector<Read> reads = {{"the window read from the screen", false, "canvas"},
                                     {"a field of the window read", true, "ready"}};
    const std::vector<std::pair<std::string, bool>> cases = {
        {"root pane", true},   {"root pane of another window", false}, {"pane deeper in the window", false},
        {"paragraph", false},  {"panel", false},                       {"never told of", false}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        ReaderFixture x;
        x.platform->hint = nullptr;
        if (read.field) {
            x.platform->hint = x.field;
            x.access->set(x.field, AX::focused, true);
        }
        ASSERT_EQ(reasonOf(x.snapshot()), read.reason);
        x.platform->ancestries = {
            {"root pane", {{"window", "app"}, false, true}},
            {"root pane of another window", {{"other window", "app"}, false, true}},
            {"pane deeper in the window", {{"panel", "window"}, false, true}},
            {"paragraph", {{"document", "root pane"}, false, false}},
            {"panel", {{"window", "app"}, false, false}},
        };
        for (const auto& [id, reached] : cases)
            EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), reached) << id;

        x.access->set(x.field, AX::focused, false);
        x.focusFieldInAnotherWindow();
        ASSERT_EQ(reasonOf(x.snapshot()), "ready");
        EXPECT_FALSE(x.reader->lastReadReached(x.access->element("root pane")->identity())) << "after another window";
        EXPECT_TRUE(x.reader->lastReadReached(x.access->element("root pane of another window")->identity()));
    }
}

// A spreadsheet may give its window's root pane a parent other than the window it lists (a frame
// placed nowhere in the application), and tells of the pane as the window takes the keyboard back
// from the grab of an accept key, after the read of the cell editor or of the sheet awaiting one.
// The pane above the element the read found, or above the panel it was found inside, as that one's
// own notice told, is that window's: the notice is older than the read. A root pane of another window, a panel above the field, or
// the pane once a later read found a field in another window, is not.
TEST(ReaderObject, ARootPaneAboveTheElementAReadFoundIsToldOfLater) {
    enum class Found { editor, editorInsideItsPanel, sheet };
    struct Read {
        const char* name;
        Found found;
        std::string reason;
    };
    const std::vector<Read> reads = {{"the cell editor told of", Found::editor, "ready"},
                                     {"the cell editor found inside the panel told of", Found::editorInsideItsPanel, "ready"},
                                     {"the sheet awaiting its cell editor", Found::sheet, "No editable field focused"}};
    const std::vector<std::pair<std::string, bool>> cases = {{"root pane", true},
                                                             {"root pane of another window", false},
                                                             {"panel above the field", false},
                                                             {"never told of", false}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        ReaderFixture x;
        ElementRef document = x.access->element("document"), sheet = x.access->element("sheet");
        x.access->tree.link(x.window, document);
        x.access->tree.link(document, sheet);
        if (read.found == Found::sheet) {
            x.access->set(sheet, AX::focused, true);
            x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
            x.access->set(sheet, AX::states, std::vector<std::string>{"enabled", "focused", "manages-descendants"});
            x.access->set(document, AX::focusedUIElement, sheet);
            x.platform->hint = sheet;
        } else if (read.found == Found::editorInsideItsPanel) {
            ElementRef cellPanel = x.access->element("cell panel");
            x.access->set(cellPanel, AX::focused, true);
            x.access->set(cellPanel, AX::interfaces, std::vector<std::string>{"Accessible", "Component"});
            x.access->set(cellPanel, AX::focusedUIElement, x.field);
            x.access->set(x.field, AX::focused, true);
            x.platform->hint = cellPanel;
        } else {
            x.access->set(x.field, AX::focused, true);
            x.platform->hint = x.field;
        }
        const std::vector<std::string> up{"document", "scroll pane", "panel", "root pane", "frame placed nowhere"};
        x.platform->ancestries = {
            {"sheet", {up, true}},
            {"root pane", {{"frame placed nowhere"}, false, true}},
            {"root pane of another window", {{"other frame", "app"}, false, true}},
            {"panel above the field", {{"root pane", "frame placed nowhere"}, false, false}},
        };
        // The element the read found was told of itself, or only the panel it was found inside.
        if (read.found == Found::editorInsideItsPanel)
            x.platform->ancestries["cell panel"] = {up, false};
        else
            x.platform->ancestries["field"] = {{"cell panel", "document", "scroll pane", "panel", "root pane", "frame placed nowhere"}, false};
        ASSERT_EQ(reasonOf(x.snapshot()), read.reason);
        for (const auto& [id, reached] : cases)
            EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), reached) << id;

        x.platform->ancestries["elsewhere"] = {{"other root pane", "other frame"}, false};
        x.focusFieldInAnotherWindow();
        ASSERT_EQ(reasonOf(x.snapshot()), "ready");
        EXPECT_FALSE(x.reader->lastReadReached(x.access->element("root pane")->identity())) << "after another window";
    }
}

// A focused container read from the screen, nothing below it telling of a caret in time (a word
// processor's document panel, the walk to its paragraph cut short on a loaded machine): the host
// tells of the paragraph inside it later, several levels down, and that notice is older than the
// read. An object beside the container, a sheet inside it, anything inside a sheet read from the
// screen (one of its cells), or anything once a later read found another field, is not.
TEST(ReaderObject, AFocusedContainerReadFromTheScreenReachesWhatItHoldsToldOfLater) {
    struct Read {
        const char* name;
        std::vector<std::string> states;
        std::vector<std::string> interfaces;
        bool heldInside;  // a notice from inside it is older than the read
    };
    const std::vector<Read> reads = {
        {"a document's panel", {"enabled", "focused", "showing"}, {"Accessible", "Component"}, true},
        {"a sheet of cells", {"editable", "focused", "manages-descendants"}, {"Accessible", "Selection", "Table"}, false},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        ReaderFixture x;
        ElementRef pane = x.access->element("root pane"), container = x.access->element("container");
        x.access->tree.link(x.window, pane);
        x.access->tree.link(pane, container);
        x.access->set(container, AX::role, std::string("AXGroup"));
        x.access->set(container, AX::focused, true);
        x.access->set(container, AX::editable, true);
        x.access->set(container, AX::states, read.states);
        x.access->set(container, AX::interfaces, read.interfaces);
        x.access->set(x.application, AX::focusedUIElement, container);
        x.platform->hint = nullptr;
        ASSERT_EQ(reasonOf(x.snapshot()), "canvas");
        x.platform->ancestries = {
            {"paragraph", {{"document", "scroll pane", "container", "root pane", "window", "app"}, false}},
            {"document", {{"scroll pane", "container", "root pane", "window", "app"}, false}},
            {"beside", {{"list", "deck", "root pane", "window", "app"}, false}},
            {"sheet inside", {{"document", "scroll pane", "container", "root pane", "window", "app"}, true}},
        };
        const std::vector<std::pair<std::string, bool>> cases = {{"paragraph", read.heldInside},
                                                                 {"document", read.heldInside},
                                                                 {"beside", false},
                                                                 {"sheet inside", false},
                                                                 {"never told of", false}};
        for (const auto& [id, reached] : cases)
            EXPECT_EQ(x.reader->lastReadReached(x.access->element(id)->identity()), reached) << id;

        x.access->set(x.application, AX::focusedUIElement, x.field);
        x.access->set(x.field, AX::focused, true);
        x.access->set(container, AX::focused, false);
        ASSERT_EQ(reasonOf(x.snapshot()), "ready");
        EXPECT_FALSE(x.reader->lastReadReached(x.access->element("paragraph")->identity())) << "after another field";
    }
}

// A focused sheet read from the screen, then the editor of its cell read through the bus once its
// host told of it (the keys an accept key typed went into it): the editor's read names the sheet
// as the field it continues, also on the reads after; an editor elsewhere, or a read of another
// field between, names none.
TEST(ReaderObject, TheCellEditorReadAfterItsSheetWasReadFromTheScreenContinuesTheSheet) {
    ReaderFixture x;
    ElementRef document = x.access->element("document"), sheet = x.access->element("sheet");
    ElementRef panel = x.access->element("cell panel"), box = x.access->element("box");
    x.access->tree.link(x.window, document);
    x.access->tree.link(document, sheet);
    x.access->tree.link(document, panel);
    x.access->tree.link(x.window, box);
    LaidOutField f;
    f.text = u"Thanks for the lovely";
    f.caret = 21;
    ElementRef editor = x.access->field("editor", f), stray = x.access->field("stray", f);
    x.access->tree.link(panel, editor);
    x.access->tree.link(box, stray);
    auto readSheet = [&] {
        x.access->set(sheet, AX::focused, true);
        x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
        x.access->set(sheet, AX::editable, true);
        x.access->set(sheet, AX::states, std::vector<std::string>{"editable", "focused", "manages-descendants"});
        x.access->set(x.application, AX::focusedUIElement, sheet);
        x.platform->hint = nullptr;
        return reasonOf(x.snapshot());
    };
    auto sheetOf = [&](const ElementRef& element) -> std::string {
        x.access->set(sheet, AX::focused, false);
        x.access->set(element, AX::focused, true);
        x.access->set(x.application, AX::focusedUIElement, element);
        FieldRead read = x.snapshot();
        x.access->set(element, AX::focused, false);
        if (!read.snapshot()) return "no snapshot: " + reasonOf(read);
        return read.snapshot()->sheet ? read.snapshot()->sheet->identity() : "";
    };
    const std::string named = sheet->identity();
    ASSERT_EQ(readSheet(), "canvas");
    EXPECT_EQ(sheetOf(editor), named) << "the editor beside the sheet";
    EXPECT_EQ(sheetOf(editor), named) << "read again";
    EXPECT_EQ(sheetOf(x.field), "") << "another field";
    EXPECT_EQ(sheetOf(editor), "") << "after another field";

    ASSERT_EQ(readSheet(), "canvas");
    EXPECT_EQ(sheetOf(stray), "") << "a field elsewhere in the window";
    EXPECT_EQ(sheetOf(editor), "") << "after a field elsewhere";
}

// A focused sheet between edits holds nothing that takes typing: its host makes the cell editor
// as it takes the first key typed into a cell, beside the sheet, and tells of it by a focus
// notice (sometimes only later). The application is not searched meanwhile; the read looks
// again at the notice or soon after, and answers the editor once there. A newer read, the
// read's token or a reset end the wait at once; without an editor it ends after its bound.
TEST(ReaderObject, AFocusedSheetIsReadAgainOnceItsCellEditorIsMade) {
    // The manual clock, with a count of the reader's sleeps: time moves on only once the reader
    // sleeps again after the last move (or has answered).
    class CountingClock final : public Clock {
    public:
        ManualClock manual;
        std::atomic<int> sleeps{0};
        Instant now() const override { return manual.now(); }
        bool sleepUntil(Instant deadline, std::stop_token stop = {}) override {
            ++sleeps;
            return manual.sleepUntil(deadline, stop);
        }
    };
    struct Sheet {
        ReaderFixture x;
        std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>();
        ElementRef document = x.access->element("document");
        ElementRef sheet = x.access->element("sheet");
        std::optional<FieldRead> answer;
        double waited = 0;  // seconds the clock was moved until the answer

        explicit Sheet(bool manages = true) {
            AccessibilityReader::Dependencies d;
            d.access = x.access;
            d.watch = x.access->watch;
            d.platform = x.platform;
            d.mainQueue = x.main;
            d.clock = clock;
            x.reader = std::make_shared<AccessibilityReader>(std::move(d));
            x.access->tree.link(x.window, document);
            x.access->tree.link(document, sheet);
            x.access->set(sheet, AX::focused, true);
            x.access->set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
            std::vector<std::string> states{"enabled", "focused", "showing"};
            if (manages) states.push_back("manages-descendants");
            x.access->set(sheet, AX::states, states);
            x.access->set(document, AX::focusedUIElement, sheet);
            // Searched, the application would answer the field: a search shows as "ready".
            x.focusField();
            x.platform->hint = sheet;
        }
        void ask(std::shared_ptr<ReadToken> token = nullptr) {
            x.reader->read(std::nullopt, {}, std::move(token), [this](FieldRead r) { answer = std::move(r); });
        }
        // The editor made beside the sheet, with or without its notice.
        void makeEditor(bool told) {
            x.access->set(document, AX::focusedUIElement, x.field);
            x.access->set(x.field, AX::focused, true);
            if (told) x.platform->hint = x.field;
        }
        // Whether the read waits (rather than answering at once).
        bool waiting() {
            for (;;) {
                if (clock->manual.sleepers() > 0) return true;
                if (x.main->pending()) {
                    x.main->runNext();
                    if (answer) return false;
                }
                std::this_thread::yield();
            }
        }
        // Moves the clock while the reader waits, until it answers.
        void settle(std::optional<FieldRead>* until = nullptr) {
            if (!until) until = &answer;
            while (!*until) {
                if (x.main->pending()) {
                    x.main->runNext();
                } else if (clock->manual.sleepers() > 0 && waited < 2) {
                    int before = clock->sleeps;
                    clock->manual.advance(duration(0.004));
                    waited += 0.004;
                    while (!x.main->pending() && !(clock->sleeps > before && clock->manual.sleepers() > 0))
                        std::this_thread::yield();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    };
    struct Case {
        const char* name;
        std::function<void(Sheet&)> whileWaiting;
        std::string reason;
        double atMost;  // seconds of waiting
    };
    const std::vector<Case> cases = {
        {"the editor's focus notice comes", [](Sheet& s) { s.makeEditor(true); }, "ready", 0.01},
        {"the editor is made without a notice", [](Sheet& s) { s.makeEditor(false); }, "ready",
         AccessibilityReader::editorLook + 0.01},
        {"no editor comes", [](Sheet&) {}, "No editable field focused", AccessibilityReader::editorWait + 0.01},
        {"the read's token is set", [](Sheet& s) { s.x.access->set(s.document, AX::focusedUIElement, s.x.field); },
         "The read was not wanted any more", 0.01},
        {"a reset", [](Sheet& s) { s.x.reader->reset(); }, "No editable field focused", 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        auto token = std::make_shared<ReadToken>();
        s.ask(token);
        ASSERT_TRUE(s.waiting()) << "answered at once: " << reasonOf(*s.answer);
        c.whileWaiting(s);
        if (c.reason == "The read was not wanted any more") token->cancel();
        s.settle();
        EXPECT_EQ(reasonOf(*s.answer), c.reason);
        EXPECT_LE(s.waited, c.atMost);
    }
    {
        // A newer read ends the wait: the first answers at once, the second reads the editor.
        Sheet s;
        s.ask();
        ASSERT_TRUE(s.waiting()) << "answered at once: " << reasonOf(*s.answer);
        std::optional<FieldRead> second;
        s.x.reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { second = std::move(r); });
        s.settle();
        EXPECT_EQ(reasonOf(*s.answer), "No editable field focused");
        EXPECT_LE(s.waited, 0.01);
        s.clock->manual.waitForSleepers(1);
        s.makeEditor(true);
        s.settle(&second);
        EXPECT_EQ(reasonOf(*second), "ready");
    }
    {
        // A focused container that manages no descendants (a tab, a panel) is no sheet: the
        // application is searched at once.
        Sheet s(false);
        s.ask();
        s.settle();
        EXPECT_EQ(reasonOf(*s.answer), "ready");
        EXPECT_EQ(s.waited, 0);
    }
}

// An editable web block stands for each paragraph with one object character in its text;
// the paragraph at the caret holds the caret and is the field read.
TEST(ReaderObject, TheParagraphObjectAtTheCaretIsRead) {
    struct Case {
        const char* name;
        int depth;  // paragraph objects down to the caret: 0 none, 2 a paragraph in a list item
        const char* prefix;
    };
    const std::vector<Case> cases = {
        {"the caret in the block's own text", 0, "Hello world."},
        {"the caret in a paragraph", 1, "Thanks for"},
        {"the caret in a paragraph inside an item", 2, "Thanks for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        LaidOutField block;
        block.text = c.depth ? u"Hello world.\uFFFC" : u"Hello world.";
        block.caret = 12;
        auto at = x.access->field("block", block);
        x.access->tree.link(x.window, at);
        x.access->set(x.application, AX::focusedUIElement, at);
        for (int level = 1; level <= c.depth; ++level) {
            LaidOutField inner;
            inner.text = level < c.depth ? u"\uFFFC" : u"Thanks for";
            inner.caret = level < c.depth ? 0 : 10;
            auto e = x.access->field("level" + std::to_string(level), inner);
            x.access->tree.link(at, e);
            x.access->set(at, AX::caretElement, e);
            at = e;
        }
        // An object naming itself as the caret's holder ends the way down.
        x.access->set(at, AX::caretElement, at);
        auto read = x.snapshot();
        ASSERT_TRUE(read.snapshot()) << reasonOf(read);
        EXPECT_TRUE(sameElement(read.snapshot()->element, at));
        EXPECT_EQ(read.snapshot()->context.prefix, c.prefix);
    }
}

TEST(ReaderObject, PointerAnchor) {
    ReaderFixture x;
    x.platform->mouse = Point{100, 200};
    EXPECT_EQ(x.reader->pointerAnchor(), (Rect{100, 192, 1, 16}));
}

TEST(ReaderObject, ReadTokens) {
    {
        // Set before the read starts: answered without touching any application.
        ReaderFixture x;
        x.focusField();
        auto token = std::make_shared<ReadToken>();
        token->cancel();
        EXPECT_EQ(reasonOf(x.read(token)), "The read was not wanted any more");
        EXPECT_EQ(x.access->calls, 0);
    }
    {
        // Set once the read is under way: it asks the host nothing more, wherever it is, and a
        // read asked after it reads the field.
        struct Case {
            const char* name;
            std::function<void(ReaderFixture&, std::function<void()>)> cancelAt;
        };
        const std::vector<Case> cases = {
            {"as the work starts", [](ReaderFixture& x, std::function<void()> cancel) { x.platform->beforeWork = cancel; }},
            {"while the field's text is measured",
             [](ReaderFixture& x, std::function<void()> cancel) {
                 x.access->bounds = [&x, cancel](const std::string&, UTF16Range r) -> std::optional<Rect> {
                     cancel();
                     Rect b = x.access->fields["field"].box(r.location);
                     return Rect{b.x, b.y, r.length ? b.width : 1, b.height};
                 };
             }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ReaderFixture x;
            x.focusField();
            auto token = std::make_shared<ReadToken>();
            int callsAtCancel = -1;
            c.cancelAt(x, [&] {
                if (callsAtCancel < 0) callsAtCancel = x.access->calls;
                token->cancel();
            });
            EXPECT_EQ(reasonOf(x.read(token)), "The read was not wanted any more");
            EXPECT_EQ(x.access->calls, callsAtCancel) << "no call after the cancel";
            x.platform->beforeWork = nullptr;
            x.access->bounds = nullptr;
            EXPECT_EQ(reasonOf(x.read(std::make_shared<ReadToken>())), "ready");
        }
    }
    {
        // Reads are answered on the main queue, in the order asked.
        ReaderFixture x;
        x.focusField();
        std::vector<int> order;
        for (int i = 0; i < 3; ++i) x.reader->read(std::nullopt, {}, nullptr, [&order, i](FieldRead) { order.push_back(i); });
        while (order.size() < 3) x.main->runNext();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    }
}

TEST(ReaderObject, CanvasHosts) {
    {
        // A focused window without a focused element or a readable field, its frame known.
        ReaderFixture x;
        auto read = x.snapshot();
        ASSERT_TRUE(read.canvasHost()) << reasonOf(read);
        EXPECT_TRUE(sameElement(read.canvasHost()->element, x.application));
        EXPECT_EQ(read.canvasHost()->window, std::optional<Rect>(Rect{0, 0, 800, 600}));
        EXPECT_EQ(read.canvasHost()->appName, "Writer");
    }
    {
        // A refused field that holds only a zero-width space is drawn by its host.
        ReaderFixture x;
        auto e = x.access->element("keys");
        x.access->tree.link(x.window, e);
        x.access->set(e, AX::role, std::string("AXUnknownThing"));
        x.access->set(e, AX::value, std::string("\u200b"));
        x.access->set(x.application, AX::focusedUIElement, e);
        auto read = x.snapshot();
        ASSERT_TRUE(read.canvasHost()) << reasonOf(read);
        EXPECT_TRUE(sameElement(read.canvasHost()->element, e));
    }
    {
        // A caret that lies in none of the application's windows.
        ReaderFixture x;
        x.focusField();
        x.platform->windows = [](pid_t, Point) { return false; };
        auto read = x.snapshot();
        ASSERT_TRUE(read.canvasHost()) << reasonOf(read);
        EXPECT_TRUE(sameElement(read.canvasHost()->element, x.field));
    }
}

TEST(ReaderObject, TheFontToolbarNamesTheFamilyOfAFieldWithoutOne) {
    for (bool sized : {true, false}) {
        SCOPED_TRACE(sized ? "the field reports a size" : "no typeface at all");
        ReaderFixture x;
        x.focusField();
        if (sized) x.access->fields["field"].attributes = {{"size", "15"}};
        else x.access->fields["field"].attributes = {};
        auto font = x.access->element("font");
        x.access->tree.link(x.window, font);
        x.access->set(font, AX::role, std::string("AXPopUpButton"));
        x.access->set(font, AX::description, std::string("Font"));
        x.access->set(font, AX::value, std::string("Georgia"));
        auto read = x.snapshot();
        ASSERT_TRUE(read.snapshot()) << reasonOf(read);
        ASSERT_TRUE(read.snapshot()->typeface);
        EXPECT_EQ(read.snapshot()->typeface->family, std::optional<std::string>("Georgia"));
        EXPECT_DOUBLE_EQ(read.snapshot()->typeface->size, sized ? 15 : 12);
    }
}

// A window whose search found no font control is not searched again (a search is a round trip
// per element); a font control that stops naming a family is looked for again once the search
// that found it is more than 3 seconds old. A reset forgets both.
TEST(ReaderObject, AWindowWithoutFontControlsIsSearchedOnce) {
    struct Case {
        const char* name;
        bool controlAtFirst;
        bool searchedAgain;
    };
    const std::vector<Case> cases = {
        {"no font control at the first search", false, false},
        {"a font control that stopped naming a family", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture x;
        x.focusField();
        x.access->fields["field"].attributes = {};
        auto font = x.access->element("font");
        x.access->set(font, AX::role, std::string("AXPopUpButton"));
        x.access->set(font, AX::description, std::string("Font"));
        x.access->set(font, AX::value, std::string(c.controlAtFirst ? "Georgia" : ""));
        if (c.controlAtFirst) x.access->tree.link(x.window, font);
        auto family = [&x]() -> std::string {
            auto read = x.snapshot();
            if (!read.snapshot()) return "<" + reasonOf(read) + ">";
            const auto& face = read.snapshot()->typeface;
            return face && face->family ? *face->family : "";
        };
        EXPECT_EQ(family(), c.controlAtFirst ? "Georgia" : "");
        // The control names no family now; later it names one again (or first shows up).
        x.access->set(font, AX::value, std::string(""));
        EXPECT_EQ(family(), "");
        x.access->set(font, AX::value, std::string("Georgia"));
        if (!c.controlAtFirst) x.access->tree.link(x.window, font);
        x.clock->advance(duration(3.5));
        EXPECT_EQ(family(), c.searchedAgain ? "Georgia" : "");
        x.reader->reset();
        EXPECT_EQ(family(), "Georgia");
    }
}

TEST(ReaderObject, TextElementInsideAContainer) {
    ReaderFixture x;
    auto container = x.access->element("box");
    auto a = x.access->element("a");
    auto b = x.access->element("b");
    for (auto& e : {a, b}) {
        x.access->tree.link(container, e);
        x.access->set(e, AX::role, std::string(AX::textFieldRole));
        x.access->set(e, AX::selectedTextRange, UTF16Range{0, 0});
    }
    auto find = [&](bool caretHolder) { return x.reader->queue().sync([&] { return x.reader->textElement(container, caretHolder); }); };
    EXPECT_FALSE(find(true));  // two caret holders: no answer
    x.access->tree.set(b, AX::selectedTextRange, std::string("none"));
    EXPECT_TRUE(sameElement(find(true), a));
    EXPECT_FALSE(find(false));  // only a focused element counts
    x.access->set(b, AX::focused, true);
    EXPECT_TRUE(sameElement(find(false), b));
}

TEST(ReaderObject, WebAreasOfAWindowAreReusedForFiveSeconds) {
    ReaderFixture x;
    auto walk = [&] {
        int before = x.access->calls;
        x.reader->queue().sync([&] { return x.reader->focusedEditable(x.window); });
        return x.access->calls - before;
    };
    int first = walk();
    int second = walk();
    EXPECT_LT(second, first);
    x.clock->advance(duration(5.5));
    EXPECT_EQ(walk(), first);
}

// A walk stopped because its read is not wanted any more found nothing: it is not kept, and the
// next read walks the window again.
TEST(ReaderObject, AWalkOfAReadNotWantedIsNotKept) {
    ReaderFixture x;
    auto walk = [&](const ReadToken* token) {
        int before = x.access->calls;
        x.reader->queue().sync([&] {
            ReadToken::Scope reading(token);
            return x.reader->focusedEditable(x.window);
        });
        return x.access->calls - before;
    };
    ReadToken stopped;
    stopped.cancel();
    EXPECT_EQ(walk(&stopped), 0);
    int first = walk(nullptr);
    EXPECT_LT(walk(nullptr), first) << "the first walk after the stopped one is a whole walk";
}

TEST(ReaderObject, EnhancedInterfaceAndNudgeOncePerProcessUntilReset) {
    ReaderFixture x;
    auto once = [&] { return x.reader->queue().sync([&] { return x.reader->requestEnhancedInterface(7); }); };
    EXPECT_TRUE(once());
    EXPECT_FALSE(once());
    x.reader->reset();
    EXPECT_TRUE(once());

    // A document container whose field hides its caret is nudged into its text area once.
    auto doc = x.access->element("doc");
    auto area = x.access->element("area");
    x.access->tree.link(x.window, doc);
    x.access->tree.link(doc, area);
    x.access->set(doc, AX::role, std::string("AXGroup"));
    x.access->set(area, AX::role, std::string(AX::textAreaRole));
    x.reader->queue().sync([&] {
        x.reader->nudgeIntoDocument(doc);
        x.reader->nudgeIntoDocument(doc);
        return 0;
    });
    EXPECT_EQ(x.platform->focusedElements, (std::vector<std::string>{"area"}));
}

class FakeSource final : public FocusObserver::Source {
public:
    std::function<void(FocusObserver::Event)> deliver;
    std::optional<pid_t> front;
    std::vector<std::string>* log = nullptr;
    void subscribe(std::function<void(FocusObserver::Event)> d) override { deliver = std::move(d); }
    void unsubscribe() override { deliver = nullptr; }
    std::optional<pid_t> frontPID() override {
        if (log) log->push_back("attach");
        return front;
    }
};

TEST(ReaderObject, FocusObserverReportsWhatChanged) {
    auto source = std::make_shared<FakeSource>();
    auto main = std::make_shared<ManualMainQueue>();
    std::vector<std::string> log;
    source->log = &log;
    source->front = 10;
    FocusObserver observer(source, main);
    observer.accessibilityGranted = true;
    observer.changed = [&](FocusObserver::Change c) {
        log.push_back(c == FocusObserver::Change::app ? "app" : c == FocusObserver::Change::element ? "element" : "window");
    };
    observer.start();
    EXPECT_EQ(observer.attached(), std::optional<pid_t>(10));
    log.clear();
    using Kind = FocusObserver::Event::Kind;
    struct Case {
        FocusObserver::Event event;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{Kind::focused, 10}, {"element"}},
        {{Kind::windowActivated, 10}, {"element"}},
        {{Kind::windowResized, 10}, {"window"}},
        {{Kind::windowMoved, 10}, {"window"}},
        {{Kind::windowMoved, 11}, {}},               // not the front application
        {{Kind::focused, 11}, {"attach", "app"}},    // attached before the change is told
        {{Kind::focused, 11}, {"element"}},
    };
    for (const auto& c : cases) {
        source->deliver(c.event);
        main->drain();
        EXPECT_EQ(log, c.expected) << int(c.event.kind) << " " << c.event.pid;
        log.clear();
    }
    EXPECT_EQ(observer.attached(), std::optional<pid_t>(11));

    // Without access granted, nothing is attached, but applications coming to the front are told.
    observer.accessibilityGranted = false;
    observer.attach();
    EXPECT_FALSE(observer.attached());
    source->deliver({Kind::focused, 12});
    source->deliver({Kind::windowResized, 12});
    main->drain();
    EXPECT_EQ(log, (std::vector<std::string>{"attach", "attach", "app"}));
    observer.stop();
    EXPECT_FALSE(source->deliver);
}

// The window manager's word of the window in front: another application in front, or no window
// in front at all, is told as an application coming to the front (once); the one in front
// already tells nothing (no element change: its own windows move the focus over the bus).
TEST(ReaderObject, FocusObserverHearsTheWindowManagersFront) {
    auto source = std::make_shared<FakeSource>();
    auto main = std::make_shared<ManualMainQueue>();
    std::vector<std::string> log;
    source->front = 10;
    FocusObserver observer(source, main);
    observer.accessibilityGranted = true;
    observer.changed = [&](FocusObserver::Change c) { log.push_back(c == FocusObserver::Change::app ? "app" : "other"); };
    observer.frontMoved(11);
    EXPECT_TRUE(log.empty()) << "told before it was started";
    observer.start();
    struct Case {
        std::optional<pid_t> pid;
        std::vector<std::string> expected;
        std::optional<pid_t> attached;
    };
    const std::vector<Case> cases = {
        {10, {}, 10},          {11, {"app"}, 11},          {11, {}, 11},
        {std::nullopt, {"app"}, std::nullopt}, {std::nullopt, {}, std::nullopt}, {10, {"app"}, 10},
    };
    for (const Case& c : cases) {
        observer.frontMoved(c.pid);
        EXPECT_EQ(log, c.expected) << c.pid.value_or(-1);
        EXPECT_EQ(observer.attached(), c.attached) << c.pid.value_or(-1);
        log.clear();
    }
    observer.stop();
}

}  // namespace
}  // namespace moxel
