#pragma once
// The inline suggestion road for another application's field: a key from the keyboard tap
// opens a request, the field is read, the model is asked, the grey text is drawn at the caret
// and the accept keys type it into the field, confirmed by a read-back.
//
// Everything runs on the main thread. Every wait is a timer on one of the injected clocks
// (PipelineTimers); answers from the field reader, the model and the insertion arrive through
// the callbacks of `Services` on the main thread. Stale work is recognised by the session
// revision it carries.
#include <any>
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
#include "Keyboard/AcceptKey.h"
#include "Keyboard/KeyboardTap.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionStyle.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/PipelineTimers.h"
#include "Suggestion/SuggestionDraft.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Typing/FieldTracker.h"

namespace moxel {

class LatencyRecorder;
class TypoFixes;
enum class LatencyStage;

class SuggestionPipeline {
public:
    // Stops a piece of outside work (a field read, a model request); may be empty.
    using Cancel = std::function<void()>;

    // How a model request failed, as the pipeline needs to know it.
    struct ModelFailure {
        bool timedOut = false;   // the engine's deadline passed
        bool noFailure = false;  // nothing worth telling (an empty reply, a source that is not there)
        bool denied = false;     // cloud suggestions are not allowed in this application
        std::string message;     // the finished sentence, or "" for the general one
    };

    enum class Reaction { refused, expanded, took, tookAll };

    // The application's own steps of a focus change, told in the order they happen (see
    // focusMoved() and focusShifted()).
    enum class FocusStep {
        endShowKeyHold,        // the hold of the show key ends (a held-back chord key goes back)
        clearFieldNotes,       // the field notes are emptied and the notes list closes
        endTemplateWalk,       // a template walk in the old field ends
        forgetTypingSession,   // the measured look of the old field (typing and last session)
        resetCanvas,           // the screen-text reader starts over for a new field
        typosMoved,            // typo fixing forgets the old field
        caretMoved,            // the time-saved ledger and the typing speed hear of the move
        refreshActivity,       // the system activity that keeps the application awake
        hideMarks,             // spelling and grammar marks are hidden
        dropMarksReads,        // a marks read under way for the old field is dropped when it answers
        hideSelectionWorking,  // the selection menu's spinner goes
        discoverActiveApp,     // the new front application is read and recorded
        canvasForgetChecks,    // the screen-text reader tries the new element afresh
        scheduleMarksRead,     // the marks of the new element are asked for in a quarter second
    };

    // A line command recognised on the caret's line. `work` is the command machinery's own.
    struct LineCommand {
        int64_t replace = 0;  // UTF-16 units before the line's end that the command replaces
        std::string label;
        bool note = false;    // its time saved counts as a note (the instruction model is warmed)
        std::any work;
    };
    // A template ready to be typed: what the template machinery parsed and rendered.
    struct Template {
        std::string text;             // its characters as plain text
        int stops = 0;                // tab stops to walk (two or more start a walk)
        int stopCharacters = 0;       // characters covered by the stops' ranges
        std::optional<std::string> styledText;  // the visible text when typed with styles kept
        std::any snippet;             // the parsed template
        std::any origin;              // where it came from; empty for a typed expansion
    };
    // A typed expansion the text before the caret ends with.
    struct Expansion {
        int64_t triggerUTF16 = 0;  // the typed trigger the expansion replaces
        bool plain = true;         // no stops or lines to walk: offered as grey text
        Template expanded;
    };
    // A template offered while typing in place of a suggestion.
    struct TemplateOffer {
        int64_t replace = 0;  // UTF-16 units before the caret that the template replaces
        std::string preview;
        std::any offer;       // the template machinery's own record
    };
    // One of the application's own editors (the scratchpad, the practice field), which draws the
    // grey guess itself.
    struct PracticeEditor {
        std::function<std::string()> text;
        std::function<UTF16Range()> selection;  // UTF-16 units
        std::function<bool()> composing;        // an input method has marked text
        std::function<bool()> focused;          // it has the keyboard in the key window
        std::function<void(const std::string& guess)> showGuess;  // "" takes the guess away
        // Replaces a UTF-16 range with text as one undo step of its own.
        std::function<void(const std::string& text, UTF16Range replacing)> insert;
        std::function<void(UTF16Range)> select;
        std::function<bool()> hasWindow;
        std::function<void()> takeKeyboard;  // its window makes it the first responder
        // A key press handled exactly as the writer's (characters, key code, modifier flags).
        std::function<void(const std::string& characters, uint16_t keyCode, KeyFlags flags)> keyDown;
    };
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

    struct Settings {
        bool paused = false;
        AcceptKey wordAccept{48, 0, "Tab"};
        AcceptKey allAccept{48, 0, "Tab"};
        bool separatePunctuation = false;
        int phraseWords = 0;            // 3, 4, 5, 6, or 0 for no limit (a paragraph)
        double tabHintDelay = 1.0;      // seconds before the key cap shows
        bool useClipboardContext = false;
        bool useNearbyText = false;
        std::string templatePrefix;  // the mark that starts a template's trigger
    };

    // What the pipeline uses of the rest of the application. The app model fills it once.
    struct Services {
        std::shared_ptr<Clock> uptime;      // key times, stage times and deadlines (stops in sleep)
        std::shared_ptr<Clock> continuous;  // debounces and re-read waits (runs on in sleep)
        std::shared_ptr<MainQueue> main;
        // Arms the owner's wake-up: the pipeline wants fireDue() in `seconds` (nothing: none waits).
        std::function<void(std::optional<double> seconds)> wake;

        std::function<Settings()> settings;
        // Accessibility granted and the keyboard tap running.
        std::function<bool()> mayRun;

        // Field access. `read` answers once, on the main thread; the Cancel stops a read.
        std::function<Cancel(std::function<void(FieldRead)> done)> readField;
        // Deletes `deleting` UTF-16 units before the caret and types `text`, only while the field
        // still is `expected`; calls `didPost` as the keys go out, then `done(posted)`. Both on
        // the main thread.
        std::function<void(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                           std::function<void()> didPost, std::function<void(bool posted)> done)>
            insertText;
        // Posts an accept key the tap swallowed back to the host (process 0: the front one).
        std::function<void(const AcceptKey& key, pid_t pid)> giveBack;

        // The model. `ready`: a source can answer now. `admit`: nothing, or the refusal.
        std::function<bool()> modelReady;
        std::function<std::optional<ModelFailure>(const std::optional<std::string>& bundleID)> admit;
        // Asks for the continuation with at most `remaining` seconds; answers once on the main
        // thread with the reply or the failure.
        std::function<Cancel(const TextContext& request, double remaining, std::optional<double> target,
                             std::function<void(std::optional<std::string> text, std::optional<ModelFailure>)> done)>
            complete;
        // A streaming engine: as `complete`, and `partial` gets each newer text of the reply before
        // `done`, on any thread (the engine's own; it never waits for the main thread). When set it
        // is used instead of `complete`.
        std::function<Cancel(const TextContext& request, double remaining, std::optional<double> target,
                             std::function<void(std::string partial)> partial,
                             std::function<void(std::optional<std::string> text, std::optional<ModelFailure>)> done)>
            stream;
        // The uptime before which a request's suggestion should not be drawn (the typing rhythm's
        // hold for a key of a fast run); nothing when it may be drawn at once.
        std::function<std::optional<double>(double started, const std::string& cause)> displayNotBefore;
        // A suggestion was shown in this application (on screen: a canvas field).
        std::function<void(const std::string& bundleID, bool onScreen)> worked;
        std::function<std::string()> activeModelLabel;
        std::function<std::optional<ClipboardContents>()> readClipboard;

        // The overlay. `plan`: how the field's style draws (nothing: no style known yet).
        std::function<std::optional<SuggestionRenderPlan>(const FieldSnapshot&)> plan;
        // The key cap to leave room for beside the text, when there is one and it fits.
        std::function<std::optional<TabHintKey>(const FieldSnapshot&, const SuggestionRenderPlan&)> hintKey;
        // Lays out and shows the text; false when it found no place. `hintRoom` answers whether
        // the last show kept room for the key cap.
        std::function<bool(const std::string&, const SuggestionRenderPlan&, const std::optional<SuggestionHint>&)> show;
        std::function<bool()> hintRoom;
        std::function<void()> revealHint;
        std::function<void()> hide;
        // Text width in the plan's font, to slide the rest of a suggestion after the typed words.
        std::function<double(const std::string&, const SuggestionRenderPlan&)> advance;

        // The process of the application in front, when known (typing through needs it to be the field's).
        std::function<std::optional<pid_t>()> frontmostPID;
        // Whether an input method is composing text now.
        std::function<bool()> inputMethodActive;

        // Typo fixing of a fresh read: true when it changed the field (the request ends).
        std::function<bool(const FieldSnapshot&, uint64_t revision)> fixTypos;
        // Feedback for the user: a mascot reaction, and a notice with a title and message.
        std::function<void(Reaction)> react;
        std::function<void(const std::string& title, const std::string& message)> notify;
        // Each request's record ends with exactly one outcome word. Requests are numbered by their
        // revision; the records kept open for typing through and acceptance (`kept`) by a count
        // of their own.
        std::function<void(uint64_t number, bool kept, const std::string& cause, const std::string& outcome)>
            recordEnded;
        // Told after every confirmed acceptance (the guess tip marks itself done once a process).
        std::function<void()> accepted;
        // Told at the end of every invalidation: the application closes the selection menu and
        // the fill card, and without `keepSlashMenu` the caret menus (empty: nothing).
        std::function<void(bool keepSlashMenu)> invalidated;

        // ---- Timing records (empty: nothing is recorded)
        std::shared_ptr<LatencyRecorder> latency;

        // ---- Focus changes and model health
        // The application's part of a focus change, step by step (empty: nothing).
        std::function<void(FocusStep)> focusStep;
        // The active inference source: "builtIn", "ollama", "cloud" or "system" (empty: "").
        std::function<std::string()> inferenceSource;
        // The active source sends text off this computer (empty: true, so that nothing is sent
        // ahead of a request and no nearby text is added until the application says otherwise).
        std::function<bool()> usesRemote;
        // Asks the inference center to reload the active model (empty: nothing).
        std::function<void()> reloadInference;

        // ---- Nearby text and warm-up
        // Reads the text on screen around a field; answers once on the main thread (empty:
        // nothing is read and the kept text stays as it is).
        std::function<Cancel(const FieldSnapshot&, std::function<void(std::string)> done)> readNearby;
        // Accessibility is granted (empty: the answer of `mayRun`).
        std::function<bool()> accessibilityGranted;
        // The field claims to be editable or has shown typing (empty: true).
        std::function<bool(const FieldSnapshot&)> admitsField;
        // The system model answers in place of the built-in one (empty: false).
        std::function<bool()> systemModelAnswers;
        // Sends a field's prompt text to the built-in runtime ahead of a request, with the
        // suggestion size and the directive for `bundleID` bound (empty: nothing).
        std::function<void(const TextContext& text, const std::string& bundleID)> warmModel;

        // ---- Speculative requests
        // The text before the caret ends in a slash command, an emoji query, a typed expansion
        // or words a template offer picks up (empty: false).
        std::function<bool(const std::string& prefix)> takesOtherPath;
        // No caret menu is open or collecting keys (empty: true).
        std::function<bool()> menusQuiet;
        // A template is being walked stop by stop (empty: false).
        std::function<bool()> templateWalking;
        // The user turned the assistant off in this application (empty: false).
        std::function<bool(const std::string& bundleID)> excluded;

        // ---- Line commands, held lines and fix marks
        // Confirms the latest typo fix against a fresh read and marks it (empty: the pipeline
        // does so itself with `typos` and `markFixSpans`).
        std::function<void(const FieldSnapshot&)> markFix;
        // The typo fixer whose latest fix is marked (empty: no fix marks).
        std::shared_ptr<TypoFixes> typos;
        // Finds the screen boxes of the changed spans (UTF-16, from the start of the caret's line)
        // and draws the fix mark under them (empty: nothing).
        std::function<void(const std::vector<UTF16Range>& spans, const FieldSnapshot&)> markFixSpans;
        // The text before the caret ends in a finished slash command (empty: false).
        std::function<bool(const std::string& prefix)> slashCommand;
        // The line command for the text around a line's end (empty: none).
        std::function<std::optional<LineCommand>(const std::string& before, const std::string& after,
                                                 const std::optional<FieldSnapshot>& field)>
            lineCommand;
        // Runs a line command in the field, typing its result; `finished` on the main thread when
        // it is over (empty: nothing runs and the key is spent).
        std::function<Cancel(const LineCommand&, const FieldSnapshot&, std::function<void()> finished)> expandLine;
        // Starts the instruction model early (empty: nothing).
        std::function<void()> warmInstructionEngine;
        // An open slash or emoji menu takes the accept key (empty: false).
        std::function<bool()> commitMenu;
        // The caret's line as the marks reader sees it; answers once on the main thread (empty:
        // answers nothing at once).
        std::function<Cancel(std::function<void(std::optional<MarkSource>)> done)> readMarks;
        // Puts the caret at `offset` of the mark's text; answers once on the main thread (empty:
        // answers false at once).
        std::function<Cancel(int64_t offset, const MarkSource& mark, std::function<void(bool moved)> done)> moveCaret;
        // Field reads come from a replacement source rather than accessibility (empty: false).
        std::function<bool()> replacedFieldSource;

        // ---- Templates in place of a suggestion
        // The typed expansion the text before the caret ends with; in a field read from the
        // screen only one with stops or lines counts (empty: none).
        std::function<std::optional<Expansion>(const std::string& prefix, bool canvas)> expansion;
        // A template offered for the text before the caret (empty: none).
        std::function<std::optional<TemplateOffer>(const std::string& prefix)> templateOffer;
        // Renders an accepted offer for the field and records its use (empty: nothing).
        std::function<std::optional<Template>(const TemplateOffer&, const std::optional<FieldSnapshot>&)> expandOffer;
        // Opens the fill card for a template with blanks to fill; true when it took over (empty: false).
        std::function<bool(const Template&, const FieldSnapshot&, int64_t deleting, const std::string& note, int keys)>
            presentFill;
        // Types the template in place of `deleting` units before the caret while the field still
        // is `expected`; answers once on the main thread (empty: answers not inserted).
        std::function<void(const Template&, int64_t deleting, const FieldSnapshot& expected,
                           std::function<void(bool inserted, bool stylesKept)> done)>
            putTemplate;
        // Time saved by a typed template: characters, keys it spared and characters it replaced
        // (empty: nothing).
        std::function<void(int64_t characters, int64_t keys, int64_t replaced)> recordTimeSaved;
        // A template with an origin was typed: counts a use of a team template (empty: nothing).
        std::function<void(const Template&)> countTemplateUse;
        // The template is in: shows the expanded reaction and walks its stops when it has two or
        // more (empty: nothing). The pipeline drops the shown suggestion afterwards.
        std::function<void(const Template&, int64_t deleting, const FieldSnapshot&)> beginSnippet;

        // ---- The application's own editors
        // An emoji query or a slash word is being typed before the caret (empty: false), and the
        // menu for it opens in the editor (empty: nothing).
        std::function<bool(const std::string& prefix)> menuTyping;
        std::function<void(const std::string& prefix, const std::shared_ptr<PracticeEditor>&)> presentMenu;
        // A failure to tell beside the caret of an own editor (empty: told as a notice).
        std::function<void(const std::string& text)> actionNotice;
        // Shows the main window's Write tab (empty: nothing).
        std::function<void()> showWrite;
        // A key typed in an own editor, for the typing rhythm (empty: nothing).
        std::function<void(double uptime)> practiceKey;
        // The text around an own editor's caret, for the writing language (empty: nothing).
        std::function<void(const std::string& before, const std::string& after)> noteWriting;
    };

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

    explicit SuggestionPipeline(Services services);
    ~SuggestionPipeline();
    SuggestionPipeline(const SuggestionPipeline&) = delete;
    SuggestionPipeline& operator=(const SuggestionPipeline&) = delete;

    // ---- Entry points
    void handleInput(const KeyboardTap::Input& input, double started);
    void dismiss();
    void requestExternal(std::optional<double> started, double debounce,
                         const std::optional<FieldSnapshot>& expected, const std::string& cause);
    // Drops the suggestion and all its pending work; without `keepSlashMenu` the held line goes too.
    void invalidate(bool keepSlashMenu = false);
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

    // ---- Held line and line guess
    // Asks the model for the one line between two texts; answers once on the main thread.
    void guessLine(const std::string& before, const std::string& after,
                   std::function<void(std::optional<std::string>)> done);
    // The model's answer cleaned into the line to insert after `before`.
    static std::optional<std::string> line(const std::string& reply, const std::string& before);
    // The keyboard tap swallows an accept key only when this is true.
    bool takesAcceptKey() const;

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
    void after(const std::shared_ptr<Task>& task, const std::shared_ptr<Clock>& clock, double seconds,
               std::function<void()> work);
    Settings settings() const;

    // Request
    uint64_t begin(double started, double budget, const std::string& cause, bool external = true);
    void deadlineFired(uint64_t r, bool automatic);
    void readLoop(std::shared_ptr<Task> task, uint64_t r, std::optional<FieldSnapshot> expected, double t,
                  int reread);
    void readField(std::shared_ptr<Task> task, std::function<void(FieldRead)> done);
    void readAttempt(std::shared_ptr<Task> task, double start, int busyRetries, std::function<void(FieldRead)> done);
    void readyRead(std::shared_ptr<Task> task, uint64_t r, const std::optional<FieldSnapshot>& expected, double t,
                   FieldRead answer);
    void endRecord(uint64_t r, const std::string& outcome);
    void endTrace(uint64_t r, const std::string& outcome);  // `recordEnded` only
    void endAll(const std::string& outcome);
    void countLatencyMiss(bool timedOut);
    void suggestionMissed(bool automatic, bool modelAsked);
    void tellNoSuggestion(const std::string& text, bool asked, const std::string& app, double quiet);

    // Generation
    void generate(std::shared_ptr<Task> task, const TextContext& context, uint64_t r, double started, bool verified,
                  std::shared_ptr<Speculative> speculation = nullptr);
    // Completes the text with clipboard and nearby text, admits the application and asks the
    // model; partial replies go to the draft. The request's stop is kept in `task`.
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
    std::optional<double> typedRequestPending() const;  // the key time of a typed request under way
    void askAgain(std::optional<double> typed);
    void warmWith(std::shared_ptr<Task> task, const FieldSnapshot& snapshot);
    void lookAtHeldLine();
    void runHeldLine(const MarkSource& mark, int64_t end);
    void heldLineRead(std::shared_ptr<Task> task, const MarkSource& mark, int attempt);
    bool holdCommandLine(const FieldSnapshot& snapshot);
    void markFix(const FieldSnapshot& snapshot);
    void settleWaitingTab(std::optional<pid_t> pid);
    void expandLine(const PendingLine& line);
    bool sameField(const Nearby& kept, const FieldSnapshot& field) const;
    bool remote() const { return !s_.usesRemote || s_.usesRemote(); }

    // Timing records
    void mark(LatencyStage stage, uint64_t r, std::optional<double> at = std::nullopt);
    void markKept(LatencyStage stage);
    void setRecordApp(uint64_t r, const std::string& app);

    // Rendering
    bool renderRemainder();
    std::string cutToShow(const std::string& suggestion) const;
    void hideGuess();
    void startTabHint();
    void cancelTabHint();

    // Typing through and confirmation
    bool typeThrough(const std::string& text, double started);
    void scheduleConfirm(std::optional<double> pause, std::function<void(bool)> then);
    void confirmRead(std::shared_ptr<Task> task, uint64_t r, std::function<void(bool)> then, int attempt);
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
    void afterPosting(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
                      const AcceptKey& key, double now, bool posted, std::shared_ptr<PostedKeep> held = nullptr);
    void readBack(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace, double now,
                  FieldRead read, std::shared_ptr<PostedKeep> held = nullptr);
    void slide(uint64_t r, const FieldSnapshot& field, const std::string& text, int64_t replace,
               const std::shared_ptr<PostedKeep>& held = nullptr);
    // Whether the read shows the accepted text typed where it was expected.
    static bool landed(const FieldSnapshot& field, const std::string& text, int64_t replace, const FieldSnapshot* snap);
    void markPosted(const std::shared_ptr<PostedKeep>& held, LatencyStage stage);
    void endPosted(const std::shared_ptr<PostedKeep>& held, const std::string& outcome);
    void finishAcceptance();
    void giveBack(const AcceptKey& key, pid_t pid);
    void giveBackQueued();

    Services s_;
    PipelineTimers timers_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);

    SuggestionSession session_;
    std::string visibleSuggestion_;
    std::optional<SuggestionRenderPlan> suggestionPlan_;
    std::optional<FieldSnapshot> externalField_;
    FieldTracker tracker_;
    double baseReadAt_ = 0;  // when the tracker's base was read (uptime)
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
    std::optional<TemplateOffer> pendingOffer_;
    int64_t expansionReplaceUTF16_ = 0;
    // The keep number of the open kept/took timing record.
    std::optional<int> latencyKeep_;
};

}  // namespace moxel
