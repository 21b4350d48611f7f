/*
 * Keeps template uses per week, under keys that are the date of the week's Monday, and saves them
 * as JSON. Uses are added to the current week; finished lists the earlier weeks still young enough
 * to send, went removes one that has been dealt with, and prune drops those that are too old. The
 * keys are compared as plain strings throughout, which relies on the zero-padded form that week
 * writes. encoded and decode carry the whole state, and decode gives nothing at all if any part
 * does not read.
 */
#include "Team/TemplateCounts.h"

#include "Platform/JSONText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace moxel {

namespace {

// Seconds between 1970 and 1 January 2001 UTC, the stored dates' origin.
constexpr double referenceOffset = 978307200.0;

// The two conversions undo each other: 978307260 seconds since 1970 are stored as 60.
double stored(Date date) { return secondsSince1970(date) - referenceOffset; }
Date fromStored(double seconds) { return dateFromSeconds(seconds + referenceOffset); }

std::string lowered(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// One value that is not an integer refuses the whole object; an empty object gives empty uses,
// which is not a failure.
std::optional<TemplateCounts::Uses> usesOf(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    TemplateCounts::Uses uses;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_number_integer()) return std::nullopt;
        uses[key] = value.get<int64_t>();
    }
    return uses;
}

std::optional<Date> dateOf(const nlohmann::json& value) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) return std::nullopt;
    return fromStored(value.get<double>());
}

}  // namespace

Calendar TemplateCounts::calendar() {
    Calendar calendar;
    // Asks the host for its zone instead of taking ICU's cached default. If the zone is unknown,
    // the calendar keeps the one it was made with.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    std::string name;
    id.toUTF8String(name);
    if (!name.empty() && name != "Etc/Unknown") calendar.timeZone = name;
    return calendar;
}

std::string TemplateCounts::week(Date date, const Calendar& calendar) {
    Date day = calendar.startOfDay(date);
    // 1 Sunday … 7 Saturday: days back to Monday.
    int back = (calendar.weekday(day) + 5) % 7;
    // Wednesday is 4, and (4 + 5) % 7 goes back 2 days; Sunday is 1 and goes back 6; Monday is 2
    // and stays. The start of the day is taken again after the move, since the clocks may have
    // changed in between.
    Date start = day;
    if (back > 0) {
        if (auto moved = calendar.adding(day, Calendar::Unit::day, -back)) start = calendar.startOfDay(*moved);
    }
    Calendar::Day d = calendar.day(start);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::optional<Date> TemplateCounts::monday(const std::string& key, const Calendar& calendar) {
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at <= key.size()) {
        std::size_t end = key.find('-', at);
        if (end == std::string::npos) end = key.size();
        std::string piece = key.substr(at, end - at);
        at = end + 1;
        if (piece.empty()) continue;
        // At most nine digits, so stoi cannot overflow an int. Other pieces are passed over and
        // then missed by the count below: "2024-W1-04" yields two numbers and so no date.
        bool digits = piece.size() <= 9 && std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isdigit(c); });
        if (digits) numbers.push_back(std::stoi(piece));
    }
    if (numbers.size() != 3) return std::nullopt;
    return calendar.date(numbers[0], numbers[1], numbers[2]);
}

// Steps back keptWeeks whole weeks from this week's Monday and turns the result into a key again,
// so that it can be compared with the keys in weeks.
std::string TemplateCounts::oldestKept(Date now, const Calendar& calendar) {
    Date start = monday(week(now, calendar), calendar).value_or(now);
    Date back = calendar.adding(start, Calendar::Unit::day, -7 * keptWeeks).value_or(start);
    return week(back, calendar);
}

void TemplateCounts::count(const std::string& identifier, Date date, const Calendar& calendar) {
    if (!counting()) return;
    // The week and the identifier are created at zero on first use. Lower-casing makes spellings
    // that differ only in case share one number, which stops at maxUses.
    Uses& uses = weeks[week(date, calendar)];
    int64_t& n = uses[lowered(identifier)];
    n = std::min(n + 1, maxUses);
}

void TemplateCounts::open(Date date, const Calendar& calendar) {
    if (!counting()) return;
    // A week that already exists keeps its counts. A new one stays empty, yet finished will list
    // it later even if nothing was used.
    weeks.try_emplace(week(date, calendar));
}

TemplateCounts::Uses TemplateCounts::thisWeek(Date now, const Calendar& calendar) const {
    auto it = weeks.find(week(now, calendar));
    return it == weeks.end() ? Uses{} : it->second;
}

std::vector<std::string> TemplateCounts::finished(Date now, const Calendar& calendar) const {
    std::string current = week(now, calendar);
    std::string oldest = oldestKept(now, calendar);
    std::vector<std::string> due;
    for (const auto& [key, uses] : weeks) {
        // The current week is left out because uses may still be added to it.
        if (key < current && key >= oldest) due.push_back(key);
    }
    return due;  // the map keeps its keys in string order, oldest first
}

void TemplateCounts::prune(Date now, const Calendar& calendar) {
    std::string oldest = oldestKept(now, calendar);
    std::erase_if(weeks, [&](const auto& entry) { return entry.first < oldest; });
}

void TemplateCounts::went(const std::string& key, Date at, bool counted) {
    auto it = weeks.find(key);
    if (it == weeks.end()) return;
    // The uses are copied before erase makes the iterator invalid. A week that was not counted is
    // dropped as well, but the last sent record stays as it was.
    if (counted) sent = Sent{key, at, it->second};
    weeks.erase(it);
}

// The team is not cleared here; everything else that encoded writes goes back to off or empty.
void TemplateCounts::stop() {
    on = false;
    told.reset();
    noteClosed = false;
    weeks.clear();
    sent.reset();
}

std::string TemplateCounts::encoded() const {
    nlohmann::json out = nlohmann::json::object();
    if (team) out["licence"] = *team;
    out["on"] = on;
    if (told) out["told"] = stored(*told);
    out["noteClosed"] = noteClosed;
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [key, uses] : weeks) list[key] = uses;
    out["weeks"] = list;
    if (sent) out["sent"] = {{"week", sent->week}, {"at", stored(sent->at)}, {"uses", sent->uses}};
    return JSONText::print(out);
}

std::optional<TemplateCounts> TemplateCounts::decode(const std::string& text) {
    nlohmann::json in = JSONText::parseOrDiscarded(text);
    if (!in.is_object()) return std::nullopt;
    TemplateCounts counts;
    auto on = in.find("on");
    auto closed = in.find("noteClosed");
    auto weeks = in.find("weeks");
    // These three keys are required, unlike "licence", "told" and "sent", which encoded leaves out
    // when they have no value and which may also be null here.
    if (on == in.end() || !on->is_boolean() || closed == in.end() || !closed->is_boolean() || weeks == in.end() ||
        !weeks->is_object())
        return std::nullopt;
    counts.on = on->get<bool>();
    counts.noteClosed = closed->get<bool>();
    for (const auto& [key, value] : weeks->items()) {
        auto uses = usesOf(value);
        if (!uses) return std::nullopt;
        counts.weeks[key] = std::move(*uses);
    }
    if (auto team = in.find("licence"); team != in.end() && !team->is_null()) {
        if (!team->is_string()) return std::nullopt;
        counts.team = team->get<std::string>();
    }
    if (auto told = in.find("told"); told != in.end() && !told->is_null()) {
        counts.told = dateOf(*told);
        if (!counts.told) return std::nullopt;
    }
    if (auto sent = in.find("sent"); sent != in.end() && !sent->is_null()) {
        if (!sent->is_object()) return std::nullopt;
        auto week = sent->find("week");
        auto at = sent->find("at");
        auto uses = sent->find("uses");
        if (week == sent->end() || !week->is_string() || at == sent->end() || uses == sent->end()) return std::nullopt;
        auto when = dateOf(*at);
        auto counted = usesOf(*uses);
        if (!when || !counted) return std::nullopt;
        counts.sent = Sent{week->get<std::string>(), *when, std::move(*counted)};
    }
    return counts;
}

}  // namespace moxel
