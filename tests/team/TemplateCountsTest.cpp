// Weekly template counts: week keys against Python's datetime in several zones (summer-time
// changes, year ends), counting limits, due and pruned weeks, and the stored JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Team/TemplateCounts.h"

using namespace moxel;

namespace {

// Checks how uses are gathered under the Monday of their local week and how such a week then moves
// on. A week enters the record through count() or open(), is listed by finished() once it is over,
// and leaves through went() or, when too old, through prune(). The present moment and the calendar
// are passed into these calls, so the tests choose both and never wait for a clock. The helpers
// build zones, local times and a record that is ready to count.
Calendar zone(const std::string& name) {
    Calendar c;
    c.timeZone = name;
    return c;
}

// Local wall-clock time in a zone, as an instant.
Date local(const Calendar& c, int y, int m, int d, int hour = 12, int minute = 0) {
    // Adds elapsed hours to the start of the day, which equals wall-clock time on days without a
    // clock change, as the dates used here are.
    Date day = *c.date(y, m, d);
    return day + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

// Collects what the command writes to standard output. If the pipe cannot be opened the result is
// empty, and the exit status is not passed on, so a caller sees a failure only as absent output.
std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TemplateCounts countingRecord() {
    TemplateCounts counts;
    // Both fields are needed: with on set but told empty, counting() is false and uses are
    // dropped.
    counts.on = true;
    counts.told = dateFromSeconds(1.7e9);
    return counts;
}

}  // namespace

// Python's datetime in the same TZ is the oracle: the Monday on or before the local date.
TEST(TemplateCountsWeeks, KeysMatchPythonAcrossZonesSummerTimeAndYearEnds) {
    const char* zones[] = {"Europe/London", "America/New_York", "Australia/Lord_Howe", "Pacific/Auckland",
                           "Asia/Kolkata", "America/Sao_Paulo", "UTC"};
    // Instants (seconds since 1970) around summer-time changes and year ends, each ± a few hours.
    std::vector<int64_t> instants;
    const int64_t anchors[] = {
        1711846800,  // 2024-03-31 01:00 UTC: Europe springs forward (a Sunday)
        1729990800,  // 2024-10-27 01:00 UTC: Europe falls back (a Sunday)
        1710054000,  // 2024-03-10 07:00 UTC: New York springs forward
        1730613600,  // 2024-11-03 06:00 UTC: New York falls back
        1735603200,  // 2024-12-31 00:00 UTC: a Tuesday; week of 30 December
        1735689600,  // 2025-01-01 00:00 UTC: a Wednesday
        1704067200,  // 2024-01-01 00:00 UTC: a Monday
        1609459200,  // 2021-01-01 00:00 UTC: a Friday; week of 28 December 2020
        1743897600,  // 2025-04-06: Auckland and Lord Howe fall back
        1759593600,  // 2025-10-05: Lord Howe springs forward half an hour
    };
    for (int64_t a : anchors) {
        // Steps of an hour and a half over 72 hours give 49 instants for each anchor, so both
        // sides of a change and of local midnight are met in zones far from UTC.
        for (int64_t offset = -36 * 3600; offset <= 36 * 3600; offset += 5400) instants.push_back(a + offset);
    }
    std::ostringstream list;
    for (int64_t t : instants) list << t << " ";
    for (const char* name : zones) {
        // weekday() is 0 on Monday, so subtracting it gives the week's Monday: Wednesday 1 January
        // 2025 has 2 and leads to 30 December 2024. The script stands in single quotes on the
        // command line and so cannot contain one.
        std::string script =
            "import sys,datetime\n"
            "for t in sys.argv[1:]:\n"
            "  d=datetime.datetime.fromtimestamp(int(t))\n"
            "  print((d.date()-datetime.timedelta(days=d.weekday())).isoformat())\n";
        // TZ is set for the child process alone. One run handles all instants of a zone and prints
        // a line for each in argument order, which the loop below relies on to pair them.
        std::string output = runCommand("TZ='" + std::string(name) + "' python3 -c '" + script + "' " + list.str());
        std::istringstream lines(output);
        Calendar c = zone(name);
        for (int64_t t : instants) {
            // Fresh in each round, so if Python gave no output the expected key is empty and the
            // comparison fails instead of passing on an old value.
            std::string expected;
            std::getline(lines, expected);
            EXPECT_EQ(TemplateCounts::week(dateFromSeconds(static_cast<double>(t)), c), expected) << name << " " << t;
        }
    }
}

TEST(TemplateCountsWeeks, MondayToSundayShareAKeyAndKeysReadBack) {
    Calendar c = zone("Europe/Berlin");
    // Wednesday 1 January 2025 falls in the week of Monday 30 December 2024.
    EXPECT_EQ(TemplateCounts::week(local(c, 2025, 1, 1), c), "2024-12-30");
    EXPECT_EQ(TemplateCounts::week(local(c, 2025, 3, 3, 0, 0), c), "2025-03-03");
    EXPECT_EQ(TemplateCounts::week(local(c, 2025, 3, 9, 23, 59) + std::chrono::seconds(59), c), "2025-03-03");
    EXPECT_EQ(TemplateCounts::week(local(c, 2025, 3, 10, 0, 0), c), "2025-03-10");

    // Empty and non-numeric parts between the dashes are passed over, and exactly three numbers
    // must remain: "2025-x-03-03" reads, "2025-03-03-01" has four and does not. The numbers must
    // also form a real date, which 30 February is not.
    struct Case {
        const char* key;
        bool reads;
    } cases[] = {{"2025-03-03", true}, {"2025-03", false}, {"2025-03-03-01", false}, {"", false},
                 {"--2025--03--03--", true}, {"2025-x-03-03", true}, {"2025-02-30", false}};
    for (const Case& k : cases) {
        auto day = TemplateCounts::monday(k.key, c);
        EXPECT_EQ(day.has_value(), k.reads) << k.key;
    }
    EXPECT_EQ(TemplateCounts::monday("2025-03-03", c), c.date(2025, 3, 3));
}

TEST(TemplateCountsWeeks, ThirteenWeeksBackAreDueTheFourteenthIsPruned) {
    for (const char* name : {"Europe/London", "America/New_York", "Pacific/Auckland"}) {
        Calendar c = zone(name);
        // A year of present dates, one a week, through both summer-time changes.
        for (int day = 0; day < 371; day += 7) {
            // Adds calendar days, not multiples of 24 hours, so the local time stays at nine
            // across clock changes.
            Date now = *c.adding(local(c, 2024, 1, 3, 9), Calendar::Unit::day, day);
            std::string current = TemplateCounts::week(now, c);
            Date monday = *TemplateCounts::monday(current, c);
            // 91 days are 13 weeks and 98 are 14. For Wednesday 3 January 2024 the Monday is 1
            // January, the thirteenth week back starts on 2 October 2023 and the fourteenth on 25
            // September.
            std::string thirteen = TemplateCounts::week(*c.adding(monday, Calendar::Unit::day, -91), c);
            std::string fourteen = TemplateCounts::week(*c.adding(monday, Calendar::Unit::day, -98), c);
            std::string next = TemplateCounts::week(*c.adding(monday, Calendar::Unit::day, 7), c);
            TemplateCounts counts = countingRecord();
            for (const auto& key : {thirteen, fourteen, current, next}) counts.weeks[key] = {};
            // Of the four weeks only one is due: the current and next are not over, and the
            // fourteenth is left out even before prune() removes it.
            EXPECT_EQ(counts.finished(now, c), std::vector<std::string>{thirteen}) << name << " " << current;
            counts.prune(now, c);
            EXPECT_EQ(counts.weeks.count(fourteen), 0u) << name << " " << current;
            EXPECT_EQ(counts.weeks.size(), 3u) << name << " " << current;
        }
    }
}

TEST(TemplateCountsRecord, CountingWaitsForTheUserAndStopsAtTheLimit) {
    Calendar c = zone("UTC");
    Date now = local(c, 2025, 3, 5);
    TemplateCounts untold;
    untold.on = true;
    untold.count("team.a", now, c);
    untold.open(now, c);
    EXPECT_FALSE(untold.counting());
    EXPECT_TRUE(untold.weeks.empty());

    TemplateCounts counts = countingRecord();
    counts.count("Team.Hello", now, c);
    counts.count("team.hello", now, c);
    EXPECT_EQ(counts.thisWeek(now, c), (TemplateCounts::Uses{{"team.hello", 2}}));
    // The loop has to run past maxUses to show the cap. The cap belongs to each template, so
    // team.hello can still go from 2 to 3 afterwards.
    for (int i = 0; i < 2100; ++i) counts.count("team.busy", now, c);
    counts.count("team.hello", now, c);
    EXPECT_EQ(counts.thisWeek(now, c).at("team.busy"), TemplateCounts::maxUses);
    EXPECT_EQ(counts.thisWeek(now, c).at("team.hello"), 3);

    // An opened week with no uses is still due once it is over, with no uses.
    TemplateCounts quiet = countingRecord();
    quiet.open(now, c);
    Date later = local(c, 2025, 3, 12);
    EXPECT_EQ(quiet.finished(later, c), std::vector<std::string>{"2025-03-03"});
    EXPECT_TRUE(quiet.weeks.at("2025-03-03").empty());
}

TEST(TemplateCountsRecord, ClockSetBackKeepsLaterWeeksUntilTheyComeRound) {
    Calendar c = zone("UTC");
    TemplateCounts counts = countingRecord();
    counts.count("team.a", local(c, 2025, 6, 4), c);
    Date back = local(c, 2025, 5, 7);
    counts.prune(back, c);
    EXPECT_EQ(counts.weeks.count("2025-06-02"), 1u);
    EXPECT_TRUE(counts.finished(back, c).empty());
    counts.count("team.a", back, c);
    EXPECT_EQ(counts.weeks.count("2025-05-05"), 1u);
    // Forward by more than 13 weeks: everything older is dropped unsent.
    counts.prune(local(c, 2025, 12, 3), c);
    EXPECT_TRUE(counts.weeks.empty());
}

TEST(TemplateCountsRecord, AnswersMoveWeeksOutAndOnlyCountedOnesAreKeptAsSent) {
    TemplateCounts counts = countingRecord();
    counts.weeks["2025-03-03"] = {{"team.a", 4}};
    counts.weeks["2025-03-10"] = {{"team.b", 1}};
    counts.weeks["2025-03-17"] = {};
    Date at = dateFromSeconds(1.75e9);
    // The last argument says whether the week was counted. If true, its uses move into sent; if
    // false, the week is removed and sent stays as it was.
    counts.went("2025-03-03", at, true);
    ASSERT_TRUE(counts.sent.has_value());
    EXPECT_EQ(*counts.sent, (TemplateCounts::Sent{"2025-03-03", at, {{"team.a", 4}}}));
    counts.went("2025-03-10", at, false);
    EXPECT_EQ(counts.sent->week, "2025-03-03");
    // A repeated answer finds no such week and must not overwrite the stored time or uses.
    counts.went("2025-03-03", at + std::chrono::hours(1), true);  // no longer there
    EXPECT_EQ(counts.sent->at, at);
    EXPECT_EQ(counts.weeks.size(), 1u);
    counts.team = "lid-1";
    counts.noteClosed = true;
    // Puts everything back to its default, including sent and noteClosed, but keeps the team.
    counts.stop();
    TemplateCounts expected;
    expected.team = "lid-1";
    EXPECT_EQ(counts, expected);
}

TEST(TemplateCountsRecord, StoredJsonReadsBackAndIncompleteRecordsDoNot) {
    TemplateCounts counts = countingRecord();
    counts.team = "lid-9";
    counts.noteClosed = true;
    counts.weeks["2025-03-03"] = {{"team.a", 4}};
    counts.weeks["2025-03-10"] = {};
    counts.sent = TemplateCounts::Sent{"2025-02-24", dateFromSeconds(1740700000.25), {{"team.b", 2}}};
    auto read = TemplateCounts::decode(counts.encoded());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, counts);
    // Dates count from 1 January 2001 and the team is stored as "licence".
    auto stored = nlohmann::json::parse(counts.encoded());
    // 978307200 is the number of seconds from 1970 to 2001, so 1.7e9 is stored as 721692800.
    EXPECT_DOUBLE_EQ(stored["told"].get<double>(), 1.7e9 - 978307200.0);
    EXPECT_EQ(stored["licence"], "lid-9");
    EXPECT_EQ(TemplateCounts::decode(TemplateCounts().encoded()), TemplateCounts());

    // on, noteClosed and weeks are required, while told, licence and sent may be absent. Once sent
    // is there it needs its at, and one value of the wrong type, even deep inside weeks, rejects
    // the whole record rather than that entry.
    struct Case {
        const char* what;
        const char* text;
        bool reads;
    } cases[] = {
        {"least", R"({"on":false,"noteClosed":false,"weeks":{}})", true},
        {"other keys ignored", R"({"on":true,"noteClosed":false,"weeks":{},"extra":[1]})", true},
        {"no on", R"({"noteClosed":false,"weeks":{}})", false},
        {"no noteClosed", R"({"on":false,"weeks":{}})", false},
        {"no weeks", R"({"on":false,"noteClosed":false})", false},
        {"sent without at", R"({"on":true,"noteClosed":false,"weeks":{},"sent":{"week":"2025-03-03","uses":{}}})", false},
        {"sent whole", R"({"on":true,"noteClosed":false,"weeks":{},"sent":{"week":"2025-03-03","at":7.5,"uses":{}}})", true},
        {"uses not numbers", R"({"on":true,"noteClosed":false,"weeks":{"2025-03-03":{"a":"1"}}})", false},
        {"on as text", R"({"on":"true","noteClosed":false,"weeks":{}})", false},
        {"not an object", R"([])", false},
        {"not JSON", "{", false},
    };
    for (const Case& k : cases) EXPECT_EQ(TemplateCounts::decode(k.text).has_value(), k.reads) << k.what;
}
