#include "Keyboard/KeyboardTap.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Clock.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/ThreadName.h"
#include "Scheduling/DelayedWork.h"
#include "Scheduling/LoopWork.h"

namespace moxel {

// The serial queue beside the main thread: the trust probes, the trust checks and the
// one-second watchdog that feeds them. One thread does it all, and only while there is work: a
// task, or the watchdog's ticks, which it sleeps for on the tap's clock between its tasks (a
// task posted wakes it). With neither it ends, and the next task starts another.
class KeyboardTap::WatchQueue {
public:
    ~WatchQueue() {
        std::jthread worker;
        {
            std::lock_guard l(mutex_);
            ticking_ = false;
            tick_ = nullptr;
            worker = std::move(worker_);
            wake_.request_stop();
        }
        if (worker.joinable()) {
            worker.request_stop();
            worker.join();
        }
    }

    void post(std::function<void(std::stop_token)> work) {
        std::lock_guard l(mutex_);
        tasks_.push_back(std::move(work));
        wakeLocked();
    }

    void startTicks(std::shared_ptr<Clock> clock, std::function<void()> tick) {
        std::lock_guard l(mutex_);
        clock_ = std::move(clock);
        tick_ = std::move(tick);
        next_ = clock_->now() + duration(1.0);
        ticking_ = true;
        ++ticks_;
        wakeLocked();
    }

    // No tick starts after this returns; one under way may still end.
    void stopTicks() {
        std::lock_guard l(mutex_);
        if (!ticking_) return;
        ticking_ = false;
        tick_ = nullptr;
        ++ticks_;
        wake_.request_stop();
    }

private:
    // Wakes the worker from its sleep, or starts one.
    void wakeLocked() {
        if (running_) {
            wake_.request_stop();
            return;
        }
        // The thread that ended last holds no lock any more: it is joined at once.
        if (worker_.joinable()) worker_.join();
        running_ = true;
        worker_ = std::jthread([this](std::stop_token stop) {
            nameThisThread("key watch");
            run(stop);
        });
    }

    void run(std::stop_token stop) {
        std::unique_lock l(mutex_);
        while (!stop.stop_requested()) {
            if (!tasks_.empty()) {
                auto work = std::move(tasks_.front());
                tasks_.pop_front();
                l.unlock();
                work(stop);
                l.lock();
                continue;
            }
            if (!ticking_) break;
            // Until the next tick, a task or the end.
            wake_ = std::stop_source();
            std::stop_source wake = wake_;
            auto clock = clock_;
            const auto next = next_;
            const uint64_t ticks = ticks_;
            l.unlock();
            bool due;
            {
                std::stop_callback ending(stop, [wake]() mutable { wake.request_stop(); });
                due = clock->sleepUntil(next, wake.get_token());
            }
            l.lock();
            if (!due || !ticking_ || ticks_ != ticks) continue;
            next_ += duration(1.0);
            auto tick = tick_;
            l.unlock();
            tick();
            l.lock();
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::deque<std::function<void(std::stop_token)>> tasks_;
    bool running_ = false;
    std::stop_source wake_;
    bool ticking_ = false;
    uint64_t ticks_ = 0;  // tells a tick of an earlier start from this one's
    std::shared_ptr<Clock> clock_;
    std::function<void()> tick_;
    Clock::Instant next_{};
    std::jthread worker_;
};

namespace {

std::mutex replayerMutex;
std::shared_ptr<KeyReplayer>& replayerSlot() {
    static std::shared_ptr<KeyReplayer> slot;
    return slot;
}

bool isReturnOrEnter(uint16_t code) { return code == KeyCode::returnKey || code == KeyCode::keypadEnter; }

}  // namespace

std::shared_ptr<KeyTrust> KeyTrust::granted() {
    struct Granted final : KeyTrust {
        bool processTrusted() override { return true; }
        bool freshProcessTrusted() override { return true; }
    };
    return std::make_shared<Granted>();
}

namespace {

// The orderly stop: the event loop quits on the main thread, or the process exits without one.
class QuitProcess final : public ProcessEnd {
public:
    explicit QuitProcess(std::shared_ptr<MainQueue> queue) : queue_(std::move(queue)) {}
    void end() override {
        queue_->post([] {
            if (QCoreApplication::instance()) QCoreApplication::quit();
            else std::exit(0);
        });
    }

private:
    std::shared_ptr<MainQueue> queue_;
};

}  // namespace

KeyboardTap::KeyboardTap(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (!deps_.backend || !deps_.trust)
        throw std::invalid_argument("KeyboardTap: the backend and the trust checks are required.");
    if (!deps_.clock) deps_.clock = Clock::uptime();
    if (!deps_.timers) deps_.timers = DelayedWork::qt();
    if (!deps_.ending) deps_.ending = std::make_shared<QuitProcess>(deps_.mainQueue);
    watch_ = std::make_unique<WatchQueue>();
}

KeyboardTap::~KeyboardTap() {
    stop();
    alive_.reset();
    watch_.reset();
}

double KeyboardTap::uptime() const { return seconds(deps_.clock->now()); }

bool KeyboardTap::running() const { return installed_ && deps_.backend->enabled(); }

KeyboardTap::Start KeyboardTap::start() {
    if (!deps_.trust->processTrusted()) {
        stop();
        return Start::refused;
    }
    if (running()) return Start::running;
    if (phase_ == Phase::asking) return Start::asking;
    if (phase_ == Phase::refused) {
        phase_ = Phase::idle;
        return Start::refused;
    }
    stop();
    phase_ = Phase::asking;
    uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    watch_->post([this, alive, generation](std::stop_token) {
        trustStamp_ = deps_.trust->trustStamp();
        bool trusted = deps_.trust->freshProcessTrusted();
        deps_.mainQueue->post([this, alive, generation, trusted] {
            if (alive.expired() || generation_ != generation) return;
            phase_ = trusted && install() ? Phase::idle : Phase::refused;
            if (settled_) settled_();
        });
    });
    return Start::asking;
}

bool KeyboardTap::install() {
    std::weak_ptr<bool> alive = alive_;
    KeyTapBackend::Callbacks callbacks;
    callbacks.onKey = [this, alive](const KeyEvent& event) {
        if (alive.expired()) return true;
        // A handler that throws leaves the key to the application (the error is logged).
        bool pass = true;
        runOnLoop([&] { pass = handle(event); }, "A key's handling");
        runOnLoop([this] { refreshClaims(); }, "The keys' claims");
        return pass;
    };
    callbacks.onPointer = [this, alive](KeyTapBackend::Pointer kind) {
        if (!alive.expired()) pointer(kind);
    };
    callbacks.onDisabled = [this, alive] {
        if (!alive.expired()) disabled();
    };
    if (!deps_.backend->install(std::move(callbacks))) return false;
    {
        std::lock_guard l(lock_);
        installed_ = true;
    }
    // The watchdog looks for a change of the trust records' stamp: without records there is
    // nothing to watch, and no tick.
    if (trustStamp_) watch_->startTicks(deps_.clock, [this] { checkTrust(false); });
    claimedOnce_ = false;
    refreshClaims();
    return deps_.backend->enabled();
}

void KeyboardTap::stop() {
    ++generation_;
    phase_ = Phase::idle;
    if (watch_) watch_->stopTicks();
    acceptTaken_ = false;
    if (keeping_) endKeeping({});
    endHandBack();
    std::lock_guard l(lock_);
    if (installed_) {
        deps_.backend->disable();
        deps_.backend->remove();
        installed_ = false;
    }
    claimed_ = {};
    claimedOnce_ = false;
}

void KeyboardTap::checkTrust(bool force) {
    std::optional<int64_t> stamp = deps_.trust->trustStamp();
    if (revoked_) return;
    if (!force && stamp == trustStamp_) return;
    trustStamp_ = stamp;
    if (deps_.trust->freshProcessTrusted()) return;
    revoked_ = true;
    {
        std::lock_guard l(lock_);
        if (installed_) deps_.backend->disable();
    }
    std::weak_ptr<bool> alive = alive_;
    deps_.mainQueue->post([this, alive] {
        if (alive.expired()) return;
        stop();
        if (owner_) owner_->revoked();
    });
    watch_->post([this](std::stop_token stop) {
        if (deps_.clock->sleepFor(duration(5.0), stop)) deps_.ending->end();
    });
}

void KeyboardTap::disabled() {
    Log::info("KEYS", "The window system stopped delivering keys (a claimed key waited too long, or the display went away): the tap stops.");
    {
        std::lock_guard l(lock_);
        if (installed_) deps_.backend->disable();
    }
    watch_->post([this](std::stop_token) { checkTrust(true); });
    std::weak_ptr<bool> alive = alive_;
    deps_.mainQueue->post([this, alive] {
        if (alive.expired()) return;
        stop();
        report(Input::move(), uptime());
    });
}

KeyClaims KeyboardTap::currentClaims() {
    if (!installed_ || !enabled()) return {};
    if (secureInput()) {
        KeyClaims secure;
        secure.secure = true;
        return secure;
    }
    KeyClaims c = owner_ ? owner_->claims() : KeyClaims{};
    c.secure = false;
    KeyClaim manual{KeyCode::space, KeyFlag::control | KeyFlag::option, false};
    if (!c.covers(manual.keyCode, manual.modifiers)) c.keys.push_back(manual);
    return c;
}

void KeyboardTap::refreshClaims() {
    ++refreshing_;
    KeyClaims c = currentClaims();
    // Typed keys are kept from a swallowed accept key on, while the owner says a card may still
    // open from it.
    c.keepTyped = c.keepTyped && (keeping_ || acceptTaken_);
    acceptTaken_ = false;
    const bool starting = c.keepTyped && !keeping_;
    if (!c.keepTyped && keeping_) endKeeping(c);
    // The keys typed behind those given back are taken until these have come through.
    if (handingBack_ && !c.takesTyped()) c.keepTyped = true;
    --refreshing_;
    if (!claimedOnce_ || c != claimed_) handClaims(c);
    // After the claims that keep them are handed over: the wait is for those.
    if (starting) startKeeping();
}

void KeyboardTap::claimNow() {
    KeyClaims c = currentClaims();
    c.keepTyped = claimedOnce_ && claimed_.keepTyped;
    if (claimedOnce_ && c == claimed_) return;
    handClaims(c);
}

void KeyboardTap::handClaims(const KeyClaims& c) {
    claimed_ = c;
    claimedOnce_ = true;
    {
        std::lock_guard l(lock_);
        if (!installed_) return;
        deps_.backend->claim(c);
    }
    // Numbered, so that a word on older claims does not count for newer ones.
    const uint64_t turn = ++handedTurn_;
    std::weak_ptr<bool> alive = alive_;
    deps_.backend->afterClaims([this, alive, turn] {
        if (!alive.expired() && turn > placedTurn_) placedTurn_ = turn;
    });
}

void KeyboardTap::claimThen(std::function<void()> then) {
    if (!then) return;
    claimNow();
    bool installed;
    {
        std::lock_guard l(lock_);
        installed = installed_;
    }
    // Nothing handed over is still on its way: the keys are taken already.
    if (!installed || claimsInPlace()) return then();
    // Once: on the window system's word or at the bound, whichever comes first.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    auto run = [pending] {
        if (!*pending) return;
        auto work = std::move(*pending);
        *pending = nullptr;
        work();
    };
    auto bound = deps_.timers->after(claimWaitSeconds, [run] {
        Log::debug("KEYS", "the claims were not confirmed in time: shown without them");
        run();
    });
    std::weak_ptr<bool> alive = alive_;
    deps_.backend->afterClaims([alive, run, bound] {
        if (alive.expired()) return;
        if (bound) bound->cancel();
        run();
    });
}

// A typed key is kept only once the window system holds the claims that keep typed keys: one
// that comes before without its grab reaches the application at once, and would overtake those
// kept. Until then the keys go on as they come (in the order they were typed), and the wait for
// the card starts from the window system's word.
void KeyboardTap::startKeeping() {
    keeping_ = true;
    keepReady_ = false;
    const uint64_t keeping = ++keepings_;
    std::weak_ptr<bool> alive = alive_;
    auto bound = [this, alive, keeping] {
        if (alive.expired() || !keeping_ || keepings_ != keeping) return;
        endKeeping(currentClaims());
        refreshClaims();
    };
    // Without word from the window system nothing is ever kept, and the wait ends at this bound.
    keepBound_ = deps_.timers->after(claimWaitSeconds, bound);
    bool installed;
    {
        std::lock_guard l(lock_);
        installed = installed_;
    }
    if (!installed) return;
    deps_.backend->afterClaims([this, alive, keeping, bound] {
        if (alive.expired() || !keeping_ || keepings_ != keeping || keepReady_) return;
        keepReady_ = true;
        if (keepBound_) keepBound_->cancel();
        keepBound_ = deps_.timers->after(keepSeconds, bound);
    });
}

// The card that took over gets the kept keys in order; what it leaves, or all of them when no
// card came, goes back to where it was typed.
void KeyboardTap::endKeeping(const KeyClaims& claims) {
    keeping_ = false;
    keepReady_ = false;
    if (keepBound_) keepBound_->cancel();
    keepBound_.reset();
    auto keys = std::move(kept_);
    kept_.clear();
    const uint64_t before = givenBack_;
    for (const Kept& k : keys) handOver(k, claims);
    if (givenBack_ != before && !handingBack_) startHandBack();
}

void KeyboardTap::handOver(const Kept& k, const KeyClaims& claims) {
    if (claims.takesTyped() && claims.covers(k.code, k.modifiers) &&
        handlers_.keyDown(KeyDown{k.code, k.modifiers, k.repeat, k.text, nullptr}) == KeyVerdict::swallow)
        return;
    giveBackKept(k);
}

// The keys given back wait in the window system's queue behind any key it holds for us (one we
// are deciding on, those typed after it): let go as they come, those would overtake them. So
// the keys typed without Control and Command stay claimed, and each that comes before the
// window system's word is given back too, behind the others.
void KeyboardTap::startHandBack() {
    handingBack_ = true;
    const uint64_t handBack = ++handBacks_;
    std::weak_ptr<bool> alive = alive_;
    if (handBackBound_) handBackBound_->cancel();
    handBackBound_ = deps_.timers->after(claimWaitSeconds, [this, alive, handBack] {
        if (alive.expired() || !handingBack_ || handBacks_ != handBack) return;
        Log::debug("KEYS", "the keys given back were not seen through in time: the keys behind them go on");
        endHandBack();
        refreshClaims();
    });
    askPosted(handBack);
}

void KeyboardTap::askPosted(uint64_t handBack) {
    bool installed;
    {
        std::lock_guard l(lock_);
        installed = installed_;
    }
    const uint64_t asked = givenBack_;
    std::weak_ptr<bool> alive = alive_;
    auto word = [this, alive, handBack, asked] {
        if (alive.expired() || !handingBack_ || handBacks_ != handBack) return;
        // Keys given back since the question: those too.
        if (givenBack_ != asked) return askPosted(handBack);
        endHandBack();
        if (!refreshing_) refreshClaims();
    };
    if (!installed) return word();
    deps_.backend->afterPosted(std::move(word));
}

void KeyboardTap::endHandBack() {
    handingBack_ = false;
    if (handBackBound_) handBackBound_->cancel();
    handBackBound_.reset();
}

bool KeyboardTap::giveBackKept(const Kept& k) {
    auto r = replayer();
    if (!r || !r->deliverTyped(k.code, k.modifiers, k.text, k.pid)) {
        Log::info("KEYS", "A key typed while a card was opening was not given back: another application is in front now.");
        return false;
    }
    ++givenBack_;
    // The key reaches the field now: it is an input as it would have been.
    const bool coc = k.modifiers & KeyFlag::controlOrCommand;
    if (k.code == KeyCode::escape) report(Input::escape(), k.time);
    else if (k.repeat) report(Input::repeated(), k.time);
    else if (!KeyCode::isNavigation(k.code) && !coc) {
        bool deleting = k.code == KeyCode::deleteKey || k.code == KeyCode::forwardDelete;
        report(Input::typing(deleting ? std::string("\b") : k.text), k.time);
    } else {
        report(isReturnOrEnter(k.code) && !coc ? Input::newline() : Input::move(), k.time);
    }
    return true;
}

bool KeyboardTap::secureInput() const {
    return deps_.backend->keyboardHeldElsewhere() || (owner_ && owner_->passwordFieldFocused());
}

// Inputs reported at once come after the ones of earlier keys still waiting to be reported.
void KeyboardTap::report(const Input& input, double time) {
    flushLater();
    if (owner_) owner_->input(input, time);
}

void KeyboardTap::flushLater() {
    while (!later_.empty()) {
        auto [input, time] = std::move(later_.front());
        later_.pop_front();
        if (owner_) owner_->input(input, time);
    }
}

void KeyboardTap::later(const Input& input, double time) {
    later_.emplace_back(input, time);
    std::weak_ptr<bool> alive = alive_;
    deps_.mainQueue->post([this, alive] {
        if (!alive.expired()) flushLater();
    });
}

bool KeyboardTap::handle(const KeyEvent& event) {
    constexpr bool pass = true, swallow = false;
    if (event.own) return pass;
    // Every key the user presses in the session counts as an input, whatever becomes of it.
    if (event.type == KeyEvent::Type::keyDown) SessionInputs::note();
    if (!owner_ || !enabled()) return pass;
    if (event.type != KeyEvent::Type::keyDown) {
        if (secureInput()) return pass;
        if (event.type == KeyEvent::Type::flagsChanged) {
            handlers_.modifiersChanged(event.flags, event.keyCode);
            return pass;
        }
        return handlers_.keyUp(event.keyCode) ? swallow : pass;
    }
    double t = uptime();
    if (secureInput()) {
        report(Input::move(), t);
        if (owner_) owner_->keyHeldBack(t);
        return pass;
    }
    const uint16_t code = event.keyCode;
    const KeyFlags set = event.modifiers();
    const bool repeat = event.autorepeat;
    const bool coc = set & KeyFlag::controlOrCommand;

    // A card may be opening: the key waits for it, once every typed key is claimed.
    if (keeping_ && keepReady_ && event.grabbed && !coc) {
        auto r = replayer();
        kept_.push_back({code, set, repeat, event.text, t, r ? r->frontPID() : std::nullopt});
        return swallow;
    }
    // Keys given back are still on their way: this one, held behind them, follows them.
    if (handingBack_ && event.grabbed && !coc && !claimed_.takesTyped()) {
        auto r = replayer();
        handOver({code, set, repeat, event.text, t, r ? r->frontPID() : std::nullopt}, claimed_);
        return swallow;
    }

    // The features first, in their order, once the inputs of the keys before this one are
    // reported: on a busy machine those keys' events all came up ahead of this key, their
    // inputs behind it (a Tab that steps a template's stops follows the letters typed into it).
    flushLater();
    std::optional<KeyPlace> decider;
    const KeyVerdict verdict = handlers_.keyDown(KeyDown{code, set, repeat, event.text, &event}, &decider);
    // Escape that a feature took does not reach the grey text: the log says which.
    if (verdict != KeyVerdict::next && code == KeyCode::escape && decider)
        Log::info("KEYS", std::string("Escape went to ") + nameOf(*decider) + ", not to the suggestion.");
    switch (verdict) {
    case KeyVerdict::pass: return pass;
    case KeyVerdict::swallow: return swallow;
    case KeyVerdict::next: break;
    }

    auto escape = [&] {
        bool taken = (owner_ && owner_->hasSuggestion()) || handlers_.holdsEscape();
        // Claimed when there was something to dismiss, gone by the time the key came.
        if (!taken && event.grabbed)
            Log::info("KEYS", "Escape came claimed, and nothing was there to dismiss any more: it goes on to the application.");
        report(Input::escape(), t);
        return taken ? swallow : pass;
    };
    // An accept key the application already has (its claim was not in place yet) accepts nothing.
    std::optional<bool> accept = owner_ && !event.passedOn ? owner_->acceptance(code, set) : std::nullopt;
    if (repeat && !accept) {
        if (code == KeyCode::escape) return escape();
        later(Input::repeated(), t);
        return pass;
    }
    if (code == KeyCode::escape) return escape();
    // An accept key nobody receives is passed on rather than lost.
    if (accept && owner_ && owner_->canAccept()) {
        report(Input::accept(*accept), t);
        acceptTaken_ = true;
        return swallow;
    }
    if (accept)
        Log::debug("KEYS", "an accept key went on to the application: nothing to take");
    else if (event.passedOn && owner_ && owner_->acceptance(code, set))
        Log::debug("KEYS", "an accept key went on to the application: its claim was not in place");
    // As the accept keys: a manual key the application already has asks for nothing.
    if (code == KeyCode::space && set == (KeyFlag::control | KeyFlag::option) && !event.passedOn) {
        report(Input::manual(), t);
        return swallow;
    }
    if (!KeyCode::isNavigation(code) && !coc) {
        bool deleting = code == KeyCode::deleteKey || code == KeyCode::forwardDelete;
        later(Input::typing(deleting ? std::string("\b") : event.text), t);
        return pass;
    }
    later(isReturnOrEnter(code) && !coc ? Input::newline() : Input::move(), t);
    return pass;
}

void KeyboardTap::pointer(KeyTapBackend::Pointer kind) {
    if (!enabled()) return;
    if (owner_ && owner_->pointerOnOwnWindow()) return;
    double t = uptime();
    if (kind == KeyTapBackend::Pointer::scroll) {
        if (t - lastScroll_ <= 0.15) return;
        lastScroll_ = t;
    }
    report(Input::move(), t);
}

bool KeyboardTap::isUndo(int64_t keyCode, const std::string& typing) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(typing);
    s.toLower(icu::Locale::getRoot());
    std::string lower;
    s.toUTF8String(lower);
    if (lower == "z") return true;
    if (keyCode != KeyCode::z) return false;
    for (char32_t c : graphemes::scalars(typing))
        if (u_isalpha(UChar32(c))) return false;
    return true;
}

void KeyboardTap::setReplayer(std::shared_ptr<KeyReplayer> r) {
    std::lock_guard l(replayerMutex);
    replayerSlot() = std::move(r);
}

std::shared_ptr<KeyReplayer> KeyboardTap::replayer() {
    std::lock_guard l(replayerMutex);
    return replayerSlot();
}

bool KeyboardTap::replay(const AcceptKey& key, int pid) {
    auto r = replayer();
    if (!r) return false;
    if (r->deliver(key.keyCode, key.modifiers, pid)) return true;
    Log::info("KEYS", "An accept key held back was not given back: another application is in front now.");
    return false;
}

bool KeyboardTap::giveBack(const HoldWatcher::HeldChord& held) {
    auto r = replayer();
    if (!r) return false;
    if (r->deliver(held.keyCode, held.flags, held.pid)) return true;
    Log::info("KEYS", "A held key was not given back: another application is in front now.");
    return false;
}

}  // namespace moxel
