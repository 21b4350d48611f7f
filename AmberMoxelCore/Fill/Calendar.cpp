/*
 * Answers day, month and weekend questions through ICU and writes dates as text. Calendar methods
 * take a private ICU calendar from make, put the instant in, change or read fields, and convert
 * back to Date. ICU failures become an empty optional, the unchanged date or a plain default.
 * Prototypes, cached formatters and pattern generators sit in thread_local maps, so threads share
 * none of them, and a cached formatter gets its calendar anew on each write.
 */
#include "Fill/Calendar.h"
#include "Text/IcuLocale.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

namespace moxel {

double secondsSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

// The cast cuts toward zero at the millisecond: 1.9999 seconds becomes 1999 ms.
Date dateFromSeconds(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

namespace {

UDate udate(Date date) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// floor goes to the earlier millisecond before 1970 too: -1.5 gives -2, where a bare cast would
// give -1.
Date fromUDate(UDate ms) {
    return Date(std::chrono::milliseconds(static_cast<int64_t>(std::floor(ms))));
}

// Calendars are slow to make from a zone's name: one prototype per zone and locale and thread,
// cloned for each use.
std::unique_ptr<icu::Calendar> make(const Calendar& calendar) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::Calendar>> prototypes;
    // operator[] leaves an empty slot for a new key. If creation fails the slot stays empty, so
    // the next call tries again.
    auto& prototype = prototypes[{calendar.timeZone, calendar.locale}];
    if (!prototype) {
        UErrorCode status = U_ZERO_ERROR;
        // An unknown zone name does not fail here: ICU hands back a zone that behaves as GMT. The
        // GregorianCalendar below adopts the pointer, so it must not be deleted here.
        icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
        auto cal = std::make_unique<icu::GregorianCalendar>(zone, icuLocale(calendar.locale), status);
        if (U_FAILURE(status)) return nullptr;
        prototype = std::move(cal);
    }
    // Callers change fields and leniency, so they get a clone and the prototype keeps its first
    // state.
    return std::unique_ptr<icu::Calendar>(prototype->clone());
}

}  // namespace

// Works on local fields, not by dividing the instant, so zone offsets and days of 23 or 25 hours
// are taken into account. On failure the date comes back unchanged.
Date Calendar::startOfDay(Date date) const {
    auto cal = make(*this);
    if (!cal) return date;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(date), status);
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UDate start = cal->getTime(status);
    return U_SUCCESS(status) ? fromUDate(start) : date;
}

std::optional<Date> Calendar::adding(Date date, Unit unit, int64_t count) const {
    // ICU's add takes an int32_t; the cast below would turn a larger count into another number.
    if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min()) return std::nullopt;
    auto cal = make(*this);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(date), status);
    // Field arithmetic keeps the local time of day: one day after 09:00 is 09:00, even when the
    // clocks changed in between.
    UCalendarDateFields field = unit == Unit::day ? UCAL_DATE : unit == Unit::month ? UCAL_MONTH : UCAL_YEAR;
    cal->add(field, static_cast<int32_t>(count), status);
    UDate moved = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(moved);
}

std::optional<Date> Calendar::endOfMonth(Date date, int months) const {
    auto cal = make(*this);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(startOfDay(date)), status);
    // ICU pins 31 January plus one month to the end of February, so the maximum read next belongs
    // to the month asked for, not to March.
    cal->add(UCAL_MONTH, months, status);
    int32_t last = cal->getActualMaximum(UCAL_DATE, status);
    cal->set(UCAL_DATE, last);
    UDate end = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return startOfDay(fromUDate(end));
}

bool Calendar::isWeekend(Date date) const {
    auto cal = make(*this);
    if (!cal) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool weekend = cal->isWeekend(udate(date), status);
    return U_SUCCESS(status) && weekend;
}

// Without an ICU calendar the parts stay 0, which HumanDate::parse takes as failure.
Calendar::Day Calendar::day(Date date) const {
    auto cal = make(*this);
    if (!cal) return {};
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(date), status);
    Day d;
    // The extended year needs no era, unlike UCAL_YEAR. ICU counts months from 0, hence the + 1
    // below.
    d.year = cal->get(UCAL_EXTENDED_YEAR, status);
    d.month = cal->get(UCAL_MONTH, status) + 1;
    d.day = cal->get(UCAL_DATE, status);
    return d;
}

// ICU's own numbering is passed on, and the weekday table in HumanDate.cpp relies on it. Without a
// calendar the answer is 1.
int Calendar::weekday(Date date) const {
    auto cal = make(*this);
    if (!cal) return 1;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(date), status);
    return cal->get(UCAL_DAY_OF_WEEK, status);
}

int Calendar::daysInMonth(Date date) const {
    auto cal = make(*this);
    if (!cal) return 31;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(udate(date), status);
    return cal->getActualMaximum(UCAL_DATE, status);
}

std::optional<Date> Calendar::date(int year, int month, int day) const {
    // A coarse check only: 31 April passes it and is refused further down.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    auto cal = make(*this);
    if (!cal) return std::nullopt;
    // A lenient calendar would roll 30 February over into March; a strict one makes getTime report
    // an error.
    cal->setLenient(false);
    // Drops the instant the clone carries, so fields not set below cannot leak into the result.
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, year);
    cal->set(UCAL_MONTH, month - 1);
    cal->set(UCAL_DATE, day);
    UErrorCode status = U_ZERO_ERROR;
    UDate when = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    Date start = startOfDay(fromUDate(when));
    // Reads the day back, so a date that ended up on another day is refused.
    if (this->day(start) != Day{year, month, day}) return std::nullopt;
    return start;
}

std::string localeLanguage(const std::string& locale) {
    icu::Locale l = icuLocale(locale);
    return l.getLanguage();
}

std::optional<std::string> localeRegion(const std::string& locale) {
    icu::Locale l = icuLocale(locale);
    std::string region = l.getCountry();
    if (region.empty()) return std::nullopt;
    return region;
}

namespace {

std::string write(icu::DateFormat& format, Date date, const Calendar& calendar) {
    // The formatter may still hold the zone of an earlier use. setCalendar copies its argument, so
    // the local calendar may go away afterwards.
    if (auto cal = make(calendar)) format.setCalendar(*cal);
    icu::UnicodeString out;
    format.format(udate(date), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

icu::DateFormat::EStyle style(DateStyle s) {
    switch (s) {
    case DateStyle::none: return icu::DateFormat::kNone;
    case DateStyle::shortStyle: return icu::DateFormat::kShort;
    case DateStyle::medium: return icu::DateFormat::kMedium;
    case DateStyle::longStyle: return icu::DateFormat::kLong;
    case DateStyle::full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

std::string formatDate(Date date, const Calendar& calendar, const std::string& locale, const std::string& pattern) {
    // Formatters are slow to make: one per pattern and locale and thread, set to the calendar
    // of each use.
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formats;
    auto& format = formats[{pattern, locale}];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), icuLocale(locale), status);
        // A pattern ICU rejects gives empty text and leaves the slot empty.
        if (U_FAILURE(status)) return {};
        format = std::move(made);
    }
    return write(*format, date, calendar);
}

std::string formatDate(Date date, const Calendar& calendar, const std::string& locale, DateStyle dateStyle,
                       DateStyle timeStyle) {
    thread_local std::map<std::tuple<int, int, std::string>, std::unique_ptr<icu::DateFormat>> formats;
    auto& format = formats[{static_cast<int>(dateStyle), static_cast<int>(timeStyle), locale}];
    if (!format) format.reset(icu::DateFormat::createDateTimeInstance(style(dateStyle), style(timeStyle), icuLocale(locale)));
    if (!format) return {};
    return write(*format, date, calendar);
}

std::string skeletonPattern(const std::string& skeleton, const std::string& locale) {
    // Pattern generators are slow to make: one per locale and thread.
    thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    auto& generator = generators[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!generator) {
        generator.reset(icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
        // A failed generator is not kept, so the next call for this locale tries again; this call
        // answers with the skeleton itself.
        if (U_FAILURE(status)) generator.reset();
    }
    if (!generator) return skeleton;
    status = U_ZERO_ERROR;
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return skeleton;
    std::string text;
    best.toUTF8String(text);
    return text;
}

std::string shortDatePattern(const std::string& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocale(locale)));
    // Only SimpleDateFormat can give its pattern. Otherwise the text is empty, which monthFirst in
    // HumanDate.cpp reads as not month first.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string text;
    pattern.toUTF8String(text);
    return text;
}

}  // namespace moxel
