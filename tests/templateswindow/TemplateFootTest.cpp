// The words under a template's card: how long ago it was edited, counted in whole days between
// midnights of the calendar's zone, and the blank count before it.
#include <gtest/gtest.h>

#include "TemplatesWindow/TemplateFoot.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;

namespace {

// The result is dereferenced unchecked, so the stamp must be one that Template::date can read. The
// stamps here end in Z and so are UTC, whatever zone a case's calendar has.
Date at(const char* stamp) { return *Template::date(std::string(stamp)); }

}  // namespace

// Midnights are counted, not spans of 24 hours. From 23:30 to 00:10 in London is 40 minutes but
// crosses one midnight, so it is yesterday; 14:30Z and 15:10Z are 23:30 and 00:10 in Tokyo and
// read the same. Between 28 and 30 March 2026 the London clocks go forward, so the two midnights
// lie 47 hours apart, and dividing that by 24 would give 1 day instead of 2.
TEST(TemplateFoot, HowLongAgoCountsWholeDaysBetweenMidnights) {
    const Calendar london{"Europe/London", "en_GB"};
    const Calendar tokyo{"Asia/Tokyo", "ja_JP"};
    struct Case {
        const char* name;
        const char* date;
        const char* now;
        Calendar calendar;
        // Weeks are rounded down: 13 days are one week and 27 are three. From 28 days on the month
        // is named, with its year only when that differs from the year of now. 20:00Z on 31
        // December 2025 is already 05:00 on 1 January 2026 in Tokyo, so the last case has no year.
        const char* expected;
    } cases[] = {
        {"earlier the same day", "2026-03-20T08:00:00Z", "2026-03-20T17:00:00Z", london, "edited today"},
        {"a date in the future", "2026-03-22T08:00:00Z", "2026-03-20T17:00:00Z", london, "edited today"},
        {"late yesterday evening, under 24 hours", "2026-03-19T23:30:00Z", "2026-03-20T00:10:00Z", london, "edited yesterday"},
        {"the same moments, a day apart in Tokyo", "2026-03-19T14:30:00Z", "2026-03-19T15:10:00Z", tokyo, "edited yesterday"},
        {"across the change to summer time", "2026-03-28T12:00:00Z", "2026-03-30T12:00:00Z", london, "edited 2 days ago"},
        {"six days", "2026-03-14T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited 6 days ago"},
        {"seven days", "2026-03-13T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited a week ago"},
        {"thirteen days", "2026-03-07T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited a week ago"},
        {"fourteen days", "2026-03-06T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited 2 weeks ago"},
        {"twenty-seven days", "2026-02-21T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited 3 weeks ago"},
        {"twenty-eight days: the month", "2026-02-20T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited in February"},
        {"January seen from March", "2026-01-10T12:00:00Z", "2026-03-20T12:00:00Z", london, "edited in January"},
        {"January seen from March of the next year", "2026-01-10T12:00:00Z", "2027-03-20T12:00:00Z", london,
         "edited in January 2026"},
        {"the month in English whatever the locale", "2026-01-10T12:00:00Z", "2026-03-20T12:00:00Z", tokyo,
         "edited in January"},
        {"the year of the calendar's zone", "2025-12-31T20:00:00Z", "2026-03-20T12:00:00Z", tokyo, "edited in January"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateFoot::edited(at(c.date), at(c.now), c.calendar), c.expected) << c.name;
}

TEST(TemplateFoot, TheLineCountsBlanksAndAddsTheEditOnlyWithAReadableStamp) {
    const Calendar london{"Europe/London", "en_GB"};
    const Date now = at("2026-03-20T12:00:00Z");
    // Takes the stamp as text, not as a Date, so that a case can carry one that cannot be read.
    auto made = [](const char* text, std::optional<std::string> updated) {
        Template t = test::makeTemplate("t", text, "00000000-0000-4000-8000-000000000001");
        t.updated = std::move(updated);
        return t;
    };
    struct Case {
        const char* name;
        Template t;
        const char* expected;
    } cases[] = {
        {"no blanks, no stamp", made("Thanks!", std::nullopt), "No blanks"},
        {"one blank, no stamp", made("Dear ${1:name},", std::nullopt), "1 blank"},
        {"an unreadable stamp", made("Dear ${1:name},", std::string("soon")), "1 blank"},
        {"three blanks, edited yesterday", made("${1:a} ${2:b} ${3|x,y|}", std::string("2026-03-19T09:00:00Z")),
         "3 blanks \u00B7 edited yesterday"},
    };
    // A choice counts as a blank too, which makes three in the last case. Without a readable stamp
    // the dot goes along with the edit.
    for (const Case& c : cases) EXPECT_EQ(TemplateFoot::line(c.t, now, london), c.expected) << c.name;
}
