/*
 * Turns a finished typo fix into a stroke under the fixed words or, failing that, a notice.
 * markFix asks needs_ for the word boxes and hands over a callback; measured takes the answer,
 * drops it if another application has come to the front, and lets onCaretLine decide whether the
 * boxes can be trusted to carry a mark. The field and the fix travel with the callback by value,
 * so the boxes are compared with the caret as it was when the measuring was asked for.
 */
#include "MarkCanvas/FixMarkRoad.h"

#include <cmath>
#include <stdexcept>

#include "Platform/Log.h"

namespace moxel {

FixMarkRoad::FixMarkRoad(std::shared_ptr<FixMarkNeeds> needs, std::shared_ptr<FixMark> mark)
    : needs_(std::move(needs)), mark_(std::move(mark)) {
    if (!needs_) throw std::invalid_argument("The fix mark needs the field and the notices.");
    if (!mark_) mark_ = std::make_shared<FixMark>();
}

FixMarkRoad::~FixMarkRoad() { *alive_ = false; }

void FixMarkRoad::hideMarks() {
    needs_->hideMarks();
}

void FixMarkRoad::markFix(const std::vector<UTF16Range>& spans, const FieldSnapshot& field, const TypoFix& fix) {
    if (spans.empty()) return;
    Log::debug("TYPO", "Measuring " + std::to_string(spans.size()) + " fixed word(s) for the fix mark.");
    std::weak_ptr<bool> alive = alive_;
    // The boxes may arrive after this object is gone, so the callback touches `this` only once the
    // weak flag still locks and reads true.
    needs_->bounds(spans, field, [this, alive, field, fix](std::vector<std::optional<Rect>> boxes) {
        auto a = alive.lock();
        if (a && *a) measured(boxes, field, fix);
    });
}

std::optional<std::vector<Rect>> FixMarkRoad::onCaretLine(const std::vector<std::optional<Rect>>& boxes,
                                                          const Rect& caret) {
    // A caret without height would make the ratio below a division by zero; writing it as !(x > 0)
    // turns away NaN too.
    if (boxes.empty() || !(caret.height > 0)) return std::nullopt;
    std::vector<Rect> kept;
    for (const auto& box : boxes) {
        if (!box || !(box->width > 0)) return std::nullopt;
        // With a caret 20 high at x 700, a box passes when it is 12 to 32 high, its middle is at
        // most 10 off the caret's, and its right end lies between 100 and 702. One failing box
        // rejects the whole set, so a fix is never marked in part.
        double ratio = box->height / caret.height;
        if (ratio < 0.6 || ratio > 1.6) return std::nullopt;
        if (std::abs(box->midY() - caret.midY()) > caret.height / 2) return std::nullopt;
        if (box->maxX() > caret.minX() + 2 || box->maxX() < caret.minX() - 600) return std::nullopt;
        kept.push_back(*box);
    }
    return kept;
}

void FixMarkRoad::measured(const std::vector<std::optional<Rect>>& boxes, const FieldSnapshot& field,
                           const TypoFix& fix) {
    if (needs_->frontPID() != field.pid) {
        Log::debug("TYPO", "No fix mark: the field's application is no longer in front.");
        return;
    }
    auto kept = onCaretLine(boxes, field.caret);
    // Asking uses up the application's first time, so it comes after the front check and its
    // answer serves both outcomes: the hint in the capsule or the notice at the end.
    bool first = needs_->firstFix(field.bundleID);
    std::string hold = "Hold " + needs_->showKey() + " to see what Moxel fixed";
    if (kept) {
        bool putBack = needs_->putBack();
        mark_->show(*kept, fix, putBack, first ? std::optional<std::string>(hold) : std::nullopt);
        std::string words;
        for (const auto& box : *kept)
            words += " [" + std::to_string(int(box.x)) + "," + std::to_string(int(box.y)) + " " +
                     std::to_string(int(box.width)) + "x" + std::to_string(int(box.height)) + "]";
        Log::debug("TYPO", "Fix mark shown under" + words + ".");
        return;
    }
    std::string seen;
    for (const auto& box : boxes)
        seen += box ? " [" + std::to_string(int(box->x)) + "," + std::to_string(int(box->y)) + " " +
                          std::to_string(int(box->width)) + "x" + std::to_string(int(box->height)) + "]"
                    : " [none]";
    Log::debug("TYPO", "No fix mark: the fixed words do not sit on the caret's line (caret " +
                           std::to_string(int(field.caret.x)) + "," + std::to_string(int(field.caret.y)) + " " +
                           std::to_string(int(field.caret.height)) + " high; words" + seen + ").");
    if (first)
        needs_->say("Moxel fixed a typo in " + field.appName, hold + ". Backspace right after a fix puts it back.",
                    "checkmark.circle");
}

}  // namespace moxel
