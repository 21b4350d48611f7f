#pragma once
// Typing into another application's focused field with posted key events.
//
// The writers here run on the calling thread (the accessibility reader's queue) and pace
// themselves with the given clock. Before anything is posted the field is read again through
// the caller's `FieldReread` and compared with the snapshot the caller worked from, so that
// words are never typed into a field that has changed, under secure input, through an input
// method that is composing, or into another application.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Platform/Clock.h"

#ifdef KeyPress
#error "Include this header before the X11 headers (X.h defines KeyPress), or #undef KeyPress first."
#endif

namespace moxel {

// Modifier flags of a press, and of the held-modifier state.
namespace ModifierFlag {
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t held = 0x1E0000;  // any of the four
}  // namespace ModifierFlag

// The tag our own key press records carry to mark them as made here; it never reaches the X server.
inline constexpr uint64_t ownKeyPressTag = 0x416D6265724D7831ull;  // "AmberMx1"

// One key press (a key-down and a key-up with the same flags).
struct KeyPress {
    enum class Key { backspace, text, returnKey, leftArrow, rightArrow, v, c };
    Key key = Key::text;
    uint64_t flags = 0;
    std::string text;  // text presses only: whole characters, at most 20 UTF-16 units unless one character is longer
    uint64_t tag = ownKeyPressTag;

    // The stable key number of the press (Backspace 51, text 0, Return 36, Left 123, Right 124, V 9, C 8).
    int virtualKeyCode() const;

    static KeyPress backspace() { return {Key::backspace, 0, {}}; }
    static KeyPress typed(std::string text) { return {Key::text, 0, std::move(text)}; }
    static KeyPress returnKey(uint64_t flags) { return {Key::returnKey, flags, {}}; }
    static KeyPress leftArrow() { return {Key::leftArrow, 0, {}}; }
    static KeyPress rightArrow(uint64_t flags = 0) { return {Key::rightArrow, flags, {}}; }

    bool operator==(const KeyPress&) const = default;
};

using KeyBatch = std::vector<KeyPress>;
using TypingPlan = std::vector<KeyBatch>;

// The desktop facilities the writers need: the keyboard, the application in front, and the
// posting of presses. The X11 implementation is XTestKeyboard; tests use a fake.
class KeyboardSystem {
public:
    virtual ~KeyboardSystem() = default;
    // A password prompt or the like holds the keyboard: nothing may be typed.
    virtual bool secureInput() = 0;
    // The process of the application in front, or nothing.
    virtual std::optional<pid_t> frontPID() = 0;
    // Modifiers the user holds now (ModifierFlag values).
    virtual uint64_t modifierFlags() = 0;
    // Whether the user still holds a key other than a modifier (the accept key, say, when its
    // modifier was let go first). A text posted meanwhile could press that key again.
    virtual bool keysHeld() { return false; }
    // Whether posted presses take on the modifiers the user holds. Under X11 they do: a text
    // typed while Control is down would run the host's shortcuts (Control+S, Control+Q).
    virtual bool heldModifiersJoinPresses() { return false; }
    // Whether the press can be made on this keyboard (every character of a text press).
    virtual bool canPost(const KeyPress& press) = 0;
    // Posts the presses in order into the focused window of `pid`. False when not every press
    // was posted (the ones before the failure may have gone out).
    virtual bool post(const std::vector<KeyPress>& presses, pid_t pid) = 0;
};

namespace KeyboardInputState {
// Whether the current keyboard input source is an input method that keeps keystrokes for
// itself, for a reader made without a predicate: false. The application's reader asks the
// desktop's input method framework instead (Linux/DesktopInputMethod).
bool requiresHostControl();
}  // namespace KeyboardInputState

// A fresh synchronous read of the focused field, made on the calling thread just before a
// write (with the excluded applications and the input-method flag the caller captured).
using FieldReread = std::function<FieldRead()>;

// Why an insert posted nothing, or stopped.
enum class TypingOutcome {
    posted,                // every press was handed to the system (not yet seen in the field)
    fieldChanged,          // the re-read was not ready or differs from the expected snapshot
    secureInput,
    inputMethod,           // an input method owns the typing
    otherProcessInFront,
    tooLong,               // over 4000 UTF-16 units
    tooManyDeletions,      // over 2000, or negative
    nothingToDo,           // empty text and nothing to delete
    lineBreak,             // a line break where none is allowed
    cannotMakeEvents,      // a press this keyboard cannot make
    cancelled,             // the caller's last check said no
    interrupted,           // posting failed part way: some presses may have gone out
    modifiersHeld,         // a modifier stayed down and would have joined the presses
};

class FieldTyping {
public:
    static constexpr int64_t textLimit = 4000;    // UTF-16 units per call
    static constexpr int64_t deletionLimit = 2000;
    static constexpr int chunkUnits = 20;         // UTF-16 units per text press
    static constexpr int modifierChecks = 60;
    static constexpr double modifierPause = 0.015;
    // Where held modifiers join the presses, the wait goes on for their release this long.
    static constexpr double heldModifierLimit = 3.0;
    static constexpr double batchPause = 0.03;     // plus `pressPause` for each press of the batch
    static constexpr double pressPause = 0.01;
    static constexpr double finalPause = 0.06;

    FieldTyping(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> clock);

    struct Insert {
        std::string text;
        int64_t deleting = 0;
        bool lineBreaks = false;
        FieldSnapshot expected;
        bool inputMethod = false;     // the input-method flag captured when the insert was asked
        bool waitForModifiers = true; // false when a field host stands in for the application
    };
    // Deletes `deleting` characters before the caret and types the text into the field that
    // `expected` describes. `reread` is not called for a canvas snapshot. `inputMethodActive`
    // is asked again just before posting; `proceed` (optional) is the caller's last word;
    // `didPost` (optional) runs once right after the last press went out. `posted` means the
    // presses were handed to the system: the caller confirms by reading the field again.
    TypingOutcome insert(const Insert& request, const FieldReread& reread,
                         const std::function<bool()>& inputMethodActive,
                         const std::function<bool()>& proceed = nullptr,
                         const std::function<void()>& didPost = nullptr);

    // Whether `typeNow` would type now: false where it refuses (secure input, an input method,
    // another process in front, held modifiers that would join, a line break, a limit, a press
    // this keyboard cannot make). Asks nothing of the field.
    bool mayTypeNow(std::string_view text, int64_t deleting, pid_t pid, bool inputMethodActive);
    // Deletes and types without pacing. False when it refused and posted nothing (or when
    // posting failed). Without `reread` the text follows its deletions after a moment; with it
    // (on the reader's queue) the field is read before the deletions and the text waits for
    // them to show, as `insert` does. `proceed` (optional) is the caller's last word before the
    // first press.
    bool typeNow(std::string_view text, int64_t deleting, pid_t pid, bool inputMethodActive,
                 const FieldReread& reread = nullptr, const std::function<bool()>& proceed = nullptr);

    // The plan: batch 0 holds the Backspace presses and line 0; batch k ≥ 1 one Return press
    // with the line-break flags and line k. Lines are split at LF, CRLF and CR.
    static TypingPlan typingBatches(std::string_view text, int64_t deleting, std::string_view bundleID);
    // Text presses of one line: consecutive chunks of whole characters (grapheme clusters),
    // each at most 20 UTF-16 units; a single character longer than that travels alone.
    static std::vector<KeyPress> textPresses(std::string_view line);

    // Posts the plan batch by batch, pausing 0.03 s + 0.01 s per press between batches and
    // 0.06 s after the last. `posted` when every batch went out.
    TypingOutcome sendInOrder(const TypingPlan& plan, pid_t pid, const std::function<void()>& didPost);

    // Checks the held modifiers (and keys) up to 60 times, pausing 0.015 s after each check that
    // finds one held and ending at the first that finds none; where held modifiers join the
    // presses and are still held after the 60th, then waits on for their release.
    // Never refuses: the caller checks `modifiersWouldJoin` before posting.
    void modifierWait();
    // Whether a modifier the user holds would join the presses posted now.
    bool modifiersWouldJoin();

private:
    bool canPostAll(const TypingPlan& plan);

    std::shared_ptr<KeyboardSystem> keyboard_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace moxel
