#pragma once
// The weekly counts of team-template uses on this computer: per week (named by the date of its
// Monday, "YYYY-MM-DD", in the local zone) the number of uses of each team template, keyed by
// the template's identifier lower-cased. Only numbers: never the text, the application, the
// time of day or the user. A plain value; every operation that depends on time takes the date
// and the calendar. Its JSON is the stored form (dates as seconds since 1 January 2001 UTC).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Fill/Calendar.h"

namespace moxel {

struct TemplateCounts {
    using Uses = std::map<std::string, int64_t>;

    struct Sent {
        std::string week;
        Date at;
        Uses uses;
        bool operator==(const Sent&) const = default;
    };

    static constexpr int keptWeeks = 13;
    static constexpr int64_t maxUses = 2000;

    std::optional<std::string> team;  // stored as "licence"
    bool on = false;
    std::optional<Date> told;
    bool noteClosed = false;
    std::map<std::string, Uses> weeks;  // week key → uses; the weeks not yet sent
    std::optional<Sent> sent;

    bool operator==(const TemplateCounts&) const = default;

    // A Gregorian calendar in the computer's current zone (the TZ variable, else the system's).
    static Calendar calendar();
    // The key of the week (Monday to Sunday in the calendar's zone) that holds `date`.
    static std::string week(Date date, const Calendar& calendar);
    // Midnight of the day a key names; nothing unless the key holds exactly three numbers of a
    // real day.
    static std::optional<Date> monday(const std::string& key, const Calendar& calendar);
    // The oldest week still kept at `now`: 13 weeks before the current one.
    static std::string oldestKept(Date now, const Calendar& calendar);

    bool counting() const { return on && told.has_value(); }
    // One use of a template (identifier lower-cased) in the week of `date`, at most maxUses.
    void count(const std::string& identifier, Date date, const Calendar& calendar);
    // Makes sure the week of `date` has an entry, so that a week without uses is still sent.
    void open(Date date, const Calendar& calendar);
    Uses thisWeek(Date now, const Calendar& calendar) const;
    // Weeks due to be sent at `now`, oldest first: before the current week, not pruned.
    std::vector<std::string> finished(Date now, const Calendar& calendar) const;
    // Drops, unsent, the weeks older than the oldest kept one.
    void prune(Date now, const Calendar& calendar);
    // The service answered for a week: counted ones become `sent`; the week leaves `weeks`.
    void went(const std::string& week, Date at, bool counted);
    // The company stopped counting: off, untold, nothing kept; the team stays.
    void stop();

    // The stored JSON text, and reading it back: "on", "noteClosed" and "weeks" are required,
    // "sent" needs all three of its keys; nothing when any of it does not read.
    std::string encoded() const;
    static std::optional<TemplateCounts> decode(const std::string& text);
};

}  // namespace moxel
