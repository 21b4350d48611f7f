// Dates written in words and the date blank reader: relative days, weekdays, places in a
// month, digit orders by locale, real-day checks, month ends, day offsets and business days.
#include <gtest/gtest.h>

#include "Fill/FillDate.h"
#include "Fill/HumanDate.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;

namespace {

// Friday 13 March 2026, noon in London.
const Date friday = dateFromSeconds(1773403200);

// A refusal comes back as its message rather than as an exception, so one expected column can hold
// either a day or the exact sentence. Only HumanDate::Failure is caught; another exception ends
// the test.
std::string human(const std::string& text, const std::string& language = "en",
                  std::optional<std::string> region = std::string("GB"), Date now = friday,
                  const std::string& zone = "Europe/London") {
    // The defaults stand for a British reader on Friday 13 March 2026, so a row that gives no year
    // or says "next" is worked out from that day.
    try {
        return HumanDate::parse(text, language, region, now, zone);
    } catch (const HumanDate::Failure& failure) {
        return failure.message();
    }
}

// Gives "nil" for an empty result, so a table can expect a refusal as plainly as a day. The
// calendar's zone decides which day an instant falls on, so pass the one the date was worked out
// with; the default suits just the London cases.
std::string day(const std::optional<Date>& date, const Calendar& calendar = Calendar{"Europe/London", "en_GB"}) {
    if (!date) return "nil";
    auto d = calendar.day(*date);
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", d.year, d.month, d.day);
    return out;
}

}  // namespace

// Both kinds of refusal are checked: text that can't be read gives notUnderstood, while text that
// reads well but names no day gives notReal. February 2026 has Fridays on the 6th, 13th, 20th and
// 27th, so its fifth Friday is of the second kind.
TEST(HumanDate, ReadsWordsAndDigits) {
    const std::string unknown = HumanDate::notUnderstood, unreal = HumanDate::notReal;
    struct Case {
        const char* text;
        std::string expected;
        // Rows that leave this out are read as British.
        const char* region = "GB";
    };
    // Now is itself a Friday, which fixes the edges: "friday" and "this friday" are the 13th,
    // "next friday" the 20th and "last friday" the 6th. In digits, 14 can't be a month, so 14/03
    // and 03/14 agree; 03/04 fits both ways and the region decides. A short year in words is taken
    // as it stands, so 26 is the year 0026, but 3/4/26 is refused.
    const Case cases[] = {
        {"The 5th of March", "2026-03-05"},
        {"5 march", "2026-03-05"},
        {"march 5", "2026-03-05"},
        {"March 5th, 2027", "2027-03-05"},
        {"march the 5th", unknown},
        {"5 march 26", "0026-03-05"},
        {"5 march 0", unknown},
        {"5 march next", unknown},
        {"30 february 2026", unreal},
        {"2026-02-30", unreal},
        {"29 february 2028", "2028-02-29"},
        {"fifth friday of february 2026", unreal},
        {"last friday of february 2026", "2026-02-27"},
        {"first monday of the next month", "2026-04-06"},
        {"second tuesday of march", "2026-03-10"},
        {"next friday", "2026-03-20"},
        {"this friday", "2026-03-13"},
        {"friday", "2026-03-13"},
        {"last friday", "2026-03-06"},
        {"next thursday", "2026-03-19"},
        {"last saturday", "2026-03-07"},
        {"tomorrow", "2026-03-14"},
        {"yesterday", "2026-03-12"},
        {"14/03/2026", "2026-03-14"},
        {"03/14/2026", "2026-03-14"},
        {"03/04/2026", "2026-04-03"},
        {"03/04/2026", "2026-03-04", "US"},
        {"3/4/26", unknown},
        {"2026/03/14", unknown},
        {"+0", "2026-03-13"},
        {"+10", "2026-03-23"},
        {"3", unknown},
        {"+100000", unknown},
        {"next week", unknown},
        {"in 3 days", unknown},
        {"3 days ago", unknown},
        {"", unknown},
        {"the", unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(human(c.text, "en", std::string(c.region)), c.expected) << c.text;
    // An empty language with the region GB reads digits as en-GB does.
    EXPECT_EQ(human("03/04/2026", "", std::string("GB")), "2026-04-03");
    // Near midnight the zone decides the day.
    Date lateUTC = dateFromSeconds(1773446400 - 1800);  // 2026-03-13 23:30 UTC
    EXPECT_EQ(human("today", "en", std::nullopt, lateUTC, "UTC"), "2026-03-13");
    // Tokyo is nine hours ahead of UTC, so 23:30 on the 13th is already 08:30 on the 14th there.
    EXPECT_EQ(human("today", "en", std::nullopt, lateUTC, "Asia/Tokyo"), "2026-03-14");
}

TEST(FillDate, ReadsOffsets) {
    using U = FillDate::Offset::Unit;
    struct Case {
        const char* text;
        std::optional<FillDate::Offset> expected;
    };
    // A number alone is not an offset: it needs a sign, a unit or "in" before it. "in" can't be
    // joined with a minus sign, letter case and repeated spaces don't matter, and 3651 days is
    // already too far.
    const Case cases[] = {
        {"3 days", FillDate::Offset(3, U::day)},     {"3d", FillDate::Offset(3, U::day)},
        {"+3", FillDate::Offset(3, U::day)},         {"in 3", FillDate::Offset(3, U::day)},
        {"in 2 weeks", FillDate::Offset(2, U::week)}, {"-1 week", FillDate::Offset(-1, U::week)},
        {"6 months", FillDate::Offset(6, U::month)}, {"1y", FillDate::Offset(1, U::year)},
        {"+5 bd", FillDate::Offset(5, U::businessDay)}, {"10 working days", FillDate::Offset(10, U::businessDay)},
        {"2 weekdays", FillDate::Offset(2, U::businessDay)}, {"+5  Business   Days", FillDate::Offset(5, U::businessDay)},
        {"-0 days", FillDate::Offset(0, U::day)},
        {"3", std::nullopt},        {"3 days ago", std::nullopt}, {"next week", std::nullopt},
        {"in -3 days", std::nullopt}, {"+", std::nullopt},         {"12345 days", std::nullopt},
        {"3651 days", std::nullopt},
    };
    // An empty expected value matches just an empty result, so a refused text can't pass as an
    // offset of zero.
    for (const auto& c : cases) EXPECT_EQ(FillDate::Offset::read(c.text), c.expected) << c.text;

    // The sign turns into "ago" or "before" and the number is written without it. One takes the
    // singular and zero the plural, and with no anchor given the words count from today.
    EXPECT_EQ(FillDate::Offset(-1, U::week).words(), "1 week ago");
    EXPECT_EQ(FillDate::Offset(2, U::businessDay).words("the meeting"), "2 business days after the meeting");
    EXPECT_EQ(FillDate::Offset(-2, U::week).words("the launch"), "2 weeks before the launch");
    EXPECT_EQ(FillDate::Offset(0, U::day).words(), "0 days from today");
    EXPECT_EQ(FillDate::Offset(1, U::month).words(), "1 month from today");
}

TEST(FillDate, ReadsDaysAndMonthEnds) {
    Calendar london{"Europe/London", "en_GB"};
    // The result is dereferenced unchecked, so the year, month and day must name a real date.
    auto at = [&](int y, int m, int d) { return *london.date(y, m, d) + std::chrono::hours(12); };
    struct Case {
        const char* text;
        Date now;
        const char* expected;
    };
    // Five business days from Friday the 13th pass over one weekend and end on Friday the 20th,
    // while zero business days on Saturday the 14th stay there. A month after 31 March is 30
    // April, the last day that month has. A weekday beside a full date isn't held against it: 14
    // March 2026 is a Saturday, yet "Friday, 14 March" is read.
    const Case cases[] = {
        {"end of month", at(2026, 1, 31), "2026-01-31"},
        {"end of next month", at(2026, 1, 31), "2026-02-28"},
        {"end of next month", at(2028, 1, 31), "2028-02-29"},
        {"End  of   the Month", at(2026, 3, 2), "2026-03-31"},
        {"end of last month", at(2026, 3, 2), "nil"},
        {"+5 business days", at(2026, 3, 13), "2026-03-20"},
        {"-1 bd", at(2026, 3, 16), "2026-03-13"},
        {"0 bd", at(2026, 3, 14), "2026-03-14"},
        {"2 weeks", at(2026, 3, 13), "2026-03-27"},
        {"+1 month", at(2026, 3, 31), "2026-04-30"},
        {"3", at(2026, 3, 13), "nil"},
        {"+3", at(2026, 3, 13), "2026-03-16"},
        {"in 3", at(2026, 3, 13), "2026-03-16"},
        {"-0 days", at(2026, 3, 13), "2026-03-13"},
        {"3651 days", at(2026, 3, 13), "nil"},
        {"Friday, 14 March", at(2026, 3, 13), "2026-03-14"},
        {"fri 14 mar", at(2026, 3, 13), "2026-03-14"},
        {"Friday 14", at(2026, 3, 13), "nil"},
        {"next week", at(2026, 3, 13), "nil"},
        {"soon", at(2026, 3, 13), "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(day(FillDate::date(c.text, c.now, london, "en_GB")), c.expected) << c.text;

    // Business days follow the locale's weekend: Friday and Saturday in Israel.
    Calendar israel{"Asia/Jerusalem", "he_IL"};
    Date thursday = *israel.date(2026, 3, 12) + std::chrono::hours(12);
    // From Thursday the 12th one business day on is Sunday the 15th, past Friday and Saturday. A
    // weekend of Saturday and Sunday would have given Friday the 13th.
    EXPECT_EQ(day(FillDate::date("+1 bd", thursday, israel, "he_IL"), israel), "2026-03-15");
}

TEST(FillDate, WritesWithAFormat) {
    Calendar london{"Europe/London", "en_GB"};
    Date now = *london.date(2026, 3, 13) + std::chrono::hours(12);
    // ISO keeps its fixed digit order whatever the locale, here a German one.
    EXPECT_EQ(FillDate::written("tomorrow", std::string("ISO"), now, london, "de_DE"), "2026-03-14");
    EXPECT_EQ(FillDate::written("tomorrow", std::string("d.M.yy"), now, london, "en_GB"), "14.3.26");
    // With no format the weekday is written and the year left out. Commas are stripped first, so
    // the check doesn't depend on whether the locale's pattern puts one after the weekday.
    EXPECT_EQ(moxel::test::withoutCommas(*FillDate::written("tomorrow", std::nullopt, now, london, "en_GB")),
              "Saturday 14 March");
    EXPECT_EQ(FillDate::written("tomorrow", std::string("Medium"), now, london, "en_GB"), "14 Mar 2026");
    // Text that isn't a date gives no value, not an empty string or the text itself.
    EXPECT_EQ(FillDate::written("next week", std::nullopt, now, london, "en_GB"), std::nullopt);
    EXPECT_EQ(FillDate::suggestions(), (std::vector<std::string>{"today", "tomorrow", "+5 business days"}));
    // Each suggestion must be readable by the same reader, so a new one that FillDate::date
    // refuses fails here.
    for (const auto& s : FillDate::suggestions()) EXPECT_TRUE(FillDate::date(s, now, london, "en_GB")) << s;
}
