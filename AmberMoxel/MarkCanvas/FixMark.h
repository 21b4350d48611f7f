#pragma once
// The fix mark: for two seconds after a typo fix, a copper pencil stroke under each fixed word
// of the other application's field and, below them, a capsule telling the change and what
// Backspace does ("teh → the · Backspace puts it back"). A window above everything that never
// takes the pointer or the keyboard; cut to what it draws where no compositor blends. Boxes are
// in screen points (top left, y downwards). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Geometry/Geometry.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TypoFix.h"

namespace moxel {

class SuggestionPanel;

class FixMark : public QObject {
    Q_OBJECT
public:
    static constexpr double shownFor = 2;      // seconds
    static constexpr double around = 12;       // room left of and above the words
    static constexpr double below = 60;        // room under the words
    static constexpr double narrowest = 360;   // the window's least width
    static constexpr double labelGap = 10;     // between the words and the capsule

    // `timers`: where the hide is scheduled (default: the event loop).
    explicit FixMark(std::shared_ptr<DelayedWork> timers = nullptr, QObject* parent = nullptr);
    ~FixMark() override;

    // Shows the strokes under these word boxes and the capsule for the fix, and hides them two
    // seconds later (a new show moves the mark and starts the two seconds again). No boxes:
    // nothing happens.
    void show(const std::vector<Rect>& boxes, const TypoFix& fix, bool putBack, const std::optional<std::string>& hint);
    void hide();

    // The capsule's text: each change "from → to", joined by commas; then "Backspace puts it
    // back" when offered and the hint, joined by " · ".
    static std::string label(const TypoFix& fix, bool putBack, const std::optional<std::string>& hint);

    // What was shown last (tests): the window's frame, the word boxes in the window, the text
    // and the capsule's top.
    bool isShown() const;
    bool hidePending() const { return hideWork_ != nullptr; }
    const Rect& frame() const { return frame_; }
    const std::vector<Rect>& words() const { return words_; }
    const std::string& shownLabel() const { return label_; }
    double labelTop() const { return labelTop_; }
    SuggestionPanel* window() const { return panel_.get(); }

private:
    void ensurePanel();
    void applyMask();

    std::shared_ptr<DelayedWork> timers_;
    std::shared_ptr<DelayedWork::Item> hideWork_;
    std::unique_ptr<SuggestionPanel> panel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Rect frame_;
    std::vector<Rect> words_;
    std::string label_;
    double labelTop_ = 0;
};

}  // namespace moxel
