#pragma once
// The road's ports to features that join it when they are built. Each is optional: the road
// runs without it, and a feature that exists implements it and hands it to the road in the app
// model.
//   MarksPort      spelling marks and the mark under a typo fix just made
//   MenusPort      the caret menus (slash and emoji) that take keys before the road
//   CardsPort      the cards at the caret that close with a dropped suggestion
//   TemplatesPort  what follows a template typed in place of a trigger (the fill card, team
//                  counts, the walk through its stops, the time it saved)
//   CanvasPort     the screen reader of applications that draw their own text
//
// Main thread only; answers come back once, on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Keys/KeyCodes.h"
#include "Templates/StyledText.h"
#include "Pipeline/RoadTypes.h"
#include "Platform/TextAnalysis.h"
#include "Typing/TypoFix.h"

namespace moxel {

class PracticeEditor;

class MarksPort {
public:
    virtual ~MarksPort() = default;
    // Takes the marks under another application's text away.
    virtual void hideMarks() = 0;
    // Finds the screen boxes of the changed spans (UTF-16, from the start of the caret's line) and
    // draws the fix mark under them, telling the fix.
    virtual void markFix(const std::vector<UTF16Range>& spans, const FieldSnapshot& field, const TypoFix& fix) = 0;
};

class MenusPort {
public:
    virtual ~MenusPort() = default;
    // An open slash or emoji menu takes the accept key.
    virtual bool commit() = 0;
    // No caret menu is open or collecting keys.
    virtual bool quiet() = 0;
    // An emoji query or a slash word is being typed before an own editor's caret ...
    virtual bool typing(const std::string& prefix) = 0;
    // ... and its menu opens in that editor.
    virtual void present(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor) = 0;
    // Closes the slash menu, the emoji menu, or both.
    virtual void close(bool slash, bool emoji) = 0;
    // Forgets the keys a menu collected (its trigger changed).
    virtual void forgetKeys(bool slash, bool emoji) = 0;

    // Another application's field as read: an emoji query typed before the caret opens or updates
    // the emoji menu there (true: the typing belongs to it).
    virtual bool holdEmoji(const FieldSnapshot& field) { return false; }
    // A slash word typed before the caret opens or updates the slash menu at the field's caret.
    virtual void presentSlash(const FieldSnapshot& field) {}
    // One key typed in another application (backspace "\b") at its time: narrows the open menu
    // and follows the keys of a menu still opening.
    virtual void typed(const std::string& key, double started) {}
    // After a read showing `prefix` before the caret: the wait before reading again for typed
    // keys the field does not show yet (seconds), or nothing.
    virtual std::optional<double> reread(const std::string& prefix) { return std::nullopt; }
    // A menu is open for another application's field: it takes Down, Up, Return and Enter.
    virtual bool open() { return false; }
    // A menu is open, for another application's field or in an own editor.
    virtual bool showing() { return open(); }
    // Keys typed since a menu's mark are being followed (its menu is still opening).
    virtual bool following() { return false; }
    // Moves the open menu's highlight down or up, wrapping; false without an open menu.
    virtual bool move(bool down) { return false; }
};

class CardsPort {
public:
    virtual ~CardsPort() = default;
    virtual void closeSelectionMenu() = 0;
    virtual void closeFillCard() = 0;
};

class TemplatesPort {
public:
    virtual ~TemplatesPort() = default;
    // Opens the fill card for a template with blanks to fill; true when it took over.
    virtual bool presentFill(const RoadTemplate& text, const FieldSnapshot& field, int64_t deleting,
                             const std::string& note, int keys) = 0;
    // Time saved by a typed template: characters, keys it spared and characters it replaced.
    virtual void recordTimeSaved(int64_t characters, int64_t keys, int64_t replaced) = 0;
    // The same for text the model composed from the writer's note, which counts at half weight.
    virtual void recordComposedSaved(int64_t characters, int64_t keys, int64_t replaced) {
        recordTimeSaved(characters, keys, replaced);
    }
    // A template with an origin was typed: counts a use of a team template.
    virtual void countUse(const RoadTemplate& text) = 0;
    // The template is in: shows the expanded reaction and walks its stops when it has two or more.
    virtual void begin(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& field) = 0;
    // A template is being walked stop by stop.
    virtual bool walking() = 0;
    // ... in another application's field: a key typed there that leaves the walk going was
    // typed into its stop.
    virtual bool walkingInField() { return walking(); }
    // Where the writer's styled signature is pasted as rich text in a template about to be typed
    // into `field` (nothing: typed plain). With `walksStops` only a placement that keeps lengths.
    virtual std::optional<StyledText::Placement> styledPlacement(const std::string&, const FieldSnapshot&, bool) {
        return std::nullopt;
    }

    // The same in one of the program's own editors: the card for the blanks, which puts the text in
    // place of `deleting` UTF-16 units before the editor's caret once they are filled; the walk
    // through the stops of a template put in at UTF-16 offset `base`; and the editor's keys while
    // it walks (true: the walk took the key).
    virtual bool presentFillInEditor(const RoadTemplate&, const std::shared_ptr<PracticeEditor>&,
                                     int64_t /*deleting*/, const std::string& /*note*/, int /*keys*/) {
        return false;
    }
    virtual void beginInEditor(const RoadTemplate&, const std::shared_ptr<PracticeEditor>&, int64_t /*base*/) {}
    virtual bool walkKey(const std::shared_ptr<PracticeEditor>&, uint16_t /*code*/, KeyFlags /*modifiers*/,
                         const std::string& /*text*/) {
        return false;
    }
    // The editor lost the keyboard to another control of its window: a walk through its stops ends.
    virtual void endWalkInEditor(const std::shared_ptr<PracticeEditor>&) {}
};

class CanvasPort {
public:
    virtual ~CanvasPort() = default;
    // Every typed text in any application (backspace as "\b").
    virtual void type(const std::string& text) = 0;
    // The words of a suggestion just typed into a canvas field for the user.
    virtual void accepted(const std::string& text) = 0;
    // A caret move or line break (false: the caret is forgotten and the search starts afresh) or
    // a repeated key (true).
    virtual void reset(bool keepingCaret) = 0;
    // The canvas host can be read now (not given up on, captures allowed).
    virtual bool reads(const CanvasHost& host) = 0;
    // The field of the host as read from the screen, or nothing; answered once on the main thread.
    virtual RoadCancel snapshot(const CanvasHost& host, std::function<void(std::optional<FieldSnapshot>)> done) = 0;
};

}  // namespace moxel
