// Text Blaze date formats as looks of date and time fields, and its shifts as offsets.
#include <set>

#include "Extensions/IcuPattern.h"
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

struct MomentToken {
    const char* token;
    const char* pattern;  // nothing: no counterpart
};

// Longer tokens before their prefixes.
const std::vector<MomentToken>& momentTokens() {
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

std::optional<MomentLook> momentLook(std::string_view format) {
    std::string whole = importtext::trim(format);
    if (whole == "L") return MomentLook{"short", false, false};
    if (whole == "LL") return MomentLook{"long", false, false};
    if (whole == "LT") return MomentLook{std::nullopt, true, false};
    MomentLook result;
    std::string pattern;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '[') {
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
            if (!matched->pattern) return std::nullopt;
            pattern += matched->pattern;
            if (std::string_view("HhkmsAaZ").find(matched->token[0]) != std::string_view::npos) result.timeOfDay = true;
            if (std::string_view(matched->token) == "Do") result.ordinal = true;
            i += std::string_view(matched->token).size();
            continue;
        }
        char c = format[i];
        if (isASCIILetter(c) || importtext::letterAt(format, i)) {
            std::size_t next = i + 1;
            while (next < format.size() && (static_cast<unsigned char>(format[next]) & 0xC0) == 0x80) ++next;
            pattern += "'" + std::string(format.substr(i, next - i)) + "'";
            i = next;
            continue;
        }
        if (c == '\'') pattern += "''";
        else pattern += c;
        ++i;
    }
    if (pattern.empty() || pattern.find('"') != std::string::npos) return std::nullopt;
    result.look = "\"" + pattern + "\"";
    return result;
}

std::optional<Shift> textBlazeShift(const std::optional<std::string>& setting) {
    static const IcuPattern shiftPattern(
        "\\s*(?:([+-])(\\d{1,4})([smhDWMQY])(?:\\(skip=([A-Za-z,\\s]+)\\))?|(>M))\\s*");
    Shift shift;
    std::string text = setting ? importtext::trim(*setting) : std::string();
    std::size_t position = 0;
    while (position < text.size()) {
        auto match = shiftPattern.find(text, position);
        if (!match || match->start != position || match->end == position) return std::nullopt;
        position = match->end;
        if (match->groups[4]) {
            shift.days.push_back("end of month");
            continue;
        }
        std::string sign = match->groups[0].value_or("+");
        int64_t count = std::stoll(match->groups[1].value_or("0"));
        char unit = match->groups[2].value_or(" ")[0];
        std::string amount = sign + std::to_string(count);
        if (match->groups[3]) {
            if (unit != 'D') return std::nullopt;
            std::set<std::string> skipped;
            for (const auto& piece : importtext::split(*match->groups[3], ",", true)) {
                std::string day = importtext::trim(piece);
                for (auto& c : day)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (!day.empty()) skipped.insert(day);
            }
            if (skipped != std::set<std::string>{"SAT", "SUN"}) return std::nullopt;
            shift.days.push_back(amount + "bd");
            continue;
        }
        int64_t signedCount = sign == "-" ? -count : count;
        switch (unit) {
            case 'D': shift.days.push_back(amount + "d"); break;
            case 'W': shift.days.push_back(amount + "w"); break;
            case 'M': shift.days.push_back(amount + "m"); break;
            case 'Q': shift.days.push_back(sign + std::to_string(count * 3) + "m"); break;
            case 'Y': shift.days.push_back(amount + "y"); break;
            case 'h': shift.minutes = shift.minutes.value_or(0) + 60 * signedCount; break;
            case 'm': shift.minutes = shift.minutes.value_or(0) + signedCount; break;
            case 's':
                if (count % 60 != 0) return std::nullopt;
                shift.minutes = shift.minutes.value_or(0) + signedCount / 60;
                break;
            default: return std::nullopt;
        }
    }
    return shift;
}

}  // namespace moxel::TemplateImport
