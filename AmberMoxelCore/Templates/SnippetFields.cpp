// The text a named field stands for: options that cut and change a text, dates and times
// written in the moment's calendar and locale, and which options a field takes.
#include <algorithm>

#include "Fill/FillDate.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

bool isDateLook(const std::string& lower) {
    const auto& looks = TemplateField::dateLooks();
    return std::find(looks.begin(), looks.end(), lower) != looks.end();
}

std::string firstLine(const std::string& text) {
    for (const auto& line : templatetext::lines(text)) {
        std::string trimmed = templatetext::trimHorizontal(line);
        if (!trimmed.empty()) return trimmed;
    }
    return {};
}

}  // namespace

const std::vector<std::string>& TemplateField::dateLooks() {
    static const std::vector<std::string> looks = {"long", "short", "iso", "weekday", "month", "year"};
    return looks;
}

std::string TemplateField::oneLine(const std::string& text) {
    std::string out;
    for (const auto& line : templatetext::lines(text)) {
        std::string trimmed = templatetext::trimHorizontal(line);
        if (trimmed.empty()) continue;
        if (!out.empty()) {
            char last = out.back();
            out += std::string(",;:.!?").find(last) != std::string::npos ? " " : ", ";
        }
        out += trimmed;
    }
    return out;
}

std::string TemplateField::written(const std::string& text, const std::vector<std::string>& options,
                                   const std::string& locale) const {
    std::string current = text;
    for (const auto& option : options) {
        auto words = templatetext::whiteSpaceWords(current);
        std::string o = templatetext::lowercased(option);
        if (kind == Kind::name && (o == "first" || o == "last" || o == "initials")) {
            if (o == "first") {
                if (!words.empty()) current = words.front();
            } else if (o == "last") {
                if (!words.empty()) current = words.back();
            } else {
                std::string initials;
                for (const auto& w : words) {
                    auto chars = templatetext::characters(w);
                    if (!chars.empty()) initials += templatetext::uppercased(chars[0], locale);
                }
                current = initials;
            }
            continue;
        }
        if ((kind == Kind::words || kind == Kind::multiline) && (o == "first line" || o == "one line")) {
            current = o == "first line" ? firstLine(current) : oneLine(current);
            continue;
        }
        if (o == "upper") current = templatetext::uppercased(current, locale);
        else if (o == "lower") current = templatetext::lowercased(current, locale);
    }
    return current;
}

std::optional<std::string> TemplateField::pattern(const std::string& option) {
    auto chars = templatetext::characters(option);
    if (chars.size() <= 2 || chars.front() != "\"" || chars.back() != "\"") return std::nullopt;
    return templatetext::joined(chars, 1, chars.size() - 1);
}

std::string TemplateField::date(const std::vector<std::string>& options, const SnippetMoment& moment) {
    Date day = moment.calendar.startOfDay(moment.now);
    enum class Look { none, word, pattern } look = Look::none;
    std::string value;
    for (const auto& option : options) {
        std::string lower = templatetext::lowercased(option);
        if (lower == "check") continue;
        if (auto p = pattern(option)) {
            look = Look::pattern;
            value = *p;
        } else if (isDateLook(lower)) {
            look = Look::word;
            value = lower;
        } else if (auto moved = FillDate::date(option, day, moment.calendar, moment.locale)) {
            day = *moved;
        }
    }
    const std::string& locale = moment.locale;
    switch (look) {
    case Look::none: return formatDate(day, moment.calendar, locale, skeletonPattern("EEEEdMMMM", locale));
    case Look::pattern: return formatDate(day, moment.calendar, locale, value);
    case Look::word: break;
    }
    if (value == "long") return formatDate(day, moment.calendar, locale, DateStyle::longStyle, DateStyle::none);
    if (value == "short") return formatDate(day, moment.calendar, locale, DateStyle::shortStyle, DateStyle::none);
    if (value == "iso") return formatDate(day, moment.calendar, "en_US_POSIX", "yyyy-MM-dd");
    if (value == "weekday") return formatDate(day, moment.calendar, locale, skeletonPattern("EEEE", locale));
    if (value == "month") return formatDate(day, moment.calendar, locale, skeletonPattern("MMMM", locale));
    return formatDate(day, moment.calendar, locale, skeletonPattern("y", locale));
}

std::optional<TemplateField::TimeOffset> TemplateField::offset(const std::string& option) {
    std::string spaced;
    for (char c : templatetext::lowercased(option)) {
        spaced += c;
        if (c == '+' || c == '-') spaced += ' ';
    }
    auto pieces = templatetext::whiteSpaceWords(spaced);
    if (pieces.size() != 3) return std::nullopt;
    if (pieces[0] != "+" && pieces[0] != "-" && pieces[0] != "in") return std::nullopt;
    const std::string& digits = pieces[1];
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    int64_t count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count > 10000) return std::nullopt;
    if (pieces[0] == "-") count = -count;
    const std::string& unit = pieces[2];
    if (unit == "minute" || unit == "minutes" || unit == "min" || unit == "mins") return TimeOffset{count, 0};
    if (unit == "hour" || unit == "hours" || unit == "hr" || unit == "hrs") return TimeOffset{0, count};
    return std::nullopt;
}

std::string TemplateField::time(const std::vector<std::string>& options, const SnippetMoment& moment) {
    Date when = moment.now;
    std::optional<std::string> fixed;
    for (const auto& option : options) {
        if (auto p = pattern(option)) {
            fixed = *p;
        } else if (auto off = offset(option)) {
            when = moment.now + std::chrono::minutes(off->minutes) + std::chrono::hours(off->hours);
        }
    }
    if (fixed) return formatDate(when, moment.calendar, moment.locale, *fixed);
    return formatDate(when, moment.calendar, moment.locale, DateStyle::none, DateStyle::shortStyle);
}

bool TemplateField::takes(const std::string& option) const {
    std::string lower = templatetext::lowercased(option);
    if (lower == "check") return true;
    if (const auto* entry = TemplateFields::list().kind(kind)) {
        for (const auto& o : entry->options) {
            if (o.option == lower) return true;
        }
    }
    switch (kind) {
    case Kind::name:
    case Kind::words:
    case Kind::multiline: return false;
    case Kind::date: {
        if (pattern(option)) return true;
        SnippetMoment now = MomentSource::now();
        return FillDate::date(option, now.now, now.calendar, now.locale).has_value();
    }
    case Kind::time: return pattern(option).has_value() || offset(option).has_value();
    }
    return false;
}

std::optional<std::string> TemplateField::closestOption(const std::string& option) const {
    const auto& schema = TemplateFields::list();
    std::vector<std::string> candidates;
    if (const auto* entry = schema.kind(kind)) {
        for (const auto& o : entry->options) candidates.push_back(o.option);
    }
    for (const auto& o : schema.options) candidates.push_back(o.option);
    std::string lower = templatetext::lowercased(option);
    std::optional<std::string> best;
    int64_t bestDistance = 0;
    for (const auto& c : candidates) {
        int64_t d = TemplateFields::distance(lower, c);
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    std::size_t length = templatetext::count(lower);
    if ((length > 4 && bestDistance < 3) || (length <= 4 && bestDistance < 2)) return best;
    return std::nullopt;
}

// ---- A field as written

bool Snippet::Field::checks() const {
    return std::any_of(options.begin(), options.end(),
                       [](const std::string& o) { return templatetext::lowercased(o) == "check"; });
}

std::optional<std::string> Snippet::Field::value(const SnippetValues& values, const Moment& moment) const {
    auto schema = TemplateFields::list().field(name);
    if (!schema) return std::nullopt;
    if (schema->kind == TemplateField::Kind::date) return TemplateField::date(options, moment);
    if (schema->kind == TemplateField::Kind::time) return TemplateField::time(options, moment);
    auto it = values.find(name);
    if (it == values.end() || templatetext::trimWhiteSpaceAndLineBreaks(it->second).empty()) return std::nullopt;
    return schema->written(it->second, options, moment.locale);
}

std::string Snippet::Field::typed(const SnippetValues& values, const Moment& moment) const {
    if (auto v = value(values, moment)) return *v;
    if (fallback) return *fallback;
    if (choices && !choices->empty()) return choices->front();
    return {};
}

std::string Snippet::Field::written(const std::string& text, const std::string& locale) const {
    auto schema = TemplateFields::list().field(name);
    if (!schema) return text;
    return schema->written(text, options, locale);
}

std::optional<std::string> Snippet::Field::day() const {
    auto schema = TemplateFields::list().field(name);
    if (!schema || schema->kind != TemplateField::Kind::date) return std::nullopt;
    std::optional<std::string> description;
    SnippetMoment now = MomentSource::now();
    for (const auto& option : options) {
        std::string lower = templatetext::lowercased(option);
        if (lower == "check" || TemplateField::pattern(option) || isDateLook(lower)) continue;
        if (auto off = FillDate::Offset::read(option)) {
            description = off->words(description);
        } else if (FillDate::date(option, now.now, now.calendar, now.locale)) {
            description = description ? option + " after " + *description : option;
        }
    }
    return description;
}

}  // namespace moxel
