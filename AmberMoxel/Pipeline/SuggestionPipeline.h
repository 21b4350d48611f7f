#pragma once
// The inline suggestion road for another application's field: a key from the keyboard tap
// opens a request, the field is read, the model is asked, the grey text is drawn at the caret
// and the accept keys type it into the field, confirmed by a read-back.
//
// Everything runs on the main thread. Every wait is a timer on one of the injected clocks
// (PipelineTimers); answers from the field, the model and the insertion arrive through the ports
// (`Ports`) on the main thread. Stale work is recognised by the session revision it carries.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Completion/SuggestionSession.h"
#include "Completion/TextContext.h"
#include "Design/TabHintKey.h"
#include "Keyboard/KeyboardTap.h"
#include "Keys/AcceptKey.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionStyle.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/DisplayPort.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/FocusSteps.h"
#include "Pipeline/ModelPort.h"
#include "Pipeline/OfferSources.h"
#include "Pipeline/PipelineHost.h"
#include "Pipeline/PipelineTimers.h"
#include "Pipeline/PracticeEditor.h"
#include "Pipeline/RoadPorts.h"
#include "Pipeline/RoadTypes.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Suggestion/SuggestionDraft.h"
#include "Typing/FieldTracker.h"

namespace moxel {

class LatencyRecorder;
class TypoFixes;
enum class LatencyStage;

class SuggestionPipeline {
public:
    using Cancel = RoadCancel;
    using ModelFailure = moxel::ModelFailure;
    using FocusStep = moxel::FocusStep;
    using LineCommand = moxel::LineCommand;
    using Template = RoadTemplate;
    using Expansion = moxel::Expansion;
    using TemplateOffer = moxel::TemplateOffer;
    using PracticeEditor = moxel::PracticeEditor;
    using Settings = RoadSettings;

    struct PendingLine {
        LineCommand command;
        FieldSnapshot field;
    };
    // The caret as seen by the look at a held line.
    struct HeldCaret {
        enum class State { on, looking, off };
        State state = State::off;
        std::optional<MarkSource> mark;  // on: the caret's text
        int64_t end = 0;                 // on: UTF-16 offset of the end of the caret's line in it
    };
    // The nearby text kept for one field.
    struct Nearby {
        pid_t pid = 0;
        ElementRef element;
        std::string text;
        double at = 0;  // uptime of the read
    };

    // What the road is built on (Pipeline/RoadPorts.h).
    using Ports = RoadPorts;

    static constexpr double automaticDeadline = 2.0;
    static constexpr double budget = 0.5;
    // How old the field's last read may be for keys to be guessed onto it.
    static constexpr double speculationBaseAge = 0.5;
    static constexpr int maximumQueuedAcceptances = 32;
    static constexpr std::size_t toldLimit = 256;
    static constexpr double slowQuiet = 600;
    static constexpr int64_t visibleUTF16 = 48;
    static constexpr double longestHold = 0.13;
    static constexpr double shortestHold = 0.002;
    static constexpr double topUpSeconds = 2;
    static constexpr int64_t fixMarkReach = 40;  // UTF-16 units between a fixed word and the caret
    static constexpr double fixMarkWait = 1.5;   // seconds a fix waits to be found near the caret
    // Taken words the field does not show yet are read again at least this often, and for at
    // least this long (a loaded host applies posted keys late), before they count as not typed.
    static constexpr int landingRereads = 6;
    static constexpr double landingPatience = 1.5;
    // Re-reads started by the host's notices of a change, at most, in one wait for a host
    // behind the typed or posted keys; the timed re-reads go on after them.
    static constexpr int toldRereads = 8;

    // Throws std::invalid_argument when a required port or a clock is missing.
    explicit SuggestionPipeline(Ports ports);
    // The ports the road runs on (the app model's, for the checks of its wiring).
    const Ports& ports() const { return s_; }
    ~SuggestionPipeline();
    SuggestionPipeline(const SuggestionPipeline&) = delete;
    SuggestionPipeline& operator=(const SuggestionPipeline&) = delete;

    // ---- Entry points
    void handleInput(const KeyboardTap::Input& input, double started);
    // Escape: a shown template offer is dismissed with its source, then everything is dropped.
    void dismiss();
    // The program changed the text of another application's field in place (a mark's fix, from
    // its card or "Fix all"): the grey text drawn against the old line, and a request made on
    // it, go at once.
    void fieldChangedInPlace();
    void requestExternal(std::optional<double> started, double debounce,
                         const std::optional<FieldSnapshot>& expected, const std::string& cause);
    // Drops the suggestion and all its pending work; without `keepSlashMenu` the held line goes too.
    void invalidate(bool keepSlashMenu = false);
    // The key cap beside the grey text goes (the hint was switched off): the wait for it ends
    // and the suggestion is drawn again without room for it.
    void takeKeyCapAway();
    // The field's look was measured after its grey text was drawn in an estimated one: the
    // grey text on screen is drawn again in the look measured.
    void restyle();
    // A typo fix was put back: the keys typed since the last read are no base any more.
    void forgetTracker() { tracker_ = FieldTracker{}; }
    // The counters of the context a request got are cleared (its setting changed); the nearby
    // text kept for a field goes with its counter.
    void clearContextCounts(bool clipboard, bool nearby);
    // Runs every wait whose time has come; the owner calls it when woken.
    size_t fireDue();
    PipelineTimers& timers() { return timers_; }

    // Seconds of awake time: the uptime clock.
    double readClock() const;

    // ---- Focus changes and model health
    // Focus went to another application (or back after sleep, lock or a session switch).
    void focusMoved();
    // Focus went to another element or window of the same application.
    void focusShifted();
    // Ends the look at a held line and forgets what it saw.
    void forgetHeldCaret();
    // Reloads the active model unless it was reloaded in the last 20 s or is not ready.
    void reloadModel();
    // A request timed out after the model was asked; the third miss in a row heals the engine.
    void engineMissed();

    // ---- Nearby text and field warm-up
    // The nearby text kept for the field, at once; may start a refresh.
    std::string nearbyText(const std::optional<FieldSnapshot>& field);
    // Reads the field's nearby text anew; `done` (may be empty) when it is in.
    void refreshNearby(const FieldSnapshot& field, std::function<void()> done = nullptr);
    // 0.3 s from now, unless called again, reads the focused field and prepares its prompt.
    void warmFocusedField();

    // ---- The application's own editors
    // The editor's text changed, or the writer asked (`manual`): a guess may be offered.
    void requestPractice(const std::shared_ptr<PracticeEditor>& editor, std::optional<double> started,
                         double debounce, bool manual);
    // An accept key pressed in the editor; false when nothing took it (the editor handles it).
    bool acceptInPractice(bool all);
    // The app itself is changing the editor's text: its text changes are no request.
    bool applyingPracticeAcceptance() const { return applyingPractice_; }
    // Runs an edit of an own editor that is the road's, not the writer's typing (the editor asks
    // for nothing on it).
    void applyInPractice(const std::function<void()>& edit);
    // Puts `text` in place of the `units` UTF-16 units before an own editor's caret as such an
    // edit, and keeps the editor's text and selection as the road last knew them; false (nothing
    // done) while the editor has a selection or fewer units before its caret.
    bool replacePracticeLine(const std::shared_ptr<PracticeEditor>& editor, int64_t units, const std::string& text);
    bool manualSuggestionPending() const { return manualPending_; }
    // The Write page's editor, set when it is made.
    void setScratchpad(std::weak_ptr<PracticeEditor> editor) { scratchpad_ = std::move(editor); }
    // The Write page's Suggest button.
    void suggestInPractice();
    // Types a template's trigger (after the template mark) or a command into the scratchpad.
    void tryTemplate(const std::string& trigger);
    void tryCommand(const std::string& text);
    // Gives the scratchpad the keyboard and types a shortcut waiting for it.
    void focusScratchpad();
    // Types text into an editor as key presses, then the word-accept key.
    void typeShortcut(const std::string& text, const std::shared_ptr<PracticeEditor>& editor);
    const std::optional<std::string>& tryingShortcut() const { return tryingShortcut_; }
    const std::optional<std::string>& practiceText() const { return practiceText_; }
    const std::optional<UTF16Range>& practiceSelection() const { return practiceSelection_; }

    // ---- Held line and line guess
    // Asks the model for the one line between two texts; answers once on the main thread.
    void guessLine(const std::string& before, const std::string& after,
                   std::function<void(std::optional<std::string>)> done);
    // The model's answer cleaned into the line to insert after `before`.
    static std::optional<std::string> line(const std::string& reply, const std::string& before);
    // The keyboard tap swallows an accept key only when this is true.
    bool takesAcceptKey() const;

    // Told of each field read for a suggestion that came at least `settledAfter` seconds after
    // the key that asked for it: the field has settled, and its marks are read again at once.
    std::function<void()> fieldSettled;
    static constexpr double settledAfter = 0.4;

    // ---- Observed state
    const SuggestionSession& session() const { return session_; }
    const std::string& visibleSuggestion() const { return visibleSuggestion_; }
    const std::optional<FieldSnapshot>& externalField() const { return externalField_; }
    const std::optional<SuggestionRenderPlan>& suggestionPlan() const { return suggestionPlan_; }
    bool acceptanceInFlight() const { return acceptanceInFlight_; }
    std::size_t queuedAcceptances() const { return queued_.size(); }
    bool modelAsked() const { return modelAsked_; }
    double lastReadSeconds() const { return lastReadSeconds_; }
    int slowMisses() const { return slowMisses_; }
    std::size_t toldCount() const { return told_.size(); }
    int deadlineMisses() const { return deadlineMisses_; }
    int modelRequests() const { return modelRequests_; }
    // Typed and manual inputs handled (keys a template or type-through took count too).
    int externalInputEvents() const { return externalInputEvents_; }
    int64_t lastClipboardCharacters() const { return lastClipboardCharacters_; }
    bool requestRunning() const { return generation_ != nullptr; }
    bool confirming() const { return confirmTask_ != nullptr; }
    bool typingThrough() const { return through_.has_value(); }
    // The statistics as shown (taken from the working copy whenever a suggestion is shown).
    const SuggestionStats& stats() const { return stats_; }
    const SuggestionStats& counting() const { return counting_; }
    std::optional<double> displayNotBefore() const { return displayNotBefore_; }
    const std::shared_ptr<SuggestionDraft>& draft() const { return draft_; }
    int engineMisses() const { return engineMisses_; }
    // The source and the model that answers ("builtIn:<name>"): what a told failure is kept under,
    // so a failure told for one model does not silence the same words for another.
    std::string activeModelLabel() const;
    bool continuationWaiting() const { return continuationTask_ != nullptr; }
    bool toppingUp() const { return topUpTask_ != nullptr; }
    bool topUpOpen() const { return topUpOpen_; }
    // Something would take an accept key now (the keyboard tap keeps swallowing it).
    bool handlesAcceptance() const;
    const std::optional<Nearby>& nearby() const { return nearby_; }
    bool refreshingNearby() const { return nearbyTask_ != nullptr; }
    bool warming() const { return warmTask_ != nullptr; }
    bool speculating() const { return speculation_ != nullptr; }
    const std::optional<FieldSnapshot>& heldLine() const { return heldLine_; }
    const std::optional<HeldCaret>& heldCaret() const { return heldCaret_; }
    const std::optional<PendingLine>& pendingLine() const { return pendingLine_; }
    const std::optional<Template>& pendingSnippet() const { return pendingSnippet_; }
    const std::optional<TemplateOffer>& pendingOffer() const { return pendingOffer_; }
    int64_t expansionReplaceUTF16() const { return expansionReplaceUTF16_; }
    bool tabWaiting() const { return tabWaiting_; }
    bool runningLine() const { return slashTask_ != nullptr; }
    const FieldTracker& tracker() const { return tracker_; }
    // The slash menu's run of the command on the field's line: the pending line is dropped, the
    // slash menu closes and the command runs. False when the line holds no command.
    bool runLine(const FieldSnapshot& field);
    // Reads the field again after `debounce` seconds (a caret menu wrote into it).
    void readAgain(double debounce, const std::string& cause) { requestExternal(std::nullopt, debounce, std::nullopt, cause); }

private:
    struct Task {
        bool cancelled = false;
        std::vector<PipelineTimers::Id> timers;
        Cancel stop;
    };
    struct Queued {
        bool all = false;
        double time = 0;
        AcceptKey key;
    };

    using ModelDone = std::function<void(std::optional<std::string> text, std::optional<ModelFailure>)>;
    // A model request started while the field is still read, on the text it is expected to show.
    struct Speculative {
        std::shared_ptr<SuggestionDraft> draft;
        std::shared_ptr<Task> task;
        bool adopted = false;
        bool finished = false;
        std::optional<std::string> text;
        std::optional<ModelFailure> failure;
        ModelDone then;  // set on adoption
    };

    std::shared_ptr<Task> startTask();
    void cancelTask(std::shared_ptr<Task>& task);
    PipelineTimers::Id after(const std::shared_ptr<Task>& task, const std::shared_ptr<Clock>& clock, double seconds,
                             std::function<void()> work);
    // Waits until `due` on the continuous clock, or until the host tells that `field` changed,
    // whichever comes first; `then(told)` runs once. No field: the clock alone. A re-read the
    // notice starts keeps the same `due`: notices add reads, never put the timed one later.
    void untilChanged(const std::shared_ptr<Task>& task, const ElementRef& field, double due,
                      std::function<void(bool told)> then);
    double continuousNow() const;
    Settings settings() const;

    // Request
    uint64_t begin(double started, double budget, const std::string& cause, bool external = true);
    void deadlineFired(uint64_t r, bool automatic);
    // `reread`: re-reads after a timed wait so far; `told`: those the host's notice of a change
    // started; `due`: when the timed re-read under way is due (0: none).
    void readLoop(std::shared_ptr<Task> task, uint64_t r, std::optional<FieldSnapshot> expected, double t,
                  int reread, int told = 0, double due = 0);
    void readField(std::shared_ptr<Task> task, std::function<void(FieldRead)> done);
    void readAttempt(std::shared_ptr<Task> task, double start, int busyRetries, std::function<void(FieldRead)> done);
    void readyRead(std::shared_ptr<Task> task, uint64_t r, const std::optional<FieldSnapshot>& expected, double t,
                   FieldRead answer);
    // Typo fixing found a fix after the read for `r` went on: the read's request ends (its
    // generation, its early model request, or the suggestion it offered).
    void typoFixedLater(uint64_t r);
    void endRecord(uint64_t r, const std::string& outcome);
    void endTrace(uint64_t r, const std::string& outcome);  // `recordEnded` only
    void endAll(const std::string& outcome);
    void countLatencyMiss(bool timedOut);
    void suggestionMissed(bool automatic, bool modelAsked);
    // `modelRepair`: the model in use is what to change, so the notice opens the Model page.
    void tellNoSuggestion(const std::string& text, bool asked, const std::string& app, double quiet,
                          bool modelRepair = false);
    // Notes the time a failure was told (the record keeps at most `toldLimit`).
    void remember(const std::string& key, double now);

    // Generation
    void generate(std::shared_ptr<Task> task, const TextContext& context, uint64_t r, double started, bool verified,
                  std::shared_ptr<Speculative> speculation = nullptr);
    // Completes the text with clipboard and nearby text, admits the application and asks the
    // model; partial replies go to the draft. The request's stop is kept in `task`.
    // One model request of the road: the text with the settings' size, the directive, the time
    // and the target, on the uptime clock.
    CompletionRequest request(TextContext text, double remaining, std::optional<double> target,
                              std::optional<PromptDirective> directive) const;
    void askModel(std::shared_ptr<Task> task, const TextContext& context, double started,
                  const std::optional<FieldSnapshot>& field, std::shared_ptr<SuggestionDraft> draft, ModelDone done);
    void modelAnswered(std::shared_ptr<Task> task, const TextContext& context, uint64_t r, bool verified,
                       const std::shared_ptr<SuggestionDraft>& draft, std::optional<std::string> text,
                       std::optional<ModelFailure> failure);
    std::shared_ptr<Speculative> speculate(uint64_t r, double started);
    void cancelSpeculation(const std::shared_ptr<Speculative>& speculation);
    void textArrived(std::shared_ptr<Task> task, const TextContext& context, uint64_t r, const std::string& text,
                     bool verified, bool modelWrote = true);
    void placeChecked(std::shared_ptr<Task> task, uint64_t r, const std::string& offer, bool verified,
                      bool modelWrote);
    void modelFailed(std::shared_ptr<Task> task, uint64_t r, const ModelFailure& failure);
    void placeOn(std::shared_ptr<Task> task, uint64_t r, const std::string& offer, const FieldSnapshot& field,
                 bool modelWrote);
    void abandon(uint64_t r);
    // Ends the records of a reply whose first words went to the editor before it.
    void endShownReply(uint64_t r);

    // First words and typing pauses
    std::optional<double> holdWait() const;
    void showFirstWords(const std::shared_ptr<SuggestionDraft>& draft);
    void openFirstWords(const std::shared_ptr<SuggestionDraft>& draft);
    void partialArrived(const std::shared_ptr<SuggestionDraft>& draft, std::string text);
    void pauseForTyping(std::shared_ptr<Task> task, uint64_t r, bool modelWrote, std::function<void()> then);
    void suggestionShown(double started);
    void publishStats();

    // Own editors
    bool typeThroughPractice(const std::shared_ptr<PracticeEditor>& editor, double started);
    // The editor of the request still shows what the pipeline last saw, with the keyboard.
    std::shared_ptr<PracticeEditor> practiceAsSeen() const;
    void placeInPractice(std::shared_ptr<Task> task, uint64_t r, const std::string& offer, bool modelWrote);
    bool acceptInPracticeEditor(const std::shared_ptr<PracticeEditor>& editor, bool all, const std::string& text,
                                int64_t replace, uint64_t r, double now);

    // Continuation after acceptance and top-up of a short suggestion
    void scheduleContinuation();
    void topUp();
    void topUpAnswered(const std::shared_ptr<Task>& task, const TextContext& question,
                       const SuggestionSession::Reach& reach, const std::string& answer);
    std::string shownWords(const std::optional<std::string>& suggestion) const;
    bool waitingOnTopUp() const;

    // Nearby text, warm-up, held lines and line commands
    void nearbyWaiting(const std::optional<FieldSnapshot>& field, double seconds, std::shared_ptr<Task> task,
                       std::function<void(std::string)> done);
    void warmUp(std::shared_ptr<Task> task, bool localNearby);
    // A typed request under way: the key's time and, when the key went into one of the
    // program's own editors, that editor.
    struct TypedAsk {
        double at = 0;
        bool own = false;
        std::weak_ptr<PracticeEditor> editor;
    };
    std::optional<TypedAsk> typedRequestPending() const;
    void askAgain(const std::optional<TypedAsk>& typed);
    void warmWith(std::shared_ptr<Task> task, const FieldSnapshot& snapshot);
    void lookAtHeldLine();
    void runHeldLine(const MarkSource& mark, int64_t end);
    void heldLineRead(std::shared_ptr<Task> task, const MarkSource& mark, int attempt, int told = 0, double due = 0);
    bool holdCommandLine(const FieldSnapshot& snapshot);
    // An emoji query or a slash word being typed: its caret menu opens and no suggestion is asked.
    bool holdMenus(const FieldSnapshot& snapshot);
    void markFix(const FieldSnapshot& snapshot);
    void settleWaitingTab(std::optional<pid_t> pid);
    void expandLine(const PendingLine& line);
    bool sameField(const Nearby& kept, const FieldSnapshot& field) const;
    bool remote() const { return s_.model->remote(); }

    // Timing records
    void mark(LatencyStage stage, uint64_t r, std::optional<double> at = std::nullopt);
    void markKept(LatencyStage stage);
    void setRecordApp(uint64_t r, const std::string& app);

    // Rendering
    bool renderRemainder();
    std::string cutToShow(const std::string& suggestion) const;
    // The text cut before white space (never at its first character) until it is no wider than
    // `room` in the plan's font; "" when not even its first word fits.
    std::string fitted(std::string text, const SuggestionRenderPlan& plan, double room) const;
    void hideGuess();
    void startTabHint();
    void cancelTabHint();

    // Typing through and confirmation
    // Whether a key typed along the shown suggestion may be taken off its front, as far as the
    // road's own state tells: suggestions on, a suggestion shown, and nothing else holding the
    // keys (an acceptance being typed, a typed expansion waiting to replace its trigger, a
    // template pending, offered or being walked, an open caret menu). Another application's
    // field (`ownEditor` false) also has no held line, no waiting line command and no caret
    // menu collecting keys.
    bool keysGoThrough(bool ownEditor) const;
    bool typeThrough(const std::string& text, double started);
    void scheduleConfirm(std::optional<double> pause, std::function<void(bool)> then);
    void confirmRead(std::shared_ptr<Task> task, uint64_t r, std::function<void(bool)> then, int attempt,
                     int told = 0, double due = 0);
    void confirmed(const FieldSnapshot& snapshot, std::function<void(bool)> then);
    void dropThrough(std::function<void(bool)> then);
    void openKept(bool took, double key);
    void endKept(const std::string& outcome);

    // Acceptance
    // An acceptance's kept record once its keys are out: only its read-back closes it, whatever
    // becomes of the suggestion meanwhile (a key pressed while the field is read back).
    struct PostedKeep {
        bool posted = false;
        std::optional<int> latency;
        std::optional<std::pair<uint64_t, std::string>> trace;
    };
    void accept(bool all, double started, const AcceptKey& key);
    void acceptOffer(const TemplateOffer& offer);
    void acceptSnippet(const Template& snippet, int64_t deleting);
    void acceptSnippetInPractice(const std::shared_ptr<PracticeEditor>& editor, const Template& snippet,
                                 int64_t deleting);
    void afterPosting(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
                      const AcceptKey& key, double now, bool posted, std::shared_ptr<PostedKeep> held = nullptr);
    // `task` reads again while the host has not applied every posted key yet (`attempt` so far,
    // the first read-back at `since` on the continuous clock).
    void readBack(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace, double now,
                  FieldRead read, std::shared_ptr<PostedKeep> held = nullptr, std::shared_ptr<Task> task = nullptr,
                  int attempt = 0, double since = 0, int told = 0, double due = 0);
    void slide(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
               const std::shared_ptr<PostedKeep>& held = nullptr);
    // Whether the read shows the accepted text typed where it was expected.
    static bool landed(const FieldSnapshot& field, const std::string& text, int64_t replace, const FieldSnapshot* snap);
    void markPosted(const std::shared_ptr<PostedKeep>& held, LatencyStage stage);
    void endPosted(const std::shared_ptr<PostedKeep>& held, const std::string& outcome);
    void finishAcceptance();
    void giveBack(const AcceptKey& key, pid_t pid);
    void giveBackQueued();

    Ports s_;
    PipelineTimers timers_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);

    SuggestionSession session_;
    std::string visibleSuggestion_;
    std::optional<SuggestionRenderPlan> suggestionPlan_;
    std::optional<FieldSnapshot> externalField_;
    FieldTracker tracker_;
    double baseReadAt_ = 0;  // when the tracker's base was read (uptime)
    // The tracker before an unverified read became the base, by request: tells whether the
    // check before drawing finds the keys the read missed applied since.
    std::optional<std::pair<uint64_t, FieldTracker>> lagging_;
    void newBase(const FieldSnapshot& snapshot);

    std::shared_ptr<Task> generation_;
    std::shared_ptr<Task> deadlineTask_;
    std::shared_ptr<Task> keyRepeatTask_;
    std::shared_ptr<Task> hintTask_;
    uint64_t hintTurn_ = 0;

    bool automaticRequest_ = false;
    bool askedRequest_ = false;
    bool modelAsked_ = false;
    double lastReadSeconds_ = 0.01;
    double lastRepeat_ = 0;
    double repeatInterval_ = 0.09;
    int externalInputEvents_ = 0;

    bool acceptanceInFlight_ = false;
    std::deque<Queued> queued_;
    AcceptKey pendingReplay_{48, 0, "Tab"};
    bool topUpOpen_ = false;

    struct Through {
        FieldSnapshot base;
        std::string run;
        double key = 0;
    };
    std::optional<Through> through_;
    std::shared_ptr<Task> confirmTask_;
    // The record kept open for keys typed through a shown suggestion: its number and cause.
    std::optional<std::pair<uint64_t, std::string>> keptTrace_;
    uint64_t nextKeep_ = 0;

    // Open latency records: revision → cause.
    std::map<uint64_t, std::string> open_;
    // Failures already told: key → time told, at most `toldLimit` of them (oldest leave first).
    std::map<std::string, double> told_;
    std::deque<std::string> toldOrder_;
    int slowMisses_ = 0;
    int deadlineMisses_ = 0;
    int modelRequests_ = 0;
    int64_t lastClipboardCharacters_ = 0;

    std::optional<double> displayNotBefore_;
    std::shared_ptr<SuggestionDraft> draft_;
    std::shared_ptr<Task> holdTask_;  // the hold of `draft_`
    // The request whose first words the own editor holds but has not drawn yet: its record ends
    // when they reach the screen, not when the whole reply arrives.
    std::optional<uint64_t> firstWordsUndrawn_;
    SuggestionStats counting_;
    SuggestionStats stats_;
    int engineMisses_ = 0;
    std::shared_ptr<Task> continuationTask_;
    std::shared_ptr<Task> topUpTask_;

    // Model health: continuous-clock times, nothing for the distant past.
    std::optional<double> lastModelReload_;
    std::optional<double> lastEngineHeal_;

    std::optional<Nearby> nearby_;
    std::shared_ptr<Task> nearbyTask_;
    std::vector<std::function<void()>> nearbyListeners_;  // told when the running refresh ends
    std::shared_ptr<Task> warmTask_;
    std::shared_ptr<Speculative> speculation_;

    std::optional<FieldSnapshot> heldLine_;
    std::optional<HeldCaret> heldCaret_;
    std::shared_ptr<Task> lineLook_;
    bool tabWaiting_ = false;
    std::optional<PendingLine> pendingLine_;
    std::shared_ptr<Task> slashTask_;
    std::weak_ptr<PracticeEditor> practiceView_;
    std::optional<std::string> practiceText_;
    std::optional<UTF16Range> practiceSelection_;
    bool applyingPractice_ = false;
    std::weak_ptr<PracticeEditor> scratchpad_;
    std::optional<std::string> tryingShortcut_;
    bool manualPending_ = false;
    bool external_ = true;          // the request is for another application's field
    bool practiceKey_ = false;      // an accept key from an own editor is being handled
    bool practiceKeyUnused_ = false;
    std::optional<Template> pendingSnippet_;
    // What was typed since focus last moved (the last 64 bytes), the edit evidence of a field
    // that does not claim to be editable.
    std::string typedSinceFocus_;
    void noteTyped(const std::string& text);
    std::optional<TemplateOffer> pendingOffer_;
    int64_t expansionReplaceUTF16_ = 0;
    // The keep number of the open kept/took timing record.
    std::optional<int> latencyKeep_;
};

}  // namespace moxel
