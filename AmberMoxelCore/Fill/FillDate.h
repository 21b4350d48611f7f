#pragma once
// What a date blank or a date field's option says, read into a day: month ends, day offsets
// ("+5bd", "in 3 weeks") and, for anything else, a date in words (HumanDate). Every call gets
// the moment to count from, the calendar and the locale. Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Fill/Calendar.h"

namespace moxel::FillDate {

// The three sample inputs offered for a date blank.
const std::vector<std::string>& suggestions();

struct Offset {
    enum class Unit { day, week, month, year, businessDay };

    int64_t count = 0;  // negative points into the past
    Unit unit = Unit::day;

    Offset() = default;
    Offset(int64_t count, Unit unit) : count(count), unit(unit) {}
    // Reads "+30d", "-1w", "in 3 days", "+5 business days", "6 months"; nothing otherwise.
    static std::optional<Offset> read(const std::string& text);

    // `date` moved by the offset; business days step one day at a time over the calendar's
    // weekend. Nothing when a step cannot be computed.
    std::optional<Date> moving(Date date, const Calendar& calendar) const;
    // "30 days from today", "1 week ago", "2 days before end of month", "1 week after next Monday".
    std::string words(const std::optional<std::string>& from = std::nullopt) const;

    bool operator==(const Offset&) const = default;
};

// "day", "week", "month", "year", "business day".
std::string rawValue(Offset::Unit unit);
std::optional<Offset::Unit> unit(const std::string& raw);

// The start of the day the text names, in the calendar's zone; nothing when it names no day.
std::optional<Date> date(const std::string& text, Date now, const Calendar& calendar, const std::string& locale);

// The day the text names, written with the format ("short", "medium", "long", "full", "iso",
// or a date pattern as written); without one, the locale's "EEEEdMMMM".
std::optional<std::string> written(const std::string& text, const std::optional<std::string>& format, Date now,
                                   const Calendar& calendar, const std::string& locale);

}  // namespace moxel::FillDate
