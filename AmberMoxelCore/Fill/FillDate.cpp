/*
 * Reads what was typed for a date into a day and writes that day out. date tries month-end phrases
 * first, then Offset::read for counts such as "+5bd", and hands the rest to HumanDate::parse,
 * whose ISO text it turns back into a Date through the caller's calendar. written calls date and
 * adds the format. Text that names no day gives an empty answer, not an exception.
 */
#include "Fill/FillDate.h"

#include <limits>
#include <set>

#include "Platform/Graphemes.h"
#include "Fill/HumanDate.h"
#include "Text/TemplateText.h"

namespace moxel::FillDate {

namespace {

// Lower-cased and split at white space.
std::vector<std::string> normalWords(const std::string& text) {
    return templatetext::whiteSpaceWords(graphemes::lowercased(text));
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

std::string trimSpaces(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(' ');
    return text.substr(start, end - start + 1);
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

const std::vector<std::string>& suggestions() {
    static const std::vector<std::string> list = {"today", "tomorrow", "+5 business days"};
    return list;
}

std::string rawValue(Offset::Unit unit) {
    switch (unit) {
    case Offset::Unit::day: return "day";
    case Offset::Unit::week: return "week";
    case Offset::Unit::month: return "month";
    case Offset::Unit::year: return "year";
    case Offset::Unit::businessDay: return "business day";
    }
    return "day";
}

// Compares against rawValue, so both directions share one spelling. A new unit must be added to
// this list as well as to rawValue.
std::optional<Offset::Unit> unit(const std::string& raw) {
    for (auto u : {Offset::Unit::day, Offset::Unit::week, Offset::Unit::month, Offset::Unit::year,
                   Offset::Unit::businessDay}) {
        if (rawValue(u) == raw) return u;
    }
    return std::nullopt;
}

std::optional<Offset> Offset::read(const std::string& typed) {
    // Runs of white space become one space here, so "business   days" can match the table below.
    std::string text = joined(normalWords(typed));
    // marked notes that "in", + or - was typed; it decides below whether a bare number counts
    // days.
    bool forward = true, marked = false;
    if (startsWith(text, "in ")) {
        text = text.substr(3);
        marked = true;
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        forward = text[0] == '+';
        text = text.substr(1);
        marked = true;
    }
    // Allows a gap after the sign, as in "+ 5 days".
    text = trimSpaces(text);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // At most four digits keep stoll far from overflow. "2025-05-03" gets past this but stops at
    // the unit, where "-05-03" matches no word, and date then asks HumanDate.
    if (digits < 1 || digits > 4) return std::nullopt;
    int64_t value = std::stoll(text.substr(0, digits));
    if (value > 3650) return std::nullopt;
    std::string word = trimSpaces(text.substr(digits));
    Unit u;
    if (word.empty()) {
        // "5" alone is refused, while "+5" and "in 5" mean five days.
        if (!marked) return std::nullopt;
        u = Unit::day;
    } else {
        static const std::vector<std::pair<Unit, std::set<std::string>>> words = {
            {Unit::day, {"d", "day", "days"}},
            {Unit::week, {"w", "week", "weeks"}},
            {Unit::month, {"m", "month", "months"}},
            {Unit::year, {"y", "year", "years"}},
            {Unit::businessDay,
             {"bd", "business day", "business days", "working day", "working days", "weekday", "weekdays"}}};
        std::optional<Unit> found;
        // No word stands in two sets, so the order of the units does not matter. With a shared
        // word the later unit would win.
        for (const auto& [candidate, names] : words) {
            if (names.count(word)) found = candidate;
        }
        if (!found) return std::nullopt;
        u = *found;
    }
    return Offset(forward ? value : -value, u);
}

std::optional<Date> Offset::moving(Date date, const Calendar& calendar) const {
    switch (unit) {
    case Unit::day: return calendar.adding(date, Calendar::Unit::day, count);
    case Unit::week:
        // Checked before multiplying, because count * 7 could overflow int64_t; Calendar::adding
        // sees only the product.
        if (count > std::numeric_limits<int64_t>::max() / 7 || count < std::numeric_limits<int64_t>::min() / 7)
            return std::nullopt;
        return calendar.adding(date, Calendar::Unit::day, count * 7);
    case Unit::month: return calendar.adding(date, Calendar::Unit::month, count);
    case Unit::year: return calendar.adding(date, Calendar::Unit::year, count);
    case Unit::businessDay: {
        // No step is taken, so a date on a weekend stays there.
        if (count == 0) return date;
        // Longer walks than the reader makes (3650 business days) are refused.
        if (count > 100000 || count < -100000) return std::nullopt;
        // The bounds above also keep this negation from overflowing.
        int64_t left = count < 0 ? -count : count;
        int step = count < 0 ? -1 : 1;
        Date day = date;
        // Only landing on a working day uses up the count, and the starting day is not counted.
        // From a Friday, with Saturday and Sunday as the weekend, +1 passes both and ends on
        // Monday.
        while (left > 0) {
            auto next = calendar.adding(day, Calendar::Unit::day, step);
            if (!next) return std::nullopt;
            day = *next;
            if (!calendar.isWeekend(day)) --left;
        }
        return day;
    }
    }
    return std::nullopt;
}

// Only a size of 1 is singular: 1 gives "1 week from today", 0 gives "0 weeks from today".
std::string Offset::words(const std::optional<std::string>& from) const {
    int64_t size = count < 0 ? -count : count;
    std::string out = std::to_string(size) + " " + rawValue(unit) + (size == 1 ? "" : "s");
    if (count < 0) return out + (from ? " before " + *from : " ago");
    return out + (from ? " after " + *from : " from today");
}

std::optional<Date> date(const std::string& text, Date now, const Calendar& calendar, const std::string& locale) {
    std::vector<std::string> words = normalWords(std::string(graphemes::trimSpacesAndLineBreaks(text)));
    std::string phrase = joined(words);
    if (phrase == "end of month" || phrase == "end of the month") return calendar.endOfMonth(now, 0);
    if (phrase == "end of next month" || phrase == "end of the next month") return calendar.endOfMonth(now, 1);

    // Counted from the start of today, so the hour of now does not shift the result.
    if (auto offset = Offset::read(text)) return offset->moving(calendar.startOfDay(now), calendar);

    static const std::set<std::string> leading = {"monday", "tuesday", "wednesday", "thursday", "friday",
                                                  "saturday", "sunday", "mon",    "tue",      "tues",
                                                  "wed",    "thu",     "thur",   "thurs",  "fri",
                                                  "sat",    "sun"};
    std::string handed = text;
    // "Friday, 3 May" goes on as "3 may"; whether that day is a Friday is not checked. Shorter
    // texts such as "next friday" stay whole, since there the weekday is the date.
    if (words.size() >= 3) {
        std::string first = words[0];
        std::size_t start = first.find_first_not_of(',');
        std::size_t end = first.find_last_not_of(',');
        first = start == std::string::npos ? std::string() : first.substr(start, end - start + 1);
        if (leading.count(first)) handed = joined(words, 1);
    }

    std::string answer;
    try {
        answer = HumanDate::parse(handed, localeLanguage(locale), localeRegion(locale), now, calendar.timeZone);
    } catch (const HumanDate::Failure&) {
        return std::nullopt;
    }
    std::vector<int> parts;
    std::string current;
    // The added hyphen closes the last part too: "2025-05-03" gives 2025, 5 and 3.
    for (char c : answer + "-") {
        if (c != '-') {
            current += c;
            continue;
        }
        if (!current.empty()) {
            try {
                parts.push_back(std::stoi(current));
            } catch (...) {
            }
        }
        current.clear();
    }
    if (parts.size() != 3) return std::nullopt;
    return calendar.date(parts[0], parts[1], parts[2]);
}

std::optional<std::string> written(const std::string& text, const std::optional<std::string>& format, Date now,
                                   const Calendar& calendar, const std::string& locale) {
    auto day = date(text, now, calendar, locale);
    if (!day) return std::nullopt;
    if (!format) return formatDate(*day, calendar, locale, skeletonPattern("EEEEdMMMM", locale));
    // Lower-cased only to compare the names. A pattern is used as typed at the end, because MM is
    // the month and mm the minute.
    std::string lower = graphemes::lowercased(*format);
    if (lower == "short") return formatDate(*day, calendar, locale, DateStyle::shortStyle, DateStyle::none);
    if (lower == "medium") return formatDate(*day, calendar, locale, DateStyle::medium, DateStyle::none);
    if (lower == "long") return formatDate(*day, calendar, locale, DateStyle::longStyle, DateStyle::none);
    if (lower == "full") return formatDate(*day, calendar, locale, DateStyle::full, DateStyle::none);
    // The fixed locale keeps plain ASCII digits whatever the caller's locale.
    if (lower == "iso") return formatDate(*day, calendar, "en_US_POSIX", "yyyy-MM-dd");
    return formatDate(*day, calendar, locale, *format);
}

}  // namespace moxel::FillDate
