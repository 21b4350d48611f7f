/*
 * Words a template's age and its number of blanks for the line under its card, the age by calendar
 * days and not by hours passed.
 */
#include "TemplatesWindow/TemplateFoot.h"

#include <cmath>

#include "Templates/TemplateReading.h"

namespace moxel::TemplateFoot {

std::string edited(Date date, Date now, const Calendar& calendar) {
    // Days are counted between midnights, so a day of 23 or 25 hours still counts as one.
    const double hours = std::chrono::duration<double, std::ratio<3600>>(calendar.startOfDay(now) - calendar.startOfDay(date)).count();
    const int64_t days = int64_t(std::llround(hours / 24));
    // Also takes dates after `now`, whose day count is below zero.
    if (days < 1) return "edited today";
    if (days == 1) return "edited yesterday";
    if (days < 7) return "edited " + std::to_string(days) + " days ago";
    if (days < 14) return "edited a week ago";
    // Whole weeks, rounded down: 20 days give 2 weeks, 27 give 3.
    if (days < 28) return "edited " + std::to_string(days / 7) + " weeks ago";
    // A copy, so the caller's calendar keeps its own locale.
    Calendar english = calendar;
    english.locale = "en_GB";
    std::string out = "edited in " + formatDate(date, english, "en_GB", "LLLL");
    const int year = calendar.day(date).year;
    if (year != calendar.day(now).year) out += " " + std::to_string(year);
    return out;
}

std::string line(const Template& t, Date now, const Calendar& calendar) {
    const int64_t blanks = TemplateReadingCache::entry(t.text)->blankCount;
    std::string out = blanks == 0 ? "No blanks" : blanks == 1 ? "1 blank" : std::to_string(blanks) + " blanks";
    // A stamp that can't be read as a date leaves just the count.
    if (auto date = Template::date(t.updated)) out += " \u00B7 " + edited(*date, now, calendar);
    return out;
}

}  // namespace moxel::TemplateFoot
