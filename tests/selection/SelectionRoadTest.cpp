// The action menu through the real app model, as a user meets it in another application: the
// selection shortcut (through the key tap's handlers) opens the menu over the enabled
// extensions' actions, the tap claims the menu's keys while it is open, typed letters narrow it,
// and Return runs the extension's script command on the selected text and hands the result to
// the write in place of the selection (refused by the in-memory field: the clipboard). In the
// program's own windows the shortcut opens the menu on a Qt Quick text view's selection and the
// result replaces exactly that selection.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <fstream>
#include <thread>

#include <QQuickTextDocument>
#include <QTextDocument>

#include "ExtensionStore/ExtensionServices.h"
#include "Shell/MainWindow.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "Templates/Templates.h"
#include "SelectionMenu/SelectionMenu.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Write/PracticeTextView.h"
#include "appmodel/AppModelRoad.h"
#include "keyboard/FakeBackend.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "TemplateStore/TemplateStore.h"
#include "Team/TeamService.h"
#include "support/PolicyCompany.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

const std::string commands = R"(commands: {
    shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase(); } },
    quiet: { title: 'Quiet', usage: '<text>', run: function (ctx) { return ''; } },
    noted: { title: 'Noted', usage: '<text>', run: function (ctx) { moxel.notify('Tea', 'Steep it'); return ''; } },
    later: { title: 'Later', run: function () { return 'later'; } }
})";

// The cards the notice centre shows, by title.
struct RecordingShell final : NoticeCenter::Shell {
    std::vector<std::string> cards;
    void menuNotice(const NoticeCenter::MenuNotice& notice) override { cards.push_back(notice.title); }
    void systemNotice(const std::string& title, const std::string&, std::optional<NoticeCenter::Action>) override {
        cards.push_back(title);
    }
    void withdraw(NoticeCenter::Action) override {}
    void reaction(MoxelReaction) override {}
    void ack(const ExtensionAck&) override {}
    void cursor(const std::string&) override {}
};

struct SelectionRoad {
    test::TemporaryFolder storage;
    std::unique_ptr<RoadRig> rig;
    std::vector<std::string> reads;
    std::optional<std::string> selected = std::string("the cat sat");  // none: nothing is selected

    // The desktop's word of activations and desktop switches, as the model's seam gives it.
    struct Leaves final : DesktopLeaves {};
    std::shared_ptr<std::function<void()>> leaveChanged = std::make_shared<std::function<void()>>();

    // `team`: the company the computer belongs to, if any.
    explicit SelectionRoad(std::shared_ptr<TeamService> team = nullptr) {
        std::filesystem::create_directories(storage.path() / "Extensions");
        std::ofstream(storage.path() / "Extensions/test.words.js", std::ios::binary)
            << test::script("test.words", "1.0.0", commands);
        RoadRig::Options options{.storageRoot = storage.path()};
        options.adjustSeams = [this, changed = leaveChanged, team](AppModelSeams& seams) {
            if (team) seams.teamService = team;
            seams.desktopLeaves = [changed](std::function<void()> told) {
                *changed = std::move(told);
                return std::make_unique<Leaves>();
            };
            seams.selection = std::make_shared<Selection>(*this, seams.reader);
        };
        rig = std::make_unique<RoadRig>(std::move(options));
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] { return store.loadedFromDisk() && !store.scripts().empty(); }));
        // The selection as the reader would give it for the rig's field.
        readSelection = [this](std::set<std::string>, SelectionMenu::Completion done) {
            if (!selected) return done(std::nullopt);
            EditableSelection s;
            s.element = rig->field;
            s.pid = rig->app.pid;
            s.bundleID = rig->app.bundleID;
            s.text = *selected;
            s.range = {4, int64_t(QString::fromStdString(*selected).size())};
            s.bounds = Rect{128, 200, 77, 16};
            reads.push_back(s.text);
            done(s);
        };
    }
    SelectionMenu& menu() { return *rig->model->selectionMenu(); }

    // The selection read by `readSelection`; written and looked before through the reader.
    std::function<void(std::set<std::string>, SelectionMenu::Completion)> readSelection;
    struct Selection final : SelectionSource {
        Selection(SelectionRoad& road, std::shared_ptr<AccessibilityReader> reader)
            : road(road), reader(std::move(reader)) {}
        SelectionRoad& road;
        std::shared_ptr<AccessibilityReader> reader;
        void read(std::set<std::string> excluded, Completion done) override {
            road.readSelection(std::move(excluded), std::move(done));
        }
        void replace(std::string text, EditableSelection expected, std::set<std::string> excluded,
                     std::function<void(SelectionWrite)> done) override {
            reader->replaceSelection(std::move(text), std::move(expected), std::move(excluded), std::move(done));
        }
        std::optional<std::string> textBefore(const EditableSelection& selection, int64_t limit) override {
            return reader->textBefore(selection, limit);
        }
    };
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
    KeyVerdict press(uint16_t code, const std::string& text = "", KeyFlags modifiers = 0) {
        return rig->model->keyboard().handlers().keyDown(KeyDown{code, modifiers, false, text});
    }
    KeyVerdict shortcut() {
        const KeyShortcut& s = rig->model->selectionShortcut();
        return press(s.keyCode, "", s.modifiers);
    }
};

TEST(SelectionMenuInTheRoad, TheShortcutOpensTheExtensionsActionsAndClaimsTheMenusKeys) {
    SelectionRoad road;
    road.rig->show("the cat sat");
    EXPECT_FALSE(road.rig->model->keyClaims().covers(KeyCode::down, 0));
    const KeyShortcut& shortcut = road.rig->model->selectionShortcut();
    EXPECT_TRUE(road.rig->model->keyClaims().covers(shortcut.keyCode, shortcut.modifiers)) << "the tap takes the shortcut";
    EXPECT_EQ(road.shortcut(), KeyVerdict::swallow);
    ASSERT_TRUE(road.menu().isOpen());
    EXPECT_EQ(road.reads.size(), 1u);
    std::vector<std::string> titles;
    for (const auto& row : road.menu().rows()) titles.push_back(row.title);
    // Only commands for selections are actions; the program's own rows follow them.
    EXPECT_EQ(titles, (std::vector<std::string>{"Noted", "Quiet", "Shout", "Save as Template", "Friendly", "Formal",
                                                "Direct", "Executive"}));
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->keyClaims().covers(KeyCode::down, 0); }));
    EXPECT_TRUE(road.rig->model->keyClaims().covers(KeyCode::a, 0)) << "typed letters go to the menu";

    EXPECT_EQ(road.press(KeyCode::unknown, "q"), KeyVerdict::swallow);
    EXPECT_EQ(road.menu().state()->query, "q");
    EXPECT_EQ(road.press(KeyCode::escape), KeyVerdict::swallow);
    EXPECT_FALSE(road.menu().isOpen());
    ASSERT_TRUE(road.waitFor([&] { return !road.rig->model->keyClaims().covers(KeyCode::down, 0); }));
    EXPECT_EQ(road.press(KeyCode::down), KeyVerdict::next);
}

// Under a policy against the user's own templates the menu offers no "Save as Template"; the
// actions and the tones stay.
TEST(SelectionMenuInTheRoad, APolicyAgainstOwnTemplatesLeavesSaveAsTemplateOut) {
    SelectionRoad road(std::make_shared<test::PolicyCompany>(test::PolicyCompany::ownTemplatesOff()));
    ASSERT_FALSE(road.rig->model->templates().policy().personalTemplates);
    road.rig->show("the cat sat");
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    ASSERT_TRUE(road.menu().isOpen());
    std::vector<std::string> titles;
    for (const auto& row : road.menu().rows()) titles.push_back(row.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Noted", "Quiet", "Shout", "Friendly", "Formal", "Direct", "Executive"}));
}

// Another application activated (or the desktop switched away from the field's): the model's
// menu closes on the desktop's word, without waiting for its timed watch, and gives up its keys.
TEST(SelectionMenuInTheRoad, AnotherApplicationActivatedClosesTheMenu) {
    SelectionRoad road;
    road.rig->show("the cat sat");
    EXPECT_EQ(road.shortcut(), KeyVerdict::swallow);
    ASSERT_TRUE(road.menu().isOpen());
    ASSERT_TRUE(*road.leaveChanged) << "the menu watches the desktop once it shows";
    (*road.leaveChanged)();
    EXPECT_TRUE(road.menu().isOpen()) << "the field's application is still in front";
    road.rig->fakes.front = 43;
    (*road.leaveChanged)();
    EXPECT_FALSE(road.menu().isOpen());
    ASSERT_TRUE(road.waitFor([&] { return !road.rig->model->keyClaims().covers(KeyCode::down, 0); }));
}

// The menu opening drops the suggestion and stays open; a later drop (a click in the
// application, suggestions paused) closes it and gives up its keys.
TEST(SelectionMenuInTheRoad, ADroppedSuggestionClosesTheMenu) {
    const std::vector<std::pair<const char*, std::function<void(RoadRig&)>>> drops = {
        {"a click in the application", [](RoadRig& rig) { rig.key(KeyboardTap::Input::move()); }},
        {"suggestions paused", [](RoadRig& rig) { rig.model->setPaused(true); }},
    };
    for (const auto& [name, drop] : drops) {
        SCOPED_TRACE(name);
        SelectionRoad road;
        road.rig->show("the cat sat");
        EXPECT_EQ(road.shortcut(), KeyVerdict::swallow);
        ASSERT_TRUE(road.menu().isOpen());
        ASSERT_TRUE(road.waitFor([&] { return road.rig->model->keyClaims().covers(KeyCode::down, 0); }));
        drop(*road.rig);
        EXPECT_FALSE(road.menu().isOpen());
        ASSERT_TRUE(road.waitFor([&] { return !road.rig->model->keyClaims().covers(KeyCode::down, 0); }));
    }
}

// The shortcut starts the read of the selection; until it answers the menu is on its way: the
// tap takes the keys typed behind the shortcut and the menu keeps them, to narrow it once it
// opens. Closed meanwhile, they go back to the application they were typed into.
TEST(SelectionMenuInTheRoad, KeysTypedWhileTheSelectionIsReadGoToTheMenu) {
    SelectionRoad road;
    road.rig->show("the cat sat");
    auto replayer = std::make_shared<moxel::testing::FakeReplayer>();
    replayer->front = road.rig->app.pid;
    KeyboardTap::setReplayer(replayer);
    SelectionMenu::Completion answer;
    road.readSelection = [&](std::set<std::string>, SelectionMenu::Completion done) { answer = std::move(done); };
    EditableSelection selection;
    selection.element = road.rig->field;
    selection.pid = road.rig->app.pid;
    selection.bundleID = road.rig->app.bundleID;
    selection.text = "cat";
    selection.range = {4, 3};
    selection.bounds = Rect{128, 200, 77, 16};
    for (bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "closed while reading" : "the selection is read");
        ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(road.menu().isOpen());
        EXPECT_TRUE(road.rig->model->keyClaims().covers(KeyCode::a, 0)) << "typed letters wait for the menu";
        EXPECT_FALSE(road.rig->model->keyClaims().covers(KeyCode::a, KeyFlag::control));
        EXPECT_EQ(road.press(1, "s"), KeyVerdict::swallow);
        EXPECT_EQ(road.press(4, "h"), KeyVerdict::swallow);
        if (closedMeanwhile) road.menu().close();
        std::exchange(answer, nullptr)(selection);
        EXPECT_EQ(road.menu().isOpen(), !closedMeanwhile);
        if (closedMeanwhile) {
            EXPECT_EQ(replayer->posted, (std::vector<std::pair<uint16_t, KeyFlags>>{{1, 0}, {4, 0}}));
            EXPECT_FALSE(road.rig->model->keyClaims().covers(KeyCode::a, 0));
        } else {
            EXPECT_EQ(road.menu().state()->query, "sh");
            EXPECT_TRUE(replayer->posted.empty());
        }
        road.menu().close();
    }
    KeyboardTap::setReplayer(nullptr);
}

TEST(SelectionMenuInTheRoad, ReturnRunsTheScriptCommandOnTheSelectedText) {
    SelectionRoad road;
    road.rig->show("the cat sat");
    auto failures = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    auto told = road.menu().onFailed;
    road.menu().onFailed = [failures, told](const std::string& title, const std::string& message,
                                            const std::shared_ptr<OwnTextView>& view) {
        failures->emplace_back(title, message);
        told(title, message, view);
    };
    auto replaced = std::make_shared<std::vector<std::string>>();
    road.menu().onReplaced = [replaced](const std::string&, const std::string& after, int) { replaced->push_back(after); };
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    road.press(KeyCode::unknown, "sh");
    ASSERT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    EXPECT_FALSE(road.menu().isOpen());
    // The field of the stand-in reader takes no writes: the script's text is left on the
    // clipboard, and a notice names the action and says so.
    ASSERT_TRUE(road.waitFor([&] { return !failures->empty(); }));
    EXPECT_TRUE(replaced->empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "THE CAT SAT");
    EXPECT_EQ(failures->front().first, "Shout");
    const std::string tail = " would not take it. Your clipboard has the result: press Ctrl+V.";
    ASSERT_GT(failures->front().second.size(), tail.size());
    EXPECT_EQ(failures->front().second.substr(failures->front().second.size() - tail.size()), tail);
    ASSERT_TRUE(road.rig->model->notices().shown());
    EXPECT_EQ(road.rig->model->notices().shown()->title, "Shout");

    // A command that gives back no text fails with the script runtime's sentence.
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    road.press(KeyCode::unknown, "qu");
    ASSERT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return failures->size() == 2; }));
    EXPECT_EQ(failures->back(), std::make_pair(std::string("Quiet"), std::string("/quiet returned no text.")));
    ASSERT_TRUE(road.rig->model->actionNotice());
    EXPECT_EQ(*road.rig->model->actionNotice(), (ActionNotice{"/quiet returned no text.", false}))
        << "the status line tells the failure, not busy";

    // A command that only notifies: its notice is shown, and the action failed for want of text.
    auto shell = std::make_shared<RecordingShell>();
    road.rig->model->notices().setShell(shell);
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    road.press(KeyCode::unknown, "no");
    ASSERT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return failures->size() == 3; }));
    EXPECT_EQ(failures->back(), std::make_pair(std::string("Noted"), std::string("Noted returned no text.")));
    EXPECT_EQ(shell->cards, (std::vector<std::string>{"Tea", "Noted"})) << "the script's notice, then the failure";
}

// In the program's own window: the key monitor takes the shortcut and the menu's keys, the
// script's result replaces exactly the selected text of the focused text view, and is selected.
TEST(SelectionMenuInTheRoad, InAnOwnTextViewTheResultReplacesExactlyTheSelection) {
    SelectionRoad road;
    auto& desktop = dynamic_cast<moxel::testing::RecordingDesktop&>(road.rig->model->desktop());
    ASSERT_TRUE(desktop.monitor);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextEdit { width: 400; height: 80; text: 'Hi there, the cat sat. Bye' }", QUrl());
    std::unique_ptr<QQuickItem> edit(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(edit) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(420, 100);
    edit->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();
    ASSERT_TRUE(road.waitFor([&] {
        QCoreApplication::processEvents();
        if (window.isActive() && !edit->hasActiveFocus()) edit->forceActiveFocus();
        return QGuiApplication::focusWindow() == &window && edit->hasActiveFocus();
    })) << window.isActive() << " " << (QGuiApplication::focusWindow() != nullptr) << " " << edit->hasActiveFocus();
    QMetaObject::invokeMethod(edit.get(), "select", Q_ARG(int, 10), Q_ARG(int, 21));

    auto key = [&](uint16_t code, const std::string& text = "", KeyFlags flags = 0) {
        KeyEvent e;
        e.keyCode = code;
        e.text = text;
        e.flags = flags;
        return desktop.monitor(e);
    };
    const KeyShortcut& shortcut = road.rig->model->selectionShortcut();
    EXPECT_FALSE(key(KeyCode::unknown, "s")) << "a key goes to the window while the menu is closed";
    ASSERT_TRUE(key(shortcut.keyCode, "", shortcut.modifiers));
    ASSERT_TRUE(road.menu().isOpen());
    EXPECT_TRUE(road.menu().isOpenInThisApp());
    EXPECT_TRUE(road.reads.empty()) << "no other application's selection is read";
    std::vector<std::string> titles;
    for (const auto& row : road.menu().rows()) titles.push_back(row.title);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
              (std::vector<std::string>{"Noted", "Quiet", "Shout", "Save as Template"}));
    EXPECT_FALSE(key(KeyCode::unknown, "c", KeyFlag::control)) << "a chord goes on to the window";
    EXPECT_EQ(road.press(KeyCode::down), KeyVerdict::next) << "the key tap leaves the own window's keys alone";
    EXPECT_EQ(road.menu().state()->index, 0);
    EXPECT_TRUE(key(KeyCode::unknown, "s"));
    EXPECT_TRUE(key(KeyCode::unknown, "h"));
    EXPECT_EQ(road.menu().state()->query, "sh");
    ASSERT_TRUE(key(KeyCode::returnKey, "\r"));
    EXPECT_FALSE(road.menu().isOpen());
    ASSERT_TRUE(road.waitFor([&] { return edit->property("text").toString() != "Hi there, the cat sat. Bye"; }));
    EXPECT_EQ(edit->property("text").toString().toStdString(), "Hi there, THE CAT SAT. Bye");
    EXPECT_EQ(edit->property("selectedText").toString().toStdString(), "THE CAT SAT");

    // The shortcut again closes an open menu.
    ASSERT_TRUE(key(shortcut.keyCode, "", shortcut.modifiers));
    ASSERT_TRUE(road.menu().isOpen());
    ASSERT_TRUE(key(shortcut.keyCode, "", shortcut.modifiers));
    EXPECT_FALSE(road.menu().isOpen());
}

// An action that fails in an own text view is told as a notice; in the Write page's scratchpad
// it is told on the page's own line instead, and no notice comes: whether the run failed or the
// text was edited while it ran.
TEST(SelectionMenuInTheRoad, AFailureInTheScratchpadIsToldOnItsLineNotAsANotice) {
    registerWriteTypes();
    struct Case {
        const char* name;
        bool scratchpad;
        std::string typed;  // the action's name, typed into the menu
        bool editMeanwhile;
        std::string title, message;
    };
    const std::string changed = "The text changed while Shout ran, so nothing was typed.";
    const Case cases[] = {
        {"a failed run in a text view", false, "qu", false, "Quiet", "/quiet returned no text."},
        {"a failed run in the scratchpad", true, "qu", false, "Quiet", "/quiet returned no text."},
        {"edited meanwhile in a text view", false, "sh", true, "Shout", changed},
        {"edited meanwhile in the scratchpad", true, "sh", true, "Shout", changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionRoad road;
        auto shell = std::make_shared<RecordingShell>();
        road.rig->model->notices().setShell(shell);
        auto& desktop = dynamic_cast<moxel::testing::RecordingDesktop&>(road.rig->model->desktop());
        ASSERT_TRUE(desktop.monitor);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        const char* practice = c.scratchpad ? "PracticeTextView { anchors.fill: parent; editor: edit; scratchpad: true }" : "";
        component.setData(QByteArray("import QtQuick\nimport AmberMoxel.Write\n"
                                     "TextEdit { id: edit; width: 400; height: 80; text: 'Hi there, the cat sat. Bye'\n") +
                              practice + "}",
                          QUrl());
        std::unique_ptr<QQuickItem> edit(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(edit) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(420, 100);
        edit->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        ASSERT_TRUE(road.waitFor([&] {
            QCoreApplication::processEvents();
            if (window.isActive() && !edit->hasActiveFocus()) edit->forceActiveFocus();
            return QGuiApplication::focusWindow() == &window && edit->hasActiveFocus();
        }));
        QMetaObject::invokeMethod(edit.get(), "select", Q_ARG(int, 10), Q_ARG(int, 21));
        auto key = [&](uint16_t code, const std::string& text = "", KeyFlags flags = 0) {
            KeyEvent e;
            e.keyCode = code;
            e.text = text;
            e.flags = flags;
            return desktop.monitor(e);
        };
        const KeyShortcut& shortcut = road.rig->model->selectionShortcut();
        ASSERT_TRUE(key(shortcut.keyCode, "", shortcut.modifiers));
        ASSERT_TRUE(road.menu().isOpenInThisApp());
        for (char letter : c.typed) key(KeyCode::unknown, std::string(1, letter));
        ASSERT_TRUE(key(KeyCode::returnKey, "\r"));
        if (c.editMeanwhile) edit->setProperty("text", "Hi there, the cow sat. Bye");
        const std::string text = edit->property("text").toString().toStdString();

        ASSERT_TRUE(road.waitFor([&] {
            const auto& notice = road.rig->model->actionNotice();
            bool told = notice && notice->text == c.message && !notice->busy;
            return c.scratchpad ? told : !shell->cards.empty();
        }));
        EXPECT_EQ(edit->property("text").toString().toStdString(), text) << "nothing is typed";
        if (c.scratchpad) {
            EXPECT_TRUE(shell->cards.empty()) << "no notice";
        } else {
            EXPECT_EQ(shell->cards, std::vector<std::string>{c.title});
        }
    }
}

// "Save as Template" on a selected message makes a new template of it and opens it in the
// Templates tab; the selection is left as it was.
TEST(SelectionMenuInTheRoad, SaveAsTemplateOpensTheMessageAsANewTemplate) {
    SelectionRoad road;
    const std::string message = "Thanks for the lovely dinner, we had a great time.";
    road.selected = message;
    road.rig->show(message);
    EXPECT_FALSE(road.rig->model->templateProposal);
    const std::size_t stored = road.rig->model->templates().searchable().size();
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    ASSERT_TRUE(road.menu().isOpen());
    road.press(KeyCode::unknown, "save");
    ASSERT_FALSE(road.menu().rows().empty());
    EXPECT_EQ(road.menu().rows().front().title, "Save as Template");
    ASSERT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
    EXPECT_FALSE(road.menu().isOpen());
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->templateProposal.has_value(); }));
    const Template& proposal = *road.rig->model->templateProposal;
    EXPECT_FALSE(proposal.id.empty());
    EXPECT_EQ(proposal.text, message);
    EXPECT_EQ(road.rig->model->destination().tab, MainTab::templates);
    EXPECT_EQ(road.rig->model->tab(), MainTab::templates);
    EXPECT_EQ(road.rig->shown(), message) << "nothing is typed in place of the selection";
    EXPECT_EQ(road.rig->model->templates().searchable().size(), stored) << "the new template waits for the editor";
}

// "Save as Template" with the main window open, as in the running program: the Templates tab
// opens the template editor on the new template, and what the editor shows is the selected
// message: its body the message, its title the message's first line, its trigger made from that
// title. The same for a selection in one of the program's own text views.
TEST(SelectionMenuInTheRoad, SaveAsTemplateOpensTheEditorWithTheSelectedMessageAsItsBody) {
    kittest::kitApp();
    const std::string message = "Hi Marisol,\nThanks for the lovely dinner, we had a great time.\nSee you soon, Joost";
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "selected in an own text view" : "selected in another application");
        SelectionRoad road;
        road.rig->model->setOnboardingComplete(true);
        MainWindow window(*road.rig->model);
        window.open();
        auto* quick = qobject_cast<QQuickWindow*>(window.window());
        ASSERT_TRUE(quick);
        kittest::settle(10);

        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QQuickItem> edit;
        std::unique_ptr<QQuickWindow> ownWindow;
        if (own) {
            // A text view of the program's own, the message selected in it, the keys through the
            // program's key monitor.
            auto& desktop = dynamic_cast<moxel::testing::RecordingDesktop&>(road.rig->model->desktop());
            ASSERT_TRUE(desktop.monitor);
            engine = std::make_unique<QQmlEngine>();
            QQmlComponent component(engine.get());
            component.setData("import QtQuick\nTextEdit { width: 400; height: 80 }", QUrl());
            edit.reset(qobject_cast<QQuickItem*>(component.create()));
            ASSERT_TRUE(edit) << component.errorString().toStdString();
            edit->setProperty("text", QString::fromStdString(message));
            ownWindow = std::make_unique<QQuickWindow>();
            ownWindow->resize(420, 100);
            edit->setParentItem(ownWindow->contentItem());
            ownWindow->show();
            ownWindow->requestActivate();
            ASSERT_TRUE(road.waitFor([&] {
                QCoreApplication::processEvents();
                if (ownWindow->isActive() && !edit->hasActiveFocus()) edit->forceActiveFocus();
                return QGuiApplication::focusWindow() == ownWindow.get() && edit->hasActiveFocus();
            }));
            QMetaObject::invokeMethod(edit.get(), "selectAll");
            auto key = [&](uint16_t code, const std::string& text = "", KeyFlags flags = 0) {
                KeyEvent e;
                e.keyCode = code;
                e.text = text;
                e.flags = flags;
                return desktop.monitor(e);
            };
            const KeyShortcut& shortcut = road.rig->model->selectionShortcut();
            ASSERT_TRUE(key(shortcut.keyCode, "", shortcut.modifiers));
            ASSERT_TRUE(road.menu().isOpenInThisApp());
            for (const char* letter : {"s", "a", "v", "e"}) key(KeyCode::unknown, letter);
            ASSERT_FALSE(road.menu().rows().empty());
            EXPECT_EQ(road.menu().rows().front().title, "Save as Template");
            ASSERT_TRUE(key(KeyCode::returnKey, "\r"));
        } else {
            road.selected = message;
            road.rig->show(message);
            ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
            ASSERT_TRUE(road.menu().isOpen());
            road.press(KeyCode::unknown, "save");
            ASSERT_FALSE(road.menu().rows().empty());
            EXPECT_EQ(road.menu().rows().front().title, "Save as Template");
            ASSERT_EQ(road.press(KeyCode::returnKey), KeyVerdict::swallow);
        }
        EXPECT_FALSE(road.menu().isOpen());

        TemplateEditors* editors = nullptr;
        auto editorShows = [&] {
            kittest::settle(1);  // the views' own turns of the event loop
            if (!editors && window.routes()) editors = window.routes()->model<TemplateEditors>("templateEditors");
            return editors && editors->current() && editors->current()->isNew();
        };
        ASSERT_TRUE(road.waitFor(editorShows))
            << "no editor opened on a new template; tab " << int(road.rig->model->tab()) << ", proposal waiting "
            << road.rig->model->templateProposal.has_value() << ", editors " << (editors != nullptr) << ", editor "
            << (editors && editors->current());
        kittest::settle(10);
        const Template& draft = editors->current()->draft().draft();
        EXPECT_EQ(draft.text, message);
        EXPECT_EQ(draft.title, std::optional<std::string>("Hi Marisol,"));
        EXPECT_EQ(draft.trigger, Templates::suggestedTrigger("Hi Marisol,"));
        EXPECT_FALSE(draft.trigger.empty());
        // And on the page, where the writer reads it.
        QQuickItem* text = kittest::Scene::find(quick->contentItem(), "badge-text");
        ASSERT_TRUE(text);
        auto* document = text->property("textDocument").value<QQuickTextDocument*>();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->textDocument()->toPlainText().toStdString(), message);
        EXPECT_FALSE(road.rig->model->templateProposal) << "the tab took the proposal";
    }
}

// "Writing tone" lists the tones under the settings heading when nothing is selected, and after
// the actions when something is; choosing one sets it.
TEST(SelectionMenuInTheRoad, ATonesRowSetsTheWritingTone) {
    SelectionRoad road;
    road.rig->show("the cat sat");
    ASSERT_EQ(road.rig->model->tone(), "Friendly");

    road.selected.reset();
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    ASSERT_TRUE(road.menu().isOpen());
    std::vector<ActionMenu::Row> rows = road.menu().rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].group, std::optional<std::string>("Settings"));
    EXPECT_EQ(rows[0].title, "Friendly");
    EXPECT_EQ(rows[0].aside, "Writing tone \u00B7 current");
    EXPECT_EQ(rows[2].title, "Direct");
    EXPECT_EQ(rows[2].aside, "Writing tone");
    road.press(KeyCode::unknown, "3");  // the third row at once
    EXPECT_FALSE(road.menu().isOpen());
    EXPECT_EQ(road.rig->model->tone(), "Direct");

    road.selected = "the cat sat";
    ASSERT_EQ(road.shortcut(), KeyVerdict::swallow);
    road.press(KeyCode::unknown, "exec");
    ASSERT_FALSE(road.menu().rows().empty());
    EXPECT_EQ(road.menu().rows().front().title, "Executive");
    road.press(KeyCode::returnKey);
    EXPECT_EQ(road.rig->model->tone(), "Executive");
    EXPECT_EQ(road.rig->shown(), "the cat sat") << "the selection is left alone";
}

// A rewrite typed into another application is counted as time saved, with the keys it took.
TEST(SelectionMenuInTheRoad, ARewriteTypedInPlaceCountsAsTimeSaved) {
    SelectionRoad road;
    ASSERT_TRUE(road.menu().onReplaced);
    road.menu().onReplaced("the cat sat", "the cat sat down", 3);
    road.rig->model->stop();  // judged at once
    auto months = road.rig->store->dictionary(TimeBackRecorder::monthsKey);
    ASSERT_TRUE(months);
    ASSERT_EQ(months->size(), 1u);
    const PreferenceTable* month = months->begin()->second.table();
    ASSERT_TRUE(month);
    auto found = month->find(TimeBack::rawValue(TimeBack::Source::rewrite));
    ASSERT_NE(found, month->end());
    const PreferenceTable* tally = found->second.table();
    ASSERT_TRUE(tally);
    auto integer = [&](const char* key) {
        const int64_t* value = tally->at(key).integer();
        return value ? *value : -1;
    };
    EXPECT_EQ(integer("count"), 1);
    EXPECT_EQ(integer("characters"), TimeBack::changed("the cat sat", "the cat sat down"));
    EXPECT_EQ(integer("keys"), 3);
}

}  // namespace
}  // namespace moxel
