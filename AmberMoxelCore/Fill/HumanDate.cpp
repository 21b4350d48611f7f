/*
 * Reads an English date in words or digits and returns it as "YYYY-MM-DD". parse cleans and splits
 * the text, then Reader::read tries one form after another. A form that does not apply returns
 * nothing and the next is tried; once a form is recognised, a wrong part ends the reading with
 * HumanDate::Failure. Relative words count from the passed now in the passed time zone, and the
 * locale matters only for which of two numbers is the month.
 */
#include "Fill/HumanDate.h"

#include <cstdio>
#include <map>
#include <vector>

#include "Platform/Graphemes.h"
#include "Text/TemplateText.h"
#include "Fill/WritingLanguage.h"

namespace moxel {

// notUnderstood is for text that fits no form, notReal for text that was read but names no
// existing day, such as 30 February.
const char* const HumanDate::notUnderstood = "that is not a date I understand.";
const char* const HumanDate::notReal = "that date is not a real day.";

namespace {

using Words = std::vector<std::string>;

// noreturn lets oneWord and read end in a fail call without a return statement.
[[noreturn]] void fail(const char* message) { throw HumanDate::Failure(message); }

std::optional<int> lookup(const std::map<std::string, int>& table, const std::string& word) {
    auto it = table.find(word);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Numbered like Calendar::weekday, because towards and placeInMonth compare the two directly.
const std::map<std::string, int>& weekdays() {
    static const std::map<std::string, int> table = {
        {"sunday", 1},   {"sun", 1},      {"monday", 2},    {"mon", 2},   {"tuesday", 3},
        {"tues", 3},     {"tue", 3},      {"wednesday", 4}, {"wed", 4},   {"thursday", 5},
        {"thurs", 5},    {"thur", 5},     {"thu", 5},       {"friday", 6}, {"fri", 6},
        {"saturday", 7}, {"sat", 7}};
    return table;
}

const std::map<std::string, int>& months() {
    static const std::map<std::string, int> table = {
        {"january", 1},   {"jan", 1},  {"february", 2}, {"feb", 2},  {"march", 3},     {"mar", 3},
        {"april", 4},     {"apr", 4},  {"may", 5},      {"june", 6}, {"jun", 6},       {"july", 7},
        {"jul", 7},       {"august", 8}, {"aug", 8},    {"september", 9}, {"sept", 9}, {"sep", 9},
        {"october", 10},  {"oct", 10}, {"november", 11}, {"nov", 11}, {"december", 12}, {"dec", 12}};
    return table;
}

// 1-5 by position; 0 for "last".
const std::map<std::string, int>& places() {
    static const std::map<std::string, int> table = {
        {"first", 1}, {"second", 2}, {"third", 3}, {"fourth", 4}, {"fifth", 5}, {"last", 0}};
    return table;
}

// Months to move from the current one; placeInMonth passes the number to Calendar::adding.
const std::map<std::string, int>& relations() {
    static const std::map<std::string, int> table = {{"last", -1}, {"past", -1}, {"this", 0}, {"next", 1}};
    return table;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number with an optional sign, ASCII digits only.
std::optional<int64_t> integer(const std::string& word) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    if (i == word.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (!isDigit(word[i])) return std::nullopt;
        // Tested before the next digit is added, so the largest value is 10,000,000,009, which
        // int64_t holds. Callers apply their own narrower range.
        if (value > 1'000'000'000) return std::nullopt;
        value = value * 10 + (word[i] - '0');
    }
    return negative ? -value : value;
}

// Takes 3, 03 and 3rd. The ending is not matched to the number, so 3th also passes.
std::optional<int> dayNumber(const std::string& word) {
    std::size_t digits = 0;
    while (digits < word.size() && isDigit(word[digits])) ++digits;
    if (digits < 1 || digits > 2) return std::nullopt;
    std::string rest = word.substr(digits);
    if (!rest.empty() && rest != "st" && rest != "nd" && rest != "rd" && rest != "th") return std::nullopt;
    int value = std::stoi(word.substr(0, digits));
    if (value < 1 || value > 31) return std::nullopt;
    return value;
}

std::optional<int> year(const std::string& word) {
    if (!word.empty() && word[0] == '-') return std::nullopt;
    auto value = integer(word);
    if (!value || *value < 1 || *value > 9999) return std::nullopt;
    return static_cast<int>(*value);
}

// The sign is required, so a bare 12 is no count. Six characters allow up to 99999 days either
// way.
std::optional<int64_t> dayCount(const std::string& word) {
    if (word.size() < 2 || word.size() > 6 || (word[0] != '+' && word[0] != '-')) return std::nullopt;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (!isDigit(word[i])) return std::nullopt;
    }
    return integer(word);
}

// Empty parts are dropped, so doubled or outer separators add nothing: "/3//5" gives 3 and 5.
Words split(const std::string& text, const std::string& separators) {
    Words parts;
    std::string current;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// Whether the locale writes a short date month first ("M", "d", "y" in that order).
bool monthFirst(const std::string& localeTag) {
    std::string pattern = shortDatePattern(localeTag);
    std::string order;
    bool quoted = false;
    for (char c : pattern) {
        // Quoted letters are literal text in an ICU pattern and must not be taken for fields.
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        char k = c == 'L' ? 'M' : c;
        // Only the first of each letter counts: "M/d/yy" gives "Mdy" and "dd/MM/y" gives "dMy". An
        // empty pattern leaves the order empty, so the answer is false.
        if ((k == 'd' || k == 'M' || k == 'y') && order.find(k) == std::string::npos) order += k;
    }
    return order == "Mdy";
}

// Holds what one reading needs; its const methods leave it unchanged. Results come through
// movedDays or built, which turn an empty Calendar answer into notReal.
struct Reader {
    Calendar calendar;
    Date now;
    std::string localeTag;

    Date today() const { return calendar.startOfDay(now); }

    Date movedDays(int64_t days) const {
        auto moved = calendar.adding(today(), Calendar::Unit::day, days);
        if (!moved) fail(HumanDate::notReal);
        return *moved;
    }

    Date built(int y, int m, int d) const {
        auto date = calendar.date(y, m, d);
        if (!date) fail(HumanDate::notReal);
        return *date;
    }

    // Days from today to the asked weekday: "next", "this" (and a weekday alone), "last".
    int64_t towards(int weekday, const std::string& direction) const {
        // On a Wednesday (4), Monday (2) gives -2: "next" and "this" turn it into 5, "last" keeps
        // -2. Wednesday itself gives 0: "next" 7, "this" 0, "last" -7. "past" takes the final line
        // too.
        int64_t d = weekday - calendar.weekday(now);
        if (direction == "next") return d <= 0 ? d + 7 : d;
        if (direction == "this") return d < 0 ? d + 7 : d;
        return d < 0 ? d : d - 7;
    }

    // Reads "first monday of may 2026" or "last friday of next month". Until "of" is seen a
    // mismatch returns nothing, so other forms get their turn; after it, a mismatch throws.
    std::optional<Date> placeInMonth(const Words& words) const {
        if (words.size() < 4) return std::nullopt;
        auto place = lookup(places(), words[0]);
        auto weekday = lookup(weekdays(), words[1]);
        if (!place || !weekday || words[2] != "of") return std::nullopt;
        Words rest(words.begin() + 3, words.end());
        if (!rest.empty() && rest[0] == "the") rest.erase(rest.begin());
        int y = 0, m = 0;
        Calendar::Day current = calendar.day(now);
        if (rest.size() == 1 && lookup(months(), rest[0])) {
            // A month without a year means the current year, even if that day has passed.
            y = current.year;
            m = *lookup(months(), rest[0]);
        } else if (rest.size() == 2 && rest[1] == "month" && lookup(relations(), rest[0])) {
            // Calendar::adding falls back to a month's last day, so "next month" on 31 January is
            // February, not March.
            auto moved = calendar.adding(now, Calendar::Unit::month, *lookup(relations(), rest[0]));
            if (!moved) fail(HumanDate::notReal);
            Calendar::Day target = calendar.day(*moved);
            y = target.year;
            m = target.month;
        } else if (rest.size() == 2 && lookup(months(), rest[0])) {
            auto asked = year(rest[1]);
            if (!asked) fail(HumanDate::notUnderstood);
            y = *asked;
            m = *lookup(months(), rest[0]);
        } else {
            fail(HumanDate::notUnderstood);
        }
        Date first = built(y, m, 1);
        std::vector<int> days;
        int firstWeekday = calendar.weekday(first);
        for (int day = 1; day <= calendar.daysInMonth(first); ++day) {
            // Works out each weekday from that of the 1st. If the 1st is a Thursday (5), day 5
            // gives (4 + 4) % 7 + 1 = 2, a Monday, and the Mondays are 5, 12, 19 and 26.
            if ((firstWeekday - 1 + day - 1) % 7 + 1 == *weekday) days.push_back(day);
        }
        int chosen;
        if (*place == 0) {
            if (days.empty()) fail(HumanDate::notReal);
            chosen = days.back();
        } else {
            // A weekday may fall only four times in a month, so "fifth" can name no day.
            if (*place > static_cast<int>(days.size())) fail(HumanDate::notReal);
            chosen = days[*place - 1];
        }
        return built(y, m, chosen);
    }

    std::optional<Date> dayAndMonth(Words words) const {
        // "3rd of may" becomes "3rd may", so the tests below see two or three words. words is a
        // copy, so read keeps its own list whole.
        if (words.size() >= 3 && dayNumber(words[0]) && words[1] == "of") words.erase(words.begin() + 1);
        if (words.size() != 2 && words.size() != 3) return std::nullopt;
        std::optional<int> d, m;
        if (dayNumber(words[0]) && lookup(months(), words[1])) {
            d = dayNumber(words[0]);
            m = lookup(months(), words[1]);
        } else if (lookup(months(), words[0]) && dayNumber(words[1])) {
            m = lookup(months(), words[0]);
            d = dayNumber(words[1]);
        } else {
            return std::nullopt;
        }
        int y = calendar.day(now).year;
        if (words.size() == 3) {
            auto asked = year(words[2]);
            if (!asked) fail(HumanDate::notUnderstood);
            y = *asked;
        }
        return built(y, *m, *d);
    }

    Date oneWord(const std::string& word) const {
        if (word == "today") return movedDays(0);
        if (word == "tomorrow") return movedDays(1);
        if (word == "yesterday") return movedDays(-1);
        if (auto count = dayCount(word)) return movedDays(*count);
        Words iso = split(word, "-");
        // A four-character first part marks year, month, day, whatever the locale.
        if (iso.size() == 3 && iso[0].size() == 4) {
            auto y = integer(iso[0]), m = integer(iso[1]), d = integer(iso[2]);
            if (y && m && d) return checked(*y, *m, *d);
        }
        Words digits = split(word, "/-.");
        if (digits.size() == 3 && digits[2].size() == 4) {
            auto a = integer(digits[0]), b = integer(digits[1]), y = integer(digits[2]);
            if (a && b && y) {
                std::optional<std::pair<int64_t, int64_t>> monthDay;
                // Either number could be the month, so the locale decides: 3/5/2025 is 5 March
                // month first, else 3 May. In the branches below the number above 12 must be the
                // day, so 31/5/2025 and 5/31/2025 are both 31 May. With both above 12 no pair is
                // made and the word ends as not understood.
                if (*a <= 12 && *b <= 12) {
                    monthDay = monthFirst(localeTag) ? std::pair{*a, *b} : std::pair{*b, *a};
                } else if (*a <= 12) {
                    monthDay = std::pair{*a, *b};
                } else if (*b <= 12) {
                    monthDay = std::pair{*b, *a};
                }
                if (monthDay) return checked(*y, monthDay->first, monthDay->second);
            }
        }
        if (auto weekday = lookup(weekdays(), word)) return movedDays(towards(*weekday, "this"));
        fail(HumanDate::notUnderstood);
    }

    Date checked(int64_t y, int64_t m, int64_t d) const {
        // Checked while the numbers are still int64_t, since the largest that integer accepts do
        // not fit an int.
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) fail(HumanDate::notReal);
        return built(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    }

    Date read(Words words) const {
        if (!words.empty() && words[0] == "the") words.erase(words.begin());
        if (words.empty()) fail(HumanDate::notUnderstood);
        // placeInMonth needs at least four words, so "last friday" passes it by and reaches the
        // two-word case below.
        if (auto date = placeInMonth(words)) return *date;
        if (auto date = dayAndMonth(words)) return *date;
        if (words.size() == 2) {
            auto weekday = lookup(weekdays(), words[1]);
            const std::string& direction = words[0];
            if (weekday && (direction == "next" || direction == "this" || direction == "last" || direction == "past"))
                return movedDays(towards(*weekday, direction));
            fail(HumanDate::notUnderstood);
        }
        if (words.size() == 1) return oneWord(words[0]);
        fail(HumanDate::notUnderstood);
    }
};

}  // namespace

std::string HumanDate::parse(const std::string& text, const std::string& language,
                             const std::optional<std::string>& region, Date now, const std::string& timeZone) {
    std::string prepared = graphemes::lowercased(graphemes::trimSpacesAndLineBreaks(text));
    for (char& c : prepared) {
        // Commas count as spaces, so "May 3, 2025" becomes three words.
        if (c == ',') c = ' ';
    }
    Words words = templatetext::whiteSpaceWords(prepared);
    if (words.empty()) fail(notUnderstood);

    // The calendar's locale matters for weekend days, which Reader does not ask about; the tag
    // below is what monthFirst gets. An empty language falls back to "en".
    Reader reader{Calendar{timeZone, "en_US"}, now,
                  WritingLanguage::tag(language.empty() ? "en" : language, region)};
    Date date = reader.read(words);
    Calendar::Day day = reader.calendar.day(date);
    // Calendar::day answers with zeros when no ICU calendar could be made.
    if (day.year == 0 || day.month == 0 || day.day == 0) fail(notReal);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", day.year, day.month, day.day);
    return out;
}

}  // namespace moxel
