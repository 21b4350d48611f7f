// Text Blaze date formats as looks of date and time fields, and its shifts as offsets.
#include <set>

#include "Platform/Graphemes.h"
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

// White space as regular expressions have it: tab, line ends and space separators.
bool isShiftSpace(char32_t c) {
    // The two code points at the end are Unicode's line and paragraph separators.
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || graphemes::isSpaceScalar(c) || c == 0x2028 ||
           c == 0x2029;
}

// One entry of the table that momentLook searches from the top, taking the first token that fits.
// A null pattern makes the whole format fail instead of dropping that piece.
struct MomentToken {
    const char* token;
    const char* pattern;  // nothing: no counterpart
};

// Longer tokens before their prefixes.
const std::vector<MomentToken>& momentTokens() {
    // The case of a letter often changes meaning between the two sides: "D" is the day of the
    // month and becomes "d", "DDD" is the day of the year and becomes "D", and "dddd" is the
    // weekday name and becomes "EEEE".
    static const std::vector<MomentToken> tokens = {
        {"YYYY", "yyyy"}, {"YY", "yy"},   {"MMMM", "MMMM"}, {"MMM", "MMM"}, {"MM", "MM"},     {"Mo", nullptr},
        {"M", "M"},       {"DDDD", "DDD"}, {"DDDo", nullptr}, {"DDD", "D"},  {"Do", "d"},       {"DD", "dd"},
        {"D", "d"},       {"dddd", "EEEE"}, {"ddd", "EEE"},  {"dd", "EEEEEE"}, {"do", nullptr}, {"d", nullptr},
        {"e", nullptr},   {"E", nullptr},  {"HH", "HH"},     {"H", "H"},     {"hh", "hh"},     {"h", "h"},
        {"kk", "kk"},     {"k", "k"},      {"mm", "mm"},     {"m", "m"},     {"ss", "ss"},     {"s", "s"},
        {"A", "a"},       {"a", "a"},      {"Qo", nullptr},  {"Q", "Q"},     {"wo", nullptr},  {"ww", "ww"},
        {"w", "w"},       {"Wo", nullptr}, {"WW", "ww"},     {"W", "w"},     {"ZZ", "xx"},     {"Z", "xxx"},
        {"X", nullptr},   {"x", nullptr},  {"L", nullptr},   {"l", nullptr}, {"N", nullptr},   {"g", nullptr},
        {"G", nullptr}};
    return tokens;
}

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Builds a date pattern in double quotes: "DD.MM.YYYY" gives "dd.MM.yyyy" with the quotes around
// it. No result means the format cannot be expressed.
std::optional<MomentLook> momentLook(std::string_view format) {
    // The trimmed copy serves only the three whole-format names, which must be tested first
    // because the table refuses "L". The loop reads the untrimmed format, so outer spaces survive.
    std::string whole = importtext::trim(format);
    if (whole == "L") return MomentLook{"short", false, false};
    if (whole == "LL") return MomentLook{"long", false, false};
    // The look stays empty here while the result holds a value, so a caller can tell plain time of
    // day from a format that failed.
    if (whole == "LT") return MomentLook{std::nullopt, true, false};
    MomentLook result;
    std::string pattern;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '[') {
            // Bracketed words are literal: "[at]" becomes 'at' in single quotes, with apostrophes
            // inside doubled. Empty brackets add nothing, and a bracket that never closes is
            // copied as an ordinary character.
            std::size_t close = format.find(']', i + 1);
            if (close != std::string_view::npos) {
                std::string_view literal = format.substr(i + 1, close - i - 1);
                if (!literal.empty()) pattern += "'" + importtext::replaced(std::string(literal), "'", "''") + "'";
                i = close + 1;
                continue;
            }
        }
        const MomentToken* matched = nullptr;
        for (const auto& token : momentTokens())
            if (importtext::startsWith(format.substr(i), token.token)) {
                matched = &token;
                break;
            }
        if (matched) {
            // One token without a counterpart gives up the whole format, since leaving it out
            // would show a different date.
            if (!matched->pattern) return std::nullopt;
            pattern += matched->pattern;
            // The first letter decides, and case matters: "mm" is minutes and sets the flag, "MM"
            // is months and does not.
            if (std::string_view("HhkmsAaZ").find(matched->token[0]) != std::string_view::npos) result.timeOfDay = true;
            // The pattern keeps just the number ("Do" becomes "d"), so the flag is the one trace
            // of the lost ending.
            if (std::string_view(matched->token) == "Do") result.ordinal = true;
            i += std::string_view(matched->token).size();
            continue;
        }
        char c = format[i];
        // A letter no token claims is quoted, or the pattern would read it as a field: the T in
        // "DDTHH" gives dd'T'HH. The UTF-8 continuation bytes go with it, so a character is not
        // cut in half.
        if (isASCIILetter(c) || importtext::letterAt(format, i)) {
            std::size_t next = i + 1;
            while (next < format.size() && (static_cast<unsigned char>(format[next]) & 0xC0) == 0x80) ++next;
            pattern += "'" + std::string(format.substr(i, next - i)) + "'";
            i = next;
            continue;
        }
        // A single apostrophe would open quoted text in the pattern, so it is doubled.
        if (c == '\'') pattern += "''";
        else pattern += c;
        ++i;
    }
    // The look is wrapped in double quotes, so one inside would end it early.
    if (pattern.empty() || pattern.find('"') != std::string::npos) return std::nullopt;
    result.look = "\"" + pattern + "\"";
    return result;
}

// Day shifts are listed in the order written, because "+1M >M" and ">M +1M" can reach different
// days; time shifts add up in minutes. "+1D -2h" gives "+1d" and -120. A missing or blank setting
// gives an empty Shift, while one term that is not understood gives up the whole setting.
std::optional<Shift> textBlazeShift(const std::optional<std::string>& setting) {
    Shift shift;
    std::string text = setting ? importtext::trim(*setting) : std::string();
    // Terms one after the other, each with white space around it: a sign, one to four digits and
    // a unit, a day shift perhaps with the days it skips, or ">M" for the end of the month.
    // Read by hand in one pass: a long setting never makes the reading slow.
    auto spaces = [&](std::size_t at) {
        while (at < text.size()) {
            std::size_t next = at;
            if (!isShiftSpace(graphemes::decode(text, next))) break;
            at = next;
        }
        return at;
    };
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t at = spaces(position);
        // `at` may equal the length here; compare accepts that and simply does not match.
        if (text.compare(at, 2, ">M") == 0) {
            shift.days.push_back("end of month");
            position = spaces(at + 2);
            continue;
        }
        // The sign is required: "1D" is refused, "+1D" is read.
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
        std::string sign(1, text[at++]);
        std::size_t digits = at;
        while (at < text.size() && at - digits < 4 && text[at] >= '0' && text[at] <= '9') ++at;
        // Case tells "M" (months) from "m" (minutes). A fifth digit stands where the unit belongs,
        // so "+12345D" is refused, and four digits keep the sums below far from overflow.
        if (at == digits || at >= text.size() || std::string_view("smhDWMQY").find(text[at]) == std::string_view::npos)
            return std::nullopt;
        int64_t count = std::stoll(text.substr(digits, at - digits));
        char unit = text[at++];
        std::optional<std::string> skipping;
        // The list is taken only when it is not empty and closes with ")". Otherwise `at` stays
        // before the bracket, and the next round refuses it for want of a sign.
        if (text.compare(at, 6, "(skip=") == 0) {
            std::size_t from = at + 6;
            std::size_t end = from;
            while (end < text.size()) {
                std::size_t next = end;
                char32_t c = graphemes::decode(text, next);
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ',' || isShiftSpace(c))) break;
                end = next;
            }
            if (end > from && end < text.size() && text[end] == ')') {
                skipping = text.substr(from, end - from);
                at = end + 1;
            }
        }
        position = spaces(at);
        // Written again from the number, so leading zeros go: "+007D" becomes "+7d".
        std::string amount = sign + std::to_string(count);
        if (skipping) {
            if (unit != 'D') return std::nullopt;
            std::set<std::string> skipped;
            for (const auto& piece : importtext::split(*skipping, ",", true)) {
                std::string day = importtext::trim(piece);
                for (auto& c : day)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (!day.empty()) skipped.insert(day);
            }
            // Only a skipped weekend matches the "bd" offset. Case, order, spaces and repeats do
            // not matter: "+3D(skip=sun, Sat)" gives "+3bd", while skipping Sunday alone is
            // refused.
            if (skipped != std::set<std::string>{"SAT", "SUN"}) return std::nullopt;
            shift.days.push_back(amount + "bd");
            continue;
        }
        int64_t signedCount = sign == "-" ? -count : count;
        switch (unit) {
            case 'D': shift.days.push_back(amount + "d"); break;
            case 'W': shift.days.push_back(amount + "w"); break;
            case 'M': shift.days.push_back(amount + "m"); break;
            // A quarter is written as three months: "+2Q" gives "+6m".
            case 'Q': shift.days.push_back(sign + std::to_string(count * 3) + "m"); break;
            case 'Y': shift.days.push_back(amount + "y"); break;
            // Minutes stay unset until a time term appears, so "+1h -1h" gives 0 and "+1D" gives
            // none.
            case 'h': shift.minutes = shift.minutes.value_or(0) + 60 * signedCount; break;
            case 'm': shift.minutes = shift.minutes.value_or(0) + signedCount; break;
            case 's':
                // Offsets hold whole minutes: "-120s" adds -2, "+90s" is refused rather than
                // rounded.
                if (count % 60 != 0) return std::nullopt;
                shift.minutes = shift.minutes.value_or(0) + signedCount / 60;
                break;
            default: return std::nullopt;
        }
    }
    return shift;
}

}  // namespace moxel::TemplateImport
