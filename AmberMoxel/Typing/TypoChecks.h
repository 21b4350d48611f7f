#pragma once
// Typo fixing in other applications' fields, as the writer types: after each read of the
// field for a key that ends a word the findings of the spelling checkers over the current line
// choose the misspelt words to correct, and the end of the text before the caret is retyped
// with the corrections once the host has settled after the last key. A retyped fix is read
// back until the field shows it; when the writer pauses, the whole run is checked again and
// words too far back to retype are replaced where they stand, the last first.
//
// Everything runs on the main thread but the checkers, which answer later on the main thread. The
// field is read and written through its port, which answers on the main thread; every wait is a
// `DelayedWork` item. Work planned on an older reading of the field, and a checkers' answer that
// comes after the writer typed on, are dropped by comparing `TypoFixes::Pass`es.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Keyboard/HoldWatcher.h"
#include "Platform/Preferences.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TypoCheckNeeds.h"
#include "Typing/TypoField.h"
#include "Typing/TypoFix.h"
#include "Typing/TypoFixes.h"

namespace moxel {

class SpellChecking;

class TypoChecks {
public:
    using Findings = TypoFindings;

    // What typo fixing uses of the rest of the application. `conditions` and `afterFix` must be
    // given; without `chords` a held chord goes back through the key tap and a move after it is
    // not handled; without `checkers` the desktop's spell checker is used (see `spellingCheck`).
    struct Needs {
        std::shared_ptr<TypoConditions> conditions;
        std::shared_ptr<TypoAfterFix> afterFix;
        std::shared_ptr<TypoHeldChords> chords;
        std::shared_ptr<TypoCheckers> checkers;
    };

    // Read-back delays after a retyped fix, in seconds.
    static constexpr double confirmDelays[] = {0.04, 0.12, 0.26, 0.40};
    static constexpr int placeAttempts = 3;
    static constexpr double placePause = 0.12;
    static constexpr int64_t longestCorrection = 200;  // UTF-16 units
    static constexpr std::size_t notesContext = 24;    // characters before a noted fix

    // `typos` is the app model's typo-fix state machine and must outlive this object. `field`
    // is the field fixes are read from and typed into (null: nothing is read or typed).
    // `preferences` keeps the applications in which a fix was shown (may be null).
    TypoChecks(TypoFixes& typos, std::shared_ptr<TypoField> field, Needs needs, std::shared_ptr<DelayedWork> timers,
               std::shared_ptr<Preferences> preferences = nullptr);
    ~TypoChecks();
    TypoChecks(const TypoChecks&) = delete;
    TypoChecks& operator=(const TypoChecks&) = delete;

    // The check after a read for a typed key: true when a retype was started (or will start
    // once the host has settled), so the read's request ends here. False while the checkers have
    // not answered: a fix they find then is typed as long as the session and the typing are the
    // same.
    bool fixTypos(const FieldSnapshot& snapshot, uint64_t revision);
    // The check at rest (`TypoFixes::onRest`): reads the field and examines the whole run.
    void restTypoCheck();
    // Reads the field back after a retyped fix until the state machine sees it.
    void confirmFix();
    // The first time a fix is shown in the application; false every later time (kept in the settings).
    bool firstFix(const std::string& bundle);
    // Gives a chord the show key's hold kept back to the application it was typed into (dropped
    // when another one is in front), then handles a caret move.
    void giveBack(const HoldWatcher::HeldChord& chord);

    // The check itself. At rest `revision` is nothing; `done` gets the answer (true: a retype
    // started, or words were replaced in place), at once or later, exactly once (unless these
    // checks are gone first). A check still waiting for its checkers when a newer one is asked is
    // answered false then: checkers may drop a check that a newer one replaced, and the newer one
    // reads the same or later typing.
    void check(const FieldSnapshot& snapshot, std::optional<uint64_t> revision, bool atRest,
               std::function<void(bool)> done);

    // Checkers over the platform's spell checker: a spelling finding with an automatic
    // correction may be applied, its correction first among its fixes.
    static std::function<std::optional<Findings>(const std::string&)> spellingCheck(
        std::shared_ptr<SpellChecking> checker);

    // Observed state (tests).
    bool confirming() const { return confirmStep_ >= 0; }
    int confirmReads() const { return confirmReads_; }
    bool retypeWaiting() const { return settle_ != nullptr; }
    bool fixingInPlace() const { return inPlace_ != nullptr; }

    TypoConditions& conditions() const { return *needs_.conditions; }
    TypoAfterFix& afterFix() const { return *needs_.afterFix; }

private:
    struct InPlace;
    struct Waiting {
        std::function<void(bool)> done;
        bool answered = false;
    };

    void examine(const FieldSnapshot& snapshot, std::optional<uint64_t> revision, bool atRest,
                 std::function<void(bool)> done, const TypoFixes::Pass& pass, int64_t runStart, int64_t lineStart,
                 int64_t runLineStart, int64_t checkStart, std::optional<Findings> result);
    bool retypeNow(const FieldSnapshot& snapshot, std::optional<uint64_t> revision, const TypoFix& plan,
                   bool whole, const TypoFixes::Pass& pass);
    void fixPosted(const TypoFix& fix, const FieldSnapshot& snapshot, bool whole);
    void confirmStep(int step, uint64_t generation);
    void fixInPlace(std::vector<TypoFix::Word> words, const FieldSnapshot& snapshot, int64_t from,
                    const TypoFixes::Pass& pass, std::function<void(bool)> done);
    void placeNext(std::shared_ptr<InPlace> job);
    void attempt(std::shared_ptr<InPlace> job);
    void finishInPlace(std::shared_ptr<InPlace> job);
    bool unexaminedWordEnd() const;
    bool sessionCurrent(std::optional<uint64_t> revision) const;
    void cancelSettle();

    TypoFixes& typos_;
    std::shared_ptr<TypoField> field_;
    Needs needs_;
    std::shared_ptr<DelayedWork> timers_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<DelayedWork::Item> settle_;
    std::optional<TypoFixes::Pass> settlePass_;
    std::shared_ptr<DelayedWork::Item> confirmWait_;
    uint64_t confirmGeneration_ = 0;
    int confirmStep_ = -1;
    int confirmReads_ = 0;
    std::shared_ptr<Waiting> waiting_;  // the check whose checkers have not answered yet
    std::shared_ptr<InPlace> inPlace_;
    std::shared_ptr<DelayedWork::Item> placeWait_;
};

}  // namespace moxel
