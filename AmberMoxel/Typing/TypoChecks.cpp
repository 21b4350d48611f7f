#include "Typing/TypoChecks.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Platform/Graphemes.h"
#include "Keyboard/KeyboardTap.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Settings/AppSettings.h"
#include "Typing/CheckWorker.h"

namespace moxel {

namespace {

// UTF-16 offset just after the last line feed of the text, 0 without one.
int64_t afterLastLineFeed(std::string_view text) {
    auto at = text.rfind('\n');
    return at == std::string_view::npos ? 0 : utf16Offset(text, at + 1);
}

std::string_view unitsPrefix(std::string_view text, int64_t units) {
    auto bytes = textRange(text, {0, std::clamp<int64_t>(units, 0, utf16Length(text))});
    return bytes ? text.substr(0, bytes->end) : text;
}

std::string_view unitsSuffix(std::string_view text, int64_t from) {
    int64_t length = utf16Length(text);
    auto bytes = textRange(text, {std::clamp<int64_t>(from, 0, length), 0});
    return bytes ? text.substr(bytes->start) : std::string_view{};
}

std::string lastCharacters(std::string_view text, std::size_t n) {
    return std::string(text.substr(graphemes::offsetOfLast(text, n)));
}

bool holdsLineBreak(std::string_view text) {
    for (char32_t c : graphemes::scalars(text))
        if (graphemes::isLineBreakScalar(c)) return true;
    return false;
}

bool overlaps(UTF16Range a, UTF16Range b) {
    return a.length > 0 && b.length > 0 && a.location < b.end() && b.location < a.end();
}

}  // namespace

// One run of in-place fixing: the words from the last back, the field claimed meanwhile.
struct TypoChecks::InPlace {
    std::vector<TypoFix::Word> words;  // text order
    FieldSnapshot snapshot;
    MarkSource source;
    int64_t from = 0;
    std::function<void(bool)> done;
    int64_t claimedEpoch = 0;
    int64_t claimedInputs = 0;
    std::size_t next = 0;  // how many words from the end have been finished
    int attempts = 0;
    std::vector<TypoFix::Word> replaced;  // last word first
    bool released = false;
};

// No checkers given: the desktop's spell checker (hunspell), taken when first needed and asked
// on a worker of its own.
class PlatformSpellingCheckers final : public TypoCheckers {
public:
    void check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) override {
        auto check = TypoChecks::spellingCheck(Platform::spelling());
        if (!check) return done(std::nullopt);
        worker_.ask<std::optional<TypoFindings>>([check, text] { return check(text); }, std::move(done));
    }

private:
    CheckWorker worker_{nullptr, "typo check"};
};

// No chords given: a held chord goes back through the key tap.
class TapHeldChords final : public TypoHeldChords {
public:
    bool postChord(const HoldWatcher::HeldChord& held) override { return KeyboardTap::giveBack(held); }
    void handleMove(double) override {}
};

TypoChecks::TypoChecks(TypoFixes& typos, std::shared_ptr<TypoField> field, Needs needs,
                       std::shared_ptr<DelayedWork> timers, std::shared_ptr<Preferences> preferences)
    : typos_(typos),
      field_(std::move(field)),
      needs_(std::move(needs)),
      timers_(timers ? std::move(timers) : DelayedWork::qt()),
      preferences_(std::move(preferences)) {
    if (!needs_.conditions || !needs_.afterFix)
        throw std::invalid_argument("Typo fixing needs its conditions and what follows a fix.");
    if (!needs_.chords) needs_.chords = std::make_shared<TapHeldChords>();
    if (!needs_.checkers) needs_.checkers = std::make_shared<PlatformSpellingCheckers>();
}

TypoChecks::~TypoChecks() {
    *alive_ = false;
    cancelSettle();
    if (confirmWait_) confirmWait_->cancel();
    if (placeWait_) placeWait_->cancel();
    if (inPlace_ && !inPlace_->released) {
        typos_.isClaimed = false;
        ++typos_.epoch;
    }
}

bool TypoChecks::sessionCurrent(std::optional<uint64_t> revision) const {
    return !revision || needs_.conditions->sessionCurrent(*revision);
}

void TypoChecks::cancelSettle() {
    if (settle_) settle_->cancel();
    settle_.reset();
    settlePass_.reset();
}

bool TypoChecks::fixTypos(const FieldSnapshot& snapshot, uint64_t revision) {
    auto answer = std::make_shared<bool>(false);
    check(snapshot, revision, false, [answer](bool fixed) { *answer = fixed; });
    return *answer;
}

void TypoChecks::check(const FieldSnapshot& snapshot, std::optional<uint64_t> revision, bool atRest,
                       std::function<void(bool)> done) {
    auto answer = [&done](bool value) {
        if (done) done(value);
    };
    const std::string& prefix = snapshot.context.prefix;
    const std::string& bundle = snapshot.bundleID;
    if (snapshot.canvas || needs_.conditions->isCodeApp(bundle) || needs_.conditions->leavesSpelling(bundle) ||
        typos_.standingBack.count(bundle))
        return answer(false);
    auto start = typos_.runStart(prefix);
    if (!start) return answer(false);
    if (!atRest && !typos_.burst.endsWord()) return answer(false);

    TypoFixes::Pass pass = typos_.pass();
    int64_t lineStart = afterLastLineFeed(prefix);
    int64_t runLineStart = afterLastLineFeed(unitsPrefix(prefix, *start));
    int64_t checkStart = atRest ? runLineStart : lineStart;
    // The check still waiting for the checkers is superseded: it ends here.
    if (auto superseded = std::exchange(waiting_, nullptr); superseded && !superseded->answered) {
        superseded->answered = true;
        if (auto ended = std::move(superseded->done)) ended(false);
    }
    auto waiting = std::make_shared<Waiting>();
    waiting->done = std::move(done);
    waiting_ = waiting;
    std::weak_ptr<bool> alive = alive_;
    needs_.checkers->check(std::string(unitsSuffix(prefix, checkStart)),
                           [this, alive, waiting, snapshot, revision, atRest, pass, start = *start, lineStart,
                            runLineStart, checkStart](std::optional<Findings> result) mutable {
                               if (!alive.lock() || waiting->answered) return;
                               waiting->answered = true;
                               if (waiting_ == waiting) waiting_.reset();
                               examine(snapshot, revision, atRest, std::move(waiting->done), pass, start, lineStart,
                                       runLineStart, checkStart, std::move(result));
                           });
}

// The checkers' answer: dropped when the session or the typing moved on meanwhile.
void TypoChecks::examine(const FieldSnapshot& snapshot, std::optional<uint64_t> revision, bool atRest,
                         std::function<void(bool)> done, const TypoFixes::Pass& pass, int64_t runStart,
                         int64_t lineStart, int64_t runLineStart, int64_t checkStart, std::optional<Findings> result) {
    auto answer = [&done](bool value) {
        if (done) done(value);
    };
    const std::string& prefix = snapshot.context.prefix;
    const std::optional<int64_t> start = runStart;
    if (!result) return answer(false);
    if (!sessionCurrent(revision)) return answer(false);
    if (!typos_.isValid(pass)) return answer(false);

    std::vector<TypoFinding> findings;
    std::vector<UTF16Range> commands = needs_.conditions->commandRanges(prefix);
    for (const auto& finding : result->findings) {
        TypoFinding moved = finding.moved(checkStart);
        bool inCommand = std::any_of(commands.begin(), commands.end(),
                                     [&](const UTF16Range& r) { return overlaps(r, moved.range); });
        if (!inCommand) findings.push_back(std::move(moved));
    }
    auto words = TypoFix::wordsToFix(prefix, *start, findings, typos_.declined);

    bool whole = true;
    if (atRest) {
        typos_.checked(result->complete, true);
        if (!TypoFix::canRetype(words, prefix)) {
            cancelSettle();
            fixInPlace(std::move(words), snapshot, *start, pass, std::move(done));
            return;
        }
    } else {
        whole = runLineStart >= lineStart && TypoFix::canRetype(words, prefix);
        typos_.checked(result->complete, whole);
    }

    auto plan = TypoFix::plan(prefix, std::max(*start, lineStart), findings, typos_.declined);
    if (!plan || holdsLineBreak(plan->fixed) || holdsLineBreak(plan->original)) return answer(false);
    if (!field_) return answer(false);

    // A newer check takes over from one still waiting for the host.
    cancelSettle();
    double wait = std::max(0.0, typos_.hostSettling - (typos_.now() - typos_.lastKey));
    if (wait <= 0) return answer(retypeNow(snapshot, revision, *plan, whole, pass));

    std::weak_ptr<bool> alive = alive_;
    settlePass_ = pass;
    settle_ = timers_->after(wait, [this, alive, snapshot, revision, fix = *plan, whole, pass] {
        if (!alive.lock()) return;
        settle_.reset();
        settlePass_.reset();
        if (!sessionCurrent(revision) || !typos_.isValid(pass)) {
            typos_.gaveUp(pass);
            return;
        }
        retypeNow(snapshot, revision, fix, whole, pass);
    });
    answer(true);
}

bool TypoChecks::retypeNow(const FieldSnapshot& snapshot, std::optional<uint64_t>, const TypoFix& plan,
                           bool whole, const TypoFixes::Pass& pass) {
    if (!field_) return false;
    std::weak_ptr<bool> alive = alive_;
    auto proceed = [this, alive, pass] { return alive.lock() && typos_.isValid(pass); };
    auto didPost = [this, alive, plan, snapshot, whole] {
        if (alive.lock()) fixPosted(plan, snapshot, whole);
    };
    auto completion = [this, alive, pass](bool posted) {
        if (!alive.lock()) return;
        if (posted) confirmFix();
        if (posted || typos_.isValid(pass)) needs_.afterFix->requestAfterFix();
    };
    Log::info("TYPO", "Retyping " + std::to_string(plan.changes.size()) + " word(s) in " + snapshot.bundleID);
    field_->insert(plan.fixed, int64_t(graphemes::count(plan.original)), snapshot, proceed, didPost, completion);
    return true;
}

void TypoChecks::fixPosted(const TypoFix& fix, const FieldSnapshot& snapshot, bool whole) {
    int64_t saved = 0;
    for (const auto& change : fix.changes) saved += int64_t(graphemes::count(change.to));
    needs_.afterFix->timeSaved(saved, 0, int64_t(graphemes::count(fix.original)),
                               std::max<int64_t>(0, int64_t(graphemes::count(fix.fixed)) - saved));
    typos_.fixed(fix, snapshot, whole);
    needs_.afterFix->enterNotes(snapshot.element, snapshot.pid);
    const std::string& prefix = snapshot.context.prefix;
    std::string head(unitsPrefix(prefix, utf16Length(prefix) - utf16Length(fix.original)));
    for (const auto& change : fix.changes) {
        std::string before = head + std::string(unitsPrefix(fix.fixed, change.offset));
        needs_.afterFix->note(change.from, change.to, lastCharacters(before, notesContext));
    }
    needs_.afterFix->forgetTracker();
}

// ---- Confirmation

void TypoChecks::confirmFix() {
    if (confirmWait_) confirmWait_->cancel();
    confirmWait_.reset();
    ++confirmGeneration_;
    confirmStep_ = 0;
    confirmStep(0, confirmGeneration_);
}

void TypoChecks::confirmStep(int step, uint64_t generation) {
    constexpr int steps = int(std::size(confirmDelays));
    if (step >= steps) {
        confirmStep_ = -1;
        confirmWait_.reset();
        return;
    }
    confirmStep_ = step;
    std::weak_ptr<bool> alive = alive_;
    confirmWait_ = timers_->after(confirmDelays[step], [this, alive, step, generation] {
        if (!alive.lock() || generation != confirmGeneration_) return;
        if (!typos_.last || typos_.last->confirmed || !field_) {
            confirmStep_ = -1;
            confirmWait_.reset();
            return;
        }
        ++confirmReads_;
        field_->read([this, alive, step, generation](FieldRead answer) {
            if (!alive.lock() || generation != confirmGeneration_) return;
            if (const FieldSnapshot* snapshot = answer.snapshot())
                typos_.confirm(snapshot->pid, snapshot->context.prefix);
            confirmStep(step + 1, generation);
        });
    });
}

// ---- The rest check

bool TypoChecks::unexaminedWordEnd() const {
    std::string checked = typos_.checkedText.value_or("");
    auto a = graphemes::split(checked), b = graphemes::split(typos_.burst.text());
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    for (std::size_t i = common; i < b.size(); ++i)
        if (TypingBurst::endsAWord(b[i])) return true;
    return false;
}

void TypoChecks::restTypoCheck() {
    if (needs_.conditions->paused() || !needs_.conditions->mayRun()) return;
    if (needs_.conditions->ownAppInFront()) return;
    if (!unexaminedWordEnd() || typos_.attempts > 2 || !field_) return;
    std::weak_ptr<bool> alive = alive_;
    field_->read([this, alive](FieldRead answer) {
        if (!alive.lock()) return;
        const FieldSnapshot* snapshot = answer.snapshot();
        if (!snapshot || !unexaminedWordEnd() || typos_.attempts > 2) return;
        check(*snapshot, std::nullopt, true, [this, alive](bool fixed) {
            if (!alive.lock() || fixed) return;
            if (unexaminedWordEnd() && typos_.attempts <= 2 && typos_.isSettling()) typos_.scheduleRest();
        });
    });
}

// ---- In-place fixing

void TypoChecks::fixInPlace(std::vector<TypoFix::Word> words, const FieldSnapshot& snapshot, int64_t from,
                            const TypoFixes::Pass& pass, std::function<void(bool)> done) {
    auto answer = [&done](bool value) {
        if (done) done(value);
    };
    if (words.empty() || !field_ || !field_->replacesInPlace() || inPlace_) return answer(false);
    auto begin = [this, words = std::move(words), snapshot, from, pass, done]() mutable {
        if (!typos_.isValid(pass)) {
            if (done) done(false);
            return;
        }
        auto job = std::make_shared<InPlace>();
        job->words = std::move(words);
        job->snapshot = snapshot;
        job->from = from;
        job->done = std::move(done);
        ++typos_.epoch;
        typos_.isClaimed = true;
        job->claimedEpoch = typos_.epoch;
        job->claimedInputs = typos_.inputs();

        const std::string& prefix = snapshot.context.prefix;
        int64_t prefixUnits = utf16Length(prefix);
        MarkSource& source = job->source;
        source.element = snapshot.element;
        source.pid = snapshot.pid;
        source.bundleID = snapshot.bundleID;
        source.text = prefix + snapshot.context.suffix;
        source.start = snapshot.selection.location - prefixUnits;
        source.caret = prefixUnits;
        source.fieldCaret = snapshot.rangesRealigned ? snapshot.fieldCaret
                                                     : std::optional<int64_t>(snapshot.selection.location);
        source.realigned = snapshot.rangesRealigned;
        source.frame = snapshot.frame;
        inPlace_ = job;
        attempt(job);
    };
    double wait = std::max(0.0, typos_.hostSettling - (typos_.now() - typos_.lastKey));
    if (wait <= 0) return begin();
    std::weak_ptr<bool> alive = alive_;
    placeWait_ = timers_->after(wait, [alive, begin = std::move(begin)]() mutable {
        if (alive.lock()) begin();
    });
}

void TypoChecks::attempt(std::shared_ptr<InPlace> job) {
    auto ours = [this, job] {
        return job->claimedEpoch == typos_.epoch && job->claimedInputs == typos_.inputs();
    };
    if (job->next >= job->words.size() || !ours()) return finishInPlace(job);
    const TypoFix::Word& word = job->words[job->words.size() - 1 - job->next];
    auto failed = [this, job, ours] {
        if (++job->attempts >= placeAttempts || !ours()) return finishInPlace(job);
        std::weak_ptr<bool> alive = alive_;
        placeWait_ = timers_->after(placePause, [this, alive, job] {
            if (alive.lock()) attempt(job);
        });
    };
    int64_t toUnits = utf16Length(word.to);
    std::optional<pid_t> front = field_->frontPID();
    auto fieldRange = job->source.fieldRange(word.range);
    auto expected = textRange(job->source.text, word.range);
    if (field_->secureInput() || field_->inputMethodActive() ||
        word.to.empty() || toUnits > longestCorrection || holdsLineBreak(word.to) || !front ||
        *front != job->source.pid || !fieldRange || !expected)
        return failed();
    std::weak_ptr<bool> alive = alive_;
    std::string shown(expected->of(job->source.text));
    field_->replace(*fieldRange, job->source, shown, word.to, ours, [this, alive, job, word, failed](bool written) {
        if (!alive.lock()) return;
        if (!written) return failed();
        job->replaced.push_back(word);
        ++job->next;
        job->attempts = 0;
        attempt(job);
    });
}

void TypoChecks::finishInPlace(std::shared_ptr<InPlace> job) {
    if (job->released) return;
    job->released = true;
    inPlace_.reset();
    placeWait_.reset();
    typos_.isClaimed = false;
    ++typos_.epoch;
    auto done = std::move(job->done);
    if (job->replaced.empty()) {
        if (done) done(false);
        return;
    }
    const FieldSnapshot& snapshot = job->snapshot;
    std::vector<TypoFix::Word> inOrder(job->replaced.rbegin(), job->replaced.rend());
    typos_.fixedInPlace(inOrder, job->from);

    // The text before the caret as it reads now: the replaced words applied, last first.
    std::string fixedText = snapshot.context.prefix;
    for (const auto& word : job->replaced) {
        if (auto bytes = textRange(fixedText, word.range)) fixedText.replace(bytes->start, bytes->size(), word.to);
    }
    needs_.afterFix->enterNotes(snapshot.element, snapshot.pid);
    int64_t shift = 0;
    for (const auto& word : inOrder) {
        needs_.afterFix->note(word.from, word.to,
                              lastCharacters(unitsPrefix(fixedText, word.range.location + shift), notesContext));
        needs_.afterFix->timeSaved(int64_t(graphemes::count(word.to)), 0, int64_t(graphemes::count(word.from)), 0);
        shift += utf16Length(word.to) - word.range.length;
    }
    Log::info("TYPO", "Replaced " + std::to_string(inOrder.size()) + " word(s) in place in " + snapshot.bundleID);
    needs_.afterFix->forgetTracker();
    if (!needs_.conditions->paused() && needs_.conditions->mayRun()) needs_.afterFix->requestAfterFix();
    if (done) done(true);
}

// ---- Small duties

bool TypoChecks::firstFix(const std::string& bundle) {
    std::vector<std::string> told;
    if (preferences_) told = AppSettings::showKeyTold(*preferences_).value_or(std::vector<std::string>{});
    if (std::find(told.begin(), told.end(), bundle) != told.end()) return false;
    told.push_back(bundle);
    if (preferences_) AppSettings::setShowKeyTold(*preferences_, told);
    return true;
}

void TypoChecks::giveBack(const HoldWatcher::HeldChord& chord) {
    // Only into the application the chord was typed into, and only while it is in front.
    std::optional<pid_t> front = field_ ? field_->frontPID() : std::nullopt;
    if (!front || !chord.pid || pid_t(*chord.pid) != *front) {
        Log::info("KEYS", "A held chord was dropped: the application it was typed into is not in front.");
        return;
    }
    needs_.chords->postChord(chord);
    double started = typos_.now();
    std::weak_ptr<bool> alive = alive_;
    timers_->after(0, [this, alive, started] {
        if (alive.lock()) needs_.chords->handleMove(started);
    });
}

std::function<std::optional<TypoChecks::Findings>(const std::string&)> TypoChecks::spellingCheck(
    std::shared_ptr<SpellChecking> checker) {
    if (!checker) return nullptr;
    return [checker](const std::string& text) -> std::optional<Findings> {
        auto spans = checker->proofread(text);
        if (!spans) return Findings{{}, false};
        Findings out;
        for (const auto& span : *spans) {
            if (span.kind != "spelling") continue;
            TypoFinding finding;
            finding.range = {span.start, span.end - span.start};
            finding.kind = span.kind;
            finding.apply = !span.correction.empty();
            if (finding.apply) finding.fixes.push_back(span.correction);
            for (const auto& guess : span.guesses)
                if (guess != span.correction) finding.fixes.push_back(guess);
            out.findings.push_back(std::move(finding));
        }
        return out;
    };
}

}  // namespace moxel
