#pragma once
// How much typing time the program saves. Every text put into a field for the writer is one
// entry of a ledger; for ten seconds deletions right behind it lower what counts as kept, then
// it is judged into the month's tally, where the characters kept less the keys pressed become
// minutes at the writer's measured typing speed. Plain values with no clock or store: times are
// seconds on one clock of the owner's choosing; characters are grapheme clusters. Any thread;
// the owner serialises access.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Preferences.h"

namespace moxel {

namespace TimeBack {

inline constexpr double keepWindow = 10;
inline constexpr int64_t charactersPerWord = 5;

enum class Source { suggestion, template_, fill, typo, note, rewrite };
const std::vector<Source>& allSources();
std::string rawValue(Source source);
std::optional<Source> source(const std::string& raw);
// The share of saved characters that counts as saved time.
double weight(Source source);

// weight × max(kept − keys, 0).
double saved(int64_t kept, int64_t keys, Source source);
// Characters ÷ (words per minute × 5); 0 for no speed.
double minutes(double characters, double wordsPerMinute);
// "2025-03": the Gregorian year and month of the instant (seconds since 1970) in the zone.
std::string month(double secondsSince1970, const std::string& timeZone);
// Runs of letters and numbers, and every other character on its own.
std::vector<std::string> tokens(const std::string& text);
// Characters of the new text that are new against the old.
int64_t changed(const std::string& from, const std::string& to);

}  // namespace TimeBack

class TimeBackLedger {
public:
    struct Entry {
        TimeBack::Source source = TimeBack::Source::suggestion;
        int64_t typed = 0;
        int64_t kept = 0;
        int64_t keys = 0;
        double at = 0;
        int64_t id = 0;
        Entry() = default;
        Entry(TimeBack::Source source, int64_t typed, std::optional<int64_t> kept, int64_t keys, double at)
            : source(source), typed(typed), kept(kept.value_or(typed)), keys(keys), at(at) {}
        bool operator==(const Entry&) const = default;
    };

    const std::vector<Entry>& entries() const { return entries_; }
    std::optional<double> nextDue() const;

    void insert(TimeBack::Source source, int64_t characters, int64_t keys, double at, int64_t replacing,
                int64_t after);
    void deleted(int64_t count);
    void typed(int64_t count);
    void moved() { stack_.reset(); }
    void undo();
    void fixPutBack();
    std::vector<Entry> due(double at);
    std::vector<Entry> flush();

    bool operator==(const TimeBackLedger&) const = default;

private:
    struct Segment {
        bool own = true;     // the writer's characters; else an entry's text
        int64_t value = 0;   // characters (own) or the entry number
        bool operator==(const Segment&) const = default;
    };
    Entry* entry(int64_t id);
    void dropStackWithoutEntries();

    std::vector<Entry> entries_;
    std::optional<std::vector<Segment>> stack_;  // bottom first
    int64_t next_ = 0;
};

class TypingSpeed {
public:
    static constexpr double standard = 40;
    static constexpr double pauseSeconds = 1;
    static constexpr int64_t burstKeys = 20;
    static constexpr double fastest = 200;
    static constexpr double enough = 1000;
    static constexpr double kept = 20000;

    TypingSpeed() = default;
    TypingSpeed(double keys, double seconds);

    double keys() const { return keys_; }
    double seconds() const { return seconds_; }
    bool measured() const { return keys_ >= enough && seconds_ > 0; }
    double wordsPerMinute() const { return measured() ? keys_ / seconds_ * 60 / TimeBack::charactersPerWord : standard; }

    // One key at a time `at`; true when it closed a burst that was counted.
    bool key(double at);
    // The writer stopped typing; true when the burst under way was counted.
    bool pause();

    bool operator==(const TypingSpeed&) const = default;

private:
    struct Burst {
        double start = 0;
        double last = 0;
        int64_t keys = 0;
        bool operator==(const Burst&) const = default;
    };
    bool close();

    double keys_ = 0;
    double seconds_ = 0;
    std::optional<Burst> burst_;
};

struct TimeBackMonth {
    struct Tally {
        int64_t count = 0;
        int64_t characters = 0;
        int64_t keys = 0;
        double minutes = 0;
        int64_t dropped = 0;
        bool operator==(const Tally&) const = default;
    };

    std::map<TimeBack::Source, Tally> sources;
    std::optional<double> wordsPerMinute;
    bool measured = false;

    bool operator==(const TimeBackMonth&) const = default;

    double minutes() const;
    void add(const TimeBackLedger::Entry& entry, const TypingSpeed& speed);
    PreferenceTable propertyList() const;
    static TimeBackMonth fromPropertyList(const PreferenceTable& table);
};

}  // namespace moxel
