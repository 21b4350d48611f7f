// The keyboard tap's decisions: which key becomes which input, which keys are swallowed in
// which state, what it claims from the window system, and how it starts, stops and ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cctype>
#include <future>
#include <map>
#include <stdexcept>

#include "App/AppMainQueue.h"
#include "FakeBackend.h"
#include "ModifierFlags.h"
#include "support/FakeKeyTrust.h"
#include "support/ThreadNames.h"
#include "Keyboard/KeyboardTap.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/MainQueue.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {
namespace {

using Input = KeyboardTap::Input;
using testing::FakeBackend;
using testing::FakeReplayer;
using testing::Command;
using testing::Control;
using testing::Option;
using testing::Shift;

KeyEvent down(uint16_t code, KeyFlags flags = 0, std::string text = "", bool repeat = false) {
    KeyEvent e;
    e.keyCode = code;
    e.flags = flags;
    e.text = text;
    // Both text fields get the same string, so a test need not know which of them the code under
    // test reads.
    e.charactersIgnoringModifiers = text;
    e.autorepeat = repeat;
    return e;
}

// For key-ups and modifier changes, which carry no text here; only the type differs from what
// down() builds.
KeyEvent of(KeyEvent::Type type, uint16_t code, KeyFlags flags = 0) {
    KeyEvent e = down(code, flags);
    e.type = type;
    return e;
}

// What the owner answers.
struct TapState {
    // The defaults describe a quiet state: suggestions on, nothing open, no password field. A case
    // sets only what differs from that.
    bool fillOpen = false, litReturn = false, heldChord = false, selection = false, actionMenu = false;
    bool snippet = false, mark = false, backspace = false, canAccept = false, menuKey = false;
    bool hasSuggestion = false, menuOpen = false, keyReleased = false, secure = false, enabled = true;
    // Empty means that Tab is no accept key at all. A value makes it one and becomes the argument
    // of Input::accept, so false is an answer of its own and not a no.
    std::optional<bool> acceptance;  // for Tab (whole: false) only
};

// A real tap with its surroundings replaced. Work for the main thread waits in the manual queue
// until a test runs it, which lets the tests tell what is reported inside handle() from what comes
// later.
class Tap : public ::testing::Test {
protected:
    Tap() {
        backend = std::make_shared<FakeBackend>();
        clock = std::make_shared<ManualClock>(duration(100.0));
        queue = std::make_shared<ManualMainQueue>();
        KeyboardTap::Dependencies seams;
        seams.mainQueue = queue;
        seams.backend = backend;
        seams.clock = clock;
        // The lambdas look at the members on each call, so a test changes an answer in the middle
        // of a run by assigning to trusted, fresh or stamp.
        seams.trust = std::make_shared<FakeKeyTrust>([this] { return trusted.load(); }, [this] { return fresh(); },
                                                     [this] { return std::optional<int64_t>(stamp.load()); });
        seams.ending = std::make_shared<FakeProcessEnd>([this] { ended = true; });
        // On the fixture's clock, but advancing that clock is not enough: a test also calls
        // runDue() to run what has fallen due.
        timers = std::make_shared<ClockDelayedWork>(clock);
        seams.timers = timers;
        tap = std::make_unique<KeyboardTap>(seams);
        wire();
    }
    // The tap goes first, by hand. Left to the member order it would outlive trusted, fresh and
    // stamp, which are declared after it and which its threads may still ask.
    ~Tap() override { tap.reset(); }

    // The owner and the features' handlers, in the order the app model registers them, each
    // answering from `s` and noting what it was asked.
    struct Owner final : KeyboardTap::Owner {
        explicit Owner(Tap& t) : t(t) {}
        Tap& t;
        void input(const Input& i, double time) override {
            t.inputs.push_back(i);
            t.times.push_back(time);
        }
        bool suggestionsEnabled() override { return t.ask("suggestionsEnabled", t.s.enabled); }
        bool hasSuggestion() override { return t.ask("hasSuggestion", t.s.hasSuggestion); }
        // Answers for plain Tab alone, so Tab with a modifier or another key is no accept key even
        // while a test has acceptance set.
        std::optional<bool> acceptance(uint16_t code, KeyFlags mods) override {
            t.asked.push_back("acceptance");
            return code == KeyCode::tab && mods == 0 ? t.s.acceptance : std::nullopt;
        }
        bool canAccept() override { return t.ask("canAccept", t.s.canAccept); }
        // Without claimsOf the owner claims nothing; tests about claims set it, mostly to
        // standardClaims() of a state they then change.
        KeyClaims claims() override { return t.claimsOf ? t.claimsOf() : KeyClaims{}; }
        bool passwordFieldFocused() override { return t.ask("secureInput", t.s.secure); }
        void revoked() override { t.calls.push_back("revoked"); }
    };
    // One handler standing for all the features, checking in their order.
    struct Features final : KeyHandler {
        explicit Features(Tap& t) : t(t) {}
        Tap& t;
        // The three verdicts differ in what the tap does next. Swallow keeps the key from the
        // application, pass sends it on with no input reported, as with Command V over the fill
        // card, and next leaves it to the tap's own rules for accepting, Escape and typing.
        KeyVerdict keyDown(const KeyDown& k) override {
            const bool coc = k.modifiers & KeyFlag::controlOrCommand;
            // Option makes the difference between the two tests. The fill card gives way to
            // Control and Command only, so letters typed with Option reach it; the action menu
            // gives way to Option as well.
            const bool cooc = k.modifiers & KeyFlag::controlOptionOrCommand;
            if (t.ask("fillOpen", t.s.fillOpen)) {
                if (coc) {
                    t.calls.push_back("fillAbandoned");
                    return KeyVerdict::pass;
                }
                t.calls.push_back("fillKey " + std::to_string(k.code) + " " + k.text);
                return KeyVerdict::swallow;
            }
            bool isReturn = k.code == KeyCode::returnKey || k.code == KeyCode::keypadEnter;
            if (isReturn && !k.repeat && t.ask("litReturn", t.s.litReturn)) return KeyVerdict::swallow;
            if (t.ask("heldChord", t.s.heldChord)) return KeyVerdict::swallow;
            if (t.ask("selectionShortcut", t.s.selection)) return KeyVerdict::swallow;
            if (t.ask("actionMenuOpen", t.s.actionMenu) && !cooc) {
                t.calls.push_back("actionMenuKey " + std::to_string(k.code) + " " + k.text);
                return KeyVerdict::swallow;
            }
            // Asked before the mark, so a snippet gets Tab first when both are there. Control Tab
            // skips the snippet and can still reach the mark, which looks at no modifiers.
            if (k.code == KeyCode::tab && !cooc && t.ask(k.modifiers & KeyFlag::shift ? "snippetKey shift" : "snippetKey", t.s.snippet))
                return KeyVerdict::swallow;
            if ((k.code == KeyCode::escape || k.code == KeyCode::tab) && !k.repeat && t.ask("markKey", t.s.mark))
                return KeyVerdict::swallow;
            // Only a first, plain press takes a fix back. With Shift, or as a repeat, the key goes
            // on as ordinary deleting.
            if (k.code == KeyCode::deleteKey && k.modifiers == 0 && !k.repeat && t.ask("backspace", t.s.backspace))
                return KeyVerdict::swallow;
            // The caret menus: their keys while one is open; Delete held goes to the menu too.
            if (k.repeat) {
                if ((k.code == KeyCode::down || k.code == KeyCode::up) && t.ask("menuKey", t.s.menuKey))
                    return KeyVerdict::swallow;
                // Noted but not swallowed: a held Delete still reaches the application and is
                // reported as a repeat.
                if (k.code == KeyCode::deleteKey || k.code == KeyCode::forwardDelete) t.calls.push_back("menuDelete");
            } else if (!cooc && KeyCode::isMenuKey(k.code) && t.ask("menuKey", t.s.menuKey)) {
                return KeyVerdict::swallow;
            }
            // Compared for equality, not as a bit test, so Shift Command Z does not count as undo.
            if (k.modifiers == KeyFlag::command && KeyboardTap::isUndo(k.code, k.text)) {
                // Posted instead of noted on the spot, so it happens after the key has gone on to
                // the application, and shows up in calls only once the queue is drained.
                t.queue->post([&t = t] { t.calls.push_back("undo"); });
            }
            return KeyVerdict::next;
        }
        bool keyUp(uint16_t) override { return t.ask("keyReleased", t.s.keyReleased); }
        void modifiersChanged(KeyFlags f, uint16_t code) override {
            t.calls.push_back("modifiersChanged " + std::to_string(f) + " " + std::to_string(code));
        }
        // Lets the tap swallow Escape for an open menu although keyDown() returned next for it.
        bool holdsEscape() override { return t.ask("menuOpen", t.s.menuOpen); }
    };

    void wire() {
        tap->setOwner(std::make_shared<Owner>(*this));
        // One object at the first place answers for the other features too, in the order its own
        // checks have. A log line that names the place of a taken key therefore names the fill
        // card.
        tap->handlers().add(KeyPlace::fillCard, std::make_shared<Features>(*this));
    }

    // Each question is noted, whatever the answer. An empty list proves that the tap let a key
    // through without consulting anyone.
    bool ask(const char* hook, bool answer) {
        asked.push_back(hook);
        return answer;
    }

    // Installs the tap through a trust probe that says yes.
    void run() {
        // The probe runs off the main thread and its answer comes through the queue, so start()
        // can only say that it is asking; the tap is installed when that answer runs.
        ASSERT_EQ(tap->start(), KeyboardTap::Start::asking);
        queue->runNext();
        ASSERT_TRUE(tap->running());
    }

    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
    std::shared_ptr<ClockDelayedWork> timers;
    std::unique_ptr<KeyboardTap> tap;
    // Atomic because the tap asks from its probe and watch threads while the test thread assigns.
    std::atomic<bool> trusted{true};
    std::function<bool()> fresh = [] { return true; };
    std::atomic<int64_t> stamp{1};
    std::atomic<bool> ended{false};

    TapState s;
    std::function<KeyClaims()> claimsOf;  // the owner's claims
    std::vector<Input> inputs;
    std::vector<double> times;
    std::vector<std::string> calls;
    std::vector<std::string> asked;
};

// Names for what handle() returns: true lets the key go on to the application.
constexpr bool PASS = true, SWALLOW = false;

// The tap makes no backend of its own and asks no display whether keys may be watched.
TEST(TapSeams, BackendAndTrustChecksAreRequired) {
    const std::vector<std::pair<const char*, std::function<void(KeyboardTap::Dependencies&)>>> cases = {
        {"backend", [](KeyboardTap::Dependencies& s) { s.backend = nullptr; }},
        {"trust", [](KeyboardTap::Dependencies& s) { s.trust = nullptr; }},
    };
    for (const auto& [name, leaveOut] : cases) {
        KeyboardTap::Dependencies seams;
        seams.mainQueue = std::make_shared<ManualMainQueue>();
        seams.backend = std::make_shared<FakeBackend>();
        seams.trust = std::make_shared<FakeKeyTrust>();
        // Each case starts from the same filled set and takes out one seam, so the name in the
        // message tells which one was not missed.
        leaveOut(seams);
        EXPECT_THROW(KeyboardTap{seams}, std::invalid_argument) << name;
    }
}

TEST_F(Tap, WhichKeyBecomesWhichInputAndWhatIsSwallowed) {
    TapState accepting;
    // Set to false, which makes Tab an accept key for the next word; leaving it empty would make
    // Tab an ordinary key.
    accepting.acceptance = false;
    accepting.canAccept = true;
    TapState acceptNotNow = accepting;
    acceptNotNow.canAccept = false;
    TapState suggestion;
    suggestion.hasSuggestion = true;
    TapState menu;
    menu.menuOpen = true;
    TapState menuKeys;
    menuKeys.menuKey = true;
    TapState fill;
    fill.fillOpen = true;
    TapState lit;
    lit.litReturn = true;
    TapState chord;
    chord.heldChord = true;
    TapState selection;
    selection.selection = true;
    TapState actionMenu;
    actionMenu.actionMenu = true;
    TapState snippet;
    snippet.snippet = true;
    TapState mark;
    mark.mark = true;
    TapState fix;
    fix.backspace = true;
    TapState secure;
    secure.secure = true;

    // Two lists, because the moment counts: atOnce is reported inside handle(), later only when
    // the queue runs. A typed letter has to reach the application before anyone reads the field,
    // so it comes later; an accept key that is swallowed can be reported at once.
    struct Case {
        const char* name;
        TapState state;
        KeyEvent event;
        bool pass;
        std::vector<Input> atOnce;
        std::vector<Input> later;
        std::vector<std::string> calls;
    } cases[] = {
        {"letter", {}, down(0, 0, "a"), PASS, {}, {Input::typing("a")}, {}},
        {"shifted letter", {}, down(0, Shift, "A"), PASS, {}, {Input::typing("A")}, {}},
        {"letter repeat", {}, down(0, 0, "a", true), PASS, {}, {Input::repeated()}, {}},
        {"delete", {}, down(KeyCode::deleteKey, 0, "\b"), PASS, {}, {Input::typing("\b")}, {}},
        {"forward delete", {}, down(KeyCode::forwardDelete), PASS, {}, {Input::typing("\b")}, {}},
        {"delete repeat", {}, down(KeyCode::deleteKey, 0, "\b", true), PASS, {}, {Input::repeated()}, {"menuDelete"}},
        {"dead key", {}, down(14, Option, ""), PASS, {}, {Input::typing("")}, {}},
        {"control letter", {}, down(0, Control, "a"), PASS, {}, {Input::move()}, {}},
        {"command letter", {}, down(8, Command, "c"), PASS, {}, {Input::move()}, {}},
        {"command z", {}, down(KeyCode::z, Command, "z"), PASS, {}, {Input::move()}, {"undo"}},
        {"shift command z", {}, down(KeyCode::z, Shift | Command, "Z"), PASS, {}, {Input::move()}, {}},
        {"arrow", {}, down(KeyCode::left), PASS, {}, {Input::move()}, {}},
        {"return", {}, down(KeyCode::returnKey, 0, "\r"), PASS, {}, {Input::newline()}, {}},
        {"shift return", {}, down(KeyCode::returnKey, Shift, "\r"), PASS, {}, {Input::newline()}, {}},
        {"option enter", {}, down(KeyCode::keypadEnter, Option, "\r"), PASS, {}, {Input::newline()}, {}},
        {"command return", {}, down(KeyCode::returnKey, Command, "\r"), PASS, {}, {Input::move()}, {}},
        {"manual", {}, down(KeyCode::space, Control | Option, " "), SWALLOW, {Input::manual()}, {}, {}},
        {"manual the application already has", {}, [] { KeyEvent e = down(KeyCode::space, Control | Option, " "); e.passedOn = true; return e; }(),
         PASS, {}, {Input::move()}, {}},
        {"control space", {}, down(KeyCode::space, Control, " "), PASS, {}, {Input::move()}, {}},
        {"tab accepts the next word", accepting, down(KeyCode::tab, 0, "\t"), SWALLOW, {Input::accept(false)}, {}, {}},
        {"held tab accepts again", accepting, down(KeyCode::tab, 0, "\t", true), SWALLOW, {Input::accept(false)}, {}, {}},
        {"tab when nothing can be accepted", acceptNotNow, down(KeyCode::tab, 0, "\t"), PASS, {}, {Input::move()}, {}},
        // Its claim was not in place yet: the application has the key, and nothing is accepted.
        {"tab the application already has", accepting, [] { KeyEvent e = down(KeyCode::tab, 0, "\t"); e.passedOn = true; return e; }(),
         PASS, {}, {Input::move()}, {}},
        {"escape, nothing shown", {}, down(KeyCode::escape), PASS, {Input::escape()}, {}, {}},
        {"escape, suggestion shown", suggestion, down(KeyCode::escape), SWALLOW, {Input::escape()}, {}, {}},
        {"escape, menu open", menu, down(KeyCode::escape), SWALLOW, {Input::escape()}, {}, {}},
        {"escape repeat, suggestion shown", suggestion, down(KeyCode::escape, 0, "", true), SWALLOW, {Input::escape()}, {}, {}},
        {"down in a menu", menuKeys, down(KeyCode::down), SWALLOW, {}, {}, {}},
        {"down repeat in a menu", menuKeys, down(KeyCode::down, 0, "", true), SWALLOW, {}, {}, {}},
        {"command down with a menu", menuKeys, down(KeyCode::down, Command), PASS, {}, {Input::move()}, {}},
        {"fill card takes a letter", fill, down(0, 0, "a"), SWALLOW, {}, {}, {"fillKey 0 a"}},
        {"fill card takes escape", fill, down(KeyCode::escape), SWALLOW, {}, {}, {"fillKey 53 "}},
        {"command v abandons the fill card", fill, down(9, Command, "v"), PASS, {}, {}, {"fillAbandoned"}},
        {"lit return fixes the marks", lit, down(KeyCode::returnKey, 0, "\r"), SWALLOW, {}, {}, {}},
        {"lit return repeat", lit, down(KeyCode::returnKey, 0, "\r", true), PASS, {}, {Input::repeated()}, {}},
        {"held chord", chord, down(KeyCode::j, Control, "j"), SWALLOW, {}, {}, {}},
        {"selection shortcut", selection, down(KeyCode::k, Control | Option, "k"), SWALLOW, {}, {}, {}},
        {"action menu takes a letter", actionMenu, down(0, Shift, "A"), SWALLOW, {}, {}, {"actionMenuKey 0 A"}},
        {"action menu leaves option keys", actionMenu, down(0, Option, "a"), PASS, {}, {Input::typing("a")}, {}},
        {"snippet tab", snippet, down(KeyCode::tab, 0, "\t"), SWALLOW, {}, {}, {}},
        {"snippet shift tab", snippet, down(KeyCode::tab, Shift, "\t"), SWALLOW, {}, {}, {}},
        {"control tab skips the snippet", snippet, down(KeyCode::tab, Control, "\t"), PASS, {}, {Input::move()}, {}},
        {"mark takes escape", mark, down(KeyCode::escape), SWALLOW, {}, {}, {}},
        {"mark takes control tab", mark, down(KeyCode::tab, Control), SWALLOW, {}, {}, {}},
        {"backspace takes a fix back", fix, down(KeyCode::deleteKey, 0, "\b"), SWALLOW, {}, {}, {}},
        {"shift delete is typing", fix, down(KeyCode::deleteKey, Shift, "\b"), PASS, {}, {Input::typing("\b")}, {}},
        {"secure input", secure, down(0, 0, "a"), PASS, {Input::move()}, {}, {}},
        {"secure input, accept key", [&] { TapState x = accepting; x.secure = true; return x; }(),
         down(KeyCode::tab, 0, "\t"), PASS, {Input::move()}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced as a whole, so no flag of the case before leaks into this one.
        s = c.state;
        inputs.clear();
        calls.clear();
        times.clear();
        // Gives each case a time of its own, so an input reported with the time of an earlier key
        // would fail the check at the end.
        clock->advance(duration(0.25));
        EXPECT_EQ(tap->handle(c.event), c.pass);
        EXPECT_EQ(inputs, c.atOnce) << "reported at once";
        queue->drain();
        // The queue appends to the same list, so whatever follows the inputs reported at once was
        // added by the drain.
        std::vector<Input> later(inputs.begin() + std::ptrdiff_t(c.atOnce.size()), inputs.end());
        EXPECT_EQ(later, c.later) << "reported after the key went on";
        EXPECT_EQ(calls, c.calls);
        for (double t : times) EXPECT_DOUBLE_EQ(t, seconds(clock->now()));
    }
}

TEST_F(Tap, OwnKeysAndPausedSuggestionsPassUnlookedAt) {
    // Everything that could take a key is switched on, so a single look at one of our own keys
    // would leave a trace in asked or inputs.
    s.fillOpen = s.canAccept = s.hasSuggestion = s.menuOpen = s.actionMenu = true;
    s.acceptance = true;
    KeyEvent own = down(KeyCode::tab, 0, "\t");
    own.own = true;
    for (auto type : {KeyEvent::Type::keyDown, KeyEvent::Type::keyUp, KeyEvent::Type::flagsChanged}) {
        own.type = type;
        EXPECT_TRUE(tap->handle(own));
    }
    queue->drain();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(inputs.empty());

    s.enabled = false;
    EXPECT_TRUE(tap->handle(down(KeyCode::escape)));
    EXPECT_TRUE(tap->handle(of(KeyEvent::Type::keyUp, KeyCode::escape)));
    tap->pointer(KeyTapBackend::Pointer::click);
    queue->drain();
    // Three events, three questions: the key down, the key up and the click each ask whether
    // suggestions are enabled and stop there.
    EXPECT_EQ(asked, (std::vector<std::string>(3, "suggestionsEnabled")));
    EXPECT_TRUE(inputs.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(Tap, KeyUpsAndModifierChanges) {
    s.keyReleased = true;
    EXPECT_FALSE(tap->handle(of(KeyEvent::Type::keyUp, KeyCode::j)));
    s.keyReleased = false;
    EXPECT_TRUE(tap->handle(of(KeyEvent::Type::keyUp, KeyCode::j)));
    EXPECT_TRUE(tap->handle(of(KeyEvent::Type::flagsChanged, KeyCode::function, KeyFlag::function | Shift)));
    // 8519680 is the function and Shift flags joined, and 63 is the code of the function key.
    // Handlers get the state after the change together with the key that caused it.
    EXPECT_EQ(calls, (std::vector<std::string>{"modifiersChanged 8519680 63"}));
    // In a password field the handlers are left out altogether: the release passes although
    // keyReleased would swallow it, and the modifier change is not handed on.
    s.secure = true;
    s.keyReleased = true;
    calls.clear();
    EXPECT_TRUE(tap->handle(of(KeyEvent::Type::keyUp, KeyCode::j)));
    EXPECT_TRUE(tap->handle(of(KeyEvent::Type::flagsChanged, KeyCode::shift, Shift)));
    EXPECT_TRUE(calls.empty());
    queue->drain();
    EXPECT_TRUE(inputs.empty());
}

// A feature that throws on a key (an empty callback called) costs that key alone: it goes on to
// the application, the error is logged, and the next key is handled as ever.
TEST_F(Tap, AKeyWhoseHandlerThrowsGoesToTheApplicationAndTheTapGoesOn) {
    struct Throwing final : KeyHandler {
        KeyVerdict keyDown(const KeyDown& k) override {
            // Calling an empty std::function throws std::bad_function_call. Tab gets this far
            // because the handler registered by the fixture answers next for it.
            if (k.code == KeyCode::tab) std::function<void()>{}();
            return KeyVerdict::next;
        }
    };
    tap->handlers().add(KeyPlace::caretMenus, std::make_shared<Throwing>());
    std::vector<std::string> logged;
    Log::setSink([&](Log::Level level, std::string_view area, std::string_view) {
        if (level == Log::Level::error) logged.emplace_back(area);
    });
    run();
    s.hasSuggestion = true;
    // Goes in through the callback the tap gave its backend, the way keys arrive in use, and not
    // through handle().
    EXPECT_TRUE(backend->callbacks.onKey(down(KeyCode::tab, 0, "\t"))) << "passed on";
    EXPECT_FALSE(backend->callbacks.onKey(down(KeyCode::escape))) << "the next key is decided as ever";
    // Taken off before the checks, because the sink writes into a local of this test.
    Log::setSink({});
    EXPECT_EQ(logged, std::vector<std::string>{"MAIN"});
    queue->drain();
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.back().kind, Input::Kind::escape);
    EXPECT_TRUE(tap->running());
}

// A claimed Escape that leaves the grey text where it is says why in the log: a feature took
// it, or nothing was left to dismiss when it came. One that dismisses says nothing.
TEST_F(Tap, AClaimedEscapeThatDismissesNothingSaysWhy) {
    struct Case {
        const char* name;
        bool featureTakes, suggestion;
        std::string logged;  // a part of the line, "" for none
    };
    for (const Case& c : {Case{"a feature takes it", true, true, "Escape went to the fill card"},
                          Case{"nothing left to dismiss", false, false, "nothing was there to dismiss"},
                          Case{"it dismisses the grey text", false, true, ""}}) {
        SCOPED_TRACE(c.name);
        s = TapState{};
        s.mark = c.featureTakes;
        s.hasSuggestion = c.suggestion;
        std::vector<std::string> logged;
        Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
            if (area == "KEYS") logged.emplace_back(message);
        });
        KeyEvent escape = down(KeyCode::escape);
        // Marks the key as one that came through our own claim. Only then is it worth a line that
        // Escape was taken from the application and dismissed nothing.
        escape.grabbed = true;
        tap->handle(escape);
        Log::setSink({});
        if (c.logged.empty()) {
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
        }
    }
}

// With nobody to answer, the accept key and the manual shortcut go through as well, and the drain
// shows that no report was left waiting.
TEST_F(Tap, WithoutAnOwnerEveryKeyIsPassedOnAndNothingReported) {
    tap->setOwner(nullptr);
    EXPECT_TRUE(tap->handle(down(KeyCode::tab, 0, "\t")));
    EXPECT_TRUE(tap->handle(down(KeyCode::escape)));
    EXPECT_TRUE(tap->handle(down(KeyCode::space, Control | Option, " ")));
    queue->drain();
    EXPECT_TRUE(inputs.empty());
}

TEST_F(Tap, EveryKeyTheUserPressesCountsAsASessionInput) {
    run();
    KeyEvent own = down(0, 0, "a");
    own.own = true;
    TapState accepting;
    accepting.acceptance = false;
    accepting.canAccept = true;
    TapState paused;
    paused.enabled = false;
    TapState secure;
    secure.secure = true;
    struct Case {
        const char* name;
        TapState state;
        KeyEvent event;
        int64_t counted;
    } cases[] = {
        {"letter", {}, down(0, 0, "a"), 1},
        {"repeat", {}, down(0, 0, "a", true), 1},
        {"swallowed accept key", accepting, down(KeyCode::tab), 1},
        {"suggestions paused", paused, down(0, 0, "a"), 1},
        {"secure input", secure, down(0), 1},
        {"our own posted key", {}, own, 0},
        {"key up", {}, of(KeyEvent::Type::keyUp, 0), 0},
        {"modifier", {}, of(KeyEvent::Type::flagsChanged, KeyCode::shift, Shift), 0},
    };
    for (const auto& c : cases) {
        s = c.state;
        // The counter belongs to the process and other tests add to it, so only the difference
        // across one key is compared.
        int64_t before = SessionInputs::count();
        tap->handle(c.event);
        EXPECT_EQ(SessionInputs::count() - before, c.counted) << c.name;
    }
}

TEST_F(Tap, InputsKeepTheOrderOfTheirKeysWhenTheMainThreadFallsBehind) {
    // A letter's typing is reported after its callback; an accept key decided before that
    // report ran still comes after it, and so do a click and a manual request.
    run();
    s.acceptance = false;
    s.canAccept = true;
    EXPECT_EQ(tap->handle(down(0, 0, "y")), PASS);
    EXPECT_EQ(tap->handle(down(KeyCode::tab)), SWALLOW);
    // The typing of "y" was still waiting in the queue when Tab was decided. It is reported first,
    // ahead of its turn, because accepting against a text without the "y" would put the suggestion
    // in the wrong place.
    EXPECT_EQ(inputs, (std::vector<Input>{Input::typing("y"), Input::accept(false)}));
    EXPECT_EQ(tap->handle(down(0, 0, "z")), PASS);
    tap->pointer(KeyTapBackend::Pointer::click);
    EXPECT_EQ(tap->handle(down(0, 0, "w")), PASS);
    EXPECT_EQ(tap->handle(down(KeyCode::space, Control | Option, " ")), SWALLOW);
    queue->drain();
    // Draining adds no second "y": a report that was brought forward is not made again when its
    // turn in the queue comes.
    EXPECT_EQ(inputs, (std::vector<Input>{Input::typing("y"), Input::accept(false), Input::typing("z"), Input::move(),
                                          Input::typing("w"), Input::manual()}));
}

TEST_F(Tap, ScrollsAreThinnedClicksAreNot) {
    tap->pointer(KeyTapBackend::Pointer::scroll);
    clock->advance(duration(0.1));
    tap->pointer(KeyTapBackend::Pointer::scroll);
    clock->advance(duration(0.1));
    tap->pointer(KeyTapBackend::Pointer::scroll);
    tap->pointer(KeyTapBackend::Pointer::click);
    tap->pointer(KeyTapBackend::Pointer::click);
    // Four moves out of five events: both clicks and two of the three scrolls, which came a tenth
    // of a second apart. Pointer events are reported without a drain when no key is waiting.
    EXPECT_EQ(inputs, std::vector<Input>(4, Input::move()));
}

// The letter typed decides and the code only helps out. Code 13 typing "z" is undo on a layout
// that has Z there, and code 6 typing "y" is not. With no text, or a control character like \x1a,
// the code alone counts, so 6 is undo and 16 is not.
TEST_F(Tap, UndoTextRule) {
    struct Case {
        int64_t code;
        std::string text;
        bool undo;
    } cases[] = {{6, "z", true}, {6, "Z", true}, {13, "z", true}, {6, "", true}, {6, "\x1a", true},
                 {6, "y", false}, {6, "\u00F6", false}, {16, "y", false}, {16, "", false}};
    for (const auto& c : cases) EXPECT_EQ(KeyboardTap::isUndo(c.code, c.text), c.undo) << c.code << " " << c.text;
}

TEST(KeyClaims, WhichKeysAreClaimedInWhichState) {
    using K = KeyClaim;
    // Two accept keys of different shape, one plain and one with Option, to see that a claim
    // carries the modifiers of its key.
    AcceptKey tab(KeyCode::tab, 0, "\u21E5"), word(KeyCode::right, Option, "\u2325\u2192");
    K manual{KeyCode::space, Control | Option, false};
    struct Case {
        const char* name;
        ClaimState state;
        std::vector<K> keys;
    } cases[] = {
        {"nothing going on", {}, {manual}},
        {"accept keys while a suggestion can be taken",
         [&] { ClaimState x; x.canAccept = true; x.hasSuggestion = true; x.acceptKeys = {tab, word}; return x; }(),
         {manual, {KeyCode::tab, 0, false}, {KeyCode::right, Option, false}, {KeyCode::escape, 0, false}}},
        {"accept keys are not claimed when nothing can be accepted",
         [&] { ClaimState x; x.acceptKeys = {tab}; return x; }(), {manual}},
        {"a pending fix claims Delete",
         [&] { ClaimState x; x.fixPending = true; return x; }(), {manual, {KeyCode::deleteKey, 0, false}}},
        {"shortcuts are claimed always",
         [&] {
             ClaimState x;
             x.selectionShortcut = KeyShortcut(KeyCode::k, Control | Option, "K");
             x.showChord = KeyShortcut(KeyCode::j, Control, "J");
             return x;
         }(),
         {manual, {KeyCode::k, Control | Option, false}, {KeyCode::j, Control, false}}},
        {"menu keys", [&] { ClaimState x; x.menuOpen = true; return x; }(),
         {manual, {KeyCode::down, 0, false}, {KeyCode::down, Shift, false}, {KeyCode::up, 0, false}, {KeyCode::up, Shift, false},
          {KeyCode::returnKey, 0, false}, {KeyCode::returnKey, Shift, false}, {KeyCode::keypadEnter, 0, false},
          {KeyCode::keypadEnter, Shift, false}, {KeyCode::escape, 0, false}}},
        {"the notes list's footer keys", [&] { ClaimState x; x.notesOpen = true; return x; }(),
         {manual, {KeyCode::returnKey, 0, false}, {KeyCode::keypadEnter, 0, false}, {KeyCode::up, 0, false},
          {KeyCode::down, 0, false}, {KeyCode::escape, 0, false}}},
        {"lit marks and a mark at the caret",
         [&] { ClaimState x; x.litReturn = true; x.markAtCaret = true; x.snippetActive = true; return x; }(),
         {manual, {KeyCode::returnKey, 0, true}, {KeyCode::keypadEnter, 0, true}, {KeyCode::escape, 0, false},
          {KeyCode::tab, 0, false}, {KeyCode::tab, Shift, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyClaims claims = standardClaims(c.state);
        // Compared as lists, so the order counts too; the manual shortcut comes first in each of
        // them.
        EXPECT_EQ(claims.keys, c.keys);
        EXPECT_FALSE(claims.withoutControlOrCommand);
    }
    ClaimState fill;
    fill.fillOpen = true;
    KeyClaims f = standardClaims(fill);
    // An open fill card claims by rule, not by list: a letter with Shift or Option is covered,
    // while Control keeps it free for the application's shortcuts.
    EXPECT_TRUE(f.covers(0, Shift | Option));
    EXPECT_FALSE(f.covers(0, Control));
    ClaimState action;
    action.actionMenuOpen = true;
    KeyClaims a = standardClaims(action);
    // The action menu's rule is narrower. Shift is covered, but a key with Option stays with the
    // application, which agrees with how the handlers treat it.
    EXPECT_TRUE(a.covers(KeyCode::escape, Shift));
    EXPECT_FALSE(a.covers(0, Option));
}

TEST_F(Tap, ClaimsFollowTheOwnerAndLapseUnderSecureInputOrWhenPaused) {
    ClaimState owner;
    claimsOf = [&] { return standardClaims(owner); };
    // Installing hands over the first claims, so the manual shortcut is there before a single key
    // has come.
    run();
    KeyClaim manual{KeyCode::space, Control | Option, false};
    EXPECT_EQ(backend->lastClaims().keys, std::vector<KeyClaim>{manual});

    // A suggestion appears: after the next key the accept key is claimed.
    owner.canAccept = true;
    owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
    ASSERT_TRUE(backend->callbacks.onKey);
    // No refresh is asked for here: the tap looks at the owner's claims again by itself after a
    // key.
    backend->callbacks.onKey(down(0, 0, "a"));
    EXPECT_TRUE(backend->lastClaims().covers(KeyCode::tab, 0));
    size_t sent = backend->claims.size();
    tap->refreshClaims();
    EXPECT_EQ(backend->claims.size(), sent) << "unchanged claims are not sent again";

    s.secure = true;
    tap->refreshClaims();
    EXPECT_TRUE(backend->lastClaims().empty());
    EXPECT_TRUE(backend->lastClaims().secure);
    s.secure = false;
    // Pausing drops the manual shortcut as well, so a paused tap takes no key away from other
    // applications.
    s.enabled = false;
    tap->refreshClaims();
    EXPECT_TRUE(backend->lastClaims().empty());
    s.enabled = true;
    // The accept keys stay in the owner's state, but without something to accept they are not
    // claimed, and only the manual shortcut is left.
    owner.canAccept = false;
    tap->refreshClaims();
    EXPECT_EQ(backend->lastClaims().keys, std::vector<KeyClaim>{manual});
}

// What is shown once its keys are claimed (a card, a template's first stop) waits for the window
// system's word that the claims are in place, or for the bound, and shows once.
TEST_F(Tap, WhatNeedsItsClaimsShowsOnceTheyAreInPlace) {
    ClaimState owner;
    claimsOf = [&] { return standardClaims(owner); };
    int shown = 0;
    // Not installed: nothing to wait for.
    tap->claimThen([&] { ++shown; });
    EXPECT_EQ(shown, 1);

    run();
    // Makes the backend keep its word on new claims back until confirmClaims(), so the test
    // decides when they are in place.
    backend->confirmLater = true;
    owner.fillOpen = true;
    tap->claimThen([&] { ++shown; });
    EXPECT_TRUE(backend->lastClaims().withoutControlOrCommand) << "the claims are handed over at once";
    EXPECT_EQ(shown, 1) << "shown before the claims were in place";
    backend->confirmClaims();
    EXPECT_EQ(shown, 2);
    // Reaches the bound of a wait that the word has already ended. The timer must be gone or do
    // nothing, or the card would show twice.
    clock->advance(duration(KeyboardTap::claimWaitSeconds));
    timers->runDue();
    EXPECT_EQ(shown, 2) << "shown again at the bound";

    // No word from the window system: shown at the bound, and not again on a late word.
    owner.fillOpen = false;
    // Closing the card changes the claims, so there is something new to wait for. This time the
    // word stays away: half the bound shows nothing, the whole bound shows it, and the late word
    // changes nothing.
    tap->claimThen([&] { ++shown; });
    clock->advance(duration(KeyboardTap::claimWaitSeconds / 2));
    timers->runDue();
    EXPECT_EQ(shown, 2);
    clock->advance(duration(KeyboardTap::claimWaitSeconds / 2));
    timers->runDue();
    EXPECT_EQ(shown, 3);
    backend->confirmClaims();
    EXPECT_EQ(shown, 3);
}

// What needs claims the window system already holds shows at once (grey text typed along); new
// claims, or unchanged ones whose word has not come yet, make it wait for the word.
TEST_F(Tap, WhatNeedsNoNewClaimsShowsAtOnce) {
    ClaimState owner;
    claimsOf = [&] { return standardClaims(owner); };
    run();
    backend->confirmLater = true;
    int shown = 0;
    auto show = [&] { ++shown; };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool atOnce;
    };
    // The order of the steps matters: each starts from the claims the step before it left
    // confirmed, so the last one finds nothing new although a good deal was claimed on the way.
    const std::vector<Step> steps = {
        {"nothing new since the word on the claims", [] {}, true},
        {"a suggestion's Escape to claim", [&] { owner.hasSuggestion = true; }, false},
        {"unchanged, handed over by a refresh not yet confirmed",
         [&] {
             owner.canAccept = true;
             owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
             // Hands the new claims over first, so the claimThen() that follows sees no change. It
             // has to wait all the same, because these claims are not confirmed yet.
             tap->refreshClaims();
         },
         false},
        {"every claim confirmed", [] {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int before = shown;
        tap->claimThen(show);
        EXPECT_EQ(shown, before + (step.atOnce ? 1 : 0));
        // Also called after the steps that showed at once, where it must not show anything a
        // second time.
        backend->confirmClaims();
        EXPECT_EQ(shown, before + 1) << "shown once, on the word";
    }
    clock->advance(duration(KeyboardTap::claimWaitSeconds));
    timers->runDue();
    EXPECT_EQ(shown, int(steps.size())) << "shown again at the bound";
}

// Marks a copy as having come through a claim of ours, so that the application has not seen it
// yet.
KeyEvent grabbed(KeyEvent e) {
    e.grabbed = true;
    return e;
}

// Tab accepts; what it starts may open a card (a template's trigger taken from the slash menu).
class TapKeep : public Tap {
protected:
    void SetUp() override {
        replayer->front = 7;
        // The replayer is shared by the whole class, not held by one tap, so TearDown() takes it
        // away again; otherwise later tests would post into this one's fake.
        KeyboardTap::setReplayer(replayer);
        // What is claimed follows owner, what a key does follows s, and the tap asks the two
        // separately. A test that opens something has to set both, as with fillOpen.
        owner.canAccept = true;
        owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
        claimsOf = [this] { return standardClaims(owner); };
        run();
        s.acceptance = true;
        s.canAccept = true;
    }
    void TearDown() override { KeyboardTap::setReplayer(nullptr); }

    bool key(const KeyEvent& e) { return backend->callbacks.onKey(grabbed(e)); }
    // The accept key, then "An" and Backspace typed before anything opened.
    void acceptAndType() {
        // Together with the accept key this starts the wait: from now on keys without Control or
        // Command are claimed and kept, since a card may open that they are meant for.
        owner.cardMayOpen = true;
        EXPECT_EQ(key(down(KeyCode::tab, 0, "\t")), SWALLOW);
        EXPECT_TRUE(backend->lastClaims().keepTyped);
        EXPECT_TRUE(backend->lastClaims().covers(0, Shift));
        EXPECT_FALSE(backend->lastClaims().covers(0, Control));
        for (const KeyEvent& e : {down(0, Shift, "A"), down(45, 0, "n"), down(KeyCode::deleteKey, 0, "\b")})
            EXPECT_EQ(key(e), SWALLOW);
        queue->drain();
        EXPECT_EQ(tap->keptKeys(), 3u);
        // Only the accept key has been reported. The three kept keys are neither typing nor input
        // for a card until the wait ends one way or the other.
        EXPECT_EQ(inputs, std::vector<Input>{Input::accept(true)});
        EXPECT_TRUE(calls.empty()) << "no feature saw a kept key";
        inputs.clear();
    }
    using Posted = std::vector<std::pair<uint16_t, KeyFlags>>;
    // What giving back has to post: the same keys in the order typed, with the Shift of the
    // capital.
    const Posted typed{{0, Shift}, {45, 0}, {KeyCode::deleteKey, 0}};

    ClaimState owner;
    std::shared_ptr<FakeReplayer> replayer = std::make_shared<FakeReplayer>();
};

TEST_F(TapKeep, KeysTypedRightAfterAnAcceptKeyWaitForWhatItOpens) {
    // The ways a wait can end. A card gets the kept keys as if they were typed into it; without
    // one, or after the bound, they go back to the field and are reported as typing.
    enum class Then { fillCard, actionMenu, noCard, tooLate };
    const std::vector<Input> asTyped{Input::typing("A"), Input::typing("n"), Input::typing("\b")};
    struct Case {
        const char* name;
        Then then;
        std::vector<std::string> card;  // the keys the card took
        Posted given;                   // the keys given back to the field
        std::vector<Input> reported;
    } cases[] = {
        {"the fill card opens", Then::fillCard, {"fillKey 0 A", "fillKey 45 n", "fillKey 51 \b"}, {}, {}},
        {"the action menu opens", Then::actionMenu,
         {"actionMenuKey 0 A", "actionMenuKey 45 n", "actionMenuKey 51 \b"}, {}, {}},
        {"the command ends without a card", Then::noCard, {}, typed, asTyped},
        {"nothing comes in time", Then::tooLate, {}, typed, asTyped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        acceptAndType();
        switch (c.then) {
        // The open card alone ends the wait, although the owner still says that a card may open.
        case Then::fillCard: owner.fillOpen = s.fillOpen = true; break;  // the command still runs
        case Then::actionMenu:
            owner.actionMenuOpen = s.actionMenu = true;
            owner.cardMayOpen = false;
            break;
        case Then::noCard: owner.cardMayOpen = false; break;
        case Then::tooLate:
            // The bound ends the wait by itself while the owner still expects a card. Otherwise a
            // command that hangs would hold the user's typing for good.
            clock->advance(duration(KeyboardTap::keepSeconds));
            timers->runDue();
            break;
        }
        tap->refreshClaims();
        queue->drain();
        EXPECT_EQ(calls, c.card);
        EXPECT_EQ(replayer->posted, c.given);
        EXPECT_EQ(inputs, c.reported);
        EXPECT_EQ(tap->keptKeys(), 0u);
        EXPECT_FALSE(backend->lastClaims().keepTyped);
        // What was open closes again before the next case.
        owner = {};
        // The cases share one tap, so the owner goes back to what SetUp() gave it, and the refresh
        // puts the claims back too.
        owner.canAccept = true;
        owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
        s.fillOpen = s.actionMenu = false;
        tap->refreshClaims();
        calls.clear();
        inputs.clear();
        replayer->posted.clear();
        asked.clear();
    }
}

TEST_F(TapKeep, OnlyAnAcceptKeyStartsTheWaitAndItEndsOnce) {
    // The owner may say a card could open while a menu is merely shown: typing goes on unkept.
    owner.cardMayOpen = true;
    // cardMayOpen alone keeps nothing; it takes an accept key to start a wait. Without that rule,
    // typing with a menu in view would stall.
    tap->refreshClaims();
    EXPECT_FALSE(backend->lastClaims().keepTyped);
    EXPECT_EQ(key(down(0, 0, "a")), PASS);
    queue->drain();
    EXPECT_EQ(inputs, std::vector<Input>{Input::typing("a")});
    inputs.clear();

    // After the bound the keys go back, and the keys typed while the owner still waits pass.
    acceptAndType();
    clock->advance(duration(KeyboardTap::keepSeconds));
    timers->runDue();
    EXPECT_EQ(replayer->posted, typed);
    EXPECT_FALSE(backend->lastClaims().keepTyped);
    // The owner still says that a card may open, but the wait for this accept key is over, and an
    // ordinary letter does not start it again.
    EXPECT_EQ(key(down(1, 0, "s")), PASS);
    queue->drain();
    EXPECT_EQ(tap->keptKeys(), 0u);
    EXPECT_EQ(inputs.back(), Input::typing("s"));
}

// The window system takes a while to hold the claims that keep typed keys (thousands of grabs
// on a loaded desktop): keys typed meanwhile meet their grab or miss it, and one that misses it
// reaches the application at once. No key is kept before the claims are in place, so none
// typed later overtakes it; the card's wait counts from then.
TEST_F(TapKeep, KeysAreKeptOnlyOnceTheClaimsThatKeepThemAreInPlace) {
    enum class Then { fillCard, noCard, tooLate, noWord };
    struct Case {
        const char* name;
        Then then;
        std::string field;               // what the application got, in order
        std::vector<std::string> card;   // what the card took
    } cases[] = {
        {"the fill card opens", Then::fillCard, "Dan", {"fillKey 0 a"}},
        {"the command ends without a card", Then::noCard, "Dana", {}},
        {"no card within the wait after the word", Then::tooLate, "Dana", {}},
        {"no word from the window system", Then::noWord, "Dana", {}},
    };
    // The field is built from key codes, because posting a key back carries a code and flags but
    // no text; Shift makes the capital.
    const std::map<uint16_t, std::string> letters{{0, "a"}, {2, "d"}, {45, "n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend->confirmLater = true;
        std::string field;
        auto typed = [&](uint16_t code, KeyFlags flags) {
            std::string letter = letters.at(code);
            if (flags & Shift) letter[0] = char(std::toupper(letter[0]));
            field += letter;
        };
        // Keys given back end up in the same string as those that went straight through, so its
        // order is what the user would see in the field.
        replayer->onPost = typed;
        // A key that came through its grab reaches the application when the tap passes it on; one
        // without its grab has reached it already.
        auto press = [&](uint16_t code, KeyFlags flags, bool grab) {
            std::string letter = letters.at(code);
            if (flags & Shift) letter[0] = char(std::toupper(letter[0]));
            KeyEvent e = down(code, flags, letter);
            e.grabbed = grab;
            e.passedOn = !grab;
            // Added before the tap hears of the key: without a grab the application got it first,
            // and nothing the tap decides can take it back.
            if (!grab) typed(code, flags);
            bool pass = backend->callbacks.onKey(e);
            if (grab && pass) typed(code, flags);
        };

        owner.cardMayOpen = true;
        EXPECT_EQ(key(down(KeyCode::tab, 0, "\t")), SWALLOW);
        EXPECT_TRUE(backend->lastClaims().keepTyped);
        // "Dan" while the grabs go in: D and a have theirs, n not yet.
        press(2, Shift, true);
        press(0, 0, true);
        press(45, 0, false);
        // Had D and a been kept, the field would have got the ungrabbed n first and read "nDa" in
        // the end.
        EXPECT_EQ(tap->keptKeys(), 0u) << "kept before the claims that keep them were in place";
        EXPECT_EQ(field, "Dan");
        // The word comes late, but within its bound.
        clock->advance(duration(KeyboardTap::claimWaitSeconds * 0.9));
        timers->runDue();
        if (c.then != Then::noWord) backend->confirmClaims();
        press(0, 0, true);
        // The same key is kept once the word has come and passes without it, although the bound on
        // the claims has not run out yet.
        EXPECT_EQ(tap->keptKeys(), c.then == Then::noWord ? 0u : 1u);
        switch (c.then) {
        case Then::fillCard: owner.fillOpen = s.fillOpen = true; break;
        case Then::noCard: owner.cardMayOpen = false; break;
        case Then::tooLate:
            clock->advance(duration(KeyboardTap::keepSeconds * 0.9));
            timers->runDue();
            EXPECT_EQ(tap->keptKeys(), 1u) << "the wait counted from the accept key, not from the word";
            clock->advance(duration(KeyboardTap::keepSeconds * 0.1));
            break;
        // Completes the bound on the claims: 0.9 of it passed before the last key. With no word by
        // then the wait is given up, and nothing was kept that would need giving back.
        case Then::noWord: clock->advance(duration(KeyboardTap::claimWaitSeconds * 0.1)); break;
        }
        timers->runDue();
        tap->refreshClaims();
        queue->drain();
        // The first three letters are in the field in each case. The fourth goes to the card if
        // one opens, and otherwise follows behind them, which gives "Dana".
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(calls, c.card);
        EXPECT_EQ(tap->keptKeys(), 0u);
        EXPECT_FALSE(backend->lastClaims().keepTyped);

        owner = {};
        owner.canAccept = true;
        owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
        s.fillOpen = false;
        tap->refreshClaims();
        // Confirms the claims just put back, so that no word is outstanding when the next case
        // begins.
        backend->confirmClaims();
        // The hook refers to locals of this turn of the loop and has to go before they do.
        replayer->onPost = nullptr;
        replayer->posted.clear();
        calls.clear();
        inputs.clear();
        asked.clear();
    }
}

// The wait ends while the user types on: the window system holds a key of theirs in our grab
// (and maybe more behind it) as the kept keys are given back, and the keys given back join its
// queue behind those. Each key it held comes after the kept ones, in the order typed, and keys
// pass as they come again once it has let the given back ones through (or after a bound).
TEST_F(TapKeep, KeysTypedOnWhileTheKeptOnesAreGivenBackComeAfterThem) {
    enum class End { runsOut, noCard, card };
    struct Case {
        const char* name;
        End end;
        std::string typedOn;  // as the wait ends: the first held in our grab, the rest queued behind
        bool word;            // the window system tells when the keys given back went through
        std::string field;    // what the application got, in order
        std::vector<std::string> card;
    } cases[] = {
        {"the wait runs out while a key is held", End::runsOut, "n", true, "Dans", {}},
        {"the wait runs out with a key queued behind the held one", End::runsOut, "na", true, "Danas", {}},
        {"the command ends without a card while keys are held", End::noCard, "na", true, "Danas", {}},
        {"no word on the keys given back", End::runsOut, "n", false, "Dans", {}},
        {"the card opens while a key is held", End::card, "n", true, "",
         {"fillKey 2 D", "fillKey 0 a", "fillKey 45 n", "fillKey 1 s"}},
    };
    const std::map<char, std::pair<uint16_t, KeyFlags>> keys{{'D', {2, Shift}}, {'a', {0, 0}}, {'n', {45, 0}}, {'s', {1, 0}}};
    const std::map<uint16_t, std::string> letters{{0, "a"}, {1, "s"}, {2, "d"}, {45, "n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The backend holds back its word that posted keys went through, so the test can look at
        // the time in between.
        backend->postedLater = true;
        // The window system: a key in our grab freezes the keyboard until we decide on it; what
        // comes meanwhile, typed or posted, waits in its queue in the order it came.
        struct Queued {
            char letter;
            bool posted;
        };
        std::deque<Queued> behind;
        bool frozen = false;
        std::string field;
        auto letterOf = [&](uint16_t code, KeyFlags flags) {
            std::string l = letters.at(code);
            if (flags & Shift) l[0] = char(std::toupper(l[0]));
            return l[0];
        };
        // A posted key reaches the field at once only if the keyboard is free and nothing waits;
        // otherwise it joins the end of the queue, behind what the user typed earlier.
        replayer->onPost = [&](uint16_t code, KeyFlags flags) {
            if (frozen || !behind.empty()) behind.push_back({letterOf(code, flags), true});
            else field += letterOf(code, flags);
        };
        // Plays one key caught by the grab. The keyboard counts as frozen while the tap decides,
        // so keys given back during the callback land in the queue and not in the field.
        auto decide = [&](char letter) {
            auto [code, flags] = keys.at(letter);
            frozen = true;
            bool pass = key(down(code, flags, std::string(1, letter)));
            frozen = false;
            if (pass) field += letter;
        };
        // Empties the queue from the front. Typed keys meet the grab and are decided, posted ones
        // go straight to the field. Deciding may add more at the end, so the loop runs until
        // nothing is left.
        auto thaw = [&] {
            while (!behind.empty()) {
                Queued q = behind.front();
                behind.pop_front();
                if (q.posted) field += q.letter;
                else decide(q.letter);
            }
        };

        owner.cardMayOpen = true;
        EXPECT_EQ(key(down(KeyCode::tab, 0, "\t")), SWALLOW);
        decide('D');
        decide('a');
        ASSERT_EQ(tap->keptKeys(), 2u);
        // Typed on: the first key is in our grab, the others wait behind it.
        frozen = true;
        // Queued before the wait ends, so the keys given back join behind them. That is the hard
        // case, since these typed keys are decided before the kept ones arrive.
        for (char l : c.typedOn.substr(1)) behind.push_back({l, false});
        switch (c.end) {
        case End::runsOut:
            clock->advance(duration(KeyboardTap::keepSeconds));
            timers->runDue();
            break;
        case End::noCard:
            owner.cardMayOpen = false;
            tap->refreshClaims();
            break;
        case End::card:
            owner.fillOpen = s.fillOpen = true;
            tap->refreshClaims();
            break;
        }
        // The held key is decided, and the keyboard goes on.
        decide(c.typedOn[0]);
        // With "n" held, the queue has D and a from the tap. Passing n now would make the field
        // read "nDa", so it is swallowed and given back behind them: "Dan", and the s typed later
        // makes "Dans".
        thaw();
        if (c.end != End::card) EXPECT_TRUE(backend->lastClaims().keepTyped) << "the keys behind were let go unclaimed";
        if (c.word) {
            // Each key given back meanwhile is asked after too.
            while (!backend->waitingPosted.empty()) backend->confirmPosted();
        } else {
            // Without the word the bound has to end this state, or keys would go the long way
            // round indefinitely.
            clock->advance(duration(KeyboardTap::claimWaitSeconds));
            timers->runDue();
        }
        EXPECT_FALSE(backend->lastClaims().keepTyped);
        // Typed after the claims that keep keys have lapsed. It passes straight through, or goes
        // to the card if that is what opened, and in both cases comes last.
        decide('s');
        thaw();
        queue->drain();
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(calls, c.card);
        EXPECT_EQ(tap->keptKeys(), 0u);

        owner = {};
        owner.canAccept = true;
        owner.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
        s.fillOpen = false;
        tap->refreshClaims();
        backend->confirmPosted();
        replayer->onPost = nullptr;
        replayer->posted.clear();
        calls.clear();
        inputs.clear();
        asked.clear();
    }
}

TEST_F(TapKeep, AKeptKeyIsGivenBackOnlyWhereItWasTyped) {
    std::vector<std::string> lines;
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        lines.push_back(std::string(area) + ": " + std::string(message));
    });
    acceptAndType();
    // The keys were typed with application 7 in front. Posting them now would type into
    // application 9, which they were not meant for.
    replayer->front = 9;
    owner.cardMayOpen = false;
    tap->refreshClaims();
    Log::setSink(nullptr);
    EXPECT_TRUE(replayer->posted.empty());
    // One line for each of the three kept keys, so a dropped key leaves a trace.
    EXPECT_EQ(lines, std::vector<std::string>(
                         3, "KEYS: A key typed while a card was opening was not given back: another application is in front now."));
}

TEST_F(Tap, SecureInputIsAKeyboardHeldElsewhereOrAPasswordField) {
    EXPECT_TRUE(tap->handle(down(0, 0, "a")));
    // The first of two separate reasons for secure input: another client holds the keyboard, which
    // the backend knows. The password field further down is the owner's to tell. Either one turns
    // the key into a plain move without its text.
    backend->heldElsewhere = true;
    EXPECT_TRUE(tap->handle(down(0, 0, "b")));
    backend->heldElsewhere = false;
    s.secure = true;  // the owner says a password field has the focus
    EXPECT_TRUE(tap->handle(down(0, 0, "c")));
    queue->drain();
    // Reported in the order of the keys, the typing of "a" first.
    EXPECT_EQ(inputs, (std::vector<Input>{Input::typing("a"), Input::move(), Input::move()}));
}

TEST_F(Tap, StartProbesOnceAndAStopDropsTheProbesAnswer) {
    // Keeps the probe waiting on its own thread until the test answers, which leaves room to start
    // again and to stop while it is still out.
    std::promise<bool> answer;
    // Shared, because the start after the stop probes a second time and reads the same answer; a
    // plain future gives its value only once.
    auto future = answer.get_future().share();
    std::atomic<int> probes{0};
    fresh = [&] {
        ++probes;
        return future.get();
    };
    int settled = 0;
    tap->whenSettled([&] { ++settled; });
    EXPECT_EQ(tap->start(), KeyboardTap::Start::asking);
    // Asked again while a probe is out: the call joins it and starts no other, as the count of one
    // below shows.
    EXPECT_EQ(tap->start(), KeyboardTap::Start::asking);
    tap->stop();
    answer.set_value(true);
    // The probe's answer arrives and is dropped.
    while (probes.load() == 0 || queue->pending() == 0) std::this_thread::yield();
    queue->drain();
    EXPECT_EQ(probes.load(), 1);
    // A dropped answer does not count as settled, and the tap is not installed on a yes that
    // belongs to a start since taken back.
    EXPECT_EQ(settled, 0);
    EXPECT_FALSE(tap->running());
    EXPECT_EQ(backend->installs, 0);

    // The stop left nothing behind that blocks a new start, and the handler given to whenSettled()
    // before it is still in place and now called.
    EXPECT_EQ(tap->start(), KeyboardTap::Start::asking);
    queue->runNext();
    EXPECT_EQ(settled, 1);
    EXPECT_TRUE(tap->running());
    EXPECT_EQ(tap->start(), KeyboardTap::Start::running);
}

// Resting, the tap keeps one thread for its trust checks at most: the watchdog's, sleeping for
// its ticks between them, where there are trust records to watch; none where there are not (a
// probe's thread ends with the probe).
TEST(TapThreads, AtRestOnlyAWatchdogWithRecordsToWatchKeepsAThread) {
    const struct {
        const char* name;
        std::optional<int64_t> stamp;
        int threads;
    } cases[] = {
        {"trust records to watch", 1, 1},
        {"no trust records", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = test::threadCount();
        auto queue = std::make_shared<ManualMainQueue>();
        auto clock = std::make_shared<ManualClock>();
        auto backend = std::make_shared<FakeBackend>();
        std::atomic<int> probes{0};
        auto trust = std::make_shared<FakeKeyTrust>(
            nullptr,
            [&] {
                ++probes;
                return true;
            },
            [stamp = c.stamp] { return stamp; });
        KeyboardTap tap(KeyboardTap::Dependencies{queue, backend, trust, clock});
        ASSERT_EQ(tap.start(), KeyboardTap::Start::asking);
        queue->runNext();
        ASSERT_TRUE(tap.running());
        // Compares the threads by name and in total, so an extra thread under some other name is
        // noticed too.
        auto settled = [&] {
            return test::threadsNamed("key watch") + test::threadsNamed("key ticks") == c.threads &&
                   test::threadCount() == before + c.threads;
        };
        // The watchdog ticks on, and checks nothing while the stamp stays.
        for (int tick = 0; tick < 3; ++tick) {
            // Threads start and end in real time, whatever the manual clock says, so the polling
            // is bounded by the steady clock.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!settled() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(settled()) << test::threadCount() - before << " threads of the tap at rest";
            clock->advance(duration(1.0));
        }
        // The one probe is that of start(). The ticks found the same stamp and asked nothing.
        EXPECT_EQ(probes.load(), 1);
    }
}

TEST_F(Tap, RefusedOnceThenProbedAgain) {
    fresh = [] { return false; };
    int settled = 0;
    tap->whenSettled([&] { ++settled; });
    EXPECT_EQ(tap->start(), KeyboardTap::Start::asking);
    queue->runNext();
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(tap->phase(), KeyboardTap::Phase::refused);
    // A refusal is handed out once: this call returns it and goes back to idle, so the next
    // start() probes again and the user can grant access in between.
    EXPECT_EQ(tap->start(), KeyboardTap::Start::refused);
    EXPECT_EQ(tap->phase(), KeyboardTap::Phase::idle);
    // The probe will say yes this time, but installing fails. That ends in the same refused phase,
    // since the tap cannot watch keys either way.
    backend->installWorks = false;
    fresh = [] { return true; };
    EXPECT_EQ(tap->start(), KeyboardTap::Start::asking);
    queue->runNext();
    EXPECT_EQ(tap->phase(), KeyboardTap::Phase::refused);
    trusted = false;
    EXPECT_EQ(tap->start(), KeyboardTap::Start::refused);
}

TEST_F(Tap, DisabledByTheWindowSystemStopsReportsAMoveAndReprobes) {
    run();
    std::atomic<int> probes{0};
    // Put in place after run(), so the count holds only probes made after the tap was disabled.
    fresh = [&] {
        ++probes;
        return true;
    };
    // The backend is off as soon as the callback returns. Stopping the tap and reporting the move
    // wait for the main thread, which is why the queue is run before they are checked.
    backend->callbacks.onDisabled();
    EXPECT_FALSE(backend->on);
    queue->runNext();
    EXPECT_FALSE(tap->running());
    EXPECT_EQ(inputs, std::vector<Input>{Input::move()});
    while (probes.load() == 0) std::this_thread::yield();
    EXPECT_FALSE(tap->revoked());
}

TEST_F(Tap, LostTrustStopsTellsTheOwnerAndEndsTheProcessFiveSecondsLater) {
    run();
    // Waits until the watchdog sleeps on the manual clock. Advancing earlier could pass its tick
    // before it had begun to wait for it.
    clock->waitForSleepers(1);
    clock->advance(duration(1.0));  // a watchdog tick: the stamp has not changed, nothing probed
    // Trust is gone from here on, but that alone goes unnoticed: the watchdog probes only when the
    // stamp has changed.
    fresh = [] { return false; };
    // The changed stamp makes the next tick probe, and the probe now says no.
    stamp = 2;
    clock->waitForSleepers(1);
    clock->advance(duration(1.0));
    queue->runNext();
    EXPECT_EQ(calls, std::vector<std::string>{"revoked"});  // the owner heard of it
    EXPECT_TRUE(tap->revoked());
    EXPECT_FALSE(tap->running());
    // The ending sleeps on the same clock. Once that sleep has begun, the flag must still be down,
    // and advancing by five seconds raises it.
    clock->waitForSleepers(1);
    EXPECT_FALSE(ended.load());
    clock->advance(duration(5.0));
    while (!ended.load()) std::this_thread::yield();
}

TEST(TapEnding, AnEndingFromTheWatchThreadRunsTheOrderlyStopOnTheMainThread) {
    // Qt keeps references to argc and argv, so they are locals that live as long as the
    // application object.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto queue = std::make_shared<ManualMainQueue>();
    auto clock = std::make_shared<ManualClock>();
    auto backend = std::make_shared<FakeBackend>();
    std::atomic<bool> trusted{true};
    // No ending is handed in, unlike in the fixture, so the tap uses its own, and that one needs a
    // real event loop to leave.
    KeyboardTap tap(KeyboardTap::Dependencies{
        queue, backend, std::make_shared<FakeKeyTrust>([] { return true; }, [&] { return trusted.load(); }), clock});
    ASSERT_EQ(tap.start(), KeyboardTap::Start::asking);
    queue->runNext();
    trusted = false;
    backend->callbacks.onDisabled();  // forces a trust check, which finds trust gone
    queue->runNext();                 // stop() and report
    while (!tap.revoked()) std::this_thread::yield();
    queue->runNext();                 // stop() and onRevoked
    clock->waitForSleepers(1);
    clock->advance(duration(5.0));
    bool quitRan = false;
    // Runs once exec() has started. Asking the application to quit before its loop runs would have
    // no effect, and exec() would then not return.
    QTimer::singleShot(0, &app, [&] {
        queue->runNext();  // the ending, posted from the watch thread
        quitRan = true;
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(quitRan);
}

// Work the event loop runs for the program (posted to the main thread, a timer's) that throws is
// logged, and the loop runs the work after it: an exception that reached Qt would end the program.
TEST(LoopWork, WorkThatThrowsOnTheEventLoopIsLoggedAndTheLoopGoesOn) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<std::string> logged;
    Log::setSink([&](Log::Level level, std::string_view area, std::string_view message) {
        if (level == Log::Level::error) logged.push_back(std::string(area) + ": " + std::string(message));
    });
    auto queue = std::make_shared<AppMainQueue>();
    std::vector<std::string> ran;
    // An empty function throws std::bad_function_call when called, here from inside the event
    // loop.
    queue->post([] { std::function<void(bool)>{}(true); });
    queue->post([&] { ran.push_back("posted after"); });
    DelayedWork::qt()->after(0, [] { throw std::runtime_error("a timer's fault"); });
    DelayedWork::qt()->after(0.01, [&] {
        ran.push_back("timer after");
        QCoreApplication::quit();
    });
    // Leaves with 1 where the good way out gives 0, so running into the bound fails the test as
    // well as ending it.
    QTimer bound;  // a loop that never gets there ends the test all the same
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &app, [] { QCoreApplication::exit(1); });
    bound.start(10'000);
    EXPECT_EQ(app.exec(), 0);
    Log::setSink({});
    EXPECT_EQ(ran, (std::vector<std::string>{"posted after", "timer after"}));
    // One line for each of the two throws, the posted work first and the timer's after it.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("MAIN: Work posted to the main thread"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("a timer's fault"), std::string::npos) << logged[1];
}

TEST(TapReplay, KeysGoBackOnlyToTheApplicationTheyCameFrom) {
    auto fake = std::make_shared<FakeReplayer>();
    KeyboardTap::setReplayer(fake);
    AcceptKey tab(KeyCode::tab, Shift, "\u21E7\u21E5");
    fake->front = 7;
    // The key came from application 8 but 7 is in front, so it is dropped: a key belongs to the
    // application it was typed into, not to whichever has the focus now.
    EXPECT_FALSE(KeyboardTap::replay(tab, 8));
    EXPECT_TRUE(fake->posted.empty());
    EXPECT_TRUE(KeyboardTap::replay(tab, 7));
    ASSERT_EQ(fake->posted.size(), 1u);
    EXPECT_EQ(fake->posted[0], (std::pair<uint16_t, KeyFlags>{KeyCode::tab, Shift}));

    // A held chord without its original event; the key code and flags are enough to post it.
    HoldWatcher::HeldChord held{KeyCode::j, Control, std::nullopt, 7};
    fake->front = 9;
    EXPECT_FALSE(KeyboardTap::giveBack(held));  // focus moved: dropped, not posted elsewhere
    fake->front = 7;
    EXPECT_TRUE(KeyboardTap::giveBack(held));
    EXPECT_EQ(fake->posted.size(), 2u);
    // With no application known to be in front there is nothing to compare with, and the key is
    // dropped as on a mismatch.
    fake->front.reset();
    EXPECT_FALSE(KeyboardTap::replay(tab, 7));
    KeyboardTap::setReplayer(nullptr);
}

TEST(TapReplay, AKeyThatCannotGoBackIsALoggedDrop) {
    std::vector<std::string> lines;
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        lines.push_back(std::string(area) + ": " + std::string(message));
    });
    auto fake = std::make_shared<FakeReplayer>();
    KeyboardTap::setReplayer(fake);
    fake->front = 9;
    EXPECT_FALSE(KeyboardTap::giveBack(HoldWatcher::HeldChord{KeyCode::j, Control, std::nullopt, 7}));
    EXPECT_FALSE(KeyboardTap::replay(AcceptKey(KeyCode::tab, 0, "\u21E5"), 7));
    // Application 9 is in front, so this one goes back. It adds no line to the log, which speaks
    // only of keys that were dropped.
    EXPECT_TRUE(KeyboardTap::replay(AcceptKey(KeyCode::tab, 0, "\u21E5"), 9));
    KeyboardTap::setReplayer(nullptr);
    Log::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "KEYS: A held key was not given back: another application is in front now.",
                         "KEYS: An accept key held back was not given back: another application is in front now."}));
    EXPECT_EQ(fake->posted.size(), 1u);
}

}  // namespace
}  // namespace moxel
