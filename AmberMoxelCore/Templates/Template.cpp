/*
 * Turns a template between JSON and fields that may be absent, checks it against the format's
 * rules, and derives its label, kind, wording and stamps from whatever was filled in. Decoding
 * looks only at shapes and known kind names, so lengths, tags, stamps and blank descriptions are
 * judged later by problem(), and choices by choiceProblem(). The text is parsed afresh whenever
 * blanks or the derived kind are asked for, since no parse result is kept. An update stamp stays a
 * string in the template and becomes a Date only through date(), which problem() also uses to
 * judge it.
 */
#include "Templates/Template.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "Platform/Graphemes.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"
#include "Templates/TypedJSON.h"
#include "Fill/WritingLanguage.h"

namespace moxel {

using nlohmann::json;

// These names are the JSON spelling of a kind: toJSON writes them and templateKind compares
// against them. Renaming one makes templates stored under the old name fail to decode.
std::string rawValue(Template::Kind kind) {
    switch (kind) {
    case Template::Kind::fact: return "fact";
    case Template::Kind::reply: return "reply";
    case Template::Kind::document: return "document";
    case Template::Kind::prompt: return "prompt";
    case Template::Kind::comment: return "comment";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "fact";
}

std::string rawValue(Template::Blank::Kind kind) {
    switch (kind) {
    case Template::Blank::Kind::text: return "text";
    case Template::Blank::Kind::paragraph: return "paragraph";
    case Template::Blank::Kind::choice: return "choice";
    case Template::Blank::Kind::many: return "many";
    case Template::Blank::Kind::date: return "date";
    case Template::Blank::Kind::number: return "number";
    case Template::Blank::Kind::optional: return "optional";
    }
    return "text";
}

std::optional<Template::Kind> templateKind(const std::string& raw) {
    // Searching through rawValue keeps reading and writing in step, with one spelling for both. A
    // new kind has to join this list as well as the switch, or it would be written but not read
    // back.
    for (auto k : {Template::Kind::fact, Template::Kind::reply, Template::Kind::document, Template::Kind::prompt,
                   Template::Kind::comment}) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

std::optional<Template::Blank::Kind> blankKind(const std::string& raw) {
    using K = Template::Blank::Kind;
    // The match is exact and case sensitive: "date" is found, "Date" gives nothing, which fromJSON
    // reports as corrupted data.
    for (auto k : {K::text, K::paragraph, K::choice, K::many, K::date, K::number, K::optional}) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

namespace {

// Equal bytes settle it at once. Texts with different bytes can still match, such as an accented
// letter stored as one code point or as a letter with a combining mark.
bool same(const std::string& a, const std::string& b) { return a == b || templatetext::equivalent(a, b); }
bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // An absent text and an empty one are different values here, as they are in the JSON.
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}
bool same(const std::optional<std::vector<std::string>>& a, const std::optional<std::vector<std::string>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
        if (!same((*a)[i], (*b)[i])) return false;
    }
    return true;
}
bool same(const std::optional<std::map<std::string, std::string>>& a,
          const std::optional<std::map<std::string, std::string>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    // Both maps have the same size by now and iterate in ascending key order, so the iterators
    // move in step and y needs no end check of its own.
    for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) {
        if (!same(x->first, y->first) || !same(x->second, y->second)) return false;
    }
    return true;
}
bool same(const std::optional<std::map<std::string, Template::Blank>>& a,
          const std::optional<std::map<std::string, Template::Blank>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) {
        // Blank's own operator== would compare hint and format byte by byte, so the members are
        // compared one at a time here. The switches compare as optionals: unset is not equal to
        // false.
        if (!same(x->first, y->first) || x->second.type != y->second.type || !same(x->second.hint, y->second.hint) ||
            !same(x->second.format, y->second.format) || x->second.remember != y->second.remember ||
            x->second.on != y->second.on)
            return false;
    }
    return true;
}

const char* const open = "\xE2\x80\x9C";
const char* const close = "\xE2\x80\x9D";
const char* const apostrophe = "\xE2\x80\x99";

std::string quoted(const std::string& text) { return open + text + close; }

bool isOneLine(const std::string& text) { return !templatetext::hasControl(text); }

// Both bounds are included. A low bound of 1 is how the checks below refuse an empty text.
bool lengthWithin(const std::string& text, std::size_t low, std::size_t high) {
    std::size_t n = templatetext::count(text);
    return n >= low && n <= high;
}

}  // namespace

// Written out by hand because a defaulted comparison would use bytes for the texts. A field added
// to Template must be added here too, or templates that differ only in it compare equal.
bool Template::operator==(const Template& o) const {
    return same(id, o.id) && same(trigger, o.trigger) && same(title, o.title) && same(text, o.text) &&
           same(category, o.category) && kind == o.kind && same(when, o.when) && same(blanks, o.blanks) &&
           same(variants, o.variants) && same(locales, o.locales) && remember == o.remember && adapt == o.adapt &&
           suggest == o.suggest && same(updated, o.updated);
}

const std::vector<std::string>& Template::codingKeys() {
    static const std::vector<std::string> keys = {"id",     "trigger",  "title",   "text",     "category",
                                                  "kind",   "when",     "blanks",  "variants", "locales",
                                                  "remember", "adapt",  "suggest", "updated"};
    return keys;
}

const std::vector<std::string>& Template::blankCodingKeys() {
    static const std::vector<std::string> keys = {"type", "hint", "format", "remember", "on"};
    return keys;
}

// The first failure throws, so no half-read template gets out. The path grows with each level, so
// an error inside a blank names "blanks", the blank's key and the member.
Template Template::fromJSON(const json& object, const std::vector<DecodingError::Component>& path) {
    using namespace typedjson;
    expectObject(object, path);
    Template t;
    auto at = [&](const char* key) { return plus(path, std::string(key)); };
    // The qualifier is needed: inside this class a bare text would name the member, not the
    // typedjson function.
    t.id = typedjson::text(required(object, "id", path), at("id"));
    t.trigger = typedjson::text(required(object, "trigger", path), at("trigger"));
    t.text = typedjson::text(required(object, "text", path), at("text"));
    if (auto v = optional(object, "title")) t.title = typedjson::text(*v, at("title"));
    if (auto v = optional(object, "category")) t.category = typedjson::text(*v, at("category"));
    if (auto v = optional(object, "kind")) {
        auto k = templateKind(typedjson::text(*v, at("kind")));
        // A string of an unknown kind is corrupted data, not a type mismatch, and its path points
        // at the value. It isn't replaced by a default kind.
        if (!k) throw DecodingError(DecodingError::Kind::dataCorrupted, at("kind"));
        t.kind = k;
    }
    if (auto v = optional(object, "when")) t.when = typedjson::text(*v, at("when"));
    if (auto v = optional(object, "blanks")) {
        if (!v->is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, at("blanks"));
        // Filled aside and moved in at the end. An empty object still sets blanks to an empty map,
        // which is not the same as leaving it unset.
        std::map<std::string, Blank> blanks;
        for (const auto& [key, value] : v->items()) {
            Path here = plus(at("blanks"), key);
            expectObject(value, here);
            Blank b;
            auto in = [&](const char* k) { return plus(here, std::string(k)); };
            if (auto x = optional(value, "type")) {
                auto k = blankKind(typedjson::text(*x, in("type")));
                if (!k) throw DecodingError(DecodingError::Kind::dataCorrupted, in("type"));
                b.type = k;
            }
            if (auto x = optional(value, "hint")) b.hint = typedjson::text(*x, in("hint"));
            if (auto x = optional(value, "format")) b.format = typedjson::text(*x, in("format"));
            if (auto x = optional(value, "remember")) b.remember = boolean(*x, in("remember"));
            if (auto x = optional(value, "on")) b.on = boolean(*x, in("on"));
            blanks[key] = b;
        }
        t.blanks = std::move(blanks);
    }
    if (auto v = optional(object, "variants")) t.variants = texts(*v, at("variants"));
    if (auto v = optional(object, "locales")) t.locales = textMap(*v, at("locales"));
    if (auto v = optional(object, "remember")) t.remember = boolean(*v, at("remember"));
    if (auto v = optional(object, "adapt")) t.adapt = boolean(*v, at("adapt"));
    if (auto v = optional(object, "suggest")) t.suggest = boolean(*v, at("suggest"));
    if (auto v = optional(object, "updated")) t.updated = typedjson::text(*v, at("updated"));
    return t;
}

// Unset members are left out instead of written as null, and set but empty ones are written, so
// fromJSON gets back the same distinction. Only id, trigger and text are always present, matching
// what fromJSON requires.
json Template::toJSON() const {
    json out = {{"id", id}, {"trigger", trigger}, {"text", text}};
    if (title) out["title"] = *title;
    if (category) out["category"] = *category;
    if (kind) out["kind"] = rawValue(*kind);
    if (when) out["when"] = *when;
    if (blanks) {
        // Starting from an object matters for an empty map: a default json value would be written
        // as null, not {}.
        json b = json::object();
        for (const auto& [key, blank] : *blanks) {
            json one = json::object();
            if (blank.type) one["type"] = rawValue(*blank.type);
            if (blank.hint) one["hint"] = *blank.hint;
            if (blank.format) one["format"] = *blank.format;
            if (blank.remember) one["remember"] = *blank.remember;
            if (blank.on) one["on"] = *blank.on;
            b[key] = one;
        }
        out["blanks"] = b;
    }
    if (variants) out["variants"] = *variants;
    if (locales) out["locales"] = *locales;
    if (remember) out["remember"] = *remember;
    if (adapt) out["adapt"] = *adapt;
    if (suggest) out["suggest"] = *suggest;
    if (updated) out["updated"] = *updated;
    return out;
}

std::string Template::newID() {
    // One generator per thread, so threads share no state and need no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    // Each mask clears the fixed bits before the OR sets them. The third group therefore starts
    // with 4 and the fourth with 8, 9, a or b.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // variant 1
    // 32 hex digits, 4 hyphens and the closing zero make 37.
    char out[37];
    std::snprintf(out, sizeof out, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return out;
}

std::string Template::label() const {
    if (title && !title->empty()) return *title;
    for (const auto& line : templatetext::lines(text)) {
        return templatetext::trimHorizontal(line);
    }
    return text;
}

std::optional<Template::Blank> Template::blank(int64_t number) const {
    if (!blanks) return std::nullopt;
    // Keys are matched as plain decimal text, so blank 3 is found under "3" and not under "03".
    // problem() refuses keys in any other spelling.
    auto it = blanks->find(std::to_string(number));
    if (it == blanks->end()) return std::nullopt;
    return it->second;
}

Template::Blank::Kind Template::type(const Snippet::Hole& hole) const {
    // A described type wins without being compared with the hole; problem() is where a type that
    // doesn't fit the text is refused. Without one, a hole that lists options is a choice and
    // anything else is text.
    if (auto b = blank(hole.id); b && b->type) return *b->type;
    return hole.options ? Blank::Kind::choice : Blank::Kind::text;
}

bool Template::remembers(int64_t number, bool packDefault) const {
    // The closest setting wins: blank, then template, then pack. An explicit false on the blank
    // therefore overrides true on the template, which is why these are optionals and not plain
    // flags.
    if (auto b = blank(number); b && b->remember) return *b->remember;
    if (remember) return *remember;
    return packDefault;
}

Template::Kind Template::effectiveKind() const {
    // A stated kind is returned without parsing. Otherwise anything that needs filling, has a line
    // break or has at least two stops counts as a reply, and what remains is a fact. Document,
    // prompt and comment are never derived, so they must be stated.
    if (kind) return *kind;
    Snippet s = Snippet::parse(text, {}, MomentSource::now());
    if (s.stops.size() >= 2) return Kind::reply;
    if (std::any_of(s.characters.begin(), s.characters.end(), [](const std::string& c) { return c == "\n"; }))
        return Kind::reply;
    if (!s.holes.empty() || !s.variables.empty()) return Kind::reply;
    return Kind::fact;
}

int64_t Template::blankCount() const {
    return static_cast<int64_t>(Snippet::parse(text, {}, MomentSource::now()).holes.size());
}

// ---- Stamps

namespace {

// Counts days from 1970-01-01, negative before it, using 400-year eras of 146097 days. It checks
// nothing itself: readStamp must have validated month and day.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // falls at the very end. 1970-01-01 becomes year 1969, era 4, year 369 of the era.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    // For 1970-01-01, doe is then 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads one stamp shape at fixed positions and returns nothing on any departure from it. The
// fractional flag is strict both ways: with it a fraction is required, without it a fraction is
// refused.
std::optional<Date> readStamp(const std::string& s, bool fractional) {
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        // The bounds check comes before any character is read, so a short stamp ends as nothing
        // instead of reading past the end.
        if (at + n > s.size()) return std::nullopt;
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2), se = digits(17, 2);
    if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
    // These indexes are in range only because the seconds at 17 and 18 were read above, which
    // proves at least 19 characters. Keep this test after the one on the numbers.
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*mo < 1 || *mo > 12 || *d < 1) return std::nullopt;
    // February gets its 29th day only in a leap year: 2024-02-29 passes, 2023-02-29 does not. The
    // month must be range-checked first, as it indexes the table.
    if (*d > monthDays[*mo - 1] + (*mo == 2 && isLeap(*y) ? 1 : 0)) return std::nullopt;
    // Second 60 is refused, so a stamp on a leap second does not read.
    if (*h > 23 || *mi > 59 || *se > 59) return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (at < s.size() && s[at] == '.') {
        if (!fractional) return std::nullopt;
        std::size_t start = ++at;
        double scale = 0.1;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01, giving
            // 0.25.
            fraction += (s[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A point with no digit after it is not a fraction.
        if (at == start) return std::nullopt;
    } else if (fractional) {
        return std::nullopt;
    }
    int64_t offset = 0;
    if (at < s.size() && s[at] == 'Z') {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int sign = s[at] == '-' ? -1 : 1;
        auto oh = digits(at + 1, 2), om = digits(at + 4, 2);
        // The minutes at at + 4 must have been read before s[at + 3] is looked at; that success is
        // what keeps the index within the string.
        if (!oh || !om || s[at + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
        offset = sign * (*oh * 3600 + *om * 60);
        at += 6;
    } else {
        // A time without a zone is refused, not taken as local or UTC.
        return std::nullopt;
    }
    // Anything left after the zone, even a space, makes the stamp invalid.
    if (at != s.size()) return std::nullopt;
    // The offset is subtracted because the stamp gives local time: 09:30:00+02:00 has offset 7200
    // and becomes 07:30 UTC.
    int64_t seconds = daysFromCivil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 86400 + *h * 3600 +
                      *mi * 60 + *se - offset;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds + fraction)));
}

}  // namespace

std::string Template::timestamp(Date date) {
    // Floor, not truncation, so a time before 1970 with a fraction goes to the earlier second, as
    // later times do.
    int64_t seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    // Plain division rounds toward zero, so negative seconds are shifted first. For -1 this gives
    // day -1 and leaves rest at 86399, which prints as 23:59:59 on 1969-12-31.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    // Civil date from days (Howard Hinnant's algorithm).
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so that division by 365 gives the year of the era, 0 to 399. On the
    // era's last day, 146096 - 100 + 4 - 1 = 145999 gives 399; without the last term it would be
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // The reverse of the March-based year: January and February go back to the following calendar
    // year.
    y += m <= 2;
    char out[96];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(rest / 3600), static_cast<long long>((rest / 60) % 60),
                  static_cast<long long>(rest % 60));
    return out;
}

std::optional<Date> Template::date(const std::optional<std::string>& stamp) {
    if (!stamp) return std::nullopt;
    // At most one of the two readings can succeed, since one refuses a fraction and the other
    // demands it.
    if (auto d = readStamp(*stamp, false)) return d;
    return readStamp(*stamp, true);
}

Template Template::touched(Date when) const {
    // Works on a copy; this template keeps its old stamp.
    Template copy = *this;
    copy.updated = timestamp(when);
    return copy;
}

// ---- Wording

std::vector<std::string> Template::subtags(const std::string& tag) {
    std::vector<std::string> out;
    std::string current;
    for (char c : tag) {
        if (c == '-' || c == '_') {
            // Empty pieces are dropped, so "en--US_" gives en and US, and a tag of separators
            // alone gives an empty list.
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

std::optional<std::string> Template::locale(const std::string& language, const std::optional<std::string>& region,
                                            const std::optional<std::string>& textLanguage) const {
    // Returns the key of the language to use, as spelled in locales, or nothing when the
    // template's own text should serve.
    if (!locales || locales->empty()) return std::nullopt;
    auto wanted = subtags(WritingLanguage::tag(language, region));
    if (wanted.empty()) return std::nullopt;
    std::string base = templatetext::lowercased(wanted.front());
    std::vector<std::string> keys;
    for (const auto& [key, text] : *locales) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // Goes from the full tag to the bare language, so for de-AT it tries "de-AT" and then "de".
    // Stopping at 1 also keeps the unsigned counter from passing below zero.
    for (std::size_t n = wanted.size(); n >= 1; --n) {
        std::string candidate;
        for (std::size_t i = 0; i < n; ++i) candidate += (i ? "-" : "") + wanted[i];
        // Tested before the keys at each length: if the own text is already in the wanted language
        // at this precision, it beats a translation under the same tag. A more precise key has had
        // its turn by then.
        if (textLanguage && templatetext::equalIgnoringCase(*textLanguage, candidate)) return std::nullopt;
        for (const auto& key : keys) {
            if (templatetext::equalIgnoringCase(key, candidate)) return key;
        }
    }
    if (!textLanguage) return std::nullopt;
    auto own = subtags(*textLanguage);
    // With the same base language, the own text is preferred to a sibling region. For en-GB with
    // text in en-US, a key en-AU is not chosen.
    if (!own.empty() && templatetext::lowercased(own.front()) == base) return std::nullopt;
    std::optional<std::string> best;
    std::size_t bestCount = 0;
    for (const auto& key : keys) {
        auto parts = subtags(key);
        std::size_t shared = 0;
        while (shared < parts.size() && shared < wanted.size() &&
               templatetext::equalIgnoringCase(parts[shared], wanted[shared]))
            ++shared;
        // Strictly greater, so on a tie the first key in sorted order stays. For de-AT with keys
        // de-CH and de-DE, both share one subtag and de-CH is picked.
        if (shared > bestCount) {
            best = key;
            bestCount = shared;
        }
    }
    return bestCount >= 1 ? best : std::nullopt;
}

std::string Template::wording(const std::string& language, const std::optional<std::string>& region,
                              const std::optional<std::string>& textLanguage, int64_t turn) const {
    // A matching language comes first and takes no part in the rotation below: turn has no effect
    // on it.
    if (auto key = locale(language, region, textLanguage); key && locales && locales->count(*key))
        return locales->at(*key);
    if (kind == Kind::comment && variants && !variants->empty()) {
        // The own text counts as one more wording at position 0. With two variants n is 3: turns
        // 0, 1, 2 and 3 give text, the first variant, the second and text again.
        int64_t n = static_cast<int64_t>(variants->size()) + 1;
        int64_t at = turn % n;
        // The remainder keeps the sign of turn, so -1 would give a negative index; adding n makes
        // it the last variant.
        if (at < 0) at += n;
        return at == 0 ? text : (*variants)[static_cast<std::size_t>(at - 1)];
    }
    return text;
}

// ---- Checks

bool Template::isValid(const std::string& id) { return templatetext::matches(templatetext::Pattern::templateID, id); }

bool Template::isLanguageTag(const std::string& tag) {
    return templatetext::matches(templatetext::Pattern::languageTag, tag);
}

std::optional<std::string> Template::problem() const {
    // Rules run in a fixed order and the first broken one is returned. Each sentence names the
    // template by its trigger, so the trigger is judged first, before the id.
    const std::string t = trigger;
    if (!templatetext::matches(templatetext::Pattern::trigger, trigger))
        return quoted(t) + " is not a trigger of lowercase letters, digits and hyphens (1\xE2\x80\x93" "40).";
    if (!isValid(id)) return quoted(t) + " needs an id: a lowercase UUID.";
    if (!lengthWithin(text, 1, 4000) || !templatetext::isFreeText(text))
        return quoted(t) + " needs text of up to 4000 characters, with no control characters but line breaks and tabs.";
    if (title && (!lengthWithin(*title, 1, 60) || !isOneLine(*title)))
        return "The title of " + quoted(t) + " is one line of up to 60 characters.";
    if (when && (!lengthWithin(*when, 1, 160) || !isOneLine(*when)))
        return quoted("When to use") + " for " + quoted(t) + " is one line of up to 160 characters.";
    if (updated && !date(updated)) return quoted(t) + " has an update time that is not ISO 8601.";
    if (variants) {
        // An absent list is fine, but a present one must hold something. One sentence covers the
        // count and the contents, so the loop only has to find out whether anything is wrong.
        bool bad = variants->empty() || variants->size() > 8;
        for (const auto& v : *variants) bad = bad || !lengthWithin(v, 1, 4000) || !templatetext::isFreeText(v);
        if (bad) return quoted(t) + " has 1\xE2\x80\x93" "8 other wordings, each up to 4000 characters.";
    }
    if (locales) {
        bool bad = locales->empty() || locales->size() > 12;
        for (const auto& [key, value] : *locales)
            bad = bad || !isLanguageTag(key) || !lengthWithin(value, 1, 4000) || !templatetext::isFreeText(value);
        if (bad)
            return quoted(t) + " has 1\xE2\x80\x93" "12 other languages, each named by a language tag such as de or en-US.";
    }
    if (!blanks) return std::nullopt;
    // The holes examined below point into this result, so it must outlive the loop.
    Snippet parsed = Snippet::parse(text, {}, MomentSource::now());
    std::vector<std::pair<int64_t, std::string>> order;
    for (const auto& [key, description] : *blanks) {
        // Ascending blank number; keys that are no number last, in key order.
        int64_t number = INT64_MAX;
        // Accepts digits with one optional leading sign; a sign alone is no number. Anything
        // refused keeps INT64_MAX and so sorts last.
        bool digits = !key.empty();
        std::size_t start = (!key.empty() && (key[0] == '+' || key[0] == '-')) ? 1 : 0;
        if (start == key.size()) digits = false;
        for (std::size_t i = start; i < key.size() && digits; ++i) digits = key[i] >= '0' && key[i] <= '9';
        // At most 18 digits always fit in 64 bits, so stoll cannot throw for range. Longer keys
        // are treated as no number.
        if (digits && key.size() - start <= 18) number = std::stoll(key);
        order.emplace_back(number, key);
    }
    // By number "2" comes before "10", which the map's text order would reverse. The sort must be
    // stable so that keys sharing INT64_MAX stay in key order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, key] : order) {
        const Blank& description = blanks->at(key);
        const Snippet::Hole* hole = nullptr;
        // Comparing the printed number with the key refuses other spellings: "01" and "+1" both
        // parse to 1 but find no hole, so they are reported as blanks the text does not have.
        if (number != INT64_MAX && std::to_string(number) == key) {
            for (const auto& h : parsed.holes) {
                if (h.id == number) hole = &h;
            }
        }
        if (!hole) return quoted(t) + " describes blank " + key + ", which its text does not have.";
        if (description.hint && (!lengthWithin(*description.hint, 1, 80) || !isOneLine(*description.hint)))
            return "A hint in " + quoted(t) + " is one line of up to 80 characters.";
        using K = Blank::Kind;
        bool lists = hole->options.has_value();
        std::optional<K> effective;
        std::string wordsFollow = "Words follow blank " + key + apostrophe + "s choices in " + quoted(t) +
                                  ", so it is a choice or many blank.";
        if (description.type) {
            K ty = *description.type;
            bool plainKind = ty == K::text || ty == K::paragraph || ty == K::date || ty == K::number;
            // A hole that isn't placed can only be a choice or many blank. This comes before the
            // tests on lists so that its sentence is the one returned.
            if ((plainKind || ty == K::optional) && !hole->placed) return wordsFollow;
            if (ty == K::optional && (lists || hole->fallback.empty()))
                return "Blank " + key + " in " + quoted(t) + " is an optional section, so its text holds words: ${" + key +
                       ":\xE2\x80\xA6}.";
            if (plainKind && lists)
                return "Blank " + key + " in " + quoted(t) + " lists choices, so it is a choice or many blank.";
            if ((ty == K::choice || ty == K::many) && !lists)
                return "Blank " + key + " in " + quoted(t) + " is a " + rawValue(ty) +
                       " blank, so its text lists choices: ${" + key + "|a,b|}.";
            // The kind after defaults, needed by the two tests below: without a stated type, a
            // format or an on switch is judged against choice or text, and so refused.
            effective = ty;
        } else if (lists) {
            effective = K::choice;
        } else if (hole->placed) {
            effective = K::text;
        } else {
            return wordsFollow;
        }
        if (description.format &&
            (effective != K::date || !lengthWithin(*description.format, 1, 40) || !isOneLine(*description.format)))
            return "Only a date blank has a format, of up to 40 characters (blank " + key + " in " + quoted(t) + ").";
        if (description.on && effective != K::optional)
            return "Only an optional section starts on or off (blank " + key + " in " + quoted(t) + ").";
    }
    return std::nullopt;
}

std::optional<std::string> Template::choiceProblem() const {
    // Pointers avoid copying the wordings; they stay valid because the template is not changed
    // during the call. The order decides which fault is reported: own text, variants, then
    // languages by key.
    std::vector<const std::string*> wordings = {&text};
    if (variants) {
        for (const auto& v : *variants) wordings.push_back(&v);
    }
    if (locales) {
        for (const auto& [key, value] : *locales) wordings.push_back(&value);  // keys ascend
    }
    for (const auto* wording : wordings) {
        auto problems = Snippet::choiceProblems(*wording);
        if (!problems.empty()) return quoted(trigger) + ": " + problems.front().sentence();
    }
    return std::nullopt;
}

}  // namespace moxel
