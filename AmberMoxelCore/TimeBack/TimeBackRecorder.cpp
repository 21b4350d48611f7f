/*
 * Feeds typing and insertions into a ledger and adds the entries it reports as due to the stored
 * monthly tallies. Due entries surface on the next key or insertion, when the timer wakes, or at a
 * flush, and count() takes them all from there. The typing speed is loaded once at construction,
 * used to judge each entry, and written back when a key or a pause reports something to save.
 */
#include "TimeBack/TimeBackRecorder.h"

#include <algorithm>
#include <stdexcept>

#include "Settings/CoreSettings.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Reads a real or an integer; a missing key or another type gives 0, so with nothing stored the
// speed starts from 0 and 0.
double numberOf(const PreferenceTable& table, const char* key) {
    auto it = table.find(key);
    if (it == table.end()) return 0;
    if (const double* d = it->second.real()) return *d;
    if (const int64_t* i = it->second.integer()) return static_cast<double>(*i);
    return 0;
}

}  // namespace

TimeBackRecorder::TimeBackRecorder(Dependencies dependencies) : d_(std::move(dependencies)) {
    if (!d_.preferences || !d_.now || !d_.after) throw std::invalid_argument("TimeBackRecorder needs its services");
    if (!d_.today) d_.today = dateNow;
    if (!d_.timeZone) d_.timeZone = [] { return std::string("UTC"); };
    auto stored = CoreSettings::timeBackTyping(*d_.preferences).value_or(PreferenceTable{});
    speed_ = TypingSpeed(numberOf(stored, "keys"), numberOf(stored, "seconds"));
}

TimeBackRecorder::~TimeBackRecorder() {
    *alive_ = false;
    if (waiting_) waiting_();
}

void TimeBackRecorder::typed(const std::string& text, double at) {
    // Entries already due are counted before this key reaches the ledger. The later of the two
    // clock readings decides: a key at 100.0 handled at 100.3 settles everything due by 100.3.
    count(ledger_.due(std::max(at, d_.now())));
    if (text == "\b") ledger_.deleted(1);
    else ledger_.typed(static_cast<int64_t>(templatetext::count(text)));
    if (speed_.key(at)) saveSpeed();
}

void TimeBackRecorder::inserted(TimeBack::Source source, int64_t characters, int64_t keys, int64_t replacing,
                                int64_t after) {
    double t = d_.now();
    count(ledger_.due(t));
    ledger_.insert(source, characters, keys, t, replacing, after);
    speed_.pause();
    schedule();
}

void TimeBackRecorder::pauseSpeed() {
    if (speed_.pause()) saveSpeed();
}

void TimeBackRecorder::moved() {
    ledger_.moved();
    pauseSpeed();
}

void TimeBackRecorder::undone() {
    ledger_.undo();
    pauseSpeed();
}

void TimeBackRecorder::pause() { pauseSpeed(); }

void TimeBackRecorder::flush() {
    if (waiting_) waiting_();
    waiting_ = nullptr;
    count(ledger_.flush());
    pauseSpeed();
}

void TimeBackRecorder::schedule() {
    if (waiting_) waiting_();
    waiting_ = nullptr;
    auto due = ledger_.nextDue();
    if (!due) return;
    // The weak pointer lets work that still runs after destruction return before it touches this
    // object.
    std::weak_ptr<bool> alive = alive_;
    // An entry due at 12.0 seen at 10.0 wakes after 2.05 seconds; an overdue one waits just the
    // margin.
    waiting_ = d_.after(std::max(*due - d_.now(), 0.0) + wakeMargin, [this, alive] {
        auto living = alive.lock();
        if (!living || !*living) return;
        // Cleared first, so that schedule() does not cancel the wake that is running.
        waiting_ = nullptr;
        count(ledger_.due(d_.now()));
        schedule();
    });
}

void TimeBackRecorder::count(const std::vector<TimeBackLedger::Entry>& entries) {
    if (entries.empty()) return;
    // The month is that of the judging, not of the insertion.
    std::string key = TimeBack::month(secondsSince1970(d_.today()), d_.timeZone());
    PreferenceTable stored = CoreSettings::timeBackMonths(*d_.preferences).value_or(PreferenceTable{});
    TimeBackMonth month;
    if (auto it = stored.find(key); it != stored.end()) {
        if (const PreferenceTable* table = it->second.table()) month = TimeBackMonth::fromPropertyList(*table);
    }
    for (const auto& entry : entries) month.add(entry, speed_);
    stored[key] = PreferenceValue(month.propertyList());
    while (stored.size() > monthsKept) stored.erase(stored.begin());  // keys sort oldest first
    CoreSettings::setTimeBackMonths(*d_.preferences, std::move(stored));
}

void TimeBackRecorder::saveSpeed() {
    PreferenceTable table{{"keys", PreferenceValue(speed_.keys())}, {"seconds", PreferenceValue(speed_.seconds())}};
    CoreSettings::setTimeBackTyping(*d_.preferences, std::move(table));
}

}  // namespace moxel
