#pragma once
// The one object through which the application reads the text fields of other applications.
// Every operation is asked on the main thread, does its accessibility work on the reader's
// serial queue and answers once on the main queue (an operation asked with no completion
// answers nothing). Nothing here throws.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/AccessibilityReaderQueue.h"
#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/EditableSelection.h"
#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/FieldTyping.h"
#include "Accessibility/InPlaceReplace.h"
#include "Accessibility/MarkSource.h"
#include "Accessibility/RichPaste.h"
#include "Accessibility/SelectedText.h"
#include "Accessibility/SelectionMoves.h"
#include "Accessibility/FieldTypeface.h"
#include "Accessibility/ReadToken.h"
#include "Accessibility/TextFieldAccess.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"

namespace moxel {

// An application on the desktop.
struct RunningApplication {
    pid_t pid = 0;
    std::string bundleID;  // its identifier (the program's name); empty when unknown
    std::string name;      // its display name; empty when it has none
    bool operator==(const RunningApplication&) const = default;
};

// Password managers and system authentication windows: never read.
bool isProtectedApplication(const std::string& bundleID);

// What the reader needs of the desktop beyond raw element reads.
class ReaderPlatform {
public:
    virtual ~ReaderPlatform() = default;
    // The application in front, or nothing. Asked on the main thread.
    virtual std::optional<RunningApplication> frontApplication() = 0;
    // The desktop keeps typed input secret (beyond a password field in focus, which the reader
    // tests itself), so nothing typed may be read.
    virtual bool secureInput() = 0;
    // The application's own accessibility element, or nothing.
    virtual ElementRef applicationElement(const RunningApplication& app) = 0;
    // Whether a window of the process larger than 40 × 30 contains the point.
    virtual bool windowContains(pid_t pid, Point point) = 0;
    // The installed font families, read once.
    virtual std::set<std::string> installedFamilies() = 0;
    // The element of the process that last told it gained focus, if known; the reader checks
    // that it still has focus before it uses it.
    virtual ElementRef lastFocused(pid_t) { return nullptr; }
    // The objects above a recently focused element of the process (identities, its parent first,
    // up to its application), as they were when it told of its focus; nothing when not known. `sheet`
    // tells whether the element itself manages its descendants (a sheet of cells), `pane`
    // whether it is a window's root pane (which holds the window's content and takes no text).
    struct FocusedAncestry {
        std::vector<std::string> ancestors;
        bool sheet = false;
        bool pane = false;
    };
    virtual std::optional<FocusedAncestry> focusedAncestry(pid_t, const std::string& /*identity*/) { return std::nullopt; }
    // The mouse pointer on screen (top-left coordinates), if known.
    virtual std::optional<Point> pointer() { return std::nullopt; }
    // Gives an element the keyboard focus (the nudge that wakes a document).
    virtual void focus(const ElementRef& element) = 0;
    // Stops the searches of hosts' trees under way at their next step (any thread).
    virtual void interruptSearches() {}
    // The hosts' notices that an element's caret moved, counted as they come (any thread; 0:
    // none are heard). A host tells its caret last, once its answers show the new text.
    virtual uint64_t fieldChanges() { return 0; }
    // Calls `changed` once, on any thread, for the first such notice about the element of
    // `identity` after count `since` (at once when one already came), and never when none
    // comes. The answer stops the wait.
    virtual std::function<void()> awaitFieldChange(const std::string& identity, uint64_t since,
                                                   std::function<void()> changed) {
        (void)identity, (void)since, (void)changed;
        return nullptr;
    }
    // Runs a batch of accessibility work where raw reads are cheapest, and waits for it.
    // Answers false when the work could not run.
    virtual bool perform(const std::function<void()>& work) {
        work();
        return true;
    }
};

// An object standing for the application being written in; none in the shipped application.
class FieldHost {
public:
    virtual ~FieldHost() = default;
    virtual std::optional<pid_t> pid() = 0;
    virtual FieldRead read(const std::set<std::string>& excluded, bool beforeWrite) = 0;
    // The field's text for marks.
    virtual std::optional<MarkSource> markSource(const std::set<std::string>&) { return std::nullopt; }
    virtual std::shared_ptr<TextFieldAccess> access() = 0;
    // Posts presses in its own way; nothing: the system's posting is used.
    virtual std::optional<bool> post(const std::vector<KeyPress>&, pid_t) { return std::nullopt; }
    // Selection access for an element; nothing: the system's.
    virtual std::unique_ptr<SelectionEditing> editing(const ElementRef&) { return nullptr; }
    // The selected text.
    virtual std::optional<EditableSelection> selection(const std::set<std::string>&) { return std::nullopt; }
};

class AccessibilityReader : public std::enable_shared_from_this<AccessibilityReader> {
public:
    // The reason of a read refused because input is secret (a password field has the focus).
    static constexpr const char* secureInputReason = "Secure input \u2014 suggestions off";
    // A field with nothing before its caret, and a caret short of its line's end.
    static constexpr const char* emptyBeforeCaretReason = "Start typing to see a suggestion";
    static constexpr const char* lineEndReason = "Move the cursor to the end of the line for a suggestion";

    struct Dependencies {
        std::shared_ptr<TextFieldAccess> access;  // raw reads; calls that time out mark `watch`
        std::shared_ptr<AXWatch> watch;
        std::shared_ptr<ReaderPlatform> platform;
        std::shared_ptr<MainQueue> mainQueue;
        std::function<bool()> inputMethodActive;  // main thread; none: never
        std::shared_ptr<FieldHost> host;
        std::shared_ptr<TypefaceMetrics> metrics;
        std::shared_ptr<Clock> clock = Clock::uptime();
    };

    using ReadCompletion = std::function<void(FieldRead)>;

    explicit AccessibilityReader(Dependencies dependencies);
    ~AccessibilityReader();

    // Reads the focused field of `app` (nothing: the application in front) and calls
    // `completion` on the main queue. A read whose token is set before it starts answers
    // "The read was not wanted any more" without touching any application.
    // A read that finds a focused sheet whose cell editor is not made yet (the host makes it as
    // it takes the first key typed into the cell) looks again at a focus notice of the process
    // and every `editorLook` seconds, up to `editorWait`; a newer read, its token or a reset
    // ends the wait at once.
    static constexpr double editorWait = 0.5;
    static constexpr double editorLook = 0.025;
    void read(std::optional<RunningApplication> app, std::set<std::string> excluded,
              std::shared_ptr<ReadToken> unwanted, ReadCompletion completion);
    // The synchronous read; only on `queue()`. Once `unwanted` is set, the read asks the host
    // nothing more (its answer is then no answer).
    FieldRead snapshot(const std::optional<RunningApplication>& app, const std::set<std::string>& excluded,
                       bool inputMethod, const std::shared_ptr<ReadToken>& unwanted = nullptr);
    // A fresh read of the field for typing to check against (the host's when there is one); only
    // called on `queue()`.
    FieldReread rereadOf(std::optional<RunningApplication> app, std::set<std::string> excluded, bool inputMethod);
    // Forgets per-application state (on the queue); a search under way stops at once.
    void reset();
    // The process in front: the host's when it names one, else the front application's.
    std::optional<pid_t> frontPID();
    // The application in front (main thread), or none while a host stands in.
    std::optional<RunningApplication> frontApplication();
    bool inputMethodActive();
    // Whether the latest field read found the element of this identity focused, or went through
    // it to the element it found (a focused container the field lies in, an object between the
    // two, or one on the way down of a search of the application), or read a focused sheet from
    // the screen (or found it awaiting its cell editor) and this is the editor of the cell typed
    // into (beside the sheet, under its parent), or this is the root pane of the window the read
    // found the focus in (a host tells of it late, as the window takes the keyboard back after
    // the keys typed into it), or the read went to the screen for a focused container and this
    // lies inside it: a focus notice naming it is then older than the read. False before any
    // read.
    bool lastReadReached(const std::string& identity) const;

    // Raw access: the host's when it supplies one (on a thread doing a read, stopped once the
    // read is not wanted).
    TextFieldAccess& access();
    std::shared_ptr<TextFieldAccess> sharedAccess();
    AccessibleFieldReader& fieldReader();
    SerialQueue& queue() { return queue_; }
    SerialQueue& fixing() { return fixing_; }
    const std::shared_ptr<MainQueue>& mainQueue() const { return mainQueue_; }
    const std::shared_ptr<AXWatch>& watch() const { return watch_; }
    const std::shared_ptr<ReaderPlatform>& platform() const { return platform_; }

    // Runs `work` on the queue and hands its answer to `completion` on the main queue.
    template <typename T>
    void onQueue(std::function<T()> work, std::function<void(T)> completion) {
        auto main = mainQueue_;
        queue_.async([work = std::move(work), completion = std::move(completion), main]() mutable {
            answer<T>(main, std::move(completion), work());
        });
    }
    // Hands `value` to `completion` on the main queue. An empty completion is the asker's word
    // that it wants no answer: nothing is posted (calling it would throw on the main thread).
    template <typename T>
    static void answer(const std::shared_ptr<MainQueue>& main, std::function<void(T)> completion, T value) {
        if (!completion || !main) return;
        auto held = std::make_shared<T>(std::move(value));
        main->post([completion = std::move(completion), held] { completion(std::move(*held)); });
    }

    // Runs `read` on the queue inside the accessibility thread and answers one value a range:
    // `missing` for every range when the answer has not exactly one a range.
    template <typename T>
    void perRange(std::size_t count, T missing, std::function<std::vector<T>()> read,
                  std::function<void(std::vector<T>)> completion);

    // The writers the reader hands its work to; each is optional (an operation without its
    // writer answers failure). Set before the first write.
    struct Writers {
        std::shared_ptr<FieldTyping> typing;
        std::shared_ptr<SelectionMoves> moves;
        std::shared_ptr<InPlaceReplace> replacing;
        std::shared_ptr<SelectionSetter> setter;
        std::shared_ptr<SelectedText> selected;
        std::shared_ptr<RichPasteWriter> paste;
    };
    void setWriters(Writers writers);

    // Typing: deletes `deleting` characters before the caret and types `text`, after the field
    // is read again and found as `expected`. True on the main queue when the keys were posted.
    void insert(std::string text, int64_t deleting, bool lineBreaks, FieldSnapshot expected,
                std::set<std::string> excluded, std::function<bool()> proceed, std::function<void()> didPost,
                std::function<void(bool)> completion);
    // Types at once on the caller's thread, without reading the field again.
    bool typeNow(const std::string& text, int64_t deleting, pid_t pid);
    // The take-back of a typo fix. `mayTypeBack` answers at once, on the main thread, whether it
    // would be typed (nothing is read). `typeBack` types it on the queue: the field is read
    // before the deletions and the text waits until they show; `proceed` (optional, asked on the
    // queue) is the caller's last word before the first press; `completion` (optional) answers
    // on the main queue whether it was posted.
    bool mayTypeBack(const std::string& text, int64_t deleting, pid_t pid);
    void typeBack(std::string text, int64_t deleting, pid_t pid, std::function<bool()> proceed = nullptr,
                  std::function<void(bool)> completion = nullptr);
    // Styled paste, or typing when there is no styled form.
    void put(std::string text, std::optional<StyledText::Placement> styled, int deleting, FieldSnapshot expected,
             std::set<std::string> excluded, std::function<void(PutResult)> completion);
    // Selection and caret moves.
    void select(SelectionMove move, UTF16Range from, std::optional<int64_t> base, ElementRef element, pid_t pid,
                std::function<void(bool)> completion);
    void moveCaret(int64_t offset, MarkSource source, std::function<void(bool)> completion);
    // Replaces a range of the field in place without moving the user's caret. The main thread
    // waits for the exchange, which runs on `fixing()`.
    void replace(UTF16Range range, MarkSource source, std::string text, std::function<bool()> quiet,
                 std::function<void(ReplaceOutcome)> completion);
    // Selected text.
    void readSelection(std::set<std::string> excluded, std::function<void(std::optional<EditableSelection>)> completion);
    void replaceSelection(std::string text, EditableSelection expected, std::set<std::string> excluded,
                          std::function<void(SelectionWrite)> completion);
    // Marks.
    void readMarks(std::set<std::string> excluded, std::function<void(std::optional<MarkSource>)> completion);
    void boxes(std::vector<UTF16Range> ranges, MarkSource source,
               std::function<void(std::vector<std::vector<Rect>>)> completion);
    void misspelled(std::vector<UTF16Range> ranges, MarkSource source,
                    std::function<void(std::vector<std::optional<bool>>)> completion);
    void bounds(std::vector<UTF16Range> rangesOfLine, FieldSnapshot snapshot,
                std::function<void(std::vector<std::optional<Rect>>)> completion);
    void scrollClip(FieldSnapshot snapshot, std::function<void(std::optional<Rect>)> completion);
    // Up to `limit` units of the field's text before a selection (caller's thread).
    std::optional<std::string> textBefore(const EditableSelection& selection, int64_t limit);

    // Element finders (on the queue).
    ElementRef textElement(const ElementRef& container, bool caretHolder);
    ElementRef editable(const ElementRef& webArea);
    struct Focused {
        bool apiDisabled = false;
        bool cannotComplete = false;
        ElementRef element;
        // Found by a search (not named by a focus notification): the identity of the element the
        // last notification named ("" for none).
        std::optional<std::string> searchedUnder;
        // The objects the search went through to the element (identities): the focused container
        // it was found in, and those between them; for a search of the whole application, every
        // object on its way down (the window, its panes and panels).
        std::vector<std::string> through;
        // A focused sheet (an object that manages its descendants) with nothing inside or beside
        // it that takes typing: its cell editor is not made yet. The application is not searched.
        ElementRef editorAwaited;  // the sheet
    };
    Focused focusedElement(const ElementRef& application, pid_t pid = 0);
    ElementRef focusedWindowElement(const ElementRef& application);
    // Whether an element takes typing and has text (or does not tell its interfaces).
    bool takesText(const ElementRef& element);
    void noteSheetRead(const ElementRef& element, pid_t pid);
    // The focused sheet read from the screen before, when `element` (of `pid`) is the editor of
    // its cell: it lies beside the sheet, under the sheet's parent (its parent or grandparent).
    // Any other element ends the sheet's reads.
    ElementRef sheetOfEditor(const ElementRef& element, pid_t pid);
    // The focused descendant of `container`, or nothing; the objects between the two are added
    // to `through`.
    ElementRef focusedBelow(const ElementRef& container, std::vector<std::string>& through);
    ElementRef focusedEditable(const ElementRef& window);
    void nudgeIntoDocument(const ElementRef& element);
    bool requestEnhancedInterface(pid_t pid);
    bool holdsOnlyInvisibles(const ElementRef& element);
    std::optional<HostTypeface> toolbarTypeface(const ElementRef& application);

    // A small anchor at the mouse pointer, for a selection whose place on screen is unknown
    // (main thread).
    Rect pointerAnchor();

    // The reasons after which marks are still read for the field.
    static const std::set<std::string>& marksStillRead();

private:
    struct ElementRead {
        FieldRead result;
        std::optional<std::string> container;
    };
    // `window`: the application's window (its frame is asked only for a read sent to the screen).
    ElementRead readElement(const ElementRef& element, const RunningApplication& app, const ElementRef& application,
                            const ElementRef& window);
    FieldRead snapshotOnAccessThread(const std::optional<RunningApplication>& app,
                                     const std::set<std::string>& excluded, bool inputMethod);
    // Waits for the next look at a sheet whose cell editor is awaited: a focus notice of the
    // process other than `told` (which becomes it), or `editorLook` seconds. False when the wait
    // ended instead (`until` passed, a newer read asked, the token set, a reset). Queue only.
    bool awaitEditor(pid_t pid, ElementRef& told, double until, const std::shared_ptr<ReadToken>& unwanted);
    CanvasHost canvasHost(const ElementRef& element, const RunningApplication& app, const ElementRef& application,
                          std::optional<Rect> window);
    // The element as the debug log names it: its role, states and interfaces.
    std::string describe(const ElementRef& element);
    // Logs a read that offers nothing, once until the outcome changes (queue only).
    void noteOutcome(const FieldRead& read);
    double now() const;
    bool timedOut() const { return watch_ && watch_->timedOut; }
    // A search of the tree ends early once searches were interrupted (each search keeps its own
    // count and time budget; one slow answer of a busy host does not end the next search).
    bool searchStopped() { return access().interrupted(); }

    std::shared_ptr<TextFieldAccess> access_;
    std::shared_ptr<AXWatch> watch_;
    std::shared_ptr<ReaderPlatform> platform_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::function<bool()> inputMethodActive_;
    std::shared_ptr<FieldHost> host_;
    std::shared_ptr<TypefaceMetrics> metrics_;
    std::shared_ptr<Clock> clock_;
    // The raw access as the reader's own reads use it: stopped once the read is not wanted.
    std::shared_ptr<TextFieldAccess> readAccess_;   // over `sharedAccess()`
    std::shared_ptr<TextFieldAccess> fieldAccess_;  // over `access_`
    // Per process, the container whose focused element was a cell editor beside a focused
    // sheet; the reader's queue only.
    std::map<pid_t, ElementRef> editorHomes_;
    // The sheet the last snapshot found focused with its cell editor not made yet; the queue only.
    ElementRef editorAwaited_;
    // Reads asked and not yet begun on the queue: a read waiting for a cell editor gives way.
    std::atomic<int> readsAsked_{0};
    // Ends every wait for a cell editor (reset, and for good as the reader goes).
    std::mutex editorWaitMutex_;
    std::stop_source editorWaitStop_;  // guarded by editorWaitMutex_
    // Per process, the field a search found and read, with the active window and the element
    // the last focus notification named then; the reader's queue only.
    struct FoundField {
        std::string window;
        std::string under;  // as `Focused::searchedUnder`
        ElementRef field;
        bool byCaret = false;  // found holding the caret, not focused
        std::vector<std::string> through;  // as `Focused::through`
    };
    std::map<pid_t, FoundField> foundFields_;
    // The field found before, while it is still the one keys go to: still the active window and
    // the same focus notification, the field showing, taking text and focused (or holding the
    // caret, when found so). Forgotten otherwise.
    ElementRef foundBefore(pid_t pid, const ElementRef& hint, const ElementRef& application,
                           std::vector<std::string>& through);
    void rememberFound(pid_t pid, const Focused& focused, const ElementRef& field, const ElementRef& application);
    mutable std::mutex lastFocusMutex_;
    // The element the latest read found focused, its process and the objects it went through to
    // it (identities); guarded by lastFocusMutex_.
    pid_t lastFocusPid_ = 0;
    std::string lastFocusRead_;
    std::vector<std::string> lastFocusThrough_;
    // When the latest read went to the screen for a focused sheet of cells, or found one whose
    // cell editor is not made yet (its cell editor not told of yet): the process and the sheet's parent, under which the host makes the editor of
    // the cell typed into (a panel for the cell, its paragraph inside). Guarded by lastFocusMutex_.
    pid_t lastSheetPid_ = 0;
    std::string lastSheetHome_;
    // The window the latest read found the focus in (its focused element's, or the active one
    // it went to the screen for because nothing in it was focused) and its process. Guarded by
    // lastFocusMutex_.
    pid_t lastWindowPid_ = 0;
    std::string lastWindow_;
    // The focused container (not a sheet) the latest read went to the screen for, nothing in it
    // telling of a caret; guarded by lastFocusMutex_.
    std::string lastScreenRead_;
    // The focused sheet the reads last read from the screen, its process and its parent: kept
    // through the reads of its cell editor, dropped by a read of any other field. Touched only
    // on the access thread.
    ElementRef screenSheet_;
    pid_t screenSheetPid_ = 0;
    std::string screenSheetHome_;

    // Touched only on the queue.
    std::unique_ptr<AccessibleFieldReader> fieldReader_;
    std::set<pid_t> enhancedInterfaceRequested_;
    struct FontControlsCache {
        ElementRef window;
        ElementRef name;
        ElementRef size;
        double at = 0;
    };
    std::optional<FontControlsCache> fontControls_;
    std::optional<std::set<std::string>> installedFamilies_;
    // Windows whose search found no font-name control: not searched again (each search is a
    // quarter of a second of round trips on the read path).
    std::set<std::string> fontlessWindows_;
    struct WebAreas {
        ElementRef window;
        std::vector<ElementRef> areas;
        double at = 0;
    };
    std::optional<WebAreas> webAreas_;
    ElementRef nudged_;
    std::string lastOutcome_;
    Writers writers_;

    // Declared last: the queues stop (finishing their work) before the state above goes.
    SerialQueue fixing_{"app.ambermoxel.accessibility.fix"};
    SerialQueue queue_{"app.ambermoxel.accessibility"};
};

}  // namespace moxel
