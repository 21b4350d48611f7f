/*
 * Implements the parts of the settings store that do not depend on where entries are kept: value
 * comparison, readable descriptions and the lenient typed reads. Each typed read fetches one value
 * through the virtual object(), tests its kind and converts it, with the helpers in Reading doing
 * the number and text work. A store therefore gets all the reads by supplying object(). The reads
 * return copies, because the value they look into is local to the call.
 */
#include "Platform/Preferences.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <ostream>

namespace moxel {

PreferenceValue::PreferenceValue(const std::vector<std::string>& texts) {
    PreferenceList list;
    list.reserve(texts.size());
    for (const auto& text : texts) list.emplace_back(text);
    storage_ = std::move(list);
}

// Kinds are compared before payloads, so the integer 1 and the real 1.0 differ.
bool PreferenceValue::operator==(const PreferenceValue& other) const { return storage_ == other.storage_; }

namespace {

// Appends to one shared string and calls itself for the members of lists and tables, so nesting
// needs no temporary strings. Tables are sorted maps, so equal tables give their keys in the same
// order.
void describeInto(const PreferenceValue& value, std::string& out) {
    struct Visitor {
        std::string& out;
        void operator()(const std::string& text) const { out += "\"" + text + "\""; }
        void operator()(int64_t n) const { out += std::to_string(n); }
        void operator()(double d) const {
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            out.append(buffer, result.ptr);
            if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e16) out += ".0";
        }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(const PreferenceDate& date) const {
            out += "date(" + std::to_string(std::chrono::duration<double>(date.time_since_epoch()).count()) + ")";
        }
        void operator()(const PreferenceBytes& bytes) const {
            // Only the number of bytes is written, not their contents.
            out += "bytes(" + std::to_string(bytes.size()) + ")";
        }
        void operator()(const PreferenceList& list) const {
            out += "[";
            for (size_t i = 0; i < list.size(); ++i) {
                if (i) out += ", ";
                describeInto(list[i], out);
            }
            out += "]";
        }
        void operator()(const PreferenceTable& table) const {
            out += "{";
            bool first = true;
            for (const auto& [key, member] : table) {
                if (!first) out += ", ";
                first = false;
                out += "\"" + key + "\": ";
                describeInto(member, out);
            }
            out += "}";
        }
    };
    std::visit(Visitor{out}, value.storage());
}

// The conversions of the shared typed reads.
namespace Reading {

// A real number as text: whole values below 1e16 as integer digits, others in the shortest
// form that reads back as the same number.
std::string text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (std::trunc(value) == value && std::fabs(value) < 1e16) {
        // The integer cast below would lose the sign of negative zero.
        if (value == 0 && std::signbit(value)) return "-0";
        return std::to_string(static_cast<int64_t>(value));
    }
    char buffer[64];
    // Scientific form separates the shortest digits from the exponent, so the point can be placed
    // by hand. For 1234.5 it is "1.2345e+03": digits "12345" and exponent 3, which put the first
    // four digits before the point and give "1234.5".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);  // e.g. "-1.2345e+20"
    bool negative = scientific.front() == '-';
    if (negative) scientific.erase(0, 1);
    auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int exponent = std::atoi(scientific.c_str() + e + 1);

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            if (digits.size() <= static_cast<size_t>(exponent) + 1) {
                out += digits + std::string(exponent + 1 - digits.size(), '0');
            } else {
                out += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
            }
        } else {
            // 0.00012 has digits "12" and exponent -4, so three zeros follow the point. One power
            // lower, 0.000012 leaves this range and becomes "1.2e-05".
            out += "0." + std::string(-exponent - 1, '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    std::string magnitude = std::to_string(std::abs(exponent));
    // The exponent has at least two digits, so 5 is written "05".
    if (magnitude.size() < 2) magnitude = "0" + magnitude;
    return out + magnitude;
}

// A real number as a whole number: NaN gives 0, out-of-range values clamp, others truncate.
int64_t whole(double value) {
    // NaN must be caught first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // The bound is 2 to the 63rd, which a double holds exactly. The largest int64_t is one less
    // and has no exact double, so the test is >= against this bound and keeps the cast in range.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of a text; what follows is ignored.
double leadingNumber(const std::string& text) {
    // The prefix is scanned by hand because strtod also accepts forms such as "inf" and
    // hexadecimal. " 12.5kg" yields "12.5", "0x10" stops after "0", and "inf" has no digits and
    // gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitCount = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digitCount;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digitCount;
    }
    if (digitCount == 0) return 0.0;
    // An exponent counts only if it has digits: "2e3x" reads as 2000, while "3em" leaves i before
    // the "e" and reads as 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t exponentStart = j;
        while (j < text.size() && isDigit(text[j])) ++j;
        if (j > exponentStart) i = j;
    }
    std::string number = text.substr(start, i - start);
    // The C locale keeps "." as the decimal point whatever locale the process has set. It is
    // created once and kept for later calls.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    double value = strtod_l(number.c_str(), &end, cLocale);
    if (end != number.c_str() + number.size()) return 0.0;
    return value;
}

// Stored text as a whole number: leading Unicode white space skipped, then exactly an
// optional sign and ASCII digits within range; anything else gives 0.
int64_t wholeFromText(const std::string& text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        int32_t next = i;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // Malformed UTF-8 gives a negative c and ends the skipping. Its bytes stay in the rest,
        // where the digit test rejects them.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        i = next;
    }
    std::string_view rest(text.data() + i, text.size() - i);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // The emptiness test is needed because all_of is true for an empty range, as when the text is
    // only "-". A second sign or any trailing character also gives 0.
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), isDigit)) return 0;
    // from_chars takes a minus but no plus, so "+42" is parsed as "42". The minus goes back on
    // before parsing, so that the lowest int64_t, whose magnitude does not fit when positive, is
    // still read.
    std::string signedDigits = (negative ? "-" : "") + std::string(rest);
    int64_t value = 0;
    auto result = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Digits out of range give 0 here, whereas whole() clamps reals.
    if (result.ec != std::errc() || result.ptr != signedDigits.data() + signedDigits.size()) return 0;
    return value;
}

}  // namespace Reading
}  // namespace

std::string describe(const PreferenceValue& value) {
    std::string out;
    describeInto(value, out);
    return out;
}

void PrintTo(const PreferenceValue& value, std::ostream* os) { *os << describe(value); }

bool Preferences::objectIsForced(const std::string&) const { return false; }

std::optional<std::string> Preferences::string(const std::string& key) const {
    // All kind tests below look at this one fetched value, so a write from another thread cannot
    // change it between them.
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* text = value->text()) return *text;
    if (auto* b = value->boolean()) return std::string(*b ? "1" : "0");
    if (auto* n = value->integer()) return std::to_string(*n);
    // The real 2.0 reads as "2" and 2.5 as "2.5". Dates, bytes, lists and tables give nothing.
    if (auto* d = value->real()) return Reading::text(*d);
    return std::nullopt;
}

std::optional<std::vector<std::string>> Preferences::stringArray(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    auto* list = value->list();
    if (!list) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (const auto& element : *list) {
        auto* text = element.text();
        // One element that is not text refuses the whole list, even a number that string() would
        // convert. An empty list gives an empty vector, not nothing.
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

std::optional<PreferenceList> Preferences::array(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* list = value->list()) return *list;
    return std::nullopt;
}

std::optional<PreferenceTable> Preferences::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* table = value->table()) return *table;
    return std::nullopt;
}

std::optional<PreferenceBytes> Preferences::data(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* bytes = value->bytes()) return *bytes;
    return std::nullopt;
}

bool Preferences::boolValue(const std::string& key) const {
    auto value = object(key);
    if (!value) return false;
    if (auto* b = value->boolean()) return *b;
    if (auto* n = value->integer()) return *n != 0;
    // Written as a negated equality, so NaN counts as true, like every other real but zero.
    if (auto* d = value->real()) return !(*d == 0);
    if (auto* text = value->text()) {
        if (*text == "1") return true;
        std::string lower = *text;
        // Only ASCII letters are lowered, so "YES" and "True" are true in any locale. Other texts,
        // such as "on" or "2", are false.
        for (auto& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return lower == "yes" || lower == "true";
    }
    return false;
}

int64_t Preferences::integer(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto* n = value->integer()) return *n;
    if (auto* b = value->boolean()) return *b ? 1 : 0;
    if (auto* d = value->real()) return Reading::whole(*d);
    // Text must be a whole number to its end: "12.5" gives 0 here but 12.5 from doubleValue(),
    // while the real 12.5 gives 12.
    if (auto* text = value->text()) return Reading::wholeFromText(*text);
    return 0;
}

double Preferences::doubleValue(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0.0;
    if (auto* d = value->real()) return *d;
    // Integers beyond 2 to the 53rd may be rounded.
    if (auto* n = value->integer()) return static_cast<double>(*n);
    if (auto* b = value->boolean()) return *b ? 1.0 : 0.0;
    if (auto* text = value->text()) return Reading::leadingNumber(*text);
    return 0.0;
}

}  // namespace moxel
