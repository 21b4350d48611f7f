// The app model's services: construction starts nothing, start() registers every hook and
// observer and stop() removes them, the key tap's answers, readiness, and the model's reactions
// to sleep, wake, locking and session switches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Overlay/SuggestionPanel.h"
#include "Permissions/Permissions.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/ScriptEngine.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "Typing/TypoChecks.h"
#include "support/MappedLibraries.h"
#include "support/ThreadNames.h"

using namespace moxel;
using Event = SessionEvents::Event;

namespace {

struct LifecycleRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<moxel::testing::RecordingDesktop> desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    std::optional<pid_t>& front = fakes.front;  // the process in front; 7 is this application
    std::function<bool(const KeyEvent&)>& monitor = desktop->monitor;
    int& monitorsInstalled = desktop->monitorsInstalled;
    int& monitorsRemoved = desktop->monitorsRemoved;
    std::vector<bool>& activity = desktop->activity;
    std::shared_ptr<moxel::testing::ForwardingHost> host;
    std::shared_ptr<moxel::testing::ForwardingField> field;
    std::shared_ptr<moxel::testing::CountingReloads> models;
    std::unique_ptr<AppModel> model;

    explicit LifecycleRig(bool underTests = true, bool fakeStorage = true) {
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = underTests;
        options.desktop = desktop;
        fakes.fill(options, [this](RoadPorts& p) {
            host = std::make_shared<moxel::testing::ForwardingHost>(p);
            host->forwardWakes = false;
            moxel::testing::ForwardingHost::standIn(host, p);
            field = std::make_shared<moxel::testing::ForwardingField>(p.field);
            field->countReads = true;
            p.field = field;
            models = std::make_shared<moxel::testing::CountingReloads>(p.model);
            p.model = models;
        });
        if (!fakeStorage) options.seams.storageRoot.clear();
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }

    // Waits (bounded) until the extension store has published the built-in checker.
    bool checkerPublished() {
        const ExtensionStore& store = model->extensions().store();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!store.scripts().count("moxel.checker") && std::chrono::steady_clock::now() < bound) {
            fakes.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return store.scripts().count("moxel.checker") > 0;
    }

    // Drops of the suggestion, the field reads and the wake-ups the road asked for, the reloads.
    int invalidations() const { return host->invalidations; }
    int reads() const { return field->reads; }
    const std::vector<std::optional<double>>& wakes() const { return host->wakes; }
    int reloads() const { return models->reloads; }

    KeyboardTap& tap() { return model->keyboard(); }
    // A session event as the desktop sends it: from elsewhere, through the main queue.
    void session(Event e) {
        ASSERT_TRUE(fakes.session->send(e));
        fakes.queue->drain();
    }
    void advance(double seconds) {
        fakes.uptime->advance(duration(seconds));
        fakes.continuous->advance(duration(seconds));
    }
};

// A click on one of the program's own windows moves no caret in another application, so the tap
// reports none; a window that lets the pointer through, or a panel's margin outside the area it
// takes the pointer in, is the application's beneath.
TEST(AppModelTapHooks, AClickOnTheProgramsOwnWindowIsNoCaretMove) {
    LifecycleRig rig;
    auto owner = rig.tap().owner();
    ASSERT_TRUE(owner);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint o = screen.topLeft() + QPoint(20, 20);
    QWindow plain;
    plain.setGeometry(QRect(o, QSize(150, 80)));
    plain.show();
    QWindow through;
    through.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    through.setGeometry(QRect(o + QPoint(200, 0), QSize(150, 80)));
    through.show();
    SuggestionPanel panel(false);
    panel.setGeometry(QRect(o + QPoint(0, 120), QSize(150, 80)));
    panel.show();
    panel.takePointerIn(QRegion(20, 20, 110, 40));
    struct Case {
        const char* name;
        QPoint at;
        bool own;
    } cases[] = {
        {"a window of its own", o + QPoint(75, 40), true},
        {"a window that lets the pointer through", o + QPoint(275, 40), false},
        {"a panel where it takes the pointer", o + QPoint(75, 160), true},
        {"a panel's shadow margin", o + QPoint(5, 125), false},
        {"no window of its own", o + QPoint(275, 160), false},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.at);
        ASSERT_EQ(QCursor::pos(), c.at) << "the platform moves no pointer";
        EXPECT_EQ(owner->pointerOnOwnWindow(), c.own) << c.name;
    }
    // The tap hears the click on its own window as nothing, the one beside it as a move.
    std::vector<KeyboardTap::Input::Kind> heard;
    struct Listening final : KeyboardTap::Owner {
        std::shared_ptr<KeyboardTap::Owner> real;
        std::vector<KeyboardTap::Input::Kind>& heard;
        Listening(std::shared_ptr<KeyboardTap::Owner> r, std::vector<KeyboardTap::Input::Kind>& h) : real(std::move(r)), heard(h) {}
        void input(const KeyboardTap::Input& input, double) override { heard.push_back(input.kind); }
        bool suggestionsEnabled() override { return true; }
        bool hasSuggestion() override { return false; }
        std::optional<bool> acceptance(uint16_t, KeyFlags) override { return std::nullopt; }
        bool canAccept() override { return false; }
        KeyClaims claims() override { return {}; }
        bool passwordFieldFocused() override { return false; }
        void revoked() override {}
        bool pointerOnOwnWindow() override { return real->pointerOnOwnWindow(); }
    };
    rig.tap().setOwner(std::make_shared<Listening>(owner, heard));
    QCursor::setPos(o + QPoint(75, 40));
    rig.tap().pointer(KeyTapBackend::Pointer::click);
    EXPECT_TRUE(heard.empty());
    QCursor::setPos(o + QPoint(275, 40));
    rig.tap().pointer(KeyTapBackend::Pointer::click);
    EXPECT_EQ(heard, std::vector<KeyboardTap::Input::Kind>{KeyboardTap::Input::Kind::move});
}

}  // namespace

// ---- Construction and the start/stop pair

// The model makes none of the desktop's objects itself, nor wires the road's features: each seam
// left out is named.
TEST(AppModelLifecycle, EachDesktopSeamLeftOutIsNamed) {
    const std::vector<std::pair<std::string, std::function<void(AppModelSeams&)>>> cases = {
        {"keyTapBackend", [](AppModelSeams& s) { s.keyTapBackend = nullptr; }},
        {"focusSource", [](AppModelSeams& s) { s.focusSource = nullptr; }},
        {"reader", [](AppModelSeams& s) { s.reader = nullptr; }},
        {"sessionEvents", [](AppModelSeams& s) { s.sessionEvents = nullptr; }},
        {"contactCards", [](AppModelSeams& s) { s.contactCards = nullptr; }},
        {"folderWatch", [](AppModelSeams& s) { s.folderWatch = nullptr; }},
        {"textRecognition", [](AppModelSeams& s) { s.textRecognition = nullptr; }},
        {"systemEnding", [](AppModelSeams& s) { s.systemEnding = nullptr; }},
        {"replacementWaiting", [](AppModelSeams& s) { s.replacementWaiting = nullptr; }},
        {"permissions", [](AppModelSeams& s) { s.permissions = nullptr; }},
        {"buildRoad", [](AppModelSeams& s) { s.buildRoad = nullptr; }},
        {"composeRoad", [](AppModelSeams& s) { s.composeRoad = nullptr; }},
        {"buildTyping", [](AppModelSeams& s) { s.buildTyping = nullptr; }},
    };
    for (const auto& [name, leaveOut] : cases) {
        moxel::testing::DesktopFakes fakes;
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options);
        addDesktopServices(options);
        leaveOut(options.seams);
        try {
            AppModel model(std::move(options));
            ADD_FAILURE() << name << " left out was not noticed";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(AppModelLifecycle, ConstructionStartsNothing) {
    LifecycleRig rig;
    EXPECT_FALSE(rig.model->started());
    EXPECT_EQ(rig.fakes.backend->installs, 0);
    EXPECT_EQ(rig.fakes.focus->subscribes, 0);
    EXPECT_EQ(rig.fakes.session->subscribes, 0);
    EXPECT_EQ(rig.monitorsInstalled, 0);
    EXPECT_TRUE(rig.model->lifecycleTokens().empty());
    EXPECT_FALSE(rig.tap().running());
    EXPECT_FALSE(rig.model->overlay());
    EXPECT_EQ(rig.fakes.queue->pending(), 0u);
    // Reading the model's settings wrote nothing back.
    EXPECT_TRUE(rig.store->dictionaryRepresentation().empty());
}

// Each Quick window brings a QML engine and its loader thread (and, with the desktop's renderer,
// its graphics driver). At rest none is made: the slash menu's panel waits for the first pause in
// typing, the spinner at another application's caret and every other panel for their first show.
TEST(AppModelLifecycle, AtRestNoQuickWindowIsMade) {
    auto quickWindows = [] {
        int count = 0;
        for (QWindow* window : QGuiApplication::allWindows())
            if (qobject_cast<QQuickWindow*>(window)) ++count;
        return count;
    };
    const int before = quickWindows(), loaders = test::threadsNamed("QQmlThread");
    LifecycleRig rig;
    rig.model->start();
    rig.fakes.queue->drain();
    EXPECT_EQ(quickWindows(), before);
    EXPECT_EQ(test::threadsNamed("QQmlThread"), loaders);
}

namespace {

// The platform's script engine, counting the contexts made while it is installed.
struct LifecycleScripts final : ScriptEngine {
    std::shared_ptr<ScriptEngine> real = Platform::scripts();
    std::atomic<int> made{0};
    std::shared_ptr<ScriptContext> makeContext() override {
        ++made;
        return real->makeContext();
    }
};

}  // namespace

// The built-in checker is registered from its manifest: at rest no extension script has run,
// so no script context and no script worker is made until something calls the script.
TEST(AppModelLifecycle, AtRestNoExtensionScriptRuns) {
    auto scripts = std::make_shared<LifecycleScripts>();
    Platform::setScripts(scripts);
    const int workers = test::threadsNamed("script");
    {
        LifecycleRig rig;
        rig.model->start();
        ASSERT_TRUE(rig.checkerPublished()) << "the built-in checker was never published";
        EXPECT_EQ(scripts->made, 0) << "a script context at rest";
        EXPECT_EQ(test::threadsNamed("script"), workers) << "a script worker at rest";
        rig.model->stop();
    }
    Platform::setScripts(scripts->real);
}

// The libraries of work that comes later load with it: at rest, with the HTTP transport made as
// the program makes it at start and the extensions published, neither libcurl (with the TLS
// stacks it brings) nor JavaScriptCore is mapped.
TEST(AppModelLifecycle, AtRestTheNetworkAndScriptLibrariesWait) {
    ASSERT_TRUE(Platform::http());
    {
        LifecycleRig rig;
        rig.model->start();
        ASSERT_TRUE(rig.checkerPublished()) << "the built-in checker was never published";
        for (const char* library : {"libcurl.so", "libjavascriptcoregtk"})
            EXPECT_FALSE(test::libraryMapped(library)) << library << " at rest";
        rig.model->stop();
    }
}

TEST(AppModelLifecycle, TestRunKeepsItsStorageInAFreshTemporaryFolder) {
    LifecycleRig a(true, false), b(true, false);
    auto name = a.model->storageRoot().filename().string();
    EXPECT_EQ(name.rfind("AmberMoxel-tests-", 0), 0u) << name;
    EXPECT_EQ(a.model->storageRoot().parent_path(), std::filesystem::temp_directory_path());
    EXPECT_NE(a.model->storageRoot(), b.model->storageRoot());
    // The folder is only named, not made.
    EXPECT_FALSE(std::filesystem::exists(a.model->storageRoot()));
}

TEST(AppModelLifecycle, StartRegistersAndStopRemovesEveryObserver) {
    LifecycleRig rig;
    rig.model->start();
    EXPECT_TRUE(rig.model->started());
    EXPECT_EQ(rig.fakes.focus->subscribes, 1);
    EXPECT_EQ(rig.fakes.session->subscribes, 1);
    EXPECT_EQ(rig.monitorsInstalled, 1);
    EXPECT_TRUE(rig.model->ownKeysInstalled());
    EXPECT_FALSE(rig.model->lifecycleTokens().empty());
    EXPECT_TRUE(rig.tap().owner());

    // A lock that the desktop reported just before the stop is dropped when it comes due after.
    ASSERT_TRUE(rig.fakes.session->send(Event::screenLocked));
    rig.model->stop();
    int before = rig.invalidations();
    rig.fakes.queue->drain();
    EXPECT_EQ(rig.invalidations(), before);

    EXPECT_EQ(rig.fakes.session->unsubscribes, 1);
    EXPECT_FALSE(rig.fakes.session->deliver);
    EXPECT_EQ(rig.fakes.focus->unsubscribes, 1);
    EXPECT_FALSE(rig.fakes.focus->deliver);
    EXPECT_EQ(rig.monitorsRemoved, 1);
    EXPECT_FALSE(rig.monitor);
    EXPECT_FALSE(rig.model->ownKeysInstalled());
    EXPECT_TRUE(rig.model->lifecycleTokens().empty());
    EXPECT_FALSE(rig.tap().running());

    // A second stop, and a start after the stop, change nothing.
    rig.model->stop();
    rig.model->start();
    EXPECT_EQ(rig.fakes.session->subscribes, 1);
    EXPECT_EQ(rig.monitorsInstalled, 1);
}

TEST(AppModelLifecycle, TestRunModelBuildFeedNeverAsksTheHost) {
    LifecycleRig rig;
    rig.model->start();
    // The first refresh runs on a thread of its own; its failure comes back through the queue.
    while (!rig.model->modelBuildsFailure()) rig.fakes.queue->runNext();
    EXPECT_EQ(*rig.model->modelBuildsFailure(), "A test run never asks the host.");
    rig.model->stop();
}

TEST(AppModelLifecycle, PermissionGrantStartsTheTap) {
    LifecycleRig rig;
    rig.model->start();
    EXPECT_EQ(rig.fakes.backend->installs, 0);
    rig.fakes.grant(*rig.model);
    EXPECT_TRUE(rig.model->permissions().accessibilityGranted());
    // The tap asks on a thread of its own whether keys may be watched, then installs.
    while (rig.fakes.backend->installs == 0) rig.fakes.queue->runNext();
    rig.fakes.grant(*rig.model);
    EXPECT_EQ(rig.fakes.backend->installs, 1);
    EXPECT_TRUE(rig.model->permissions().keyboardReady());
    rig.model->stop();
    EXPECT_FALSE(rig.model->permissions().keyboardReady());
}

// ---- The key tap's hooks

TEST(AppModelTapHooks, KeysTypedInThisApplicationNeverReachThePipeline) {
    LifecycleRig rig;
    rig.model->start();
    auto typeAndWait = [&] {
        rig.tap().owner()->input(KeyboardTap::Input::typing("a"), rig.model->readClock());
        rig.advance(1);
        rig.model->fireDue();
    };
    rig.front = 7;
    typeAndWait();
    EXPECT_EQ(rig.reads(), 0);
    EXPECT_EQ(rig.tap().handlers().keyDown(KeyDown{KeyCode::deleteKey}), KeyVerdict::next);

    rig.front = 42;
    typeAndWait();
    EXPECT_EQ(rig.reads(), 1);
    EXPECT_FALSE(rig.wakes().empty());
    rig.model->stop();
}

// Typo fixing stays out of code editors and terminals: the real model's checks know them.
TEST(AppModelTapHooks, TypoChecksKnowCodeEditors) {
    LifecycleRig rig;
    TypoConditions& conditions = rig.model->typoChecks().conditions();
    EXPECT_TRUE(conditions.isCodeApp("code"));
    EXPECT_TRUE(conditions.isCodeApp("pycharm"));
    EXPECT_FALSE(conditions.isCodeApp("org.gnome.gedit"));
    EXPECT_FALSE(conditions.isCodeApp("Code")) << "application names are matched as written";
}

TEST(AppModelTapHooks, TypoFixingFollowsOnlyOtherApplicationsKeys) {
    LifecycleRig rig;
    rig.model->start();
    auto& typos = rig.model->typos();
    rig.front = 7;
    rig.tap().owner()->input(KeyboardTap::Input::typing("a"), rig.model->readClock());
    EXPECT_EQ(typos.epoch, 0);
    rig.front = 42;
    rig.tap().owner()->input(KeyboardTap::Input::typing("a"), rig.model->readClock());
    EXPECT_EQ(typos.epoch, 1);
    rig.tap().owner()->input(KeyboardTap::Input::newline(), rig.model->readClock());
    rig.tap().owner()->input(KeyboardTap::Input::move(), rig.model->readClock());
    EXPECT_EQ(typos.epoch, 3);
    // With no fix to put back, Backspace goes on to the application.
    EXPECT_EQ(rig.tap().handlers().keyDown(KeyDown{KeyCode::deleteKey}), KeyVerdict::next);
    rig.model->stop();
}

TEST(AppModelTapHooks, AnswerTable) {
    LifecycleRig rig;
    rig.model->setSelectionShortcut(KeyShortcut(1, KeyFlag::control | KeyFlag::option, "S"));
    rig.model->start();
    auto& tap = rig.tap();
    struct Case {
        const char* name;
        int front;
        uint16_t code;
        KeyFlags flags;
        bool taken;
    };
    const Case shortcuts[] = {
        {"control option S", 42, 1, KeyFlag::control | KeyFlag::option, true},
        {"with caps lock too", 42, 1, KeyFlag::control | KeyFlag::option | KeyFlag::capsLock, true},
        {"with function too", 42, 1, KeyFlag::control | KeyFlag::option | KeyFlag::function, true},
        {"control alone", 42, 1, KeyFlag::control, false},
        {"shift as well", 42, 1, KeyFlag::control | KeyFlag::option | KeyFlag::shift, false},
        {"another key", 42, 2, KeyFlag::control | KeyFlag::option, false},
        {"this application in front", 7, 1, KeyFlag::control | KeyFlag::option, false},
    };
    for (const auto& c : shortcuts) {
        rig.front = c.front;
        auto verdict = tap.handlers().keyDown(KeyDown{c.code, KeyFlag::set(c.flags)});
        EXPECT_EQ(verdict == KeyVerdict::swallow, c.taken) << c.name;
    }
    rig.front = 42;

    // The accept keys: whole for Control-F, the next word for Tab, nothing for other keys.
    auto& owner = *tap.owner();
    EXPECT_EQ(owner.acceptance(3, KeyFlag::control), std::optional<bool>(true));
    EXPECT_EQ(owner.acceptance(48, 0), std::optional<bool>(false));
    EXPECT_EQ(owner.acceptance(48, KeyFlag::shift), std::nullopt);
    EXPECT_EQ(owner.acceptance(0, 0), std::nullopt);

    EXPECT_TRUE(owner.suggestionsEnabled());
    rig.model->setPaused(true);
    EXPECT_FALSE(owner.suggestionsEnabled());
    rig.model->setPaused(false);

    // Nothing shown; the model's own key handlers are the fill card, Return over lit marks, the
    // notes list, a mark's tip, the hold-to-show key, the selection shortcut, the action menu,
    // Backspace after a typo fix, the caret menus and the keys the time saved hears of, in this
    // order. No card or menu holds Escape.
    EXPECT_FALSE(owner.hasSuggestion());
    EXPECT_FALSE(owner.canAccept());
    EXPECT_EQ(tap.handlers().handlers().size(), 10u);
    EXPECT_FALSE(tap.handlers().holdsEscape());
    // The shortcut above left the selection being read: a key typed now waits for the action
    // menu; once that is given up, no handler takes it.
    ASSERT_TRUE(rig.model->selectionMenu());
    EXPECT_TRUE(rig.model->selectionMenu()->opening());
    EXPECT_EQ(tap.handlers().keyDown(KeyDown{KeyCode::returnKey}), KeyVerdict::swallow);
    rig.model->selectionMenu()->close();
    EXPECT_EQ(tap.handlers().keyDown(KeyDown{KeyCode::returnKey}), KeyVerdict::next);
    rig.model->stop();
}

TEST(AppModelTapHooks, ClaimsFollowTheFixTheSuggestionAndTheShowChord) {
    LifecycleRig rig;
    rig.model->start();
    auto& tap = rig.tap();
    ASSERT_TRUE(tap.owner());
    auto claimed = [&](uint16_t code, KeyFlags flags) { return tap.owner()->claims().covers(code, flags); };

    // Nothing shown and no fix: Backspace, Escape and the accept keys reach the application.
    EXPECT_FALSE(claimed(KeyCode::deleteKey, 0));
    EXPECT_FALSE(claimed(KeyCode::escape, 0));
    EXPECT_FALSE(claimed(KeyCode::tab, 0));
    EXPECT_FALSE(claimed(3, KeyFlag::control));
    EXPECT_FALSE(tap.owner()->canAccept());

    // A typo fix just typed: Backspace alone is claimed to take it back.
    rig.model->typos().last = TypoFixes::Last{};
    EXPECT_TRUE(claimed(KeyCode::deleteKey, 0));
    EXPECT_FALSE(claimed(KeyCode::deleteKey, KeyFlag::shift));
    rig.model->typos().last.reset();
    EXPECT_FALSE(claimed(KeyCode::deleteKey, 0));

    // A chord as the show key is claimed so that its hold starts with the key down; the
    // standard modifier-only show key claims nothing.
    EXPECT_FALSE(claimed(2, KeyFlag::control | KeyFlag::shift));
    rig.model->setShowKey(ShowKey::ofChord(KeyShortcut(2, KeyFlag::control | KeyFlag::shift, "D")));
    EXPECT_TRUE(claimed(2, KeyFlag::control | KeyFlag::shift));
    rig.model->stop();
}

// The show chord held down remembers the application it was typed into, the one it is given back to.
TEST(AppModelTapHooks, HeldShowChordKnowsTheApplicationItCameFrom) {
    LifecycleRig rig;
    rig.model->start();
    KeyFlags flags = KeyFlag::control | KeyFlag::shift;
    rig.model->setShowKey(ShowKey::ofChord(KeyShortcut(2, flags, "D")));
    rig.front = 42;
    auto& watcher = rig.model->holdWatcher();
    watcher.modifiersChanged(flags, KeyCode::control);
    KeyEvent down;
    down.keyCode = 2;
    down.flags = flags;
    EXPECT_TRUE(watcher.keyDown(2, flags, false, &down));
    ASSERT_TRUE(watcher.held().has_value());
    EXPECT_EQ(watcher.held()->pid, 42);
    rig.model->stop();
}

TEST(AppModelTapHooks, ClaimsReachTheWindowSystemAfterKeyChanges) {
    LifecycleRig rig;
    rig.model->start();
    rig.fakes.grant(*rig.model);
    while (rig.fakes.backend->installs == 0) rig.fakes.queue->runNext();
    rig.fakes.queue->drain();
    KeyShortcut chord(2, KeyFlag::control | KeyFlag::shift, "D");
    EXPECT_FALSE(rig.fakes.backend->lastClaims().covers(chord.keyCode, chord.modifiers));
    rig.model->setShowKey(ShowKey::ofChord(chord));
    rig.fakes.queue->drain();
    EXPECT_TRUE(rig.fakes.backend->lastClaims().covers(chord.keyCode, chord.modifiers));
    rig.model->stop();
}

TEST(AppModelTapHooks, PasswordFieldInFocusMakesTheTapSecure) {
    LifecycleRig rig;
    rig.model->start();
    auto& tap = rig.tap();
    FieldSnapshot field;
    field.appName = "Writer";
    struct Step {
        const char* name;
        FieldRead read;
        bool password;
    };
    const Step steps[] = {
        {"a plain field", FieldRead::ready(field), false},
        {"a password field", FieldRead::blocked(AccessibilityReader::secureInputReason), true},
        // Refusals that say nothing of the field keep what was known.
        {"a read no longer wanted", FieldRead::blocked("The read was not wanted any more"), true},
        {"no field", FieldRead::blocked("No text field has the focus"), true},
        // An empty field was read past the password check.
        {"an empty field", FieldRead::blocked("Start typing to see a suggestion"), false},
        {"a password field again", FieldRead::blocked(AccessibilityReader::secureInputReason), true},
        {"a field again", FieldRead::ready(field), false},
        {"a drawn text", FieldRead::canvas(CanvasHost{}), false},
    };
    for (const auto& step : steps) {
        rig.model->notePasswordFocus(step.read);
        EXPECT_EQ(rig.model->passwordFocused(), step.password) << step.name;
        EXPECT_EQ(tap.secureInput(), step.password) << step.name;
    }
    rig.model->stop();
}

// Focus events can come after the keys typed into the field that took the focus from a password
// field: those keys went by as secure, and once a read finds a plain field they are asked about.
TEST(AppModelTapHooks, KeysHeldBackByAStalePasswordFocusAreAskedAboutOnceItClears) {
    struct Case {
        const char* name;
        bool keyWhileSecure;
        bool clickAfter;
        bool asks;
    };
    const Case cases[] = {
        {"a key held back", true, false, true},
        {"nothing typed", false, false, false},
        {"a click after the key", true, true, false},
    };
    for (const auto& c : cases) {
        LifecycleRig rig;
        rig.front = 42;
        rig.model->start();
        rig.fakes.grant(*rig.model);
        while (rig.fakes.backend->installs == 0) rig.fakes.queue->runNext();
        rig.fakes.queue->drain();
        auto& tap = rig.tap();
        rig.model->notePasswordFocus(FieldRead::blocked(AccessibilityReader::secureInputReason));
        ASSERT_TRUE(tap.secureInput()) << c.name;
        if (c.keyWhileSecure) {
            KeyEvent key;
            key.type = KeyEvent::Type::keyDown;
            key.keyCode = 0;
            key.text = "a";
            key.charactersIgnoringModifiers = "a";
            EXPECT_TRUE(tap.handle(key)) << c.name;
        }
        if (c.clickAfter) tap.pointer(KeyTapBackend::Pointer::click);
        rig.advance(1);
        rig.model->fireDue();
        const int before = rig.reads();
        FieldSnapshot field;
        field.appName = "Writer";
        rig.model->notePasswordFocus(FieldRead::ready(field));
        rig.advance(1);
        rig.model->fireDue();
        EXPECT_FALSE(tap.secureInput()) << c.name;
        EXPECT_EQ(rig.reads() > before, c.asks) << c.name;
        rig.model->stop();
    }
}

TEST(AppModelTapHooks, HoldWatcherHooksStandAsideWhileAShortcutIsRecorded) {
    LifecycleRig rig;
    // Registered at construction, before start(); the hold watcher's handler comes first.
    const auto& handlers = rig.tap().handlers();
    ASSERT_FALSE(handlers.handlers().empty());
    KeyEvent e;
    e.flags = KeyFlag::control | KeyFlag::option;
    rig.model->recordShortcut(ShortcutCapture::selection);
    EXPECT_EQ(handlers.handlers().front()->keyDown(KeyDown{49, KeyFlag::control | KeyFlag::option, false, " ", &e}),
              KeyVerdict::next);
    rig.model->stopRecordingShortcut();

    // The Globe key seen by the hold watcher is remembered.
    EXPECT_FALSE(rig.model->globeSeen());
    ASSERT_TRUE(rig.model->holdWatcher().onGlobe);
    rig.model->holdWatcher().onGlobe();
    EXPECT_TRUE(rig.model->globeSeen());
}

// ---- Readiness

TEST(AppModelReadiness, StatusTable) {
    struct Case {
        const char* name;
        ReadinessInputs in;
        MoxelStatus status;
        const char* line;
    };
    auto in = [](bool paused, bool loading, bool ready, bool downloading, bool access, bool keys, bool starting,
                 bool screen) {
        return ReadinessInputs{paused, loading, ready, downloading, access, keys, starting, screen};
    };
    const Case cases[] = {
        {"paused hides everything", in(true, false, false, false, false, false, false, false), MoxelStatus::paused,
         "Suggestions are off"},
        {"paused over a ready model", in(true, false, true, false, true, true, false, true), MoxelStatus::paused,
         "Suggestions are off"},
        {"loading hides missing access", in(false, true, false, false, false, false, false, false),
         MoxelStatus::loading, "Getting the model ready\u2026"},
        {"downloading the chosen model", in(false, false, false, true, true, true, false, true),
         MoxelStatus::downloading, "Downloading Moxel Small\u2026"},
        {"no model hides missing access", in(false, false, false, false, false, false, false, false),
         MoxelStatus::noModel, "Choose a model to start"},
        {"everything granted", in(false, false, true, false, true, true, false, true), MoxelStatus::ready,
         "Ready in your apps"},
        {"no screen recording", in(false, false, true, false, true, true, false, false), MoxelStatus::noScreen,
         "Needs screen reading for your apps"},
        {"tap starting", in(false, false, true, false, true, false, true, true), MoxelStatus::checking,
         "Checking access\u2026"},
        {"tap not running", in(false, false, true, false, true, false, false, true), MoxelStatus::noAccess,
         "Ready in the scratchpad"},
        {"no accessibility", in(false, false, true, false, false, true, false, true), MoxelStatus::noAccess,
         "Ready in the scratchpad"},
    };
    BuiltInModel small;
    small.id = "moxel-small";
    small.name = "Moxel Small";
    BuiltInModel other;
    other.id = "moxel-large";
    other.name = "Moxel Large";
    for (const auto& c : cases) {
        auto status = AppModel::status(c.in);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(AppModel::statusLine(status, {other, small}, "moxel-small"), c.line) << c.name;
    }
    // A chosen model missing from the catalogue.
    EXPECT_EQ(AppModel::statusLine(MoxelStatus::downloading, {other}, "moxel-small"), "Downloading On this computer\u2026");
}

TEST(AppModelReadiness, FollowsTheModelAndThePauseSwitch) {
    LifecycleRig rig;
    auto& m = *rig.model;
    EXPECT_EQ(m.moxelStatus(), MoxelStatus::noModel);
    EXPECT_FALSE(m.suggestionsOn());

    int changes = 0;
    QObject::connect(&m, &AppModel::readinessChanged, [&] { ++changes; });
    m.inference().setLoading(true);
    EXPECT_EQ(m.moxelStatus(), MoxelStatus::loading);
    EXPECT_TRUE(m.suggestionsOn());
    m.inference().setLoading(false);
    m.inference().setReady(true);
    EXPECT_EQ(m.moxelStatus(), MoxelStatus::noAccess);
    EXPECT_EQ(m.readiness(), "Ready in the scratchpad");
    EXPECT_TRUE(m.suggestionsOn());
    m.setPaused(true);
    EXPECT_EQ(m.moxelStatus(), MoxelStatus::paused);
    EXPECT_EQ(m.readinessText(), "Suggestions are off");
    EXPECT_FALSE(m.suggestionsOn());
    EXPECT_GE(changes, 3);
}

// ---- Sleep, wake, locking, session switches

TEST(AppModelSessionEvents, DropOrResumeAsEachEventAsks) {
    struct Case {
        Event event;
        bool drops;
        bool reloads;
    };
    const Case cases[] = {
        {Event::willSleep, true, false},        {Event::screensDidSleep, true, false},
        {Event::sessionResignedActive, true, false}, {Event::screenLocked, true, false},
        {Event::screensDidWake, true, false},   {Event::didWake, true, true},
        {Event::sessionBecameActive, true, true}, {Event::screenUnlocked, true, true},
    };
    for (const auto& c : cases) {
        LifecycleRig rig;
        rig.model->start();
        rig.model->inference().setReady(true);
        int before = rig.invalidations();
        rig.session(c.event);
        EXPECT_EQ(rig.invalidations() > before, c.drops) << int(c.event);
        EXPECT_EQ(rig.reloads(), c.reloads ? 1 : 0) << int(c.event);
        rig.model->stop();
    }
}

TEST(AppModelSessionEvents, ModelReloadsAtMostOnceInTwentySeconds) {
    LifecycleRig rig;
    rig.model->start();
    rig.model->inference().setReady(true);
    rig.session(Event::didWake);
    rig.advance(5);
    rig.session(Event::screenUnlocked);
    EXPECT_EQ(rig.reloads(), 1);
    rig.advance(16);
    rig.session(Event::sessionBecameActive);
    EXPECT_EQ(rig.reloads(), 2);
    // A model that is not ready is not reloaded.
    rig.model->inference().setReady(false);
    rig.advance(30);
    rig.session(Event::didWake);
    EXPECT_EQ(rig.reloads(), 2);
    rig.model->stop();
}

// ---- Service callbacks

TEST(AppModelCallbacks, ServiceReportsReachTheModel) {
    LifecycleRig rig;
    auto& m = *rig.model;
    // Errors of the services are shown unchanged.
    m.permissions().onError("Accessibility went away.");
    EXPECT_EQ(m.errorMessage(), std::optional<std::string>("Accessibility went away."));
    m.inference().onError("The model could not start.");
    EXPECT_EQ(m.errorMessage(), std::optional<std::string>("The model could not start."));

    // A permission change drops the suggestion and refreshes the typing activity.
    int before = rig.invalidations();
    auto activity = rig.activity.size();
    m.permissions().onChange();
    EXPECT_GT(rig.invalidations(), before);
    EXPECT_GT(rig.activity.size(), activity);

    // The inference center's reset drops the suggestion.
    before = rig.invalidations();
    m.inference().onReset();
    EXPECT_GT(rig.invalidations(), before);

    // Permissions ask the model whether the first run is over.
    EXPECT_FALSE(m.permissions().onboardingComplete());
    m.setOnboardingComplete(true);
    EXPECT_TRUE(m.permissions().onboardingComplete());
}
