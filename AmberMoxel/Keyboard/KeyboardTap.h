#pragma once
// The session-wide keyboard tap: turns every key down typed in another application into an
// input for the suggestion pipeline, swallows the keys its owner and its key handlers claim, and
// watches its own health once a second where the platform keeps trust records to watch. It holds
// no policy: every decision is the owner's answer (Owner) or a registered handler's
// (Keyboard/KeyHandlers.h).
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Keyboard/KeyClaims.h"
#include "Keyboard/KeyHandlers.h"
#include "Keyboard/KeyTapBackend.h"
#include "Keyboard/HoldWatcher.h"
#include "Keys/AcceptKey.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class Clock;
class MainQueue;

// Whether keys can be watched and posted here: asked on the main thread when the tap starts
// and on its watch thread while it runs.
class KeyTrust {
public:
    virtual ~KeyTrust() = default;
    // As this process finds it.
    virtual bool processTrusted() = 0;
    // As a new process would find it.
    virtual bool freshProcessTrusted() = 0;
    // The stamp of the platform's trust records, asked when the tap starts and at each tick of
    // its watchdog (nothing when there are none to watch: the tap then runs no watchdog).
    virtual std::optional<int64_t> trustStamp() { return std::nullopt; }

    // Keys may always be watched and posted.
    static std::shared_ptr<KeyTrust> granted();
};

// Ends the process; called on the tap's watch thread.
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    virtual void end() = 0;
};

class KeyboardTap {
public:
    struct Input {
        enum class Kind { typing, accept, repeated, move, newline, escape, manual };
        Kind kind = Kind::move;
        std::string text;    // typing
        bool whole = false;  // accept: true for the whole suggestion, false for the next word

        static Input typing(std::string t) { return {Kind::typing, std::move(t), false}; }
        static Input accept(bool whole) { return {Kind::accept, {}, whole}; }
        static Input repeated() { return {Kind::repeated, {}, false}; }
        static Input move() { return {Kind::move, {}, false}; }
        static Input newline() { return {Kind::newline, {}, false}; }
        static Input escape() { return {Kind::escape, {}, false}; }
        static Input manual() { return {Kind::manual, {}, false}; }
        bool operator==(const Input&) const = default;
    };
    enum class Start { running, asking, refused };
    enum class Phase { idle, asking, refused };

    // What the tap asks of the application that owns it (the app model). Main thread only.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Every input, in the order of its keys, with the key's time (the tap's clock, seconds).
        virtual void input(const Input& input, double time) = 0;
        // Suggestions are on: while they are off the tap looks at no key.
        virtual bool suggestionsEnabled() = 0;
        // A suggestion is shown (Escape is swallowed).
        virtual bool hasSuggestion() = 0;
        // Whether the key is an accept key: true for the whole suggestion, false for a word.
        virtual std::optional<bool> acceptance(uint16_t code, KeyFlags modifiers) = 0;
        // Something would take an accept key now.
        virtual bool canAccept() = 0;
        // The keys the owner may act on now (see ClaimState); Control+Option+Space is added.
        virtual KeyClaims claims() = 0;
        // A password field has the focus (input is secure: no key is looked at).
        virtual bool passwordFieldFocused() = 0;
        // A key went by unseen because input was secure (told after its input, with its time).
        virtual void keyHeldBack(double time) {}
        // The permission to watch keys was taken away (the tap has stopped).
        virtual void revoked() = 0;
        // A click or scroll just now was on one of the program's own windows that take the
        // pointer: it moved no caret in another application.
        virtual bool pointerOnOwnWindow() { return false; }
    };

    struct Dependencies {
        std::shared_ptr<MainQueue> mainQueue;      // required
        std::shared_ptr<KeyTapBackend> backend;    // required
        std::shared_ptr<KeyTrust> trust;           // required
        std::shared_ptr<Clock> clock;              // key times and the watchdog; default: uptime
        // Ends the process once its trust is gone. Default: the application's orderly stop on
        // the main thread (the event loop quits), or exit(0) without one.
        std::shared_ptr<ProcessEnd> ending;
        // Ends the wait for a card that does not come (default: Qt's event loop).
        std::shared_ptr<DelayedWork> timers;
    };

    // How long keys typed while a card may be opening wait for it before they are given back,
    // counted from the moment the window system holds the claims that keep them.
    static constexpr double keepSeconds = 0.5;

    explicit KeyboardTap(Dependencies dependencies);
    ~KeyboardTap();
    KeyboardTap(const KeyboardTap&) = delete;
    KeyboardTap& operator=(const KeyboardTap&) = delete;

    // The owner answers every question of the tap; without one the tap passes every key on and
    // reports nothing. Set once, before start().
    void setOwner(std::shared_ptr<Owner> owner) { owner_ = std::move(owner); }
    const std::shared_ptr<Owner>& owner() const { return owner_; }
    // The features that take keys first, in their order.
    KeyHandlers& handlers() { return handlers_; }
    const KeyHandlers& handlers() const { return handlers_; }
    // Told on the main thread each time a start has settled (installed or refused).
    void whenSettled(std::function<void()> settled) { settled_ = std::move(settled); }
    // Input is secure: another client holds the keyboard, or a password field has the focus.
    bool secureInput() const;

    Start start();
    void stop();
    // Asks `claims` again and hands the result to the window system. The owner calls it
    // whenever what it may act on changes; the tap calls it after every key it handles.
    // When the owner's claims keep typed keys right after a swallowed accept key (what it started
    // may open a card), the keys typed without Control and Command are swallowed and kept in
    // order until the owner's claims stop keeping them: once a card takes keys they go to the
    // key handlers, else (no card, or `keepSeconds` passed) they are given back to the
    // application they were typed into, so none is lost. Keeping starts once the window system
    // holds those claims (`KeyTapBackend::afterClaims`): a key typed before that goes on as it
    // came, so that none typed after it, still without its grab, reaches the application ahead
    // of the kept ones. Keys given back stay claimed until the window system has let them through
    // (`KeyTapBackend::afterPosted`, bounded at `claimWaitSeconds`): a key it held behind them
    // meanwhile (the user typing on) is given back after them, never let go ahead of them.
    void refreshClaims();
    // Hands the owner's claims to the window system at once, ahead of what makes them true
    // showing (grey text about to be drawn); typed keys start or stop being kept only at the
    // next `refreshClaims`.
    void claimNow();
    // As `claimNow`, then runs `then` once the window system has the claims in place: what makes
    // them true (a card, a template's stop, the grey text) is drawn when the keys the writer
    // presses on seeing it are taken. It runs at once when the window system already holds every
    // claim handed over (nothing new to wait for) or the tap is not installed; without word from
    // the window system it runs after `claimWaitSeconds`. Main thread.
    void claimThen(std::function<void()> then);
    static constexpr double claimWaitSeconds = 1.0;
    // The window system has told that it holds the claims handed over last.
    bool claimsInPlace() const { return placedTurn_ == handedTurn_; }
    // Keys kept for a card on its way.
    std::size_t keptKeys() const { return kept_.size(); }

    // The event callback: true passes the event on, false swallows it.
    bool handle(const KeyEvent& event);
    // A click or a scroll anywhere: a caret move, unless it was on the program's own window.
    void pointer(KeyTapBackend::Pointer kind);
    // The window system stopped delivering keys.
    void disabled();

    Phase phase() const { return phase_; }
    bool revoked() const { return revoked_.load(); }
    bool running() const;
    const KeyClaims& claimed() const { return claimed_; }

    // Gives an accept key back to the application of `pid`; nothing is posted when another
    // application is in front now.
    static bool replay(const AcceptKey& key, int pid);
    // Gives a held chord back to the application it was typed into, and only to it.
    static bool giveBack(const HoldWatcher::HeldChord& held);
    static bool isUndo(int64_t keyCode, const std::string& typing);
    // The poster behind replay and giveBack, set once at start (tests put a fake here); without
    // one nothing is given back.
    static void setReplayer(std::shared_ptr<KeyReplayer> replayer);
    static std::shared_ptr<KeyReplayer> replayer();

private:
    class WatchQueue;
    bool install();
    void checkTrust(bool force);
    void later(const Input& input, double time);
    void report(const Input& input, double time);
    void flushLater();
    double uptime() const;
    bool enabled() const { return !owner_ || owner_->suggestionsEnabled(); }
    KeyClaims currentClaims();
    // A key typed while a card may be opening, waiting for it.
    struct Kept {
        uint16_t code = 0;
        KeyFlags modifiers = 0;
        bool repeat = false;
        std::string text;
        double time = 0;
        std::optional<int> pid;  // the application in front when it was typed
    };
    void startKeeping();
    void endKeeping(const KeyClaims& claims);
    // To the card the claims name when it takes the key, else back where it was typed.
    void handOver(const Kept& key, const KeyClaims& claims);
    bool giveBackKept(const Kept& key);
    // Hands the claims to the window system and asks for its word that they are in place.
    void handClaims(const KeyClaims& claims);
    // The keys given back are on their way; the ones typed behind them follow them.
    void startHandBack();
    void askPosted(uint64_t handBack);
    void endHandBack();

    Dependencies deps_;
    std::shared_ptr<Owner> owner_;
    KeyHandlers handlers_;
    std::function<void()> settled_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool installed_ = false;
    double lastScroll_ = 0;
    std::mutex lock_;  // guards the installed backend between the main and watch threads
    std::unique_ptr<WatchQueue> watch_;
    std::optional<int64_t> trustStamp_;
    std::atomic<bool> revoked_{false};
    Phase phase_ = Phase::idle;
    uint64_t generation_ = 0;
    KeyClaims claimed_;
    bool claimedOnce_ = false;
    std::deque<std::pair<Input, double>> later_;  // reported after the key's callback, in order
    bool acceptTaken_ = false;  // the key just handled was a swallowed accept key
    bool keeping_ = false;      // typed keys are kept for a card that may be opening
    bool keepReady_ = false;    // the window system holds the claims that keep them
    uint64_t keepings_ = 0;     // tells a word on the claims of an earlier wait from this one's
    std::shared_ptr<DelayedWork::Item> keepBound_;
    std::deque<Kept> kept_;
    bool handingBack_ = false;   // keys given back have not all come through the window system
    uint64_t handBacks_ = 0;     // tells a word on an earlier hand-back from this one's
    uint64_t givenBack_ = 0;     // keys given back so far
    std::shared_ptr<DelayedWork::Item> handBackBound_;
    int refreshing_ = 0;         // refreshClaims is under way
    uint64_t handedTurn_ = 0;    // claims handed to the window system so far
    uint64_t placedTurn_ = 0;    // the last of them it has told are in place
};

}  // namespace moxel
