#pragma once
// When the marks of the field in front are read: a while after the writer's last key (longer
// after typing than after a caret move or a focus change), never while suggestions are paused or
// this application is in front, and after waiting (at most 3.3 s) while a typo fix can still be
// put back. Each new request replaces the pending one, and an answer counts only while no newer
// request was made. Code editors get no marks. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "Accessibility/MarkSource.h"
#include "Keyboard/HoldWatcher.h"
#include "Keyboard/KeyHandlers.h"
#include "MarkCanvas/ExternalMarks.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class FieldMarksReader : public QObject {
    Q_OBJECT
public:
    static constexpr double afterTyping = 0.6;
    static constexpr double afterMove = 0.25;
    static constexpr double afterFocus = 0.4;
    static constexpr int settleRounds = 55;
    static constexpr double settleStep = 0.06;

    // `reading` says when the field is read and reads it; it must be given.
    FieldMarksReader(std::shared_ptr<MarkReading> reading, std::shared_ptr<ExternalMarks> marks,
                     std::shared_ptr<DelayedWork> timers = nullptr, QObject* parent = nullptr);
    ~FieldMarksReader() override;

    // Asks for a read after `after` seconds; `hideFirst` takes the marks away meanwhile.
    void schedule(double after, bool caretMoved, bool hideFirst);
    // Gives a freshly read field to the marks.
    void markField(const MarkSource& source, bool caretMoved);

    ExternalMarks& marks() { return *marks_; }
    const ExternalMarks& marks() const { return *marks_; }
    uint64_t asked() const { return asked_; }
    bool pending() const { return wait_ != nullptr; }

private:
    void settle(uint64_t generation, int round, bool caretMoved);
    void nothingHere(ExternalMarks::Nothing reason, const std::optional<MarkSource>& source);

    std::shared_ptr<MarkReading> reading_;
    std::shared_ptr<ExternalMarks> marks_;
    std::shared_ptr<DelayedWork> timers_;
    std::shared_ptr<DelayedWork::Item> wait_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    uint64_t asked_ = 0;
};

// The key tap while a mark's tip shows: Tab takes its first suggestion, Escape closes it; every
// other key goes on.
class MarkTipKeys final : public KeyHandler {
public:
    explicit MarkTipKeys(FieldMarksReader* reader) : reader_(reader) {}
    KeyVerdict keyDown(const KeyDown& key) override;
    bool holdsEscape() override { return reader_ && reader_->marks().tipShown(); }

private:
    QPointer<FieldMarksReader> reader_;
};

// The key tap while the show key lights the marks of another application's field: Return or
// Enter, not a repeat and with no modifier but the show key's own, fixes every lit typo there.
// With nothing to fix the key goes on.
class LitReturnKeys final : public KeyHandler {
public:
    LitReturnKeys(FieldMarksReader* reader, const HoldWatcher& watcher) : reader_(reader), watcher_(watcher) {}
    KeyVerdict keyDown(const KeyDown& key) override;

    // The show key holds the lights up over the marks of the field in front.
    static bool lit(const FieldMarksReader* reader, const HoldWatcher& watcher);

private:
    QPointer<FieldMarksReader> reader_;
    const HoldWatcher& watcher_;
};

}  // namespace moxel
