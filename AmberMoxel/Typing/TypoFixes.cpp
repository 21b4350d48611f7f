#include "Typing/TypoFixes.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Graphemes.h"

namespace moxel {

TypoFixes::TypoFixes(std::shared_ptr<Writer> writer, std::shared_ptr<DelayedWork> timers, std::shared_ptr<Clock> clock,
                     std::function<int64_t()> inputs)
    : writer_(std::move(writer)), timers_(timers ? std::move(timers) : DelayedWork::qt()),
      clock_(clock ? std::move(clock) : Clock::uptime()),
      inputs_(inputs ? std::move(inputs) : std::function<int64_t()>([] { return SessionInputs::count(); })) {
    if (!writer_) throw std::invalid_argument("Typo fixing needs a writer.");
}

double TypoFixes::now() const { return seconds(clock_->now()); }

void TypoFixes::typed(std::string_view text) {
    burst.type(text);
    last.reset();
    lagging = false;
    ++epoch;
    lastKey = now();
    scheduleRest();
}

void TypoFixes::newline() {
    burst.type("\n");
    last.reset();
    toMark.reset();
    lagging = false;
    ++epoch;
    lastKey = now();
    scheduleRest();
    if (onLeave) onLeave();
}

void TypoFixes::moved() {
    burst.clear();
    last.reset();
    toMark.reset();
    arriving.reset();
    checkedText.reset();
    attempts = 0;
    lagging = false;
    ++epoch;
    if (restWork_) restWork_->cancel();
    restWork_.reset();
    if (onLeave) onLeave();
}

void TypoFixes::scheduleRest() {
    if (restWork_) restWork_->cancel();
    std::weak_ptr<bool> alive = alive_;
    restWork_ = timers_->after(restDelay, [this, alive] {
        if (!alive.lock()) return;
        restWork_.reset();
        rest();
    });
}

void TypoFixes::rest() {
    std::string checked = checkedText.value_or("");
    const std::string& text = burst.text();
    // Drop the characters the run shares with its last complete check.
    std::size_t common = 0;
    auto a = graphemes::split(checked), b = graphemes::split(text);
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    bool wordEnd = false;
    for (std::size_t i = common; i < b.size() && !wordEnd; ++i) wordEnd = TypingBurst::endsAWord(b[i]);
    if (!wordEnd) return;
    if (attempts <= 2 && onRest) onRest();
}

std::optional<int64_t> TypoFixes::runStart(std::string_view text) {
    double t = now();
    if (t < fixingUntil || isClaimed) return std::nullopt;
    if (arriving) {
        if (shown(text, *arriving) == Shown::inFlight && t - arriving->at < lagLimit) return std::nullopt;
        arriving.reset();
    }
    if (auto start = burst.start(text)) {
        lagging = false;
        return start;
    }
    if (burst.empty() || t - lastKey < settleAfterKey) return std::nullopt;
    if (t - lastKey < lagLimit) {
        lagging = burst.isBehind(text);
        if (lagging) return std::nullopt;
    } else {
        lagging = false;
    }
    burst.resync(text);
    return burst.start(text);
}

void TypoFixes::checked(bool complete, bool whole) {
    if (!complete) {
        ++attempts;
    } else if (whole) {
        checkedText = burst.text();
        attempts = 0;
    }
}

void TypoFixes::gaveUp(const Pass& pass) {
    if (!isValid(pass)) return;
    checkedText.reset();
    scheduleRest();
}

void TypoFixes::fixed(const TypoFix& fix, const FieldSnapshot& snapshot, bool whole) {
    burst.replaceEnd(fix.original, fix.fixed);
    if (whole) {
        checkedText = burst.text();
        attempts = 0;
    }
    const std::string& prefix = snapshot.context.prefix;
    std::size_t originalCount = graphemes::count(fix.original);
    std::string_view head(prefix);
    head = head.substr(0, graphemes::offsetOfLast(head, originalCount));
    if (graphemes::count(prefix) < originalCount) head = {};
    std::string before(head.substr(graphemes::offsetOfLast(head, beforeLimit)));
    double t = now();
    Last record{snapshot.pid, snapshot.bundleID, snapshot.appName, fix, std::move(before), t, inputs(), false, 0};
    last = record;
    arriving = record;
    toMark = ToMark{snapshot.pid, fix, t};
    fixingUntil = t + settleAfterKey;
    ++epoch;
}

void TypoFixes::fixedInPlace(std::vector<TypoFix::Word> words, int64_t from) {
    std::stable_sort(words.begin(), words.end(),
                     [](const auto& a, const auto& b) { return a.range.location > b.range.location; });
    for (const auto& word : words) {
        UTF16Range moved{word.range.location - from, word.range.length};
        burst.replace(moved, word.from, word.to);
    }
    checkedText = burst.text();
    attempts = 0;
    last.reset();
    toMark.reset();
    fixingUntil = now() + restDelay;
    ++epoch;
}

TypoFixes::Shown TypoFixes::shown(std::string_view text, const Last& last) {
    if (endsWithText(text, last.before + last.fix.fixed)) return Shown::fixShown;
    for (const std::string* word : {&last.fix.original, &last.fix.fixed}) {
        std::size_t n = graphemes::count(*word);
        for (std::size_t k = 0; k <= n; ++k) {
            std::string expected = last.before + word->substr(0, graphemes::offsetAfter(*word, k));
            if (endsWithText(text, expected)) return Shown::inFlight;
        }
    }
    return Shown::different;
}

void TypoFixes::confirm(pid_t pid, std::string_view prefix) {
    if (arriving && arriving->pid == pid && shown(prefix, *arriving) != Shown::inFlight) arriving.reset();
    if (!last || last->pid != pid || last->confirmed) return;
    switch (shown(prefix, *last)) {
        case Shown::fixShown:
            last->confirmed = true;
            break;
        case Shown::inFlight:
            if (now() - last->at > unconfirmedWindow) last.reset();
            break;
        case Shown::different:
            if (++last->odd >= 2) {
                Last gone = *last;
                last.reset();
                standingBack.insert(gone.bundle);
                if (onStandBack) onStandBack(gone.appName);
            }
            break;
    }
}

bool TypoFixes::takeBackspace() {
    if (!last) return false;
    Last fix = *last;
    std::optional<pid_t> front = writer_->frontPID();
    double window = fix.confirmed ? confirmedWindow : unconfirmedWindow;
    bool applies = front && *front == fix.pid && now() - fix.at < window && inputs() - fix.inputs <= 1;
    last.reset();
    if (!applies) return false;
    toMark.reset();
    arriving.reset();
    bool typed = writer_->typeNow(fix.fix.original, int64_t(graphemes::count(fix.fix.fixed)), fix.pid);
    if (!typed) return false;
    burst.clear();
    ++epoch;
    if (onLeave) onLeave();
    for (const auto& word : fix.fix.words) {
        std::string key = graphemes::lowercased(word);
        if (++putBacks[key] >= 2) declined.insert(key);
    }
    if (onPutBack) onPutBack(fix.fix);
    return true;
}

bool TypoFixes::isTakingFix() const {
    double t = now();
    return t < fixingUntil || isClaimed || (arriving && t - arriving->at < lagLimit);
}

bool TypoFixes::isSettling() const {
    if (isTakingFix()) return true;
    if (burst.empty()) return false;
    double t = now();
    return t - lastKey < settleAfterKey || (lagging && t - lastKey < lagLimit);
}

}  // namespace moxel
