// The keyboard tap on a real X display: xdotool types into our Qt host, and the host's own
// report says which keys reached it. Claimed keys are swallowed only while the tap may act on
// them; a claimed key that is passed on keeps its place among the keys typed after it.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "support/FakeKeyTrust.h"
#include "support/ThreadNames.h"
#include "DesktopTools.h"
#include "HostProcess.h"
#include "Keyboard/KeyboardTap.h"
#include "Keys/KeyCodes.h"
#include "Linux/PostedKeys.h"
#include "Linux/X11KeyTap.h"
#include "Linux/X11Keys.h"
#include "Platform/Log.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Scheduling/DelayedWork.h"
#include "Shell/Composition/DesktopServices.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using Input = KeyboardTap::Input;
using testing::HostProcess;

using testing::eventually;
using testing::xdotool;

// The main thread of these tests: runs the queue until told to stop.
class MainThread {
public:
    MainThread() : thread_([this] {
        while (!done_) queue->runNext();
    }) {}
    ~MainThread() {
        queue->post([this] { done_ = true; });
        thread_.join();
    }
    template <typename F>
    auto run(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        queue->post([&task] { task(); });
        return result.get();
    }
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class KeyTapDesktop : public ::testing::Test {
protected:
    // The tap's owner: inputs noted, Tab the accept key, the claims of a suggestion shown.
    struct Owner final : KeyboardTap::Owner {
        explicit Owner(KeyTapDesktop& t) : t(t) {}
        KeyTapDesktop& t;
        void input(const Input& i, double) override {
            {
                std::lock_guard l(t.mutex);
                t.inputs.push_back(i);
            }
            if (i.kind == Input::Kind::accept && t.acceptOpensCard) t.openCardSlowly();
        }
        bool suggestionsEnabled() override { return true; }
        bool hasSuggestion() override { return t.suggestion.load(); }
        std::optional<bool> acceptance(uint16_t code, KeyFlags mods) override {
            if (code == KeyCode::tab && mods == 0) return true;
            return std::nullopt;
        }
        bool canAccept() override { return t.canAccept.load(); }
        KeyClaims claims() override {
            ClaimState state;
            state.canAccept = t.suggestion.load();
            state.hasSuggestion = t.suggestion.load();
            state.acceptKeys = {AcceptKey(KeyCode::tab, 0, "\u21E5")};
            if (t.flipClaims) state.canAccept = (++t.claimTurn % 2) == 0;
            if (t.holding) state.showChord = t.holdChord;
            state.fillOpen = t.card.load();
            state.cardMayOpen = t.cardMayOpen.load();
            state.markAtCaret = t.markAtCaret.load();
            return standardClaims(state);
        }
        bool passwordFieldFocused() override { return t.password.load(); }
        void revoked() override {}
    };
    // The hold-to-show key as a key handler of the tap.
    struct Chord final : KeyHandler {
        explicit Chord(std::shared_ptr<HoldWatcher> watcher) : watcher(std::move(watcher)) {}
        std::shared_ptr<HoldWatcher> watcher;
        KeyVerdict keyDown(const KeyDown& k) override {
            return k.event && watcher->keyDown(k.code, k.event->flags, k.repeat, k.event) ? KeyVerdict::swallow
                                                                                           : KeyVerdict::next;
        }
        bool keyUp(uint16_t code) override { return watcher->keyUp(code); }
        void modifiersChanged(KeyFlags flags, uint16_t code) override { watcher->modifiersChanged(flags, code); }
    };

    // A card that takes every key while it is open, as the fill card does.
    struct Card final : KeyHandler {
        explicit Card(KeyTapDesktop& t) : t(t) {}
        KeyTapDesktop& t;
        KeyVerdict keyDown(const KeyDown& k) override {
            if (!t.card) return KeyVerdict::next;
            std::lock_guard l(t.mutex);
            t.cardText += k.text;
            return KeyVerdict::swallow;
        }
    };

    // Holds the main thread on every Tab while armed, as a busy main thread does.
    struct Stall final : KeyHandler {
        explicit Stall(KeyTapDesktop& t) : t(t) {}
        KeyTapDesktop& t;
        KeyVerdict keyDown(const KeyDown& k) override {
            if (k.code != KeyCode::tab || !t.stallFor.load()) return KeyVerdict::next;
            ++t.stalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(t.stallFor.load()));
            return KeyVerdict::next;
        }
    };

protected:
    void SetUp() override {
        installDesktopServices();
        noAutoRepeat();
            host = std::make_unique<HostProcess>(MOXEL_QT_HOST);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
        backend = std::make_shared<X11KeyTap>(main.queue);
        backend->setObserver([this](const KeyEvent& e) {
            std::lock_guard l(mutex);
            observed.push_back(e);
        });
        KeyboardTap::Dependencies seams;
        seams.mainQueue = main.queue;
        seams.backend = backend;
        seams.trust = KeyTrust::granted();
        seams.ending = std::make_shared<FakeProcessEnd>();
        seams.timers = std::make_shared<ClockDelayedWork>(Clock::uptime());  // never run: the tests end waits
        tap = std::make_unique<KeyboardTap>(seams);
        tap->setOwner(std::make_shared<Owner>(*this));
        main.run([this] {
            tap->start();
            return 0;
        });
        ASSERT_TRUE(eventually([&] { return main.run([&] { return tap->running(); }); })) << "the tap did not start";
        ASSERT_TRUE(eventually([&] { return backend->grabCount() > 0; }));
        manualGrabs = backend->grabCount();
    }

    // Keys must not repeat, however slow the machine: a key held across several steps of a test,
    // or one that xdotool was slow to let go on a loaded machine (the display server repeats a
    // key held past 0.66 s, and the tap keeps or passes each repeat as a key of its own).
    void noAutoRepeat() {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XAutoRepeatOff(d);
        XSync(d, False);
        XCloseDisplay(d);
        repeatOff = true;
    }

    void TearDown() override {
        if (repeatOff) {
            if (Display* d = XOpenDisplay(nullptr)) {
                XAutoRepeatOn(d);
                XSync(d, False);
                XCloseDisplay(d);
            }
        }
        if (tap) main.run([this] {
            tap.reset();
            watcher.reset();
            return 0;
        });
        if (host) host->stop();
    }

    void focus(const std::string& field) {
        ASSERT_EQ(host->send("focus " + field), std::optional<std::string>("ok"));
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + field).value("focused", false); }));
        ASSERT_TRUE(host->setText(field, ""));
    }

    // The host's text once it stops changing into something else than `expected`.
    std::string textOf(const std::string& field, const std::string& expected) {
        std::string text;
        eventually([&] {
            text = host->sendJSON("report " + field).value("text", std::string());
            return text == expected;
        });
        return text;
    }

    void showSuggestion(bool shown) {
        suggestion = shown;
        canAccept = shown;
        main.run([this] {
            tap->refreshClaims();
            return 0;
        });
        int want = shown ? manualGrabs + 2 : manualGrabs;
        ASSERT_TRUE(eventually([&] { return backend->grabCount() >= want && (shown || backend->grabCount() == want); }))
            << backend->grabCount();
    }

    // The show key is Shift+J; its delay never runs out here, so every press is given back.
    void watchChord() {
        // Timers that are never run: the delay never runs out.
        watcher = std::make_shared<HoldWatcher>(nullptr, std::make_shared<ClockDelayedWork>(Clock::uptime()),
                                                [] { return KeyboardTap::replayer()->frontPID(); });
        main.run([&] {
            holdChord = KeyShortcut(KeyCode::j, KeyFlag::shift, "J");
            watcher->onGiveBack = [this](const HoldWatcher::HeldChord& held) {
                if (KeyboardTap::giveBack(held)) ++givenBack;
            };
            watcher->configure(ShowKey::ofChord(holdChord), ShowDelay::one);
            tap->handlers().add(KeyPlace::holdChord, std::make_shared<Chord>(watcher));
            holding = true;
            tap->refreshClaims();
            return 0;
        });
        ASSERT_TRUE(eventually([&] { return backend->grabCount() > manualGrabs; }));
    }

    // The accept key opens the card at once, and its window takes long to show: the main thread
    // stays busy with the key until the test has typed what comes after it.
    void openCardSlowly() {
        card = true;
        std::unique_lock l(cardMutex);
        cardOpening = true;
        cardChanged.notify_all();
        cardChanged.wait_for(l, std::chrono::seconds(20), [&] { return cardShown; });
    }
    bool cardOpeningNow() {
        std::lock_guard l(cardMutex);
        return cardOpening;
    }
    void showCard() {
        std::lock_guard l(cardMutex);
        cardShown = true;
        cardChanged.notify_all();
    }
    std::string cardTyped() {
        main.run([] { return 0; });
        std::lock_guard l(mutex);
        return cardText;
    }

    std::vector<Input> takeInputs() {
        // Everything reported later has been posted by now; run it.
        main.run([] { return 0; });
        std::lock_guard l(mutex);
        auto out = std::move(inputs);
        inputs.clear();
        return out;
    }

    MainThread main;
    std::unique_ptr<HostProcess> host;
    std::shared_ptr<X11KeyTap> backend;
    std::unique_ptr<KeyboardTap> tap;
    std::atomic<bool> suggestion{false}, canAccept{false}, password{false}, flipClaims{false};
    std::atomic<int> claimTurn{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> acceptOpensCard{false}, card{false}, cardMayOpen{false}, markAtCaret{false};
    std::mutex cardMutex;
    std::condition_variable cardChanged;
    bool cardOpening = false, cardShown = false;
    std::string cardText;
    std::atomic<int> stallFor{0}, stalls{0};  // ms each Tab holds the main thread; Tabs held
    KeyShortcut holdChord;
    std::shared_ptr<HoldWatcher> watcher;
    bool repeatOff = false;
    std::atomic<int> givenBack{0};
    int manualGrabs = 0;
    std::mutex mutex;
    std::vector<Input> inputs;
    std::vector<KeyEvent> observed;
};

TEST_F(KeyTapDesktop, AcceptKeyIsSwallowedOnlyWhileASuggestionCanBeTaken) {
    focus("multi");
    xdotool("type --delay 20 'a\tb'");
    EXPECT_EQ(textOf("multi", "a\tb"), "a\tb");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("a"), Input::move(), Input::typing("b")}));

    showSuggestion(true);
    xdotool("type --delay 20 'c\td'");
    EXPECT_EQ(textOf("multi", "a\tbcd"), "a\tbcd");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("c"), Input::accept(true), Input::typing("d")}));

    // Control+Option+Space asks for a suggestion and never reaches the host.
    xdotool("key --delay 20 ctrl+alt+space e");
    EXPECT_EQ(textOf("multi", "a\tbcde"), "a\tbcde");
    auto got = takeInputs();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), Input::manual());

    showSuggestion(false);
    xdotool("type --delay 20 '\tf'");
    EXPECT_EQ(textOf("multi", "a\tbcde\tf"), "a\tbcde\tf");
}

// The owner can take an accept key before its claim is in place at the server (the grey text
// is drawn, the grab follows a moment later): a Tab pressed in between reaches the host, and
// then it accepts nothing, or it would act twice.
TEST_F(KeyTapDesktop, AnAcceptKeyTheServerDidNotHoldAcceptsNothing) {
    focus("multi");
    canAccept = true;
    xdotool("type --delay 20 'c\td'");
    EXPECT_EQ(textOf("multi", "c\td"), "c\td");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("c"), Input::move(), Input::typing("d")}));
}

TEST_F(KeyTapDesktop, AClaimedKeyPassedOnKeepsItsPlace) {
    // The claim says a suggestion can be taken, the decision says no: every Tab waits for the
    // main thread and is then replayed to the host, ahead of the keys typed after it.
    showSuggestion(true);
    canAccept = false;
    focus("multi");
    const std::string typed = "one\ttwo\t\tthree\tx\ty\tz";
    xdotool("type --delay 0 'one\ttwo\t\tthree\tx\ty\tz'");
    EXPECT_EQ(textOf("multi", typed), typed);

    // Claims that come and go on every key while the user types fast.
    flipClaims = true;
    ASSERT_TRUE(host->setText("multi", ""));
    const std::string fast = "a\tb\tc\td\te\tf\tg\th";
    xdotool("type --delay 0 'a\tb\tc\td\te\tf\tg\th'");
    EXPECT_EQ(textOf("multi", fast), fast);
    auto got = takeInputs();
    int accepts = 0;
    for (const auto& i : got) accepts += i.kind == Input::Kind::accept;
    EXPECT_EQ(accepts, 0);
}

TEST_F(KeyTapDesktop, EveryKeyIsDecidedOnceWhileTheClaimsChangeUnderIt) {
    // The claim on Tab comes and goes with every key: each Tab is seen exactly once, either
    // through the claim or as a key already on its way, never both and never neither.
    showSuggestion(true);
    canAccept = false;
    flipClaims = true;
    focus("multi");
    {
        std::lock_guard l(mutex);
        observed.clear();
    }
    std::string typed;
    for (int i = 0; i < 6; ++i) typed += "a\tb\t\t";
    xdotool("type --delay 0 '" + typed + "'");
    EXPECT_EQ(textOf("multi", typed), typed);
    int tabs = 0;
    for (char c : typed) tabs += c == '\t';
    // The host can have the last keys before the tap's thread has read them (it may be making
    // the grabs of new claims when the server lets them go). A Tab's release comes to the tap
    // after whatever its press brought, so once every release is in, every press is.
    auto tabEvents = [&](KeyEvent::Type type) {
        std::lock_guard l(mutex);
        int n = 0;
        for (const auto& e : observed) n += e.type == type && e.keyCode == KeyCode::tab;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return tabEvents(KeyEvent::Type::keyUp) >= tabs; }))
        << tabEvents(KeyEvent::Type::keyUp) << " of " << tabs << " Tab releases seen";
    EXPECT_EQ(tabEvents(KeyEvent::Type::keyDown), tabs);
}

TEST_F(KeyTapDesktop, OurOwnPostedKeysPassWhileTheUsersAreSwallowed) {
    showSuggestion(true);
    focus("multi");
    X11KeyReplayer ours;
    ASSERT_TRUE(ours.post(KeyCode::tab, 0));
    EXPECT_EQ(textOf("multi", "\t"), "\t");
    // The host may see the Tab before the tap has seen its release; both events are ours.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard l(mutex);
        for (const auto& e : observed)
            if (e.type == KeyEvent::Type::keyUp && e.keyCode == KeyCode::tab && e.own) return true;
        return false;
    }));
    EXPECT_EQ(PostedKeys::pending(), 0);
    xdotool("type --delay 20 'k\t'");
    EXPECT_EQ(textOf("multi", "\tk"), "\tk");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("k"), Input::accept(true)}));

    // A swallowed accept key given back goes to the host it came from, and nowhere else.
    AcceptKey tab(KeyCode::tab, 0, "\u21E5");
    EXPECT_FALSE(KeyboardTap::replay(tab, host->pid() + 1));
    EXPECT_TRUE(KeyboardTap::replay(tab, host->pid()));
    EXPECT_EQ(textOf("multi", "\tk\t"), "\tk\t");
    HoldWatcher::HeldChord held{KeyCode::tab, 0, std::nullopt, host->pid() + 1};
    EXPECT_FALSE(KeyboardTap::giveBack(held));
    EXPECT_EQ(takeInputs(), std::vector<Input>{});
}

TEST_F(KeyTapDesktop, AnAcceptKeyGivenBackWhileStillHeldArrivesWhenLetGo) {
    // The suggestion is taken on Tab down; the owner then gives the Tab back while the user
    // still holds it. The server would ignore that press, so it waits for the key to go up.
    showSuggestion(true);
    focus("multi");
    xdotool("type --delay 20 'q'");
    EXPECT_EQ(textOf("multi", "q"), "q");
    xdotool("keydown Tab");
    ASSERT_TRUE(eventually([&] {
        main.run([] { return 0; });
        std::lock_guard l(mutex);
        return !inputs.empty() && inputs.back() == Input::accept(true);
    }));
    AcceptKey tab(KeyCode::tab, 0, "\u21E5");
    EXPECT_TRUE(main.run([&] { return KeyboardTap::replay(tab, host->pid()); }));
    auto* replayer = dynamic_cast<X11KeyReplayer*>(KeyboardTap::replayer().get());
    ASSERT_NE(replayer, nullptr);
    EXPECT_EQ(replayer->waiting(), 1);
    xdotool("keyup Tab");
    EXPECT_EQ(textOf("multi", "q\t"), "q\t");
    EXPECT_TRUE(eventually([&] { return replayer->waiting() == 0; }));
    // Keys typed after it come after it.
    xdotool("type --delay 20 'r'");
    EXPECT_EQ(textOf("multi", "q\tr"), "q\tr");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("q"), Input::accept(true), Input::typing("r")}));
    // Nothing waits any more, and no thread waits for keys to go up; a key held again is
    // waited for again.
    EXPECT_TRUE(eventually([] { return test::threadsNamed("keys up wait") == 0; })) << "a waiter at rest";
    xdotool("keydown Tab");
    ASSERT_TRUE(eventually([&] {
        main.run([] { return 0; });
        std::lock_guard l(mutex);
        return !inputs.empty() && inputs.back() == Input::accept(true);
    }));
    EXPECT_TRUE(main.run([&] { return KeyboardTap::replay(tab, host->pid()); }));
    EXPECT_EQ(replayer->waiting(), 1);
    xdotool("keyup Tab");
    EXPECT_EQ(textOf("multi", "q\tr\t"), "q\tr\t");
    EXPECT_TRUE(eventually([&] { return replayer->waiting() == 0 && test::threadsNamed("keys up wait") == 0; }));
}

TEST_F(KeyTapDesktop, AKeyWaitingWhileHeldIsALoggedDropWhenAnotherApplicationComesToTheFront) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        std::lock_guard l(linesMutex);
        lines.push_back(std::string(area) + ": " + std::string(message));
    });
    showSuggestion(true);
    focus("multi");
    xdotool("keydown Tab");
    ASSERT_TRUE(eventually([&] {
        main.run([] { return 0; });
        std::lock_guard l(mutex);
        return !inputs.empty() && inputs.back() == Input::accept(true);
    }));
    EXPECT_TRUE(main.run([&] { return KeyboardTap::replay(AcceptKey(KeyCode::tab, 0, "\u21E5"), host->pid()); }));
    auto* replayer = dynamic_cast<X11KeyReplayer*>(KeyboardTap::replayer().get());
    ASSERT_NE(replayer, nullptr);
    EXPECT_EQ(replayer->waiting(), 1);

    HostProcess other(MOXEL_QT_HOST);
    ASSERT_TRUE(other.waitReady());
    ASSERT_EQ(other.send("focus multi"), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return replayer->frontPID() == std::optional<int>(other.pid()); }));
    xdotool("keyup Tab");
    EXPECT_TRUE(eventually([&] { return replayer->waiting() == 0; }));
    Log::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "KEYS: A key held back was not given back: another application is in front now."}));
    EXPECT_EQ(other.sendJSON("report multi").value("text", std::string("?")), "");
    EXPECT_EQ(host->sendJSON("report multi").value("text", std::string("?")), "");
    other.stop();
}

TEST_F(KeyTapDesktop, NothingIsClaimedOrReadWhileAPasswordFieldHasFocus) {
    showSuggestion(true);
    focus("password");
    password = true;
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return backend->grabCount() == 0; }));
    {
        std::lock_guard l(mutex);
        observed.clear();
    }
    xdotool("type --delay 20 'pw9'");
    EXPECT_EQ(textOf("password", "pw9"), "pw9");
    auto got = takeInputs();
    EXPECT_EQ(got, std::vector<Input>(3, Input::move()));
    EXPECT_EQ(backend->grabCount(), 0);
    std::lock_guard l(mutex);
    EXPECT_FALSE(observed.empty());
    for (const auto& e : observed) EXPECT_TRUE(e.text.empty() && e.charactersIgnoringModifiers.empty());
}

TEST_F(KeyTapDesktop, AKeyboardHeldByAnotherClientIsSecureInput) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // The tap never grabs the keyboard itself, but keep trying in case a claimed key holds it.
    ASSERT_TRUE(eventually([&] {
        return XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
               GrabSuccess;
    }));
    XSync(other, False);
    showSuggestion(true);
    ASSERT_TRUE(eventually([&] { return backend->keyboardHeldElsewhere(); }));
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    EXPECT_TRUE(main.run([this] { return tap->claimed().empty(); }));
    ASSERT_TRUE(eventually([&] { return backend->grabCount() == 0; }));
    xdotool("type --delay 20 'zz'");
    for (const auto& i : takeInputs()) EXPECT_NE(i.kind, Input::Kind::typing);
    XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);

    // Once it lets go, keys are claimed and read again.
    ASSERT_TRUE(eventually([&] { return !backend->keyboardHeldElsewhere(); }));
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return backend->grabCount() > manualGrabs; }));
    focus("multi");
    xdotool("type --delay 20 'y\t'");
    EXPECT_EQ(textOf("multi", "y"), "y");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("y"), Input::accept(true)}));
}

TEST_F(KeyTapDesktop, AChordReleasedBeforeItsDelayIsGivenBackToTheHost) {
    watchChord();
    focus("multi");
    xdotool("type --delay 60 'aJ'");
    EXPECT_EQ(textOf("multi", "aJ"), "aJ");
    EXPECT_EQ(givenBack.load(), 1);
    // The give-back is our own key: it reaches the host and is not seen as typing.
    auto got = takeInputs();
    EXPECT_EQ(got, (std::vector<Input>{Input::typing("a")}));
}

TEST_F(KeyTapDesktop, AChordWhoseModifierIsLetGoFirstArrivesOnceItsKeyIsUp) {
    // Shift goes up while J is still down: the server would ignore a J pressed now, so the
    // given-back J waits until the user lets go of J.
    watchChord();
    focus("multi");
    xdotool("keydown shift keydown j");
    ASSERT_TRUE(eventually([&] { return main.run([&] { return watcher->held().has_value(); }); }));
    xdotool("keyup shift");
    ASSERT_TRUE(eventually([&] { return givenBack.load() == 1; }));
    auto* replayer = dynamic_cast<X11KeyReplayer*>(KeyboardTap::replayer().get());
    ASSERT_NE(replayer, nullptr);
    EXPECT_EQ(replayer->waiting(), 1);
    EXPECT_EQ(host->sendJSON("report multi").value("text", std::string("?")), "");
    xdotool("keyup j");
    EXPECT_EQ(textOf("multi", "J"), "J");
    EXPECT_TRUE(eventually([&] { return replayer->waiting() == 0; }));
    xdotool("type --delay 20 'b'");
    EXPECT_EQ(textOf("multi", "Jb"), "Jb");
}

TEST_F(KeyTapDesktop, AChordLetGoWhileItsModifierIsHeldLeavesTheModifierHeld) {
    // J goes up while Shift is still down: J is given back at once, and Shift stays down for
    // the keys typed after it.
    watchChord();
    focus("multi");
    xdotool("keydown shift keydown j");
    ASSERT_TRUE(eventually([&] { return main.run([&] { return watcher->held().has_value(); }); }));
    xdotool("keyup j");
    EXPECT_EQ(textOf("multi", "J"), "J");
    EXPECT_EQ(givenBack.load(), 1);
    xdotool("key k");
    EXPECT_EQ(textOf("multi", "JK"), "JK");
    xdotool("keyup shift");
    xdotool("type --delay 20 'm'");
    EXPECT_EQ(textOf("multi", "JKm"), "JKm");
}

// An accept key that opens a card which takes every key: the keys typed while the main thread
// was still deciding on the accept key reach the card, each once and in order, never the host.
TEST_F(KeyTapDesktop, KeysTypedWhileAnAcceptKeyOpensACardGoToTheCard) {
    backend->setDecisionLimit(std::chrono::seconds(30));
    main.run([this] {
        tap->handlers().add(KeyPlace::fillCard, std::make_shared<Card>(*this));
        return 0;
    });
    showSuggestion(true);
    focus("multi");
    acceptOpensCard = true;
    xdotool("key Tab");
    ASSERT_TRUE(eventually([&] { return cardOpeningNow(); }));
    xdotool("type --delay 0 'Ann'");
    showCard();
    EXPECT_TRUE(eventually([&] { return cardTyped() == "Ann"; })) << cardTyped();
    EXPECT_EQ(textOf("multi", ""), "");
    xdotool("type --delay 20 'e'");
    EXPECT_TRUE(eventually([&] { return cardTyped() == "Anne"; })) << cardTyped();
    EXPECT_EQ(host->sendJSON("report multi").value("text", std::string("?")), "");

    // Once the card is gone, keys reach the host again.
    card = false;
    showSuggestion(false);
    xdotool("type --delay 20 'x'");
    EXPECT_EQ(textOf("multi", "x"), "x");
    EXPECT_EQ(cardTyped(), "Anne");
}

// A card shown only once its claims are in place (as the fill card's window and a template's first
// stop are): when it shows, the server holds every grab of its claims, and the keys typed at once
// on seeing it go to the card, none to the host.
TEST_F(KeyTapDesktop, ACardShownOnceItsClaimsAreInPlaceTakesTheKeysTypedOnSeeingIt) {
    main.run([this] {
        tap->handlers().add(KeyPlace::fillCard, std::make_shared<Card>(*this));
        return 0;
    });
    focus("multi");
    std::atomic<bool> shown{false};
    std::atomic<int> grabsWhenShown{-1};
    card = true;
    main.run([&] {
        tap->claimThen([&] {
            grabsWhenShown = backend->grabCount();
            shown = true;
        });
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return shown.load(); })) << "the card never showed";
    xdotool("type --delay 0 'Ann'");
    EXPECT_TRUE(eventually([&] { return cardTyped() == "Ann"; })) << cardTyped();
    EXPECT_EQ(textOf("multi", ""), "");
    // Every typed key's grab was there when the card showed: the count did not grow after.
    EXPECT_GT(grabsWhenShown.load(), manualGrabs + 100);
    EXPECT_EQ(grabsWhenShown.load(), backend->grabCount());

    card = false;
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return backend->grabCount() == manualGrabs; })) << backend->grabCount();
    xdotool("type --delay 20 'x'");
    EXPECT_EQ(textOf("multi", "x"), "x");
    EXPECT_EQ(cardTyped(), "Ann");
}

// An accept key whose card comes a moment after the key was decided: the keys typed meanwhile
// wait in the tap, then go to the card, or back to the host in order when no card comes.
TEST_F(KeyTapDesktop, KeysTypedWhileACardMayOpenWaitForItOrGoBackToTheHost) {
    main.run([this] {
        tap->handlers().add(KeyPlace::fillCard, std::make_shared<Card>(*this));
        return 0;
    });
    for (bool cardComes : {true, false}) {
        SCOPED_TRACE(cardComes ? "the card comes" : "no card comes");
        showSuggestion(true);
        focus("multi");
        cardMayOpen = true;
        takeInputs();
        xdotool("type --delay 0 '\tAnn'");
        ASSERT_TRUE(eventually([&] { return main.run([&] { return tap->keptKeys() == 3; }); }))
            << host->sendJSON("report multi").dump();
        EXPECT_EQ(host->sendJSON("report multi").value("text", std::string("?")), "");
        card = cardComes;
        cardMayOpen = false;
        main.run([this] {
            tap->refreshClaims();
            return 0;
        });
        EXPECT_EQ(cardTyped(), cardComes ? "Ann" : "");
        EXPECT_EQ(textOf("multi", cardComes ? "" : "Ann"), cardComes ? "" : "Ann");
        std::vector<Input> typed{Input::accept(true)};
        if (!cardComes) typed.insert(typed.end(), {Input::typing("A"), Input::typing("n"), Input::typing("n")});
        EXPECT_EQ(takeInputs(), typed);
        // The keys given back are ours: the tap has seen them all go by.
        EXPECT_TRUE(eventually([] { return PostedKeys::pending() == 0; }));
        card = false;
        showSuggestion(false);  // every claim of the card let go
        std::lock_guard l(mutex);
        cardText.clear();
    }
}

// Another client holds Tab for a moment (as a test rig's probe or a shortcut tool does) just as a
// suggestion's claim takes it: the server refuses that one grab. Once the other client lets go,
// the claim is whole again and Tab is taken, not left to reach the host while the claim stays.
TEST_F(KeyTapDesktop, AClaimRefusedWhileAnotherClientHeldTheKeyIsTakenOnceItLetsGo) {
    focus("multi");
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::KeyCode tab = XKeysymToKeycode(other, XK_Tab);
    XGrabKey(other, tab, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    suggestion = true;
    canAccept = true;
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    // The claim is in place but for the refused grab (Escape, and Tab with Caps or Num Lock).
    ASSERT_TRUE(eventually([&] { return backend->grabCount() > manualGrabs; })) << backend->grabCount();
    const int whileHeld = backend->grabCount();
    XUngrabKey(other, tab, 0, DefaultRootWindow(other));
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_TRUE(eventually([&] { return backend->grabCount() > whileHeld; }))
        << "the refused grab was not asked for again: " << backend->grabCount();
    takeInputs();
    xdotool("type --delay 20 'c\td'");
    EXPECT_EQ(textOf("multi", "cd"), "cd");
    EXPECT_EQ(takeInputs(), (std::vector<Input>{Input::typing("c"), Input::accept(true), Input::typing("d")}));
}

// Another client holds a key with Alt for good, as the window manager holds its shortcuts: the
// grabs of a card's claims that the server refuses for it are given up once their retries are
// over, and are not asked for again when the claims change, only once the keyboard map changes.
TEST_F(KeyTapDesktop, GrabsAnotherClientHoldsForGoodAreAskedForOncePerKeyboardMap) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::KeyCode x = XKeysymToKeycode(other, XK_x);
    XGrabKey(other, x, Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    auto openCard = [&] {
        card = true;
        auto shown = std::make_shared<std::atomic<bool>>(false);
        main.run([&] {
            tap->claimThen([shown] { *shown = true; });
            return 0;
        });
        return eventually([&] { return shown->load(); });
    };
    auto closeCard = [&] {
        card = false;
        main.run([this] {
            tap->refreshClaims();
            return 0;
        });
        return eventually([&] { return backend->grabCount() == manualGrabs; });
    };
    ASSERT_TRUE(openCard());
    // Alt+x (with and without the locks) is refused again and again, until the tap gives it up.
    ASSERT_TRUE(eventually([&] { return backend->grabsWithheld() > 0; }, 800)) << backend->grabsRefused() << " refused";
    const int withheld = backend->grabsWithheld();
    const struct {
        const char* name;
        const char* between;  // a command run with the card closed
        bool askedAgain;
    } steps[] = {
        {"the card opens again", nullptr, false},
        {"the card opens after the keyboard map changed", "setxkbmap -layout us", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int refused = backend->grabsRefused();
        ASSERT_TRUE(closeCard()) << backend->grabCount();
        if (step.between) {
            ASSERT_EQ(std::system(step.between), 0);
            ASSERT_TRUE(eventually([&] { return backend->grabsWithheld() == 0; })) << "the map change went unseen";
        }
        ASSERT_TRUE(openCard());
        if (step.askedAgain) EXPECT_TRUE(eventually([&] { return backend->grabsRefused() > refused; }));
        else EXPECT_EQ(backend->grabsRefused(), refused) << "asked again for grabs another client holds";
        EXPECT_TRUE(eventually([&] { return backend->grabsWithheld() == withheld; }, 800)) << backend->grabsWithheld();
    }
    ASSERT_TRUE(closeCard());
    XUngrabKey(other, x, Mod1Mask, DefaultRootWindow(other));
    XCloseDisplay(other);
}

// An accept key another client holds is not given up with the typed keys' grabs: each change of
// the claims asks for it again, so that it is ours once the other client lets go.
TEST_F(KeyTapDesktop, AnAcceptKeyAnotherClientHoldsIsAskedForAtEachChangeOfTheClaims) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::KeyCode tab = XKeysymToKeycode(other, XK_Tab);
    XGrabKey(other, tab, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    auto show = [&](bool shown) {
        suggestion = shown;
        canAccept = shown;
        main.run([this] {
            tap->refreshClaims();
            return 0;
        });
    };
    show(true);
    // Refused again and again, until its retries are over.
    ASSERT_TRUE(eventually([&] { return backend->grabsWithheld() > 0; }, 800)) << backend->grabsRefused() << " refused";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        show(false);
        ASSERT_TRUE(eventually([&] { return backend->grabCount() == manualGrabs; })) << backend->grabCount();
        const int refused = backend->grabsRefused();
        show(true);
        EXPECT_TRUE(eventually([&] { return backend->grabsRefused() > refused; })) << "the accept key was not asked for";
    }
    show(false);
    XUngrabKey(other, tab, 0, DefaultRootWindow(other));
    XCloseDisplay(other);
}

// A mark's tip at the caret claims Tab and Escape while the window manager holds Alt+Tab for itself,
// as every window manager does: the plain keys are held all the same and go to the tip, none to the
// host; Alt+Tab stays the window manager's.
TEST_F(KeyTapDesktop, ATipsTabAndEscapeAreHeldWhileTheWindowManagerHoldsAltTab) {
    Display* windowManager = XOpenDisplay(nullptr);
    ASSERT_NE(windowManager, nullptr);
    const ::KeyCode tab = XKeysymToKeycode(windowManager, XK_Tab);
    for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(windowManager, tab, Mod1Mask | lock, DefaultRootWindow(windowManager), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(windowManager, False);
    struct Tip final : KeyHandler {
        explicit Tip(std::atomic<bool>& shown) : shown(shown) {}
        std::atomic<bool>& shown;
        std::atomic<int> taken{0};
        KeyVerdict keyDown(const KeyDown& k) override {
            if (!shown || k.passedOn() || (k.code != KeyCode::tab && k.code != KeyCode::escape) ||
                (k.modifiers & KeyFlag::modifierMask) != 0)
                return KeyVerdict::next;
            ++taken;
            return KeyVerdict::swallow;
        }
    };
    auto tip = std::make_shared<Tip>(markAtCaret);
    main.run([&] {
        tap->handlers().add(KeyPlace::fillCard, tip);
        return 0;
    });
    focus("multi");
    markAtCaret = true;
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return backend->grabCount() > manualGrabs; })) << backend->grabCount();
    xdotool("type --delay 20 'a\tb'");
    xdotool("key --delay 20 Escape");
    EXPECT_EQ(textOf("multi", "ab"), "ab") << "a claimed key reached the host";
    EXPECT_EQ(tip->taken.load(), 2);
    markAtCaret = false;
    main.run([this] {
        tap->refreshClaims();
        return 0;
    });
    for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XUngrabKey(windowManager, tab, Mod1Mask | lock, DefaultRootWindow(windowManager));
    XCloseDisplay(windowManager);
}

// A suggestion is shown while the window manager holds Alt+Escape for itself, as openbox does:
// Escape is taken from the application in front, not only seen on its way there (a terminal's
// line would get an escape character under the grey text), with and without Caps Lock.
TEST_F(KeyTapDesktop, ASuggestionsEscapeIsHeldWhileTheWindowManagerHoldsAltEscape) {
    Display* windowManager = XOpenDisplay(nullptr);
    ASSERT_NE(windowManager, nullptr);
    const ::KeyCode escape = XKeysymToKeycode(windowManager, XK_Escape);
    const unsigned locks[] = {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)};
    for (unsigned lock : locks)
        XGrabKey(windowManager, escape, Mod1Mask | lock, DefaultRootWindow(windowManager), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(windowManager, False);
    // Notes how each Escape came, and leaves it to the tap's own rule.
    struct Watch final : KeyHandler {
        std::atomic<int> grabbed{0}, passedOn{0};
        KeyVerdict keyDown(const KeyDown& k) override {
            if (k.code == KeyCode::escape) ++(k.passedOn() ? passedOn : grabbed);
            return KeyVerdict::next;
        }
    };
    auto watch = std::make_shared<Watch>();
    main.run([&] {
        tap->handlers().add(KeyPlace::fillCard, watch);
        return 0;
    });
    focus("multi");
    const struct {
        const char* name;
        const char* keys;  // pressed with the suggestion shown
    } cases[] = {{"Escape", "Escape"}, {"Escape with Caps Lock on", "Caps_Lock Escape Caps_Lock"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showSuggestion(true);
        if (HasFatalFailure()) break;
        takeInputs();
        watch->grabbed = 0;
        watch->passedOn = 0;
        xdotool(std::string("key --delay 20 ") + c.keys);
        EXPECT_TRUE(eventually([&] { return watch->grabbed + watch->passedOn > 0; })) << "the tap never saw Escape";
        EXPECT_EQ(watch->passedOn.load(), 0) << "Escape reached the application under the suggestion";
        EXPECT_EQ(watch->grabbed.load(), 1);
        std::vector<Input> escapes;
        for (const Input& i : takeInputs())
            if (i.kind == Input::Kind::escape) escapes.push_back(i);
        EXPECT_EQ(escapes, std::vector<Input>{Input::escape()});
        showSuggestion(false);
    }
    for (unsigned lock : locks) XUngrabKey(windowManager, escape, Mod1Mask | lock, DefaultRootWindow(windowManager));
    XCloseDisplay(windowManager);
}

// The main thread takes longer over each claimed key than the display's repeat delay, and the
// user lets go of the key meanwhile. The display repeats a key it has down also while the keyboard
// waits for a decision, and a repeat it makes after the release went in comes out behind it:
// handed on, that press leaves the key down with no release to come, repeating into the host. The
// host gets the presses made while the key was held, as decided, and nothing after the release.
TEST_F(KeyTapDesktop, AKeyLetGoWhileItsDecisionWaitsIsNotRepeatedAfterIt) {
    backend->setDecisionLimit(std::chrono::seconds(30));
    main.run([this] {
        tap->handlers().add(KeyPlace::undo, std::make_shared<Stall>(*this));
        return 0;
    });
    // Key repeat on for this case, with a short delay (the rest of the suite has it off).
    struct Repeat {
        Display* d = XOpenDisplay(nullptr);
        unsigned delay = 0, interval = 0;
        ~Repeat() {
            if (!d) return;
            if (delay) XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delay, interval);
            XAutoRepeatOff(d);
            XCloseDisplay(d);
        }
    } repeat;
    Display* d = repeat.d;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &repeat.delay, &repeat.interval));
    const unsigned shortDelay = 150;
    XAutoRepeatOn(d);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, shortDelay, 20);
    XSync(d, False);
    const ::KeyCode tab = XKeysymToKeycode(d, XK_Tab);
    const struct {
        const char* name;
        bool taken;         // the decision swallows the key
        const char* letGo;  // xdotool's steps once the main thread has the key
        size_t again = 0;   // presses of the user's after the first, made while it waits
    } cases[] = {
        {"passed on, let go at once", false, "keyup Tab"},
        {"taken, let go at once", true, "keyup Tab"},
        {"passed on, let go after the repeat delay", false, "sleep 0.3 keyup Tab"},
        {"taken, let go after the repeat delay", true, "sleep 0.3 keyup Tab"},
        // A second press let go before its turn is the user's, not a repeat: it is not dropped.
        {"passed on, pressed again", false, "keyup Tab sleep 0.05 keydown Tab sleep 0.05 keyup Tab", 1},
        {"taken, pressed again", true, "keyup Tab sleep 0.05 keydown Tab sleep 0.05 keyup Tab", 1},
    };
    showSuggestion(true);
    focus("multi");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canAccept = c.taken;
        ASSERT_TRUE(host->setText("multi", ""));
        takeInputs();
        {
            std::lock_guard l(mutex);
            observed.clear();
        }
        stalls = 0;
        stallFor = int(6 * shortDelay);
        xdotool("keydown Tab");
        ASSERT_TRUE(eventually([&] { return stalls.load() > 0; })) << "the Tab never reached the key handlers";
        xdotool(c.letGo);
        // Every Tab that comes meanwhile holds the main thread as long again.
        std::this_thread::sleep_for(std::chrono::milliseconds(14 * shortDelay));
        stallFor = 0;
        xdotool("type --delay 20 'x'");
        // The marker comes after whatever the Tab brought; then nothing more comes.
        ASSERT_TRUE(eventually([&] {
            const std::string text = host->sendJSON("report multi").value("text", std::string());
            return !text.empty() && text.back() == 'x';
        })) << host->sendJSON("report multi").dump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * shortDelay));
        const std::string text = host->sendJSON("report multi").value("text", std::string("?"));
        EXPECT_EQ(text.back(), 'x') << "keys came after the marker";
        const std::string tabs = text.substr(0, text.size() - 1);
        EXPECT_EQ(tabs.find_first_not_of('\t'), std::string::npos);

        // The Tab presses the tap handed on: those before the release (the key and the display's
        // repeats while it was held), none after it.
        size_t held = 0, afterRelease = 0;
        {
            std::lock_guard l(mutex);
            bool released = false;
            for (const auto& e : observed) {
                if (e.keyCode != KeyCode::tab) continue;
                if (e.type == KeyEvent::Type::keyUp) released = true;
                else if (e.type == KeyEvent::Type::keyDown) ++(released ? afterRelease : held);
            }
        }
        if (c.again) {
            // The releases' raw events come while the first decision waits, ahead of the second
            // press the grab brings: every press is counted.
            held += afterRelease;
            afterRelease = 0;
            EXPECT_EQ(held, 1u + c.again) << "each press of the user's is handed on once";
        }
        EXPECT_GE(held, 1u);
        EXPECT_EQ(afterRelease, 0u) << "a Tab press was handed on after its release";
        size_t accepts = 0;
        for (const auto& i : takeInputs()) accepts += i.kind == Input::Kind::accept;
        EXPECT_EQ(tabs.size(), c.taken ? 0 : held);
        EXPECT_EQ(accepts, c.taken ? held : 0);
        char keys[32];
        XQueryKeymap(d, keys);
        EXPECT_FALSE(keys[tab / 8] & (1 << (tab % 8))) << "the display still has Tab down";
    }
}

// A layout with an AltGr level (German: AltGr+Q is "@"), set in this suite's own display before
// the host starts.
class KeyTapAltGrDesktop : public KeyTapDesktop {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("setxkbmap -layout de"), 0);
        KeyTapDesktop::SetUp();
    }
    void TearDown() override {
        KeyTapDesktop::TearDown();
        [[maybe_unused]] int restored = std::system("setxkbmap -layout us");
    }
};

// A character of the AltGr level given back with its text is typed again, with AltGr pressed for
// it and let go after; without its text it is its key's letter, as before.
TEST_F(KeyTapAltGrDesktop, TheReplayerTypesAnAltGrCharacterAgain) {
    focus("multi");
    X11KeyReplayer replayer;
    ASSERT_TRUE(eventually([&] { return replayer.frontPID() == std::optional<int>(host->pid()); }));
    EXPECT_TRUE(replayer.deliverTyped(KeyCodes::code(XK_q), 0, "@", host->pid()));
    EXPECT_TRUE(replayer.deliverTyped(KeyCodes::code(XK_q), KeyFlag::shift, "Q", host->pid()));
    EXPECT_TRUE(replayer.deliverTyped(KeyCodes::code(XK_e), 0, "\u20AC", host->pid()));
    EXPECT_TRUE(replayer.deliver(KeyCodes::code(XK_q), 0, host->pid()));
    EXPECT_EQ(textOf("multi", "@Q\u20ACq"), "@Q\u20ACq");
    EXPECT_TRUE(eventually([] { return PostedKeys::pending() == 0; }));
}

}  // namespace
}  // namespace moxel
