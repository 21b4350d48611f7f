/*
 * Turns requests for fresh marks into one delayed read at a time. schedule() starts a timer,
 * settle() waits out a typo fix that can still be put back and then asks for the field, and
 * markField() hands the answer to the marks or clears them. The counter asked_ ties this together:
 * the timer and the read's answer carry the number they started with and give up once a newer
 * request has raised it. The key handlers at the end reach the same marks through the reader.
 */
#include "MarkCanvas/FieldMarksReader.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/TextAnalysis.h"

namespace moxel {

FieldMarksReader::FieldMarksReader(std::shared_ptr<MarkReading> reading, std::shared_ptr<ExternalMarks> marks,
                                   std::shared_ptr<DelayedWork> timers, QObject* parent)
    : QObject(parent),
      reading_(std::move(reading)),
      marks_(std::move(marks)),
      timers_(timers ? std::move(timers) : DelayedWork::qt()) {
    if (!reading_) throw std::invalid_argument("The marks' reader needs its reading.");
}

// The timer is cancelled, but a read already under way is not: its answer checks this flag before
// touching the reader.
FieldMarksReader::~FieldMarksReader() {
    *alive_ = false;
    if (wait_) wait_->cancel();
}

void FieldMarksReader::schedule(double after, bool caretMoved, bool hideFirst) {
    if (wait_) wait_->cancel();
    wait_.reset();
    // Counted up even when the pause check below returns early, so the answer to an earlier read
    // is dropped rather than drawn.
    uint64_t generation = ++asked_;
    if (hideFirst) marks_->hide();
    if (reading_->paused() || reading_->ownAppInFront()) return;
    std::weak_ptr<bool> alive = alive_;
    wait_ = timers_->after(after, [this, alive, generation, caretMoved] {
        auto a = alive.lock();
        if (a && *a) settle(generation, 0, caretMoved);
    });
}

void FieldMarksReader::settle(uint64_t generation, int round, bool caretMoved) {
    wait_.reset();
    if (generation != asked_) return;
    std::weak_ptr<bool> alive = alive_;
    // A fix that can still be put back changes the text: its marks wait for it to settle.
    if (round < settleRounds && reading_->takingFix()) {
        // With 55 rounds of 0.06 s, rounds 0 to 54 may wait again; round 55 reads even if the fix
        // is still open.
        wait_ = timers_->after(settleStep, [this, alive, generation, round, caretMoved] {
            auto a = alive.lock();
            if (a && *a) settle(generation, round + 1, caretMoved);
        });
        return;
    }
    reading_->read([this, alive, generation, caretMoved](std::optional<MarkSource> source) {
        auto a = alive.lock();
        if (!a || !*a || generation != asked_) return;
        if (source) markField(*source, caretMoved);
        else nothingHere(ExternalMarks::Nothing::none, std::nullopt);
    });
}

void FieldMarksReader::markField(const MarkSource& source, bool caretMoved) {
    // Checked again because a pause or a switch to this application may have come since the read
    // was scheduled.
    if (reading_->paused() || reading_->ownAppInFront()) {
        marks_->hide();
        return;
    }
    if (reading_->isCodeApp(source.bundleID)) {
        nothingHere(ExternalMarks::Nothing::codeApp, source);
        return;
    }
    // The caret is held inside the text first: 12 in a text of 10 UTF-16 units becomes 10. Only
    // the text before it goes to confirmFix(), or the whole text when the offset maps to no range.
    auto caret = textRange(source.text, {std::clamp<int64_t>(source.caret, 0, utf16Length(source.text)), 0});
    reading_->confirmFix(source.pid, caret ? source.text.substr(0, caret->start) : source.text);
    marks_->update(source, caretMoved);
}

// The marks go; when they were lit they stay lit and say why there is nothing.
void FieldMarksReader::nothingHere(ExternalMarks::Nothing reason, const std::optional<MarkSource>& source) {
    // Remembered before hide() so the lit state can be put back afterwards.
    bool lit = marks_->isLit();
    marks_->hide();
    if (!lit) return;
    marks_->light(true);
    marks_->tellNothing(reason, source);
}

KeyVerdict MarkTipKeys::keyDown(const KeyDown& key) {
    if (!reader_) return KeyVerdict::next;
    // The tip's claim was not in place yet: the application has the Tab or Escape, and the tip
    // closes without fixing anything.
    if (key.passedOn()) {
        if (reader_->marks().tipShown() && (key.code == KeyCode::tab || key.code == KeyCode::escape) &&
            (key.modifiers & KeyFlag::modifierMask) == 0)
            reader_->marks().closeCard();
        return KeyVerdict::next;
    }
    return reader_->marks().tipKey(key.code, key.modifiers) ? KeyVerdict::swallow : KeyVerdict::next;
}

bool LitReturnKeys::lit(const FieldMarksReader* reader, const HoldWatcher& watcher) {
    return reader && watcher.machine().state().phase == HoldMachine::Phase::lit &&
           reader->marks().isLit();
}

KeyVerdict LitReturnKeys::keyDown(const KeyDown& key) {
    if (key.code != KeyCode::returnKey && key.code != KeyCode::keypadEnter) return KeyVerdict::next;
    // A Return the application already has broke the line: it fixes nothing as well.
    if (key.repeat || key.passedOn() || !lit(reader_, watcher_)) return KeyVerdict::next;
    return reader_->marks().fixAll() ? KeyVerdict::swallow : KeyVerdict::next;
}

}  // namespace moxel
