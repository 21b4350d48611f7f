#pragma once
// What typo fixing asks of the rest of the application, one interface a concern: the conditions
// under which it works, the checkers that find the typos, what follows a fix, and where a held
// chord goes back. The application implements them over its services; tests over a fake. Every
// call comes on the main thread.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Keyboard/HoldWatcher.h"
#include "Typing/TypoFix.h"

namespace moxel {

// What the checkers found over a text (ranges relative to that text), and whether every
// checker finished its analysis.
struct TypoFindings {
    std::vector<TypoFinding> findings;
    bool complete = true;
};

class TypoConditions {
public:
    virtual ~TypoConditions() = default;
    // Suggestions are paused.
    virtual bool paused() = 0;
    // Accessibility and the key tap work.
    virtual bool mayRun() = 0;
    // Our own window is in front.
    virtual bool ownAppInFront() = 0;
    // Code editors and terminals.
    virtual bool isCodeApp(const std::string& bundle) = 0;
    // The application marks its own spelling.
    virtual bool leavesSpelling(const std::string& bundle) = 0;
    // Ranges of the slash commands written in a text.
    virtual std::vector<UTF16Range> commandRanges(const std::string& text) = 0;
    // The suggestion session still has this revision, is not dismissed and within its deadline.
    virtual bool sessionCurrent(uint64_t revision) = 0;
};

class TypoCheckers {
public:
    virtual ~TypoCheckers() = default;
    // The findings over a text (nothing when no checker is enabled), given to `done` on the main
    // thread, later or at once; the checkers run elsewhere, so the main thread never waits for them.
    virtual void check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) = 0;
};

class TypoAfterFix {
public:
    virtual ~TypoAfterFix() = default;
    // A new suggestion with the cause "after-fix", 0.03 s from now.
    virtual void requestAfterFix() = 0;
    // The pipeline's field tracker forgets its base, edits and last typed text.
    virtual void forgetTracker() = 0;
    // The field's notes: enter the field, then note each corrected word with the text before it.
    virtual void enterNotes(const ElementRef& element, pid_t pid) = 0;
    virtual void note(const std::string& original, const std::string& fixed, const std::string& before) = 0;
    // Time saved by a typo fix: characters put in, keys typed, characters replaced, after.
    virtual void timeSaved(int64_t characters, int64_t keys, int64_t replacing, int64_t after) = 0;
};

class TypoHeldChords {
public:
    virtual ~TypoHeldChords() = default;
    // Posts the chord back to the application it was typed into; false when nothing was posted.
    virtual bool postChord(const HoldWatcher::HeldChord& chord) = 0;
    // Handles a caret move that started at this uptime.
    virtual void handleMove(double started) = 0;
};

}  // namespace moxel
