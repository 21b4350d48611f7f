#pragma once
// The road's marks port: after a typo fix it measures the fixed words on the caret's line and
// shows the fix mark under them, or, when they cannot be placed, tells the first fix in an
// application with a notice instead. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "MarkCanvas/FixMark.h"
#include "Pipeline/FeaturePorts.h"

namespace moxel {

// What the fix mark asks of the application: the field's geometry, the state of the fix, and
// how the first fix in an application is told.
class FixMarkNeeds {
public:
    virtual ~FixMarkNeeds() = default;
    // The boxes of these ranges of the caret's line, one per range (on the main thread).
    virtual void bounds(std::vector<UTF16Range> ranges, const FieldSnapshot& field,
                        std::function<void(std::vector<std::optional<Rect>>)> done) = 0;
    virtual std::optional<pid_t> frontPID() = 0;
    // Backspace can still put the fix back.
    virtual bool putBack() = 0;
    // True the first time it is asked for an application (kept across launches).
    virtual bool firstFix(const std::string& bundle) = 0;
    // The show key as the user reads it ("Control").
    virtual std::string showKey() = 0;
    // A notice: title, message, symbol.
    virtual void say(const std::string& title, const std::string& message, const std::string& symbol) = 0;
    // The marks under another application's text go away.
    virtual void hideMarks() = 0;
};

class FixMarkRoad final : public MarksPort {
public:
    // `needs` must be given.
    FixMarkRoad(std::shared_ptr<FixMarkNeeds> needs, std::shared_ptr<FixMark> mark);
    ~FixMarkRoad() override;

    void hideMarks() override;
    void markFix(const std::vector<UTF16Range>& spans, const FieldSnapshot& field, const TypoFix& fix) override;

    // The word boxes that sit on the caret's line: each box kept only when the caret has a
    // height, the box a width, a height 0.6 to 1.6 times the caret's, its middle within half the
    // caret's height of the caret's middle, and its right end at most 2 points right of the caret
    // and at most 600 points left of it. Nothing when a box is missing or rejected.
    static std::optional<std::vector<Rect>> onCaretLine(const std::vector<std::optional<Rect>>& boxes,
                                                        const Rect& caret);

    FixMark& mark() { return *mark_; }

private:
    void measured(const std::vector<std::optional<Rect>>& boxes, const FieldSnapshot& field, const TypoFix& fix);

    std::shared_ptr<FixMarkNeeds> needs_;
    std::shared_ptr<FixMark> mark_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
