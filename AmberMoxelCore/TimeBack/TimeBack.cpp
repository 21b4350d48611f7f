// The time-saved ledger, the typing-speed meter and the monthly tallies with their stored form.
#include "TimeBack/TimeBack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Fill/Calendar.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace TimeBack {

// source() and TimeBackMonth::fromPropertyList() find sources by walking this list, so a source
// missing here would not be read back from a stored month.
const std::vector<Source>& allSources() {
    static const std::vector<Source> all{Source::suggestion, Source::template_, Source::fill,
                                         Source::typo,       Source::note,      Source::rewrite};
    return all;
}

// These names are the keys of the stored tallies; after a change of name, tallies stored under the
// old one are no longer found.
std::string rawValue(Source source) {
    switch (source) {
    case Source::suggestion: return "suggestion";
    case Source::template_: return "template";
    case Source::fill: return "fill";
    case Source::typo: return "typo";
    case Source::note: return "note";
    case Source::rewrite: return "rewrite";
    }
    return "suggestion";
}

std::optional<Source> source(const std::string& raw) {
    for (Source s : allSources()) {
        if (rawValue(s) == raw) return s;
    }
    return std::nullopt;
}

double weight(Source source) { return source == Source::note || source == Source::rewrite ? 0.5 : 1.0; }

// Twelve characters kept for two keys save 10 as a suggestion and 5 as a rewrite. More keys than
// characters saves 0, never a negative amount.
double saved(int64_t kept, int64_t keys, Source source) {
    return weight(source) * static_cast<double>(std::max<int64_t>(kept - keys, 0));
}

// At 40 words per minute a minute holds 200 characters, so 50 saved characters make 0.25 minutes.
double minutes(double characters, double wordsPerMinute) {
    return wordsPerMinute > 0 ? characters / (wordsPerMinute * charactersPerWord) : 0;
}

std::string month(double secondsSince1970, const std::string& timeZone) {
    Calendar calendar{timeZone, "en_GB"};
    auto day = calendar.day(dateFromSeconds(secondsSince1970));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", day.year, day.month);
    return text;
}

// A character is classed by its first scalar, so a letter with combining marks stays in its run.
// "it's 5" gives "it", "'", "s", " ", "5"; nothing is dropped, and the tokens joined give the text
// again.
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string run;
    for (auto character : templatetext::characters(text)) {
        if (templatetext::isLetterOrNumberScalar(templatetext::firstScalar(character))) {
            run += character;
            continue;
        }
        if (!run.empty()) out.push_back(std::move(run));
        run.clear();
        out.emplace_back(character);
    }
    if (!run.empty()) out.push_back(std::move(run));
    return out;
}

// Takes the characters of the new text less the heaviest common subsequence of tokens, weighted by
// characters. From "a b c" to "x b y" the new text has 5, the common " b " has 3, and the result
// is 2. Text that was only removed counts 0.
int64_t changed(const std::string& from, const std::string& to) {
    constexpr int64_t cap = 4'000'000;
    auto o = tokens(from);
    auto n = tokens(to);
    auto same = [](const std::string& a, const std::string& b) { return a == b || templatetext::equivalent(a, b); };
    // `i` counts equal tokens at the front and `j` at the back. The back scan stops where the
    // front one ended, so no token is matched twice: from "a" to "a,a" the front takes the only
    // old token, and ",a" counts as 2 new characters.
    std::size_t m = o.size(), k = n.size(), i = 0, j = 0;
    while (i < m && i < k && same(o[i], n[i])) ++i;
    while (j < m - i && j < k - i && same(o[m - 1 - j], n[k - 1 - j])) ++j;
    std::vector<std::string> oldMiddle(o.begin() + i, o.begin() + (m - j));
    std::vector<std::string> newMiddle(n.begin() + i, n.begin() + (k - j));
    int64_t total = 0;
    for (const auto& token : newMiddle) total += static_cast<int64_t>(templatetext::count(token));
    // With an empty middle there is nothing to align. Beyond the cap the whole new middle counts
    // as new, which may be too high but avoids a table of more than four million steps.
    if (oldMiddle.empty() || newMiddle.empty() ||
        static_cast<int64_t>(oldMiddle.size()) * static_cast<int64_t>(newMiddle.size()) > cap)
        return total;
    // One row stands for the whole table: row[c] is the greatest common weight of the old tokens
    // so far and the first `c` new ones.
    std::vector<int64_t> row(newMiddle.size() + 1, 0);
    for (const auto& old : oldMiddle) {
        int64_t diagonal = 0;  // the previous row's value behind the current column
        for (std::size_t c = 1; c <= newMiddle.size(); ++c) {
            // Kept before the cell is overwritten, because the next column needs it as its
            // diagonal.
            int64_t above = row[c];
            if (same(old, newMiddle[c - 1])) row[c] = diagonal + static_cast<int64_t>(templatetext::count(old));
            else row[c] = std::max(row[c - 1], above);
            diagonal = above;
        }
    }
    return total - row.back();
}

}  // namespace TimeBack

// ---- Ledger

TimeBackLedger::Entry* TimeBackLedger::entry(int64_t id) {
    // The pointer holds only until entries_ grows or shrinks. Null means the entry has already
    // left the ledger.
    for (auto& e : entries_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

std::optional<double> TimeBackLedger::nextDue() const {
    // Entries are appended as they come, so the front one is due first as long as callers pass
    // times that do not go back.
    if (entries_.empty()) return std::nullopt;
    return entries_.front().at + TimeBack::keepWindow;
}

// A stack holding only the writer's characters can no longer lower any entry. Without a stack,
// typed() and deleted() do nothing until the next insert().
void TimeBackLedger::dropStackWithoutEntries() {
    if (!stack_) return;
    if (std::none_of(stack_->begin(), stack_->end(), [](const Segment& s) { return !s.own; })) stack_.reset();
}

void TimeBackLedger::insert(TimeBack::Source source, int64_t characters, int64_t keys, double at, int64_t replacing,
                            int64_t after) {
    if (characters <= 0) return;
    // The replaced characters stood before the new text went in, so they must come off the stack
    // before the new segment is pushed; later they would be charged to the new entry.
    if (replacing > 0) deleted(replacing);
    // Numbers start at 1 and are not reused, even after flush(), so a segment cannot come to point
    // at a later entry.
    ++next_;
    Entry added(source, characters, std::nullopt, keys, at);
    added.id = next_;
    entries_.push_back(added);
    if (!stack_) stack_.emplace();
    stack_->push_back({false, next_});
    // Characters behind the inserted text go on top as the writer's own, so deletions use them up
    // before they reach the entry.
    if (after > 0) stack_->push_back({true, after});
}

// Takes characters off the top of the stack, the text nearest the insertion point. With an entry
// of 8 below 3 typed characters, deleting 5 uses up the 3 and lowers the entry's kept to 6.
// Deletions deeper than the stack change nothing more.
void TimeBackLedger::deleted(int64_t count) {
    if (!stack_ || count <= 0) return;
    while (count > 0 && !stack_->empty()) {
        Segment& top = stack_->back();
        if (top.own) {
            int64_t used = std::min(count, top.value);
            count -= used;
            if (used == top.value) stack_->pop_back();
            else top.value -= used;
            continue;
        }
        Entry* e = entry(top.value);
        // A segment whose entry has gone is removed without using up any of the count.
        if (!e) {
            stack_->pop_back();
            continue;
        }
        int64_t used = std::min(count, e->kept);
        bool usedUp = used == e->kept;
        e->kept -= used;
        count -= used;
        // If some of the entry is left, the count has reached 0 and its segment must stay for
        // later deletions.
        if (usedUp) stack_->pop_back();
        else break;
    }
    dropStackWithoutEntries();
}

void TimeBackLedger::typed(int64_t count) {
    if (count <= 0 || !stack_) return;
    // Consecutive typing grows one segment instead of adding one for each key.
    if (!stack_->empty() && stack_->back().own) stack_->back().value += count;
    else stack_->push_back({true, count});
}

// The newest entry stays in the ledger with nothing kept, so TimeBackMonth::add() later counts it
// as dropped. Without the stack, later deletions are charged to no older entry.
void TimeBackLedger::undo() {
    if (!entries_.empty()) entries_.back().kept = 0;
    stack_.reset();
}

void TimeBackLedger::fixPutBack() {
    // Searches from the newest entry back and empties only the first typo fix found; entries made
    // after it keep their counts.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->source == TimeBack::Source::typo) {
            it->kept = 0;
            break;
        }
    }
    stack_.reset();
}

// Removes the leading run of entries whose window has passed: one made at 5 is due from 15 on,
// that second included. The run stops at the first entry not yet due.
std::vector<TimeBackLedger::Entry> TimeBackLedger::due(double at) {
    std::size_t count = 0;
    while (count < entries_.size() && at >= entries_[count].at + TimeBack::keepWindow) ++count;
    if (count == 0) return {};
    std::vector<Entry> out(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
    if (stack_) {
        // Looks from the top for the highest segment of a judged entry and cuts it away with
        // everything below. What lies above still belongs to open entries or to the writer, and
        // deletions go on counting against it.
        for (std::size_t i = stack_->size(); i-- > 0;) {
            const Segment& s = (*stack_)[i];
            bool judged = !s.own && std::any_of(out.begin(), out.end(), [&](const Entry& e) { return e.id == s.value; });
            if (judged) {
                stack_->erase(stack_->begin(), stack_->begin() + static_cast<std::ptrdiff_t>(i) + 1);
                dropStackWithoutEntries();
                break;
            }
        }
    }
    return out;
}

std::vector<TimeBackLedger::Entry> TimeBackLedger::flush() {
    // Hands over every entry, even those still inside their window, with what they keep at this
    // moment.
    std::vector<Entry> out = std::move(entries_);
    entries_.clear();
    stack_.reset();
    return out;
}

// ---- Typing speed

TypingSpeed::TypingSpeed(double keys, double seconds) {
    // Set first because the next line tests it: keys without a valid time are discarded, and
    // values that are not finite read as 0.
    seconds_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    keys_ = std::isfinite(keys) && keys > 0 && seconds_ > 0 ? keys : 0;
}

bool TypingSpeed::close() {
    if (!burst_) return false;
    Burst b = *burst_;
    // Cleared before the checks, so the burst ends whether or not it is counted.
    burst_.reset();
    // Besides short bursts this turns away a burst with no time between first and last key, which
    // would divide by zero below.
    if (b.keys < burstKeys || !(b.start < b.last)) return false;
    // Twenty-one keys have 20 gaps between them; over 6 seconds that is 20 / 6 × 60 / 5 = 40 words
    // per minute.
    double speed = static_cast<double>(b.keys - 1) / (b.last - b.start) * 60 / TimeBack::charactersPerWord;
    if (speed > fastest) return false;
    keys_ += static_cast<double>(b.keys - 1);
    seconds_ += b.last - b.start;
    // Halving both sums leaves the speed as it is but makes older typing weigh less than what
    // follows. More than 10000 keys remain, well above `enough`, so the speed stays measured.
    if (keys_ > kept) {
        keys_ /= 2;
        seconds_ /= 2;
    }
    return true;
}

bool TypingSpeed::key(double at) {
    // A key exactly one second after the last still belongs to the burst. A time earlier than the
    // last key ends it, just as a longer pause does.
    if (burst_ && burst_->last <= at && at <= burst_->last + pauseSeconds) {
        burst_->last = at;
        ++burst_->keys;
        return false;
    }
    // The result is about the burst that ended; the present key becomes the first of a new one.
    bool counted = close();
    burst_ = Burst{at, at, 1};
    return counted;
}

bool TypingSpeed::pause() { return close(); }

// ---- Months

double TimeBackMonth::minutes() const {
    double sum = 0;
    for (const auto& [source, tally] : sources) sum += tally.minutes;
    return sum;
}

void TimeBackMonth::add(const TimeBackLedger::Entry& entry, const TypingSpeed& speed) {
    Tally& tally = sources[entry.source];
    // An entry with nothing left raises only `dropped`; its keys are not added to the tally.
    if (entry.kept > 0) {
        ++tally.count;
        tally.characters += entry.kept;
        tally.keys += entry.keys;
        // Minutes are fixed at the speed known when the entry is added, so a later change of speed
        // does not alter earlier sums.
        tally.minutes += TimeBack::minutes(TimeBack::saved(entry.kept, entry.keys, entry.source), speed.wordsPerMinute());
    } else {
        ++tally.dropped;
    }
    wordsPerMinute = speed.wordsPerMinute();
    measured = speed.measured();
}

PreferenceTable TimeBackMonth::propertyList() const {
    PreferenceTable out;
    out["minutes"] = PreferenceValue(minutes());
    if (wordsPerMinute) {
        // Rounded to one decimal, 43.27 is stored as 43.3, so a month read back need not equal the
        // one written.
        out["wordsPerMinute"] = PreferenceValue(std::round(*wordsPerMinute * 10) / 10);
        out["measuredSpeed"] = PreferenceValue(measured);
    }
    for (const auto& [source, tally] : sources) {
        PreferenceTable t;
        t["count"] = PreferenceValue(tally.count);
        t["characters"] = PreferenceValue(tally.characters);
        t["keys"] = PreferenceValue(tally.keys);
        t["minutes"] = PreferenceValue(tally.minutes);
        t["dropped"] = PreferenceValue(tally.dropped);
        // The tallies share one table with the month's own keys, so no source may be named
        // "minutes", "wordsPerMinute" or "measuredSpeed".
        out[TimeBack::rawValue(source)] = PreferenceValue(std::move(t));
    }
    return out;
}

namespace {

std::optional<double> number(const PreferenceValue* value) {
    if (!value) return std::nullopt;
    // A number may be stored as an integer or a real, and both are accepted.
    if (const int64_t* i = value->integer()) return static_cast<double>(*i);
    if (const double* d = value->real()) return *d;
    return std::nullopt;
}

// A damaged count (not finite or beyond 64 bits) reads as 0.
int64_t whole(std::optional<double> value) {
    // The bound lies just under 2^63, about 9.22e18; converting a larger double to int64_t would
    // be undefined.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return 0;
    return static_cast<int64_t>(std::trunc(*value));
}

const PreferenceValue* member(const PreferenceTable& table, const char* key) {
    auto it = table.find(key);
    return it != table.end() ? &it->second : nullptr;
}

}  // namespace

TimeBackMonth TimeBackMonth::fromPropertyList(const PreferenceTable& table) {
    TimeBackMonth month;
    for (TimeBack::Source source : TimeBack::allSources()) {
        const PreferenceValue* value = member(table, TimeBack::rawValue(source).c_str());
        const PreferenceTable* t = value ? value->table() : nullptr;
        // A source that is absent or not a table gets no tally, and unknown keys are ignored. The
        // stored total is not read either, since minutes() adds it up from the tallies.
        if (!t) continue;
        Tally tally;
        tally.count = whole(number(member(*t, "count")));
        tally.characters = whole(number(member(*t, "characters")));
        tally.keys = whole(number(member(*t, "keys")));
        tally.minutes = number(member(*t, "minutes")).value_or(0);
        tally.dropped = whole(number(member(*t, "dropped")));
        month.sources[source] = tally;
    }
    month.wordsPerMinute = number(member(table, "wordsPerMinute"));
    const PreferenceValue* measured = member(table, "measuredSpeed");
    if (measured) {
        // The flag may be stored as a boolean or as a number, where anything but 0 means true; any
        // other type leaves it false.
        if (const bool* b = measured->boolean()) month.measured = *b;
        else if (auto n = number(measured)) month.measured = *n != 0;
    }
    return month;
}

}  // namespace moxel
