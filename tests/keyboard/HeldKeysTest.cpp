// Keys the application already has (no claim held them at the X server) are acted on by no one
// else: through the real app model's key tap and handlers, each key that a handler takes when
// it is held is, when passed on, only an ordinary key, and what the handler kept open that the
// key made untrue is ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "App/AppModel.h"
#include "CaretMenu/CaretMenus.h"
#include "ExtensionStore/ExtensionServices.h"
#include "FillCard/BlankFill.h"
#include "Keyboard/HoldWatcher.h"
#include "Keys/KeyCodes.h"
#include "Kit/KitRegistration.h"
#include "MarkCanvas/NotesList.h"
#include "Platform/MemoryPreferences.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Shell/Composition/DesktopServices.h"
#include "Typing/TypoFixes.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelFakes.h"
#include "appmodel/AppModelRoad.h"
#include "library/StoreFixtures.h"
#include "support/FakeTypoWriter.h"
#include "support/TemporaryFolder.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

using namespace moxel;

namespace {

constexpr pid_t host = 42;  // the application in front; 7 is this program

struct HeldRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<moxel::testing::RecordingDesktop> desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    std::unique_ptr<AppModel> model;
    std::vector<std::string> typed;  // what typo fixing typed, as "text/deleting"

    HeldRig() {
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = desktop;
        fakes.fill(options, [](RoadPorts&) {});
        options.seams.typoWriter = FakeTypoWriter::make([] { return std::optional<pid_t>(host); },
                                                        [this](std::string_view text, int64_t deleting, pid_t) {
                                                            typed.push_back(std::string(text) + "/" +
                                                                            std::to_string(deleting));
                                                            return true;
                                                        });
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->setSelectionShortcut(KeyShortcut(1, KeyFlag::control | KeyFlag::option, "S"));
        model->start();
        fakes.front = host;
    }
    ~HeldRig() { model->stop(); }

    KeyboardTap& tap() { return model->keyboard(); }
    // A key down as the X11 tap reports it: held by a claim, or seen beside the application.
    bool press(uint16_t code, KeyFlags flags, const std::string& text, bool passedOn) {
        KeyEvent e;
        e.type = KeyEvent::Type::keyDown;
        e.keyCode = code;
        e.flags = flags;
        e.text = text;
        e.charactersIgnoringModifiers = text;
        e.grabbed = !passedOn;
        e.passedOn = passedOn;
        return tap().handle(e);
    }
    // A fix of "teh" to "the" typed just now.
    void fixTyped() {
        auto& typos = model->typos();
        TypoFixes::Last last;
        last.pid = host;
        last.fix.original = "teh";
        last.fix.fixed = "the";
        last.fix.words = {"teh"};
        last.at = typos.now();
        last.inputs = typos.inputs();
        last.confirmed = true;
        typos.last = last;
    }
    void showChord() {
        const KeyFlags flags = KeyFlag::control | KeyFlag::shift;
        model->setShowKey(ShowKey::ofChord(KeyShortcut(2, flags, "D")));
        model->holdWatcher().modifiersChanged(flags, KeyCode::control);
    }
    void menuOpening() {
        ASSERT_TRUE(press(1, KeyFlag::control | KeyFlag::option, "s", false) == false);
        ASSERT_TRUE(model->selectionMenu()->opening());
    }
};

}  // namespace

TEST(HeldKeys, AKeyTheApplicationHasIsActedOnByNoHandler) {
    constexpr bool PASS = true, SWALLOW = false;
    struct Case {
        const char* name;
        std::function<void(HeldRig&)> setup;
        uint16_t code;
        KeyFlags flags;
        std::string text;
        bool passedOn;
        bool verdict;
        std::function<void(HeldRig&)> check;
    };
    const KeyFlags chord = KeyFlag::control | KeyFlag::shift;
    const KeyFlags shortcut = KeyFlag::control | KeyFlag::option;
    const std::vector<Case> cases = {
        {"Backspace after a fix, held: the typed word is put back", &HeldRig::fixTyped, KeyCode::deleteKey, 0, "\b", false,
         SWALLOW, [](HeldRig& r) { EXPECT_EQ(r.typed, std::vector<std::string>{"teh/3"}); }},
        // The host deleted the fix's last letter already: "teh" over three more would eat the
        // character before the word.
        {"Backspace after a fix, passed on: nothing is put back, nor later", &HeldRig::fixTyped, KeyCode::deleteKey, 0, "\b",
         true, PASS,
         [](HeldRig& r) {
             EXPECT_TRUE(r.typed.empty());
             EXPECT_FALSE(r.model->typos().last.has_value());
             EXPECT_FALSE(r.tap().owner()->claims().covers(KeyCode::deleteKey, 0)) << "Backspace is no longer claimed";
         }},
        {"the selection shortcut, held: the action menu opens", nullptr, 1, shortcut, "s", false, SWALLOW,
         [](HeldRig& r) { EXPECT_TRUE(r.model->selectionMenu()->opening()); }},
        {"the selection shortcut, passed on: it is the application's", nullptr, 1, shortcut, "s", true, PASS,
         [](HeldRig& r) { EXPECT_FALSE(r.model->selectionMenu()->opening()); }},
        {"a letter while the action menu opens, held: kept for it", &HeldRig::menuOpening, KeyCode::a, 0, "a", false,
         SWALLOW, [](HeldRig& r) { EXPECT_TRUE(r.model->selectionMenu()->opening()); }},
        // The letter replaced the selection in the field: the menu would act on text that is gone.
        {"a letter while the action menu opens, passed on: the menu gives up", &HeldRig::menuOpening, KeyCode::a, 0, "a",
         true, PASS, [](HeldRig& r) { EXPECT_FALSE(r.model->selectionMenu()->opening()); }},
        {"the show chord, held: held back", &HeldRig::showChord, 2, chord, "d", false, SWALLOW,
         [](HeldRig& r) { EXPECT_TRUE(r.model->holdWatcher().held().has_value()); }},
        // A chord kept as held would be given back to the host a second time.
        {"the show chord, passed on: nothing to give back", &HeldRig::showChord, 2, chord, "d", true, PASS,
         [](HeldRig& r) { EXPECT_FALSE(r.model->holdWatcher().held().has_value()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRig rig;
        if (c.setup) c.setup(rig);
        EXPECT_EQ(rig.press(c.code, c.flags, c.text, c.passedOn), c.verdict);
        c.check(rig);
    }
}

// A key two handlers would take goes to the first in the tap's order: the hold watcher, then the
// selection shortcut, then the action menu, before the notes list and a mark's tip.
TEST(HeldKeys, AKeyTwoHandlersWouldTakeGoesToTheFirstInTheTapsOrder) {
    const KeyFlags chord = KeyFlag::control | KeyFlag::shift;
    const KeyFlags shortcut = KeyFlag::control | KeyFlag::option;
    struct Case {
        const char* name;
        std::function<void(HeldRig&)> setup;
        uint16_t code;
        KeyFlags flags;
        std::string text;
        std::function<void(HeldRig&, NotesList&)> check;
    };
    const std::vector<Case> cases = {
        // The shortcut closes the list; the list's own handling would close it and let the
        // shortcut open the action menu (or, nothing being selected, the list again).
        {"the selection shortcut over an open notes list: the list closes, nothing opens", nullptr, 1, shortcut, "s",
         [](HeldRig& r, NotesList& list) {
             EXPECT_FALSE(list.isOpen());
             EXPECT_FALSE(r.model->selectionMenu()->opening());
             r.fakes.queue->drain();
             EXPECT_FALSE(list.isOpen());
             EXPECT_FALSE(r.model->selectionMenu()->isOpen());
         }},
        {"the show chord over an open notes list: held, and the list stays", &HeldRig::showChord, 2, chord, "d",
         [](HeldRig& r, NotesList& list) {
             EXPECT_TRUE(r.model->holdWatcher().held().has_value());
             EXPECT_TRUE(list.isOpen());
         }},
    };
    Kit::registerTypes();  // the list's card is drawn with the kit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRig rig;
        auto* list = rig.model->findChild<NotesList*>("notesList");
        ASSERT_TRUE(list);
        if (c.setup) c.setup(rig);
        ASSERT_TRUE(list->open({{"r", NotesList::NoteRow::Kind::spelling, "cta \u2192 cat", "Fix"}}, Rect{200, 150, 2, 18}));
        EXPECT_FALSE(rig.press(c.code, c.flags, c.text, false)) << "the key is swallowed";
        c.check(rig, *list);
    }
}

namespace {

using KeysRoadRig = moxel::testing::RoadRig;

// A key down through the real model's handlers, held by its claim or passed on.
KeyVerdict pressOn(KeysRoadRig& rig, uint16_t code, const std::string& text, bool passedOn) {
    KeyEvent e;
    e.type = KeyEvent::Type::keyDown;
    e.keyCode = code;
    e.text = text;
    e.grabbed = !passedOn;
    e.passedOn = passedOn;
    return rig.model->keyboard().handlers().keyDown(KeyDown{code, 0, false, text, &e});
}

bool drainUntil(KeysRoadRig& rig, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        rig.fakes.queue->drain();
        if (done()) return true;
        rig.run([] { return false; }, 0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

// The fill card takes every typed key once its claim is in place; a key that reached the field
// before then is the field's: the card closes rather than fill a text the field no longer holds.
TEST(HeldKeys, AKeyTheFieldHasClosesTheFillCard) {
    for (bool passedOn : {false, true}) {
        SCOPED_TRACE(passedOn ? "passed on" : "held");
        test::TemporaryFolder storage;
        test::PinnedMoment pinned;
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("thx", "Thanks ${1:there}.",
                                                               "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4e")},
                                           std::nullopt)
                            .encoded());
        KeysRoadRig rig(KeysRoadRig::Options{.builtIn = std::make_shared<moxel::testing::NoModel>(),
                                     .storageRoot = storage.path()});
        ASSERT_TRUE(drainUntil(rig, [&] { return rig.model->templates().loaded(); }));
        rig.typeAndAccept("Re: ;thx");
        ASSERT_TRUE(drainUntil(rig, [&] { return rig.model->blankFill().isOpen(); }));
        EXPECT_EQ(pressOn(rig, KeyCode::a, "A", passedOn), passedOn ? KeyVerdict::next : KeyVerdict::swallow);
        EXPECT_EQ(rig.model->blankFill().isOpen(), !passedOn);
        EXPECT_EQ(rig.model->keyClaims().withoutControlOrCommand, !passedOn) << "the card's claims go with it";
        rig.run([] { return false; }, 0.5);
        EXPECT_EQ(rig.shown(), "Re: ;thx") << "the card typed nothing";
    }
}

// Return and the arrows are the open slash menu's once claimed; one the application already has
// moved its caret or broke its line: the menu closes and runs nothing.
TEST(HeldKeys, AKeyTheFieldHasClosesTheSlashMenu) {
    const std::string commands = "commands: { reply: { title: 'Reply', run: function () { return 'ok'; } } }";
    const std::pair<uint16_t, const char*> keys[] = {{KeyCode::returnKey, "\r"}, {KeyCode::down, ""}};
    for (const auto& [code, text] : keys) {
        for (bool passedOn : {false, true}) {
            SCOPED_TRACE(std::string(code == KeyCode::returnKey ? "Return" : "Down") + (passedOn ? ", passed on" : ", held"));
            test::TemporaryFolder storage;
            std::filesystem::create_directories(storage.path() / "Extensions");
            std::ofstream(storage.path() / "Extensions/test.reply.js", std::ios::binary)
                << test::script("test.reply", "1.0.0", commands);
            KeysRoadRig rig(KeysRoadRig::Options{.builtIn = std::make_shared<moxel::testing::NoModel>(),
                                         .storageRoot = storage.path()});
            ExtensionStore& store = rig.model->extensions().store();
            ASSERT_TRUE(drainUntil(rig, [&] { return store.loadedFromDisk() && !store.scripts().empty(); }));
            ListMenus& menus = rig.model->caretMenus()->menus();
            rig.show("Hi ");
            for (char c : std::string("/rep")) {
                rig.type(std::string(1, c));
                rig.run([] { return false; }, 0.3);
            }
            ASSERT_TRUE(menus.command()) << rig.shown();
            EXPECT_EQ(pressOn(rig, code, text, passedOn), passedOn ? KeyVerdict::next : KeyVerdict::swallow);
            if (passedOn) {
                EXPECT_FALSE(menus.command());
                rig.run([] { return false; }, 0.5);
                EXPECT_EQ(rig.shown(), "Hi /rep") << "nothing was run or completed";
            }
        }
    }
}
