#pragma once
// What the marks of another application's field ask of the rest of the application, one
// interface a concern: what is marked in a text and what the application knows of its spelling,
// the field itself (measured, asked and written through its accessibility), and when the field
// is read. The application implements them over its services; tests over fakes. Every call and
// every answer comes on the main thread.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/MarkSource.h"
#include "Geometry/Geometry.h"
#include "Selection/InlineFinding.h"
#include "Typing/FieldNotes.h"

namespace moxel {

class MarkKnowledge {
public:
    virtual ~MarkKnowledge() = default;
    // The findings over a field's whole text, given to `done` on the main thread, later or at
    // once; the checkers run elsewhere, so the main thread never waits for them.
    virtual void findings(const std::string& text, std::function<void(std::vector<InlineFinding>)> done) = 0;
    // The typo fixes made earlier in this field, with their ranges in its text.
    virtual std::vector<FieldNotes::Located> locateNotes(const MarkSource& source) = 0;
    // What the host was seen to mark itself, for the application's record.
    virtual void seen(const std::string& bundle, const std::vector<std::optional<bool>>& marked) = 0;
    // Spelling in this application is left to the application.
    virtual bool leaves(const std::string& bundle) = 0;
    // What the writer typed since the caret last moved (empty once it moved): while a field's
    // text before its caret ends with it, the word at the caret is still being typed.
    virtual std::string typedSinceMove() = 0;
};

class MarkFieldAccess {
public:
    virtual ~MarkFieldAccess() = default;
    // The screen boxes of each range (one list a range, in order).
    virtual void boxes(std::vector<UTF16Range> ranges, const MarkSource& source,
                       std::function<void(std::vector<std::vector<Rect>>)> done) = 0;
    // Whether the host marks each range as misspelt itself (nothing: unknown).
    virtual void misspelled(std::vector<UTF16Range> ranges, const MarkSource& source,
                            std::function<void(std::vector<std::optional<bool>>)> done) = 0;
    // Writes `text` over `range` of the field and reads it back, asking `quiet` just before it
    // changes anything; answers whether the change was made.
    virtual void replace(UTF16Range range, const MarkSource& source, const std::string& text,
                         std::function<bool()> quiet, std::function<void(bool made)> done) = 0;
    virtual std::optional<pid_t> frontPID() = 0;
    // The count of the writer's keys and clicks so far.
    virtual int64_t inputs() = 0;
};

// What the writer decided on a card or in the notes list, kept by the application.
class MarkChoices {
public:
    virtual ~MarkChoices() = default;
    // A finding the writer let stand, with its words.
    virtual void ignore(const InlineFinding& finding, const std::string& words) = 0;
    // A fix's note is done with (kept or put back).
    virtual void forget(const FixNote& note) = 0;
};

// When the field in front is read for its marks, and the read itself.
class MarkReading {
public:
    virtual ~MarkReading() = default;
    // Suggestions are paused.
    virtual bool paused() = 0;
    // This application is in front.
    virtual bool ownAppInFront() = 0;
    virtual bool isCodeApp(const std::string& bundle) = 0;
    // A typo fix can still be put back.
    virtual bool takingFix() = 0;
    // A fresh read of a field: the last typo fix is looked for in its text before the caret.
    virtual void confirmFix(pid_t pid, const std::string& prefix) = 0;
    // Reads the focused field of the application in front (nothing: no readable field).
    virtual void read(std::function<void(std::optional<MarkSource>)> done) = 0;
};

}  // namespace moxel
