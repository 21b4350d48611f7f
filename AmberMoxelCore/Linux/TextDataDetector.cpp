/*
 * Compiles four case-insensitive ICU expressions once, runs each over the whole text and settles
 * overlaps among the hits afterwards. Web hits lose trailing punctuation and phone hits must pass
 * a plausibility test, because those expressions match more than is wanted. The hits are then
 * sorted, and a single pass keeps those that begin at or after the end of the last one kept.
 * Offsets are UTF-16 units throughout, as ICU counts them.
 */
#include "Linux/TextDataDetector.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace moxel::TextDataDetector {

namespace {

// Pieces of the date and time expression.
const std::string month =
    "(?:january|february|march|april|may|june|july|august|september|october|november|december|"
    "jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)\\b\\.?";
// The closing \b keeps "May 2024" from being read as May 20: there is no word boundary between
// "20" and "24", so the text is left to monthYear.
const std::string day = "(?:3[01]|[12]\\d|0?[1-9])(?:st|nd|rd|th)?\\b";
const std::string year = "[12]\\d{3}\\b";
const std::string weekday = "(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b";
// These strings are built at run time in the order written, so each piece has to stand above the
// expressions that use it.
const std::string monthDay = month + "\\s+" + day + "(?:,?\\s+" + year + ")?";
const std::string dayMonth = day + "(?:\\s+of)?\\s+" + month + "(?:,?\\s+" + year + ")?";
const std::string monthYear = month + ",?\\s+" + year;
const std::string iso = "\\d{4}-(?:1[0-2]|0?[1-9])-(?:3[01]|[12]\\d|0?[1-9])\\b";
const std::string numeric =
    "(?:3[01]|[12]\\d|0?[1-9])([/.\\-])(?:3[01]|[12]\\d|0?[1-9])\\1(?:\\d{4}|\\d{2})\\b";
const std::string relative =
    "(?:the\\s+day\\s+after\\s+tomorrow|the\\s+day\\s+before\\s+yesterday|"
    "(?:today|tomorrow|yesterday)(?:\\s+(?:morning|afternoon|evening|night)\\b)?|tonight|"
    "(?:next|last|this)\\s+(?:week|weekend|month|year|morning|afternoon|evening)\\b|"
    "in\\s+(?:\\d{1,3}|a|an|one|two|three|four|five|six|seven|eight|nine|ten)\\s+"
    "(?:minutes?|hours?|days?|weeks?|months?|years?)\\b)";
const std::string weekdayForm = "(?:(?:next|last|this)\\s+)?" + weekday + "(?:,?\\s+(?:" +
                                monthDay + "|" + dayMonth + "))?";
const std::string time =
    "(?:(?:1[0-2]|0?[1-9])(?::[0-5]\\d)?\\s?(?:a\\.m\\.|p\\.m\\.|am\\b|pm\\b)|"
    "(?:[01]?\\d|2[0-3]):[0-5]\\d\\b|noon\\b|midnight\\b)";
// A month name alone is not a date here: it needs a day or a year beside it, so the verb in "you
// may go" gives no hit.
const std::string datePart = "(?:" + relative + "|" + weekdayForm + "|" + iso + "|" + numeric +
                             "|" + monthDay + "|" + dayMonth + "|" + monthYear + ")";
// The outer lookarounds refuse a hit inside a longer token, such as the numbers in "a/1/2/24". The
// inner (?<!\.) keeps a date that ends in a full stop from taking in a time after it: "3 May
// 10:30" is one hit, "3 May. 10:30" is two.
const std::string dateExpression = "(?<![\\w/.\\-])(?:" + datePart + "(?:(?<!\\.),?\\s+(?:at\\s+)?" +
                                   time + ")?|" + time + "(?:,?\\s+(?:on\\s+)?" + datePart +
                                   ")?)(?![\\w/])";

const std::string topLevel =
    "(?:com|org|net|edu|gov|mil|int|io|co|ai|app|dev|info|biz|me|tv|uk|de|fr|es|it|pt|nl|eu|"
    "tr|ca|au|us|ch|at|be|se|no|dk|fi|pl|ru|jp|cn|br|in|ie|nz|gr|cz|hu|ro|mx|ar)";
const std::string label = "[a-z0-9](?:[a-z0-9\\-]*[a-z0-9])?";
const std::string webExpression =
    "(?<![\\w@])(?:(?:https?|ftp)://[^\\s<>\"“”‘’]+|www\\.[^\\s<>\"“”‘’]+|"
    "(?<![.\\-/])(?:" + label + "\\.)+" + topLevel + "(?![\\w\\-@])(?:[/?#][^\\s<>\"“”‘’]*)?)";
const std::string mailExpression =
    "(?<![\\w.%+\\-])(?:mailto:)?[a-z0-9._%+\\-]+@" + label + "(?:\\." + label +
    ")*\\.[a-z]{2,24}(?![\\w\\-])";

const std::string phoneSeparator = "[ .\\-\\u00A0]";
// The second form matches even a single digit, such as the 7 in "7 days", so each hit has to be
// judged by plausiblePhone.
const std::string phoneExpression =
    "(?<![\\w+/.\\-])(?:\\+?\\d{10,15}(?![\\w/])|(?:\\+\\d{1,3}" + phoneSeparator +
    "?)?(?:\\(\\d{1,5}\\)" + phoneSeparator + "?)?\\d{1,5}(?:" + phoneSeparator +
    "\\d{2,5}){0,5})(?![\\w/])(?![.\\-]\\d)";

struct Patterns {
    std::unique_ptr<icu::RegexPattern> date;
    std::unique_ptr<icu::RegexPattern> web;
    std::unique_ptr<icu::RegexPattern> mail;
    std::unique_ptr<icu::RegexPattern> phone;
};

// Gives null for an expression that does not compile; collect then finds nothing for that kind and
// the other kinds still work.
std::unique_ptr<icu::RegexPattern> compile(const std::string& expression) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(expression), UREGEX_CASE_INSENSITIVE, error, status));
    if (U_FAILURE(status)) pattern.reset();
    return pattern;
}

// Compiled on the first call. Threads can share the result, since a compiled pattern is not
// changed by matching and each scan makes its own matcher.
const Patterns& patterns() {
    static const Patterns compiled{compile(dateExpression), compile(webExpression),
                                   compile(mailExpression), compile(phoneExpression)};
    return compiled;
}

// A hit before overlaps are settled. The end is exclusive; find turns the pair into a start and a
// length for its result.
struct Candidate {
    int32_t start;
    int32_t end;
    DetectedData kind;
    int priority;
};

template <typename Accept>
void collect(const icu::RegexPattern* pattern, const icu::UnicodeString& text, Accept accept) {
    if (!pattern) return;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to the text, not a copy, so the text must outlive the scan.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return;
    // An ICU error while matching ends the scan; hits already accepted stay.
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return;
        if (end > start) accept(start, end);
    }
}

// Drops punctuation that ends a sentence rather than an address, and a closing bracket
// without its opening one.
int32_t trimmedLinkEnd(const icu::UnicodeString& text, int32_t start, int32_t end) {
    while (end > start) {
        const char16_t last = text.charAt(end - 1);
        if (std::u16string_view(u".,;:!?'\"*").find(last) != std::u16string_view::npos) {
            --end;
            continue;
        }
        if (last == u')' || last == u']') {
            const char16_t open = last == u')' ? u'(' : u'[';
            int32_t opens = 0;
            int32_t closes = 0;
            for (int32_t i = start; i < end; ++i) {
                if (text.charAt(i) == open) ++opens;
                if (text.charAt(i) == last) ++closes;
            }
            if (closes > opens) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

// Tells phone numbers from other digits by counting digits, groups and separators in one pass. A
// leading plus or a bracket marks the number as a phone number and switches off the tests below
// for single runs, dates and years, but not the limits on the number of digits.
bool plausiblePhone(const icu::UnicodeString& text, int32_t start, int32_t end) {
    int digits = 0;
    int groups = 0;
    bool inGroup = false;
    bool onlyDots = true;
    bool hasSeparator = false;
    bool marked = false;  // a leading + or an area code in brackets
    int yearGroups = 0;   // groups of four digits from 1900 to 2099
    int group = 0;
    int groupDigits = 0;
    auto closeGroup = [&] {
        if (groupDigits == 4 && group >= 1900 && group <= 2099) ++yearGroups;
        group = 0;
        groupDigits = 0;
    };
    for (int32_t i = start; i < end; ++i) {
        const char16_t c = text.charAt(i);
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (!inGroup) ++groups;
            inGroup = true;
            group = group * 10 + (c - u'0');
            ++groupDigits;
            continue;
        }
        if (inGroup) closeGroup();
        inGroup = false;
        if (c == u'+' || c == u'(') marked = true;
        if (c == u' ' || c == u'.' || c == u'-' || c == 0x00A0) {
            hasSeparator = true;
            if (c != u'.') onlyDots = false;
        }
    }
    // The last group has no character after it to close it. Without this call "1999 2001" would
    // count one year in two groups and pass as a phone number.
    if (inGroup) closeGroup();
    if (digits < 7 || digits > 15) return false;
    // Seven to nine digits need a separator or a mark: "555 0123" passes on its space.
    if (!marked && !hasSeparator && digits < 10) return false;
    // "12.05.2024" has three groups, dots only and eight digits, so it is refused; "555.123.4567"
    // has ten digits and passes.
    if (!marked && onlyDots && hasSeparator && groups == 3 && digits <= 8) return false;  // a date
    if (!marked && groups >= 2 && yearGroups == groups) return false;  // a list of years
    return true;
}

}  // namespace

std::vector<DetectedDataMatch> find(std::string_view text) {
    std::vector<DetectedDataMatch> result;
    if (text.empty()) return result;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const Patterns& p = patterns();

    std::vector<Candidate> candidates;
    collect(p.web.get(), u, [&](int32_t start, int32_t end) {
        end = trimmedLinkEnd(u, start, end);
        if (end > start) candidates.push_back({start, end, DetectedData::link, 0});
    });
    collect(p.mail.get(), u, [&](int32_t start, int32_t end) {
        candidates.push_back({start, end, DetectedData::link, 0});
    });
    collect(p.date.get(), u, [&](int32_t start, int32_t end) {
        candidates.push_back({start, end, DetectedData::date, 1});
    });
    collect(p.phone.get(), u, [&](int32_t start, int32_t end) {
        if (plausiblePhone(u, start, end))
            candidates.push_back({start, end, DetectedData::phoneNumber, 2});
    });

    // Earlier first; at the same start links beat dates beat phone numbers, then the longer.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.end > b.end;
    });
    int32_t taken = 0;
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        // A hit that begins inside the last kept one is dropped whole, not shortened, even if its
        // kind ranks higher: rank counts only between hits with the same start. A hit that begins
        // exactly at taken is kept.
        if (candidate.start < taken) continue;
        kept.push_back(candidate);
        taken = candidate.end;
    }
    for (const Candidate& candidate : kept)
        result.push_back({{candidate.start, candidate.end - candidate.start}, candidate.kind});
    return result;
}

}  // namespace moxel::TextDataDetector
