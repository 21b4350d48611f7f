#pragma once
// A Gregorian calendar in one time zone, with the week (weekend days) of one locale: where days
// start, how months and years are added, and how a day is written. Every call makes its own
// ICU calendar, so a value may be used on any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace moxel {

// An instant in milliseconds of the system clock (years 1 to 9999 and far beyond fit).
using Date = std::chrono::sys_time<std::chrono::milliseconds>;
inline Date dateNow() { return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()); }

// Seconds since 1970 and back.
double secondsSince1970(Date date);
Date dateFromSeconds(double seconds);

struct Calendar {
    std::string timeZone = "UTC";  // IANA identifier
    std::string locale = "en_GB";  // whose weekend days the calendar counts (ICU or BCP 47 form)

    bool operator==(const Calendar&) const = default;

    enum class Unit { day, month, year };
    struct Day {
        int year = 0, month = 0, day = 0;
        bool operator==(const Day&) const = default;
    };

    // Midnight of the day that holds `date`, in this calendar's zone.
    Date startOfDay(Date date) const;
    // `date` moved by `count` units; months and years keep the day of the month when it exists
    // and fall back to the month's last day. Nothing when the step cannot be computed.
    std::optional<Date> adding(Date date, Unit unit, int64_t count) const;
    // The last day of the month `months` after the month of `date`, at its start.
    std::optional<Date> endOfMonth(Date date, int months) const;
    // True on the locale's weekend days.
    bool isWeekend(Date date) const;
    // Year, month (1-12) and day of the month of `date`.
    Day day(Date date) const;
    // 1 (Sunday) … 7 (Saturday).
    int weekday(Date date) const;
    // The start of that day; nothing when the day does not exist (month 13, 30 February).
    std::optional<Date> date(int year, int month, int day) const;
    // The number of days in the month of `date`.
    int daysInMonth(Date date) const;
};

// Language and region of a locale identifier ("en_GB", "en-GB", "de_DE.UTF-8"); empty or
// nothing when the identifier has none.
std::string localeLanguage(const std::string& locale);
std::optional<std::string> localeRegion(const std::string& locale);

// Writes `date` in `calendar`'s zone and `locale`, with a fixed pattern or a style.
enum class DateStyle { none, shortStyle, medium, longStyle, full };
std::string formatDate(Date date, const Calendar& calendar, const std::string& locale, const std::string& pattern);
std::string formatDate(Date date, const Calendar& calendar, const std::string& locale, DateStyle dateStyle,
                       DateStyle timeStyle);
// The locale's best pattern for a skeleton ("EEEEdMMMM").
std::string skeletonPattern(const std::string& skeleton, const std::string& locale);
// The pattern of the locale's short date style.
std::string shortDatePattern(const std::string& locale);

}  // namespace moxel
