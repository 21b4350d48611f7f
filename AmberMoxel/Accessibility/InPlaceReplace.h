#pragma once
// Replacing one short range of another application's field (a misspelled word) with a new
// text without disturbing the user's caret: select the old word, write the new text over it
// through accessibility or by typing, confirm it reads back, and put the caret back where the
// user's typing continues. The exchange runs under a hard time budget; when anything does not
// go as expected the caret is put back where it was.
//
// Three steps, for the reader's threads: `check` (cheap, on the main thread), `prepare` (reads,
// on the reader's queue) and `exchange` (on the second queue, which the main thread waits
// for). `replace` runs all three on the calling thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Accessibility/FieldTyping.h"
#include "Accessibility/SelectionMoves.h"
#include "Platform/Clock.h"

namespace moxel {

enum class ReplaceOutcome {
    written,       // the new text reads back in the field; the caret is where the user left it
    notConfirmed,  // the new text was typed but did not read back in time: it may or may not be there
    refused,       // nothing changed (a refusal before the exchange, or the caret was put back)
};

class InPlaceReplace {
public:
    struct Timings {
        double budget = 0.15;          // the whole exchange
        double callLimit = 0.05;       // one accessibility call
        double minimumForCall = 0.004; // a call is made only while more than this remains
        double poll = 0.005;
        double selectConfirm = 0.03;   // selection read back within this after the set
        double setReadBack = 0.03;     // text read back within this after writing it
        double setNeeds = 0.05;        // writing through accessibility needs more than this left
        double typeNeeds = 0.03;       // typing needs more than this left
        double typedReadBack = 0.15;   // text read back within this after typing
        double restoreLimit = 0.03;    // the call that puts the caret back
        double settledTimeout = 0.3;   // the element's time-out after the exchange
    };

    // The exchange's plan.
    struct Replacement {
        UTF16Range range;   // the old text in the field
        UTF16Range caret;   // the user's caret before the exchange (length 0)
        int64_t back = 0;   // where the caret goes after a successful exchange
        UTF16Range fixed;   // where the new text lies afterwards
        bool settable = false;
        std::string oldText;
        std::string newText;
        bool operator==(const Replacement&) const = default;
    };

    static constexpr int64_t newTextLimit = 200;  // UTF-16 units

    InPlaceReplace(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> uptime);
    InPlaceReplace(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> uptime, Timings timings);

    // The refusals that need no accessibility call; the old text when none applies.
    std::optional<std::string> check(UTF16Range range, const MarkSource& source, const std::string& text,
                                     bool inputMethodActive);
    // Reads the field: the selection must be a caret and the text at the range the old text.
    std::optional<Replacement> prepare(UTF16Range range, const MarkSource& source, const std::string& text,
                                       SelectionEditing& editing);
    // Writes the replacement. `stillWanted` is the caller's last word before the first change.
    ReplaceOutcome exchange(const Replacement& plan, pid_t pid, SelectionEditing& editing,
                            const std::function<bool()>& stillWanted = nullptr);

    // All three on the calling thread.
    ReplaceOutcome replace(UTF16Range range, const MarkSource& source, const std::string& text,
                           SelectionEditing& editing, bool inputMethodActive,
                           const std::function<bool()>& quiet = nullptr);

    // Where the caret belongs after `range` became `newLength` units long.
    static int64_t caretAfter(int64_t caret, UTF16Range range, int64_t newLength);

private:
    std::shared_ptr<KeyboardSystem> keyboard_;
    std::shared_ptr<Clock> clock_;
    Timings timings_;
};

}  // namespace moxel
