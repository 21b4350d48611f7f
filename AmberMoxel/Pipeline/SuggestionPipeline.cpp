#include "Pipeline/SuggestionPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Accessibility/AccessibilityReader.h"
#include "Completion/CompletionText.h"
#include "Platform/Graphemes.h"
#include "Latency/LatencyRecorder.h"
#include "Platform/Log.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace {

constexpr const char* emptyFieldReason = AccessibilityReader::emptyBeforeCaretReason;
constexpr const char* tooLong = "The model took too long. Try again, or choose another model.";
constexpr const char* noSuggestionTitle = "No suggestion";
constexpr const char* generalFailure = "The model could not return a suggestion.";
constexpr int busyRetries = 2;
constexpr double busyWait = 0.12;
constexpr int behindRereads = 4;
constexpr int speculatingRereads = 6;
constexpr const char* lineEndReason = AccessibilityReader::lineEndReason;

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text without its last `units` UTF-16 units (nothing left when it is shorter).
std::string dropLastUTF16(const std::string& text, int64_t units) {
    if (units <= 0) return text;
    std::size_t end = text.size();
    while (end > 0 && units > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        units -= utf16Length(std::string_view(text).substr(start, end - start));
        end = start;
    }
    return text.substr(0, end);
}

// Whether `now` is `before`'s field made anew by its host (a cell editor remade as its text
// grows): another element of the same process, holding the same text with the caret at the
// same place.
bool remakes(const FieldSnapshot& now, const FieldSnapshot& before) {
    if (!now.element || !before.element || sameElement(now.element, before.element)) return false;
    if (now.pid != before.pid || now.bundleID != before.bundleID) return false;
    return now.selection.location == before.selection.location && now.selection.length == before.selection.length &&
           now.documentLength == before.documentLength && now.context == before.context;
}

// Whether a read does not show every typed key yet. A read of an element other than the base's
// is judged by the last key typed, as without a base: a host may make its field anew without a
// focus notice of it (a sheet makes a cell editor as the first key is typed into a cell), and
// that field, still behind the keys, is read again rather than taken.
// A terminal tells of its cursor's move before its text holds the key: read then, the caret
// already stands where the keys put it while the text is still shorter and the last key is not
// before the caret. Such a read is behind too, though it matches no earlier state of the field.
bool behindKeys(const FieldTracker& tracker, const FieldSnapshot& snapshot) {
    if (tracker.base && !tracker.ofBase(snapshot)) return tracker.byLastKey(snapshot) == FieldTracker::Verdict::behind;
    const FieldTracker::Verdict verdict = tracker.verdict(snapshot);
    if (verdict == FieldTracker::Verdict::behind) return true;
    if (verdict != FieldTracker::Verdict::unrelated || !tracker.ofBase(snapshot) || tracker.elsewhere) return false;
    const auto keys = tracker.expected(tracker.edits.size());
    return keys && snapshot.selection.location == keys->location && snapshot.documentLength < keys->length &&
           tracker.byLastKey(snapshot) == FieldTracker::Verdict::behind;
}

// The wait before re-read number k + 1 of a field that has not applied the typed keys.
double rereadWait(int done) { return done == 0 ? 0.020 : 0.028 + 0.008 * (done - 1); }

}  // namespace

SuggestionPipeline::SuggestionPipeline(Ports ports) : s_(std::move(ports)) {
    if (!s_.uptime || !s_.continuous) throw std::invalid_argument("The suggestion road needs its two clocks.");
    if (!s_.gate || !s_.timing || !s_.prompt || !s_.records || !s_.app || !s_.field || !s_.model || !s_.display ||
        !s_.feedback)
        throw std::invalid_argument("The suggestion road needs its host, field, model, display and feedback.");
    if (!s_.offers) s_.offers = std::make_shared<OfferSources>();
    if (!s_.focus) s_.focus = std::make_shared<FocusSteps>();
    timers_.onScheduled = [this] { s_.timing->wake(timers_.nextDue()); };
}

SuggestionPipeline::~SuggestionPipeline() {
    *life_ = false;
    timers_.onScheduled = nullptr;
    if (speculation_) cancelTask(speculation_->task);
    for (auto* task : {&generation_, &deadlineTask_, &keyRepeatTask_, &hintTask_, &confirmTask_, &holdTask_,
                       &continuationTask_, &topUpTask_, &nearbyTask_, &warmTask_, &lineLook_, &slashTask_})
        cancelTask(*task);
}

// ---- Timing records

void SuggestionPipeline::mark(LatencyStage stage, uint64_t r, std::optional<double> at) {
    if (s_.latency) s_.latency->mark(stage, r, at);
}

void SuggestionPipeline::markKept(LatencyStage stage) {
    if (s_.latency && latencyKeep_) s_.latency->markKept(stage, *latencyKeep_);
}

void SuggestionPipeline::setRecordApp(uint64_t r, const std::string& app) {
    if (s_.latency) s_.latency->setApp(app, r);
}

double SuggestionPipeline::readClock() const { return seconds(s_.uptime->now()); }

SuggestionPipeline::Settings SuggestionPipeline::settings() const { return s_.gate->settings(); }

size_t SuggestionPipeline::fireDue() {
    size_t ran = timers_.fireDue();
    s_.timing->wake(timers_.nextDue());
    return ran;
}

// ---- Tasks

std::shared_ptr<SuggestionPipeline::Task> SuggestionPipeline::startTask() { return std::make_shared<Task>(); }

void SuggestionPipeline::cancelTask(std::shared_ptr<Task>& task) {
    if (!task) return;
    auto t = std::move(task);
    task = nullptr;
    t->cancelled = true;
    for (auto id : t->timers) timers_.cancel(id);
    t->timers.clear();
    if (auto stop = std::move(t->stop)) stop();
}

PipelineTimers::Id SuggestionPipeline::after(const std::shared_ptr<Task>& task, const std::shared_ptr<Clock>& clock,
                                             double secs, std::function<void()> work) {
    std::weak_ptr<Task> weak = task;
    auto id = timers_.after(clock, secs, [weak, work = std::move(work)] {
        auto t = weak.lock();
        if (!t || t->cancelled) return;
        work();
    });
    task->timers.push_back(id);
    return id;
}

double SuggestionPipeline::continuousNow() const { return seconds(s_.continuous->now()); }

void SuggestionPipeline::untilChanged(const std::shared_ptr<Task>& task, const ElementRef& field, double due,
                                      std::function<void(bool told)> then) {
    struct Wait {
        std::function<void(bool)> then;
        RoadCancel stop;
        std::optional<PipelineTimers::Id> timer;
    };
    auto wait = std::make_shared<Wait>();
    wait->then = std::move(then);
    // Whichever ends the wait first drops the other.
    auto end = [this, wait](bool told) {
        auto then = std::move(wait->then);
        wait->then = nullptr;
        if (auto stop = std::move(wait->stop)) stop();
        wait->stop = nullptr;
        if (told && wait->timer) timers_.cancel(*wait->timer);
        if (then) then(told);
    };
    wait->timer = after(task, s_.continuous, std::max(0.0, due - continuousNow()), [end] { end(false); });
    if (!field) return;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto stop = s_.field->awaitChange(field, [life, weak, end] {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled) return;
        Log::debug("PIPELINE", "the host told the field changed: read again");
        end(true);
    });
    // Told already while asking: the wait is over.
    if (!wait->then) {
        if (stop) stop();
        return;
    }
    wait->stop = std::move(stop);
    // A cancelled task drops the wait with it.
    if (wait->stop)
        task->stop = [wait] {
            if (auto stop = std::move(wait->stop)) stop();
            wait->stop = nullptr;
        };
}

// ---- Key input

void SuggestionPipeline::noteTyped(const std::string& text) {
    if (text == "\b") {
        // One character off the end, whole UTF-8 sequence and all.
        while (!typedSinceFocus_.empty() && (static_cast<unsigned char>(typedSinceFocus_.back()) & 0xC0) == 0x80)
            typedSinceFocus_.pop_back();
        if (!typedSinceFocus_.empty()) typedSinceFocus_.pop_back();
        return;
    }
    typedSinceFocus_ += text;
    constexpr std::size_t kept = 64;
    if (typedSinceFocus_.size() > kept) {
        std::size_t cut = typedSinceFocus_.size() - kept;
        while (cut < typedSinceFocus_.size() && (static_cast<unsigned char>(typedSinceFocus_[cut]) & 0xC0) == 0x80) ++cut;
        typedSinceFocus_.erase(0, cut);
    }
}

void SuggestionPipeline::handleInput(const KeyboardTap::Input& input, double started) {
    using Kind = KeyboardTap::Input::Kind;
    switch (input.kind) {
    case Kind::typing:
        ++externalInputEvents_;
        if (s_.canvas) s_.canvas->type(input.text);
        if (s_.menus) {
            // A key may open a menu again (its word matches once more): its accept key is
            // claimed before the card is drawn.
            const bool wasOpen = s_.menus->open();
            s_.menus->typed(input.text, started);
            if (!wasOpen && s_.menus->open()) s_.app->acceptKeysChanged();
        }
        cancelTask(keyRepeatTask_);
        tracker_.key(input.text);
        noteTyped(input.text);
        // The template walked in the field took the key (the walk follows it through its stop).
        if (s_.templates && s_.templates->walkingInField()) return;
        if (typeThrough(input.text, started)) return;
        // Keys a caret menu follows come in bursts: the read waits a moment for the next one.
        requestExternal(started, s_.menus && s_.menus->following() ? 0.015 : 0, std::nullopt, "typed");
        return;
    case Kind::accept: {
        auto set = settings();
        pendingReplay_ = input.whole ? set.allAccept : set.wordAccept;
        accept(input.whole, started, pendingReplay_);
        return;
    }
    case Kind::repeated: {
        if (s_.canvas) s_.canvas->reset(true);
        typedSinceFocus_.clear();
        forgetHeldCaret();
        // Drop the suggestion state without starting a request.
        session_.cancel();
        cancelTask(generation_);
        cancelTask(deadlineTask_);
        cancelTask(continuationTask_);
        cancelTask(topUpTask_);
        cancelTask(confirmTask_);
        cancelSpeculation(speculation_);
        speculation_.reset();
        through_.reset();
        tracker_ = FieldTracker{};
        if (!visibleSuggestion_.empty() && s_.latency) s_.latency->noteGone();
        visibleSuggestion_.clear();
        hideGuess();
        if (lastRepeat_ > 0 && lastRepeat_ < started && started - lastRepeat_ < 0.5) repeatInterval_ = started - lastRepeat_;
        lastRepeat_ = started;
        cancelTask(keyRepeatTask_);
        double wait = std::clamp(repeatInterval_ * 1.6, 0.06, 0.18);
        keyRepeatTask_ = startTask();
        after(keyRepeatTask_, s_.continuous, wait, [this] {
            keyRepeatTask_ = nullptr;
            if (!settings().paused) requestExternal(std::nullopt, 0, std::nullopt, "held");
        });
        return;
    }
    case Kind::move:
    case Kind::newline: {
        // A caret moved inside a held line keeps it and looks at it again.
        std::optional<FieldSnapshot> held = heldLine_;
        if (s_.canvas) s_.canvas->reset(false);
        if (s_.menus) s_.menus->forgetKeys(true, true);
        tracker_ = FieldTracker{};
        typedSinceFocus_.clear();
        invalidate(false);
        if (input.kind == Kind::move && held) {
            heldLine_ = std::move(held);
            lookAtHeldLine();
        }
        return;
    }
    case Kind::escape:
        // The keys a caret menu was collecting go with the suggestion: the next key starts afresh.
        if (s_.menus) s_.menus->forgetKeys(true, true);
        dismiss();
        return;
    case Kind::manual:
        ++externalInputEvents_;
        requestExternal(started, 0, std::nullopt, "manual");
        return;
    }
}

void SuggestionPipeline::dismiss() {
    // A shown offer's source hears of it first: the invalidation drops the offer.
    if (pendingOffer_ && !visibleSuggestion_.empty()) s_.offers->dismissed(*pendingOffer_, externalField_);
    invalidate(false);
}

void SuggestionPipeline::fieldChangedInPlace() {
    // The own editors' changes reach the road as their own edits.
    if (!external_) return;
    if (visibleSuggestion_.empty() && !generation_ && !through_ && !acceptanceInFlight_) return;
    invalidate(false);
}

void SuggestionPipeline::invalidate(bool keepSlashMenu) {
    endAll("cancelled");
    if (s_.latency) s_.latency->forgetGone();
    endKept("cancelled");
    cancelSpeculation(speculation_);
    speculation_.reset();
    session_.cancel();
    cancelTask(generation_);
    cancelTask(deadlineTask_);
    cancelTask(confirmTask_);
    cancelTask(holdTask_);
    cancelTask(continuationTask_);
    cancelTask(topUpTask_);
    draft_.reset();
    through_.reset();
    visibleSuggestion_.clear();
    suggestionPlan_.reset();
    hideGuess();
    practiceView_.reset();
    practiceText_.reset();
    practiceSelection_.reset();
    manualPending_ = false;
    topUpOpen_ = false;
    cancelTask(slashTask_);
    pendingLine_.reset();
    pendingSnippet_.reset();
    pendingOffer_.reset();
    expansionReplaceUTF16_ = 0;
    if (tabWaiting_) {
        // The accept key waited for a read or a look that will not settle it: it goes back.
        tabWaiting_ = false;
        giveBack(pendingReplay_, heldLine_ ? heldLine_->pid : externalField_ ? externalField_->pid : 0);
    }
    forgetHeldCaret();
    if (!keepSlashMenu) heldLine_.reset();
    acceptanceInFlight_ = false;
    giveBackQueued();
    s_.app->invalidated(keepSlashMenu);
}

void SuggestionPipeline::hideGuess() {
    cancelTabHint();
    s_.display->hide();
    if (auto editor = practiceView_.lock()) editor->showGuess("");
}

// ---- Request, deadline and field read

void SuggestionPipeline::requestExternal(std::optional<double> started, double debounce,
                                         const std::optional<FieldSnapshot>& expected, const std::string& cause) {
    double t = started ? *started : readClock();
    if (settings().paused) return;
    if (!s_.gate->mayRun()) return;
    uint64_t r = begin(t, budget, cause);
    generation_ = startTask();
    auto task = generation_;
    after(task, s_.continuous, debounce, [this, task, r, expected, t, cause] {
        mark(LatencyStage::request, r);
        speculation_ = cause == "typed" && !expected ? speculate(r, t) : nullptr;
        readLoop(task, r, expected, t, 0);
    });
}

uint64_t SuggestionPipeline::begin(double started, double budgetSeconds, const std::string& cause, bool external) {
    bool wasVisible = !visibleSuggestion_.empty();
    endAll("superseded");
    // The held line and the caret menus live through a new request from another application.
    invalidate(external);
    external_ = external;
    if (!external) externalField_.reset();
    if (wasVisible && s_.latency) s_.latency->noteGone();
    double deadline = budgetSeconds > budget ? budgetSeconds : automaticDeadline;
    bool automatic = budgetSeconds <= budget;
    automaticRequest_ = automatic;
    askedRequest_ = cause == "manual";
    modelAsked_ = false;
    uint64_t r = session_.begin(started, deadline);
    open_[r] = cause;
    if (s_.latency) {
        s_.latency->begin(r, cause, started);
        s_.latency->mark(LatencyStage::handled, r);
    }
    displayNotBefore_ = s_.timing->displayNotBefore(started, cause);
    deadlineTask_ = startTask();
    // Measured from the key: a key whose request began late has less time left, and no time
    // left at all fires at once.
    double left = deadline - (readClock() - started);
    after(deadlineTask_, s_.uptime, left, [this, r, automatic] { deadlineFired(r, automatic); });
    return r;
}

void SuggestionPipeline::deadlineFired(uint64_t r, bool automatic) {
    deadlineTask_ = nullptr;
    if (session_.revision != r || !visibleSuggestion_.empty()) return;
    endRecord(r, "timeout");
    if (automatic) countLatencyMiss(true);
    bool asked = modelAsked_;
    invalidate();
    suggestionMissed(automatic, asked);
}

void SuggestionPipeline::readLoop(std::shared_ptr<Task> task, uint64_t r, std::optional<FieldSnapshot> expected,
                                  double t, int reread, int told, double due) {
    readField(task, [this, task, r, expected, t, reread, told, due](FieldRead answer) {
        if (task->cancelled) return;
        const FieldSnapshot* snapshot = answer.snapshot();
        int rereads = speculation_ ? speculatingRereads : behindRereads;
        // A field found empty after a key typed: its host has not applied the keys yet (a page's
        // editable block answers so for a moment after it was emptied).
        const std::string* reason = answer.blockedReason();
        const bool emptyBehind = reason && *reason == emptyFieldReason && tracker_.lastKey();
        // A caret found short of its line's end right after a typed key: the host may have put
        // the key's text in before it moved the caret past it (a browser's textarea on a busy
        // machine), and no later key would ask again.
        const bool caretBehind = reason && *reason == lineEndReason && tracker_.lastKey();
        if (reread < rereads && ((snapshot && behindKeys(tracker_, *snapshot)) || emptyBehind || caretBehind)) {
            // Read again once the host tells the field changed, or after the timed wait. A field
            // found empty or with its caret short of the end tells of the keys landing too (a
            // browser's textarea just emptied, read before it took the first key of a burst).
            double at = due > 0 ? due : continuousNow() + rereadWait(reread);
            ElementRef read = snapshot ? snapshot->element : answer.blockedElement();
            untilChanged(task, told < toldRereads ? read : nullptr, at,
                         [this, task, r, expected, t, reread, told, at](bool byNotice) {
                             if (byNotice)
                                 readLoop(task, r, expected, t, reread, told + 1, at);
                             else
                                 readLoop(task, r, expected, t, reread + 1, told);
                         });
            return;
        }
        readyRead(task, r, expected, t, std::move(answer));
    });
}

void SuggestionPipeline::readField(std::shared_ptr<Task> task, std::function<void(FieldRead)> done) {
    readAttempt(std::move(task), readClock(), 0, std::move(done));
}

void SuggestionPipeline::readAttempt(std::shared_ptr<Task> task, double start, int retries,
                                     std::function<void(FieldRead)> done) {
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto answered = [this, life, weak, start, retries, done](FieldRead answer) {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled) return;
        t->stop = nullptr;
        const std::string* reason = answer.blockedReason();
        if (answer.isBusy() && retries < busyRetries) {
            after(t, s_.continuous, busyWait, [this, t, start, retries, done] { readAttempt(t, start, retries + 1, done); });
            return;
        }
        // The field's own text, read (or found empty at the caret), supersedes the keys the screen
        // reading keeps: an application may have replaced the text since (a chat box after
        // sending), and a later read from the screen must not put the old keys back.
        if (s_.canvas && !answer.canvasHost() && (answer.snapshot() || (reason && *reason == emptyFieldReason)))
            s_.canvas->reset(true);
        // A host that draws its own text is read from the screen.
        if (const CanvasHost* host = answer.canvasHost(); host && s_.canvas && s_.canvas->reads(*host)) {
            t->stop = s_.canvas->snapshot(*host, [this, life, weak, start, done, answer](std::optional<FieldSnapshot> field) {
                auto alive = life.lock();
                auto t = weak.lock();
                if (!alive || !*alive || !t || t->cancelled) return;
                t->stop = nullptr;
                lastReadSeconds_ = readClock() - start;
                done(field ? FieldRead::ready(std::move(*field)) : answer);
            });
            return;
        }
        lastReadSeconds_ = readClock() - start;
        done(std::move(answer));
    };
    auto stop = s_.field->read(std::move(answered));
    if (!task->cancelled && stop) task->stop = std::move(stop);
}

void SuggestionPipeline::readyRead(std::shared_ptr<Task> task, uint64_t r, const std::optional<FieldSnapshot>& expected,
                                   double t, FieldRead answer) {
    mark(LatencyStage::read, r);
    // A speculation that generation does not adopt is stopped whichever way the read ends.
    std::shared_ptr<Speculative> speculation = speculation_;
    struct Unadopted {
        SuggestionPipeline* self;
        std::shared_ptr<Speculative>* speculation;
        ~Unadopted() {
            if (*speculation && !(*speculation)->adopted) self->cancelSpeculation(*speculation);
        }
    } unadopted{this, &speculation};

    if (task->cancelled) return;
    if (session_.revision != r || session_.dismissed) return;
    // The deadline tells the miss.
    if (readClock() - session_.startedAt > session_.deadline) return;

    const FieldSnapshot* ready = answer.snapshot();
    // A field that still shows every typed key at its caret has applied them, on a text its
    // application replaced: the read is taken as it is (unverified) rather than dropped.
    if (speculation && ready && tracker_.verdict(*ready) == FieldTracker::Verdict::behind &&
        !tracker_.endsWithTyping(*ready)) {
        // The keys did not show here (focus may have moved before its notice came): nothing more
        // is guessed onto this field until a new read.
        tracker_.elsewhere = true;
        Log::debug("PIPELINE", "nothing asked: the field read does not show the keys typed");
        endRecord(r, "behind");
        invalidate(false);
        return;
    }
    bool waiting = tabWaiting_;
    std::optional<FieldSnapshot> held = heldLine_;
    tabWaiting_ = false;
    auto settle = [this, waiting, &held] {
        if (waiting) settleWaitingTab(held ? std::optional<pid_t>(held->pid) : std::nullopt);
    };

    if (const std::string* reason = answer.blockedReason()) {
        std::string why = *reason;
        // The field as last read is no longer known to be there (focus may have gone to a
        // protected field before its notice came): later keys are not added to it.
        tracker_ = FieldTracker{};
        Log::debug("PIPELINE", "nothing asked: " + why);
        endRecord(r, "blocked");
        invalidate(false);
        if (why == lineEndReason && held) {
            heldLine_ = held;
            tabWaiting_ = waiting;
            lookAtHeldLine();
            return;
        }
        settle();
        return;
    }
    if (answer.canvasHost()) {
        // Hosts that draw their own text are read from the screen, not by this road.
        Log::debug("PIPELINE", "nothing asked: the screen showed no caret standing at the end of the typed words");
        tracker_ = FieldTracker{};
        invalidate(false);
        settle();
        return;
    }
    FieldSnapshot snapshot = *ready;
    bool verified = tracker_.verdict(snapshot) == FieldTracker::Verdict::current;
    lagging_.reset();
    if (!verified) lagging_.emplace(r, tracker_);
    newBase(snapshot);
    setRecordApp(r, snapshot.bundleID);
    if (expected && snapshot.difference(*expected)) {
        Log::debug("PIPELINE", "nothing asked: the field is not the one expected (" + *snapshot.difference(*expected) + ")");
        invalidate(false);
        settle();
        return;
    }
    // A field that does not claim to be editable is offered nothing until it has shown typing.
    if (!s_.field->admits(snapshot, typedSinceFocus_)) {
        Log::debug("PIPELINE", "nothing asked: the field does not take suggestions");
        invalidate(false);
        settle();
        return;
    }
    externalField_ = snapshot;
    markFix(snapshot);
    if (fieldSettled && readClock() - t >= settledAfter) fieldSettled();
    // Keys typed while a caret menu opens that the field does not show yet: it is read again
    // shortly, and an accept key pressed meanwhile waits for that read. The request is still the
    // key's: its deadline and its display hold count from the key.
    if (std::optional<double> wait = s_.menus ? s_.menus->reread(snapshot.context.prefix) : std::nullopt) {
        requestExternal(t, *wait, std::nullopt, "typed");
        if (generation_ && generation_ != task)
            tabWaiting_ = waiting;
        else
            settle();
        return;
    }
    if (holdMenus(snapshot)) {
        settle();
        return;
    }
    if (holdCommandLine(snapshot)) {
        settle();
        return;
    }
    settle();
    // Typo fixing's checkers answer on a worker: the read goes on meanwhile, so that a slow or
    // dropped check never costs the suggestion its time. A fix found at once ends the read here;
    // one found later ends it then (the after-fix request takes over).
    struct TypoAnswer {
        bool inCall = true;
        bool fixed = false;
    };
    auto typo = std::make_shared<TypoAnswer>();
    std::weak_ptr<bool> life = life_;
    s_.app->checkTypos(snapshot, r, [this, life, typo, r](bool fixed) {
        if (typo->inCall) {
            typo->fixed = fixed;
            return;
        }
        auto alive = life.lock();
        if (alive && *alive && fixed) typoFixedLater(r);
    });
    typo->inCall = false;
    if (typo->fixed) return;
    generate(task, snapshot.context, r, t, verified, speculation);
}

void SuggestionPipeline::typoFixedLater(uint64_t r) {
    // A newer request already took over.
    if (session_.revision != r || session_.dismissed) return;
    Log::debug("PIPELINE", "request " + std::to_string(r) + ": a typo fix takes over");
    invalidate(false);
}

// ---- Records and misses

void SuggestionPipeline::endRecord(uint64_t r, const std::string& outcome) {
    if (s_.latency) s_.latency->end(r, outcome);
    endTrace(r, outcome);
}

void SuggestionPipeline::endTrace(uint64_t r, const std::string& outcome) {
    auto it = open_.find(r);
    if (it == open_.end()) return;
    std::string cause = it->second;
    open_.erase(it);
    Log::debug("PIPELINE", "request " + std::to_string(r) + " (" + cause + ") ended: " + outcome);
    s_.records->recordEnded(r, false, cause, outcome);
}

void SuggestionPipeline::endAll(const std::string& outcome) {
    if (s_.latency) s_.latency->endAll(outcome);
    auto records = std::move(open_);
    open_.clear();
    for (const auto& [r, cause] : records) s_.records->recordEnded(r, false, cause, outcome);
}

void SuggestionPipeline::countLatencyMiss(bool timedOut) {
    ++deadlineMisses_;
    counting_.missed();
    publishStats();
    if (timedOut && modelAsked_) engineMissed();
}

void SuggestionPipeline::suggestionMissed(bool automatic, bool modelAsked) {
    bool asked = askedRequest_;
    if (!modelAsked) {
        if (asked) s_.feedback->react(MoxelReaction::refused);
        return;
    }
    if (!automatic) {
        // Told beside the caret, whether or not the request came from the scratchpad.
        remember(activeModelLabel() + "  " + tooLong, readClock());
        s_.feedback->react(MoxelReaction::refused);
        s_.feedback->actionNotice(tooLong);
        return;
    }
    ++slowMisses_;
    if (slowMisses_ > 5 || asked)
        tellNoSuggestion(external_ ? "The model didn\u2019t answer within 2 seconds. Choose a faster model."
                                   : "The model didn\u2019t answer within 2 seconds. Choose a faster model, or press Suggest.",
                         asked, "", slowQuiet, true);
}

std::string SuggestionPipeline::activeModelLabel() const { return s_.model->source() + ":" + s_.model->label(); }

void SuggestionPipeline::remember(const std::string& key, double now) {
    if (!told_.count(key)) {
        // The record of what was told stays bounded: the oldest entry leaves first.
        while (told_.size() >= toldLimit && !toldOrder_.empty()) {
            told_.erase(toldOrder_.front());
            toldOrder_.pop_front();
        }
        toldOrder_.push_back(key);
    }
    told_[key] = now;
}

void SuggestionPipeline::tellNoSuggestion(const std::string& text, bool asked, const std::string& app, double quiet,
                                          bool modelRepair) {
    std::string key = activeModelLabel() + " " + app + " " + text;
    double now = readClock();
    auto it = told_.find(key);
    if (!asked && it != told_.end() && now - it->second < quiet) return;
    remember(key, now);
    if (asked) s_.feedback->react(MoxelReaction::refused);
    if (!external_) {
        s_.feedback->actionNotice(text);
        return;
    }
    if (modelRepair) s_.feedback->modelNotice(noSuggestionTitle, text);
    else s_.feedback->notice(noSuggestionTitle, text);
}

// ---- Generation

void SuggestionPipeline::generate(std::shared_ptr<Task> task, const TextContext& context, uint64_t r, double started,
                                  bool verified, std::shared_ptr<Speculative> speculation) {
    // The text this request offers words after, whoever writes them.
    counting_.lastContextCharacters = static_cast<int>(graphemes::count(context.prefix));
    counting_.lastFollowingCharacters = static_cast<int>(graphemes::count(context.suffix));
    // A typed expansion or a template offer takes the place of the model's words.
    std::optional<Expansion> match = s_.offers->expansion(context.prefix, externalField_ && externalField_->canvas);
    expansionReplaceUTF16_ = match ? match->triggerUTF16 : 0;
    if (match && !match->plain) {
        cancelSpeculation(speculation);
        if (task->cancelled || session_.revision != r || session_.dismissed ||
            readClock() - session_.startedAt > session_.deadline)
            return;
        // Nothing is drawn: the accept key expands it, and is claimed now. A suggestion asked
        // for by hand is no longer awaited.
        pendingSnippet_ = std::move(match->expanded);
        cancelTask(deadlineTask_);
        manualPending_ = false;
        s_.app->acceptKeysChanged();
        return;
    }
    std::optional<std::string> fixed;
    if (match) {
        pendingOffer_.reset();
        fixed = match->expanded.text;
    } else {
        pendingOffer_ = s_.offers->offer(context.prefix, externalField_);
        if (pendingOffer_) fixed = pendingOffer_->preview;
    }
    if (fixed) {
        cancelSpeculation(speculation);
        textArrived(task, context, r, *fixed, verified, false);
        return;
    }
    if (!s_.model->ready()) {
        cancelSpeculation(speculation);
        invalidate(false);
        return;
    }
    modelAsked_ = true;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    if (speculation) {
        if (verified && speculation->task && !speculation->task->cancelled &&
            Speculation(speculation->draft).matches(context)) {
            // The early request asked for exactly this text: its reply is this request's.
            speculation->adopted = true;
            auto draft = speculation->draft;
            draft->open = true;
            draft_ = draft;
            std::weak_ptr<Speculative> weakSpeculation = speculation;
            task->stop = [this, life, weakSpeculation] {
                auto alive = life.lock();
                auto taken = weakSpeculation.lock();
                if (alive && *alive && taken) cancelSpeculation(taken);
            };
            ModelDone then = [this, life, weak, context, r, verified, draft](std::optional<std::string> text,
                                                                          std::optional<ModelFailure> failure) {
                auto alive = life.lock();
                auto t = weak.lock();
                if (!alive || !*alive || !t || t->cancelled) return;
                t->stop = nullptr;
                modelAnswered(t, context, r, verified, draft, std::move(text), std::move(failure));
            };
            openFirstWords(draft);
            if (task->cancelled) return;
            if (speculation->finished)
                then(speculation->text, speculation->failure);
            else
                speculation->then = std::move(then);
            return;
        }
        cancelSpeculation(speculation);
    }
    auto draft = std::make_shared<SuggestionDraft>(r, context, started);
    draft->open = !externalField_ || verified;
    draft_ = draft;
    askModel(task, context, started, externalField_, draft,
             [this, life, weak, context, r, verified, draft](std::optional<std::string> text,
                                                             std::optional<ModelFailure> failure) {
                 auto alive = life.lock();
                 auto t = weak.lock();
                 if (!alive || !*alive || !t || t->cancelled) return;
                 modelAnswered(t, context, r, verified, draft, std::move(text), std::move(failure));
             });
    if (!task->cancelled && draft->open && draft_ == draft) openFirstWords(draft);
}

void SuggestionPipeline::modelAnswered(std::shared_ptr<Task> task, const TextContext& context, uint64_t r,
                                       bool verified, const std::shared_ptr<SuggestionDraft>& draft,
                                       std::optional<std::string> text, std::optional<ModelFailure> failure) {
    if (failure || !text) {
        modelFailed(task, r, failure.value_or(ModelFailure{.noFailure = true}));
        return;
    }
    if (auto first = draft->first->time()) mark(LatencyStage::token, r, *first);
    textArrived(task, context, r, *text, verified);
}

CompletionRequest SuggestionPipeline::request(TextContext text, double remaining, std::optional<double> target,
                                              std::optional<PromptDirective> directive) const {
    CompletionRequest request;
    request.context = std::move(text);
    request.size = settings().size;
    request.directive = std::move(directive);
    request.remaining = remaining;
    request.target = target;
    request.clock = s_.uptime;
    return request;
}

void SuggestionPipeline::askModel(std::shared_ptr<Task> task, const TextContext& context, double started,
                                  const std::optional<FieldSnapshot>& field, std::shared_ptr<SuggestionDraft> draft,
                                  ModelDone done) {
    double elapsed = readClock() - started;
    double remaining = session_.deadline - elapsed;
    // No time left means the request is not sent: it ends as a deadline.
    if (!(remaining > 0)) {
        done(std::nullopt, ModelFailure{.timedOut = true});
        return;
    }
    std::optional<double> target;
    if (automaticRequest_) target = std::max(0.5 - elapsed, 0.1);
    std::optional<std::string> bundleID;
    if (field) bundleID = field->bundleID;
    std::optional<PromptDirective> directive = s_.prompt->directive(context, bundleID);
    mark(LatencyStage::ask, draft->revision);
    if (auto refusal = s_.model->admit(bundleID)) {
        done(std::nullopt, *refusal);
        return;
    }
    // An own editor's prompt is its text alone.
    std::string clipboard;
    if (external_ && settings().useClipboardContext) {
        if (auto contents = s_.prompt->readClipboard()) clipboard = ClipboardContext::usableText(*contents);
    }
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    nearbyWaiting(field, 0.08, task, [this, life, weak, context, clipboard, remaining, target, draft, directive,
                                      done = std::move(done)](std::string nearby) {
        auto task = weak.lock();
        if (!task || task->cancelled) return;
        CompletionRequest asked =
            request(TextContext(context.prefix, context.suffix, clipboard, nearby), remaining, target, directive);
        lastClipboardCharacters_ = static_cast<int64_t>(graphemes::count(asked.context.clipboard));
        ++modelRequests_;
        counting_.requested(asked.context);
        auto finished = [life, weak, done](std::optional<std::string> text, std::optional<ModelFailure> failure) {
            auto alive = life.lock();
            auto t = weak.lock();
            if (!alive || !*alive || !t || t->cancelled) return;
            t->stop = nullptr;
            done(std::move(text), std::move(failure));
        };
        // Runs on the engine's thread: the first token's time is taken there, and the text goes
        // on to the main thread.
        asked.partial = [this, life, weak, draft, clock = s_.uptime, main = s_.main](const std::string& text) {
            draft->first->mark(seconds(clock->now()));
            auto arrived = [this, life, weak, draft, text]() mutable {
                auto alive = life.lock();
                auto t = weak.lock();
                if (!alive || !*alive || !t || t->cancelled) return;
                partialArrived(draft, std::move(text));
            };
            if (main)
                main->post(std::move(arrived));
            else
                arrived();
        };
        Cancel stop = s_.model->complete(std::move(asked), std::move(finished));
        if (!task->cancelled && stop) task->stop = std::move(stop);
    });
}

// Starts the field tracker afresh from a read taken now.
void SuggestionPipeline::newBase(const FieldSnapshot& snapshot) {
    tracker_ = FieldTracker{};
    tracker_.accept(snapshot);
    baseReadAt_ = readClock();
}

// ---- Speculative requests

std::shared_ptr<SuggestionPipeline::Speculative> SuggestionPipeline::speculate(uint64_t r, double started) {
    if (settings().paused) return nullptr;
    if (!s_.model->ready() || remote()) return nullptr;
    if (s_.field->composing()) return nullptr;
    // A base read in another element would send the keys typed here (a password, say) with
    // that element's text.
    if (!tracker_.base || tracker_.elsewhere) return nullptr;
    // After a pause the focus may have moved before its notice came (into a password field,
    // say): keys are guessed onto a field only while it was read moments before.
    if (started - baseReadAt_ > speculationBaseAge) return nullptr;
    const FieldSnapshot& base = *tracker_.base;
    auto expected = tracker_.expected(tracker_.edits.size());
    if (!expected || expected->prefix.empty()) return nullptr;
    if (base.selection.length != 0 || !base.isAtLineEnd() || base.canvas) return nullptr;
    if (s_.menus && !s_.menus->quiet()) return nullptr;
    if (heldLine_ || pendingLine_ || (s_.templates && s_.templates->walking())) return nullptr;
    if (s_.records->excluded(base.bundleID)) return nullptr;
    // Text before the caret that another path takes (a finished command, a typed expansion, a
    // template offered for it, an emoji query or a slash word) is never sent to the model.
    const std::string& typed = expected->prefix;
    if (s_.offers->claims(typed) || s_.offers->commandLine(typed) || s_.offers->expansion(typed, false) ||
        s_.offers->offer(typed, base) || (s_.menus && s_.menus->typing(typed)))
        return nullptr;

    TextContext text(expected->prefix, base.context.suffix, "", "");
    auto speculation = std::make_shared<Speculative>();
    // Not open: partial replies wait in the draft until the request adopts it.
    speculation->draft = std::make_shared<SuggestionDraft>(r, text, started);
    speculation->task = startTask();
    std::weak_ptr<Speculative> weak = speculation;
    askModel(speculation->task, text, started, base, speculation->draft,
             [weak](std::optional<std::string> reply, std::optional<ModelFailure> failure) {
                 auto taken = weak.lock();
                 if (!taken || taken->finished) return;
                 taken->finished = true;
                 if (auto then = std::move(taken->then)) {
                     taken->then = nullptr;
                     then(std::move(reply), std::move(failure));
                     return;
                 }
                 taken->text = std::move(reply);
                 taken->failure = std::move(failure);
             });
    return speculation;
}

void SuggestionPipeline::cancelSpeculation(const std::shared_ptr<Speculative>& speculation) {
    if (!speculation || !speculation->task) return;
    auto task = speculation->task;
    cancelTask(task);
    speculation->then = nullptr;
}

void SuggestionPipeline::textArrived(std::shared_ptr<Task> task, const TextContext& context, uint64_t r,
                                     const std::string& text, bool verified, bool modelWrote) {
    if (task->cancelled) return;
    if (session_.revision != r || session_.dismissed || readClock() - session_.startedAt > session_.deadline) {
        endRecord(r, "late");
        return;
    }
    auto offered = CompletionText::offered(text, context);
    // The whole reply of a request whose first words are on screen extends what is left of
    // them (keys typed through the words meanwhile took their front); a reply that does not go
    // on from them, or is not usable, leaves the words as they stand.
    if (draft_ && draft_->revision == r && draft_->drawn) {
        cancelTask(holdTask_);
        const std::string drawn = *draft_->drawn;
        std::optional<std::size_t> from = offered.failure ? std::nullopt : graphemes::startsWith(offered.text, drawn);
        if (from && !session_.dismissed) {
            const std::string rest = offered.text.substr(*from);
            std::optional<SuggestionSession::Reach> reach = session_.reach();
            const std::string before = shownWords(session_.suggestion);
            if (reach && !graphemes::trimSpacesAndLineBreaks(rest).empty() && session_.extend(rest, *reach) &&
                !acceptanceInFlight_ && shownWords(session_.suggestion) != before)
                renderRemainder();
        }
        mark(LatencyStage::drawn, r);
        endShownReply(r);
        return;
    }
    if (offered.failure || (external_ && !externalField_)) {
        abandon(r);
        return;
    }
    if (draft_ && draft_->revision == r) cancelTask(holdTask_);
    std::string offerText = offered.text;
    if (!external_) {
        placeInPractice(task, r, offerText, modelWrote);
        return;
    }
    // The field is checked first; the typing pause comes last, just before drawing.
    placeChecked(task, r, offerText, verified, modelWrote);
}

void SuggestionPipeline::placeChecked(std::shared_ptr<Task> task, uint64_t r, const std::string& offerText,
                                      bool verified, bool modelWrote) {
    FieldSnapshot field = *externalField_;
    if (field.canvas || verified) {
        placeOn(task, r, offerText, field, modelWrote);
        return;
    }
    // The read did not show every typed key: read again and refuse a field that changed.
    std::string offer = offerText;
    readField(task, [this, task, r, offer, field, modelWrote](FieldRead read) {
        if (task->cancelled || session_.revision != r) return;
        if (read.blockedReason()) {
            abandon(r);
            return;
        }
        const FieldSnapshot* fresh = read.snapshot();
        if (!fresh) return;
        // A field its host made anew, with the same text and caret, takes the suggestion where
        // it stands now.
        const bool remade = fresh->difference(field) && remakes(*fresh, field);
        if (remade) Log::debug("PIPELINE", "the field was made anew with the same text and caret: drawn there");
        if (!remade && fresh->difference(field)) {
            // A slow host applied the keys the read missed meanwhile: the field as it stands
            // now is asked for, at once, rather than the last key left without a suggestion.
            bool caughtUp = lagging_ && lagging_->first == r &&
                            lagging_->second.verdict(*fresh) == FieldTracker::Verdict::current;
            abandon(r);
            if (caughtUp) {
                newBase(*fresh);
                requestExternal(std::nullopt, 0, std::nullopt, "typed");
            }
            return;
        }
        placeOn(task, r, offer, *fresh, modelWrote);
    });
}

void SuggestionPipeline::placeOn(std::shared_ptr<Task> task, uint64_t r, const std::string& offer,
                                 const FieldSnapshot& field, bool modelWrote) {
    if (task->cancelled || session_.revision != r) return;
    if (!s_.display->plan(field)) {
        abandon(r);
        return;
    }
    pauseForTyping(task, r, modelWrote, [this, r, offer, field, modelWrote] {
        if (!externalField_) {
            abandon(r);
            return;
        }
        if (!session_.receive(offer, r, readClock())) return;
        // Words of the model may be topped up; a fixed text may not.
        topUpOpen_ = modelWrote;
        externalField_ = field;
        if (renderRemainder()) {
            mark(LatencyStage::drawn, r);
            endRecord(r, "shown");
            suggestionShown(session_.startedAt);
        }
    });
}

void SuggestionPipeline::modelFailed(std::shared_ptr<Task> task, uint64_t r, const ModelFailure& failure) {
    if (task->cancelled || session_.revision != r) return;
    // First words are on screen (or on their way there): they stay, and the request counts as shown.
    if (draft_ && draft_->revision == r && draft_->drawn) {
        endShownReply(r);
        return;
    }
    bool timedOut = failure.timedOut;
    bool automatic = automaticRequest_;
    bool asked = askedRequest_;
    bool modelAsked = modelAsked_;
    std::string app = externalField_ ? externalField_->bundleID : std::string();
    if (timedOut && automatic) countLatencyMiss(true);
    endRecord(r, timedOut ? "timeout" : "failed");
    invalidate();
    if (timedOut) {
        suggestionMissed(automatic, modelAsked);
        return;
    }
    // A source that is not there is expected to be missing, except a server the writer must start.
    if (failure.noFailure || (failure.unavailable && s_.model->source() != "ollama")) return;
    std::string text = failure.message.empty() ? generalFailure : failure.message;
    if (failure.denied)
        tellNoSuggestion(text, asked, app, std::numeric_limits<double>::infinity());
    else
        tellNoSuggestion(text, asked, "", slowQuiet, true);
}

void SuggestionPipeline::endShownReply(uint64_t r) {
    // The timing record ends with the reply; the request's own record, while the first words are
    // not drawn yet, ends once they are (showFirstWords), and only then counts them as shown.
    if (firstWordsUndrawn_ == r) {
        if (s_.latency) s_.latency->end(r, "shown");
        return;
    }
    endRecord(r, "shown");
}

void SuggestionPipeline::abandon(uint64_t r) {
    endRecord(r, "abandoned");
    invalidate();
}

// ---- Rendering

std::string SuggestionPipeline::cutToShow(const std::string& suggestion) const {
    auto set = settings();
    std::string text = set.phraseWords > 0 ? CompletionText::limited(suggestion, set.phraseWords, set.separatePunctuation)
                                           : suggestion;
    if (externalField_) text = CompletionText::visiblePrefix(text, visibleUTF16, set.separatePunctuation);
    return text;
}

bool SuggestionPipeline::renderRemainder() {
    if (!session_.suggestion) {
        visibleSuggestion_.clear();
        hideGuess();
        return false;
    }
    visibleSuggestion_ = cutToShow(*session_.suggestion);
    if (!external_) {
        auto editor = practiceView_.lock();
        if (visibleSuggestion_.empty() || !editor) {
            invalidate();
            return false;
        }
        suggestionPlan_.reset();
        editor->showGuess(visibleSuggestion_);
        if (s_.latency) s_.latency->shown("scratchpad");
        return true;
    }
    if (visibleSuggestion_.empty() || !externalField_) {
        invalidate();
        return false;
    }
    suggestionPlan_.reset();
    cancelTabHint();
    const FieldSnapshot field = *externalField_;
    auto plan = s_.display->plan(field);
    if (!plan) {
        invalidate();
        return false;
    }
    std::optional<TabHintKey> key = s_.display->keyCap(field, *plan);
    std::string full = visibleSuggestion_;
    auto fit = [&](double room) { return fitted(full, *plan, room); };
    if (plan->clipMaxX) {
        double room = *plan->clipMaxX - plan->x;
        visibleSuggestion_ = fit(key ? room - (key->width + key->gap + 7.5) : room);
        if (visibleSuggestion_.empty() && key) {
            key.reset();
            visibleSuggestion_ = fit(room);
        }
        // The edge of a field read from the screen is a guess: its next word is drawn whole
        // rather than nothing.
        if (visibleSuggestion_.empty() && field.canvas) {
            visibleSuggestion_ = CompletionText::nextSegment(full, settings().separatePunctuation);
            plan->clipMaxX.reset();
            plan->backgroundLuma.reset();
        }
    }
    if (visibleSuggestion_.empty()) {
        invalidate();
        return false;
    }
    std::optional<SuggestionHint> hint;
    if (key && field.frame) {
        bool dark = plan->backgroundLuma ? *plan->backgroundLuma < 0.48 : s_.display->systemIsDark();
        hint = SuggestionHint{*key, field.frame, field.caret, dark};
    }
    if (!s_.display->show(visibleSuggestion_, *plan, hint)) {
        invalidate();
        return false;
    }
    suggestionPlan_ = plan;
    if (s_.latency) s_.latency->shown(field.bundleID);
    if (s_.display->keyCapRoom()) startTabHint();
    return true;
}

std::string SuggestionPipeline::fitted(std::string text, const SuggestionRenderPlan& plan, double room) const {
    while (!text.empty() && s_.display->advance(text, plan) > room) {
        // Cut before the last white space that is not the first character.
        std::size_t cut = std::string::npos;
        graphemes::forEachBackward(text, [&](std::size_t at, std::size_t length) {
            if (at == 0) return false;
            if (graphemes::isWhiteSpace(std::string_view(text).substr(at, length))) {
                cut = at;
                return false;
            }
            return true;
        });
        if (cut == std::string::npos) return std::string();
        text.resize(cut);
    }
    return text;
}

void SuggestionPipeline::startTabHint() {
    uint64_t r = session_.revision;
    uint64_t turn = ++hintTurn_;
    hintTask_ = startTask();
    after(hintTask_, s_.uptime, settings().tabHintDelay, [this, r, turn] {
        hintTask_ = nullptr;
        if (hintTurn_ != turn || session_.revision != r || settings().paused || visibleSuggestion_.empty()) return;
        s_.display->revealKeyCap(externalField_);
    });
}

void SuggestionPipeline::takeKeyCapAway() {
    cancelTabHint();
    if (!visibleSuggestion_.empty() && external_) renderRemainder();
}

void SuggestionPipeline::restyle() {
    if (!external_ || !externalField_ || !suggestionPlan_ || visibleSuggestion_.empty() || acceptanceInFlight_) return;
    if (settings().paused) return;
    renderRemainder();
}

void SuggestionPipeline::cancelTabHint() {
    ++hintTurn_;
    cancelTask(hintTask_);
}

// ---- Typing through a suggestion and its confirmation

bool SuggestionPipeline::keysGoThrough(bool ownEditor) const {
    if (settings().paused || visibleSuggestion_.empty() || acceptanceInFlight_) return false;
    if (expansionReplaceUTF16_ != 0) return false;
    if (pendingSnippet_ || pendingOffer_ || (s_.templates && s_.templates->walking())) return false;
    if (s_.menus && s_.menus->showing()) return false;
    if (ownEditor) return true;
    if (heldLine_ || pendingLine_) return false;
    return !(s_.menus && s_.menus->following());
}

bool SuggestionPipeline::typeThrough(const std::string& text, double started) {
    if (text.empty() || text == "\b") return false;
    if (!keysGoThrough(false)) return false;
    if (!externalField_ || externalField_->canvas) return false;
    if (s_.field->composing()) return false;
    auto plan = s_.display->plan(*externalField_);
    if (!plan) return false;
    if (!session_.suggestion || !graphemes::startsWith(*session_.suggestion, text)) return false;
    auto front = s_.field->frontPID();
    if (!front || *front != externalField_->pid) return false;

    std::string run = (through_ ? through_->run : std::string()) + text;
    FieldSnapshot base = through_ ? through_->base : *externalField_;
    endKept("superseded");
    openKept(false, started);
    if (!session_.typeThrough(text)) return false;
    through_ = Through{base, run, started};
    // The width of the whole run from the base, never added up key by key.
    double shift = s_.display->advance(run, *plan);
    externalField_ = base.advanced(run, shift);
    if (session_.suggestion && renderRemainder()) {
        markKept(LatencyStage::moved);
        scheduleConfirm(std::nullopt, nullptr);
        topUp();
        return true;
    }
    return false;
}

void SuggestionPipeline::openKept(bool took, double key) {
    keptTrace_ = std::make_pair(++nextKeep_, std::string(took ? "accept" : "typed"));
    if (!s_.latency) return;
    latencyKeep_ = s_.latency->keep(took ? LatencyRecord::Kind::took : LatencyRecord::Kind::kept, "typed", key);
    s_.latency->markKept(LatencyStage::handled, *latencyKeep_);
    if (!external_)
        s_.latency->setAppKept("scratchpad", *latencyKeep_);
    else if (externalField_)
        s_.latency->setAppKept(externalField_->bundleID, *latencyKeep_);
}

void SuggestionPipeline::endKept(const std::string& outcome) {
    if (s_.latency && latencyKeep_) s_.latency->endKept(*latencyKeep_, outcome);
    latencyKeep_.reset();
    if (!keptTrace_) return;
    auto [number, cause] = *keptTrace_;
    keptTrace_.reset();
    Log::debug("PIPELINE", "kept " + std::to_string(number) + " (" + cause + ") ended: " + outcome);
    s_.records->recordEnded(number, true, cause, outcome);
}

void SuggestionPipeline::scheduleConfirm(std::optional<double> pause, std::function<void(bool)> then) {
    cancelTask(confirmTask_);
    if (!through_) {
        if (then) then(true);
        return;
    }
    uint64_t r = session_.revision;
    double wait = pause ? *pause : std::clamp(std::floor(lastReadSeconds_ * 4000), 40.0, 200.0) / 1000.0;
    confirmTask_ = startTask();
    auto task = confirmTask_;
    after(task, s_.continuous, wait, [this, task, r, then] { confirmRead(task, r, then, 0); });
}

void SuggestionPipeline::confirmRead(std::shared_ptr<Task> task, uint64_t r, std::function<void(bool)> then,
                                     int attempt, int told, double due) {
    readField(task, [this, task, r, then, attempt, told, due](FieldRead read) {
        if (task->cancelled || session_.revision != r || !through_) return;
        const FieldSnapshot* snapshot = read.snapshot();
        if (!snapshot) {
            dropThrough(then);
            return;
        }
        auto verdict = tracker_.verdict(*snapshot);
        if (verdict == FieldTracker::Verdict::current) {
            confirmed(*snapshot, then);
            return;
        }
        if (verdict == FieldTracker::Verdict::behind && attempt < 6) {
            double at = due > 0 ? due : continuousNow() + 0.025 + 0.010 * attempt;
            untilChanged(task, told < toldRereads ? snapshot->element : nullptr, at,
                         [this, task, r, then, attempt, told, at](bool byNotice) {
                             if (byNotice)
                                 confirmRead(task, r, then, attempt, told + 1, at);
                             else
                                 confirmRead(task, r, then, attempt + 1, told);
                         });
            return;
        }
        newBase(*snapshot);
        dropThrough(then);
    });
}

void SuggestionPipeline::confirmed(const FieldSnapshot& snapshot, std::function<void(bool)> then) {
    newBase(snapshot);
    std::optional<FieldSnapshot> predicted = externalField_;
    confirmTask_ = nullptr;
    // Another field, or the same one in a new paragraph or another typeface: the suggestion was
    // written and drawn for something else.
    if (!predicted || predicted->pid != snapshot.pid || !sameElement(predicted->element, snapshot.element) ||
        !s_.display->continues(snapshot)) {
        dropThrough(then);
        return;
    }
    through_.reset();
    externalField_ = snapshot;
    auto near = [](double a, double b) { return std::abs(a - b) <= 0.3; };
    markKept(LatencyStage::confirmed);
    bool holds = near(predicted->caret.minX(), snapshot.caret.minX()) &&
                 near(predicted->caret.minY(), snapshot.caret.minY()) &&
                 near(predicted->caret.height, snapshot.caret.height);
    if (!holds) renderRemainder();
    endKept(holds ? "kept" : "replaced");
    if (then) then(true);
}

void SuggestionPipeline::dropThrough(std::function<void(bool)> then) {
    double start = through_ ? through_->key : readClock();
    endKept("dropped");
    invalidate();
    if (then) then(false);
    // A request of the key that led here, as any typed key's (the model may be asked while the
    // field is read).
    requestExternal(start, 0, std::nullopt, "typed");
}

// ---- Acceptance

void SuggestionPipeline::giveBack(const AcceptKey& key, pid_t pid) {
    // A key from an own editor is not posted: the editor handles it itself.
    if (practiceKey_) {
        practiceKeyUnused_ = true;
        return;
    }
    auto post = [field = s_.field, key, pid] { field->giveBack(key, pid); };
    if (s_.main)
        s_.main->post(std::move(post));
    else
        post();
}

void SuggestionPipeline::giveBackQueued() {
    pid_t pid = externalField_ ? externalField_->pid : 0;
    auto keys = std::move(queued_);
    queued_.clear();
    for (const auto& q : keys) giveBack(q.key, pid);
}

void SuggestionPipeline::accept(bool all, double started, const AcceptKey& key) {
    double now = started;
    pid_t pid = externalField_ ? externalField_->pid : 0;
    auto set = settings();
    if (set.paused) {
        Log::debug("PIPELINE", "accept key given back: paused");
        giveBack(key, pid);
        return;
    }
    if (s_.menus && s_.menus->commit()) return;
    if (pendingLine_) {
        PendingLine line = std::move(*pendingLine_);
        pendingLine_.reset();
        expandLine(line);
        return;
    }
    if (heldCaret_ && heldCaret_->state == HeldCaret::State::on) {
        if (!slashTask_) runHeldLine(*heldCaret_->mark, heldCaret_->end);
        return;
    }
    if (heldLine_ && (!heldCaret_ || heldCaret_->state == HeldCaret::State::looking)) {
        // The look at the held line (or the read under way) settles the key.
        if (!slashTask_) tabWaiting_ = true;
        return;
    }
    if (slashTask_) return;
    if (acceptanceInFlight_) {
        if (queued_.size() >= static_cast<std::size_t>(maximumQueuedAcceptances)) {
            Log::debug("PIPELINE", "accept key given back: too many waiting");
            giveBack(key, pid);
        } else {
            queued_.push_back({all, now, key});
        }
        return;
    }
    if (through_) {
        // Keys typed through the suggestion are confirmed first; the accept key then acts on
        // what is left, or goes back when the suggestion gave way.
        acceptanceInFlight_ = true;
        std::weak_ptr<bool> life = life_;
        scheduleConfirm(0.0, [this, life, all, now, key, pid](bool ok) {
            auto alive = life.lock();
            if (!alive || !*alive) return;
            acceptanceInFlight_ = false;
            if (ok) {
                accept(all, now, key);
                return;
            }
            Log::debug("PIPELINE", "accept key given back: the typed keys did not confirm the suggestion");
            giveBack(key, pid);
        });
        return;
    }
    if (continuationTask_ && !session_.suggestion) {
        // The whole suggestion was taken and the next one is awaited: each press moves it back.
        session_.postponeContinuation(now);
        scheduleContinuation();
        return;
    }
    if (pendingSnippet_ && expansionReplaceUTF16_ >= 1) {
        int64_t deleting = expansionReplaceUTF16_;
        expansionReplaceUTF16_ = 0;
        Template expansion = std::move(*pendingSnippet_);
        pendingSnippet_.reset();
        acceptSnippet(expansion, deleting);
        return;
    }
    if (pendingOffer_ && !visibleSuggestion_.empty()) {
        TemplateOffer offer = std::move(*pendingOffer_);
        pendingOffer_.reset();
        acceptOffer(offer);
        return;
    }
    if (visibleSuggestion_.empty()) {
        if (!waitingOnTopUp()) {
            Log::debug("PIPELINE", "accept key given back: nothing shown");
            giveBack(key, pid);
        }
        return;
    }
    int64_t replace = expansionReplaceUTF16_;
    expansionReplaceUTF16_ = 0;
    // A typed expansion is always taken whole.
    std::string text = all || replace >= 1 ? visibleSuggestion_
                                           : CompletionText::nextSegment(visibleSuggestion_, set.separatePunctuation);
    if (text.empty()) {
        Log::debug("PIPELINE", "accept key given back: nothing to take");
        giveBack(key, pid);
        return;
    }
    uint64_t r = session_.revision;
    cancelTabHint();
    cancelTask(generation_);
    cancelTask(deadlineTask_);
    cancelTask(continuationTask_);
    if (!external_) {
        if (auto editor = practiceAsSeen()) {
            acceptInPracticeEditor(editor, all, text, replace, r, now);
            return;
        }
    }
    if (!externalField_ || !external_) {
        Log::debug("PIPELINE", "accept key given back: no field");
        invalidate();
        giveBack(key, pid);
        return;
    }
    FieldSnapshot field = *externalField_;
    acceptanceInFlight_ = true;
    // The field is about to change under the typed keys: the read before it is no base for them,
    // whether or not the read-back gets to confirm the words.
    tracker_ = FieldTracker{};
    if (!keptTrace_) openKept(true, now);
    std::weak_ptr<bool> life = life_;
    auto held = std::make_shared<PostedKeep>();
    s_.field->insert(
        text, replace, field,
        [this, life, r, field, text, replace, held] {
            if (auto alive = life.lock(); alive && *alive) slide(r, field, text, replace, held);
        },
        [this, life, r, field, text, replace, key, now, held](bool posted) {
            if (auto alive = life.lock(); alive && *alive) {
                if (posted && field.canvas && s_.canvas) s_.canvas->accepted(text);
                afterPosting(r, field, text, replace, key, now, posted, held);
            }
        });
}

void SuggestionPipeline::markPosted(const std::shared_ptr<PostedKeep>& held, LatencyStage stage) {
    if (!held || !held->posted) {
        markKept(stage);
        return;
    }
    if (s_.latency && held->latency) s_.latency->markKept(stage, *held->latency);
}

void SuggestionPipeline::endPosted(const std::shared_ptr<PostedKeep>& held, const std::string& outcome) {
    if (!held || !held->posted) {
        endKept(outcome);
        return;
    }
    if (s_.latency && held->latency) s_.latency->endKept(*held->latency, outcome);
    held->latency.reset();
    if (auto trace = std::exchange(held->trace, std::nullopt))
        s_.records->recordEnded(trace->first, true, trace->second, outcome);
}

void SuggestionPipeline::slide(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
                               const std::shared_ptr<PostedKeep>& held) {
    if (settings().paused || session_.revision != r) return;
    // The keys are out: the record is the read-back's to close from here on.
    if (held && !held->posted) {
        held->posted = true;
        held->latency = std::exchange(latencyKeep_, std::nullopt);
        held->trace = std::exchange(keptTrace_, std::nullopt);
    }
    markPosted(held, LatencyStage::posted);
    if (!suggestionPlan_ || !startsWith(visibleSuggestion_, text)) {
        hideGuess();
        return;
    }
    // A field read from the screen in a face whose letters differ in width: how wide the host
    // drew the words is known only from where its caret stands after them, which the read after
    // the keys finds. The rest waits, hidden, for that read and is then drawn at the new caret
    // (slid by the grey face's width it would stand off the caret wherever that face's width
    // is not the host's: short of it over the last letters, or past it).
    if (field.canvas && !field.cell) {
        hideGuess();
        return;
    }
    SuggestionRenderPlan moved = *suggestionPlan_;
    // On a grid of cells the words take a cell a character, as the host draws them, whatever
    // the grey face's width.
    moved.x += field.canvas && field.cell ? double(graphemes::count(text)) * *field.cell : s_.display->advance(text, moved);
    moved.backgroundLuma.reset();
    std::optional<TabHintKey> key = field.frame ? s_.display->keyCap(field, moved) : std::nullopt;
    std::string rest;
    if (replace == 0 && session_.suggestion && startsWith(*session_.suggestion, text)) {
        rest = cutToShow(session_.suggestion->substr(text.size()));
        // Whole words within the room left right of the moved text, beside the key cap.
        if (moved.clipMaxX)
            rest = fitted(rest, moved, *moved.clipMaxX - (key ? key->width + key->gap + 7.5 : 0) - moved.x);
    } else {
        rest = visibleSuggestion_.substr(text.size());
    }
    if (rest.empty()) {
        hideGuess();
        return;
    }
    std::optional<SuggestionHint> hint;
    // The background was measured before the text moved: the key cap follows the system's look.
    if (key) hint = SuggestionHint{*key, field.frame, field.caret, s_.display->systemIsDark()};
    if (s_.display->show(rest, moved, hint)) markPosted(held, LatencyStage::moved);
}

void SuggestionPipeline::afterPosting(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
                                      const AcceptKey& key, double now, bool posted,
                                      std::shared_ptr<PostedKeep> held) {
    if (settings().paused || session_.revision != r) {
        if (posted && held && held->posted) {
            // The keys went out before the suggestion changed: the read-back still tells
            // whether they landed.
            auto task = startTask();
            readField(task, [this, task, r, field, text, replace, now, held](FieldRead read) {
                readBack(r, field, text, replace, now, std::move(read), held);
            });
            return;
        }
        endPosted(held, "cancelled");
        // Nothing was typed: the swallowed key goes back rather than being lost.
        if (!posted) giveBack(key, field.pid);
        return;
    }
    if (!posted) {
        endKept("refused");
        invalidate();
        giveBack(key, field.pid);
        s_.feedback->react(MoxelReaction::refused);
        return;
    }
    auto task = startTask();
    readField(task, [this, task, r, field, text, replace, now, held](FieldRead read) {
        readBack(r, field, text, replace, now, std::move(read), held, task);
    });
}

// Whether `snap` reads the editor of the cell of the sheet `field` read from the screen, which its
// host told of only after the keys typed into it.
static bool continuesSheet(const FieldSnapshot& field, const FieldSnapshot& snap) {
    return field.canvas && snap.sheet && snap.pid == field.pid && sameElement(snap.sheet, field.element);
}

// Whether `snap` reads the field the keys were typed into: its element, or its sheet's cell editor.
static bool readsTheField(const FieldSnapshot& field, const FieldSnapshot& snap) {
    return (snap.pid == field.pid && sameElement(snap.element, field.element)) || continuesSheet(field, snap);
}

bool SuggestionPipeline::landed(const FieldSnapshot& field, const std::string& text, int64_t replace,
                                const FieldSnapshot* snap) {
    TextContext expected(dropLastUTF16(field.context.prefix, replace) + text, field.context.suffix, "", "");
    // The cell's editor holds the cell's text only: the screen's offsets and the text around the
    // cell are not its own.
    if (snap && continuesSheet(field, *snap))
        return endsWith(expected.prefix, snap->context.prefix) && endsWith(snap->context.prefix, text);
    // A field read from the screen holds the keys typed since its caret was found and, once it
    // is recognised (a while after the first key), the text ahead of them: a read-back may hold
    // that text where the read the suggestion came from did not, and its offsets count it. The
    // words typed must show at its end.
    if (snap && field.canvas && snap->canvas && snap->pid == field.pid && sameElement(snap->element, field.element))
        return endsWith(snap->context.prefix, expected.prefix) && snap->context.suffix == field.context.suffix;
    return snap && snap->pid == field.pid && sameElement(snap->element, field.element) &&
           snap->selection.location == field.selection.location - replace + utf16Length(text) &&
           endsWith(expected.prefix, snap->context.prefix) && endsWith(snap->context.prefix, text) &&
           snap->context.suffix == field.context.suffix;
}

void SuggestionPipeline::readBack(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
                                  double now, FieldRead read, std::shared_ptr<PostedKeep> held,
                                  std::shared_ptr<Task> task, int attempt, double since, int told, double due) {
    const FieldSnapshot* snap = read.snapshot();
    const double waited = attempt == 0 ? 0.0 : seconds(s_.continuous->now()) - since;
    if (attempt == 0) since = seconds(s_.continuous->now());
    if (settings().paused || session_.revision != r) {
        // The suggestion moved on while the field was read: the record still says whether the
        // keys landed; the suggestion itself is no longer this acceptance's.
        if (held && held->posted && landed(field, text, replace, snap)) {
            markPosted(held, LatencyStage::confirmed);
            endPosted(held, "took");
        } else {
            endPosted(held, "cancelled");
        }
        return;
    }
    bool arrived = landed(field, text, replace, snap);
    // A busy host applies posted keys a while after they went out, and may show no caret while
    // it lays them out: the field read before it took them all (or unreadable meanwhile) is
    // read again, a few times and for a while, before the words count as not typed. So is a
    // read that reached another object of the same host: an editor may focus a transient
    // object of its own for a moment after an edit (a real move of the focus ends the wait).
    if (!arrived && task && !task->cancelled && (attempt < landingRereads || waited < landingPatience) &&
        (!snap || readsTheField(field, *snap) || snap->pid == field.pid)) {
        double pause = 0.025 + 0.010 * std::min(attempt, landingRereads);
        // Read again once the host tells the field changed, or after the pause.
        double at = due > 0 ? due : continuousNow() + pause;
        untilChanged(task, told < toldRereads ? field.element : nullptr, at,
                     [this, task, r, field, text, replace, now, held, attempt, since, told, at](bool byNotice) {
                         int next = byNotice ? attempt : attempt + 1;
                         int notices = byNotice ? told + 1 : told;
                         double nextDue = byNotice ? at : 0;
                         readField(task, [this, task, r, field, text, replace, now, held, next, since, notices,
                                          nextDue](FieldRead again) {
                             readBack(r, field, text, replace, now, std::move(again), held, task, next, since,
                                      notices, nextDue);
                         });
                     });
        return;
    }
    bool confirmed = arrived && session_.consume(text, r, now);
    if (confirmed) markPosted(held, LatencyStage::confirmed);
    if (!confirmed) {
        if (!arrived) {
            const char* why = !snap                          ? "no text read"
                              : readsTheField(field, *snap)   ? "other text there"
                              : snap->pid == field.pid        ? "another object of the host"
                                                              : "another application's field";
            Log::debug("PIPELINE", "the taken words did not show after " + std::to_string(attempt + 1) + " reads: " + why);
        }
        endPosted(held, "unconfirmed");
        invalidate();
        s_.feedback->react(MoxelReaction::refused);
        return;
    }
    endPosted(held, "took");
    acceptanceInFlight_ = false;
    externalField_ = *snap;
    newBase(*snap);
    if (replace != 0) s_.feedback->react(MoxelReaction::expanded);
    else s_.feedback->suggestionTyped(text);
    finishAcceptance();
}

void SuggestionPipeline::finishAcceptance() {
    s_.feedback->accepted();
    if (!session_.suggestion) {
        visibleSuggestion_.clear();
        hideGuess();
        // The keys pressed meanwhile are spent: the next suggestion is timed from the last.
        if (!queued_.empty()) session_.postponeContinuation(queued_.back().time);
        queued_.clear();
        if (!topUpTask_) scheduleContinuation();
        return;
    }
    if (renderRemainder()) {
        topUp();
        if (!queued_.empty()) {
            Queued next = queued_.front();
            queued_.pop_front();
            accept(next.all, next.time, next.key);
        }
    }
}

}  // namespace moxel
