/*
 * Works on text in three forms: grapheme clusters for counting, escaping and splitting lines,
 * decoded scalars for white-space and control tests, and ICU's UTF-16 strings for letter case and
 * patterns. characters() feeds the cluster functions and hands out views into the caller's buffer,
 * while most others return strings of their own. The only lasting state is the table of compiled
 * patterns, built on the first call of matches() and only read afterwards.
 */
#include "Text/TemplateText.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "Platform/Graphemes.h"
#include "Text/IcuLocale.h"
#include "Text/SearchText.h"

namespace moxel::templatetext {

// The pieces are views into `text`, so its buffer must outlive them; a temporary string passed
// here leaves them dangling once the statement ends.
std::vector<std::string_view> characters(std::string_view text) {
    // ASCII text without CR needs no break iterator: every byte is a character.
    bool simple = true;
    // CR is ruled out because CR LF forms one cluster: "a\r\nb" has three characters, but a split
    // by bytes would give four.
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            simple = false;
            break;
        }
    }
    if (simple) {
        std::vector<std::string_view> out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
        return out;
    }
    return graphemes::split(text);
}

std::size_t count(std::string_view text) { return characters(text).size(); }

// Each entry adds one character's length to the entry before. The characters "a", "😀", "b" give 0,
// 1, 3, 4: the last entry is the length of the whole text, and an empty list still gives one 0.
std::vector<int64_t> utf16Offsets(const std::vector<std::string_view>& chars) {
    std::vector<int64_t> table;
    table.reserve(chars.size() + 1);
    table.push_back(0);
    for (auto c : chars) table.push_back(table.back() + utf16Length(c));
    return table;
}

// Counts from the bytes alone, without decoding, and so relies on valid UTF-8. Continuation bytes
// (10xxxxxx) add nothing: "€" has three bytes and counts 1, while "😀" begins with 0xF0, passes
// both tests and counts 2.
int64_t utf16Length(std::string_view text) {
    int64_t units = 0;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) units += 1;  // a lead byte
        if ((b & 0xF8) == 0xF0) units += 1;  // four-byte sequences are surrogate pairs
    }
    return units;
}

// Takes the half-open range from `from` to `to`. An end beyond the list is cut to its size, and an
// empty or reversed range gives an empty string.
std::string joined(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
    return out;
}

char32_t firstScalar(std::string_view text) { return graphemes::firstScalar(text); }

bool isLineBreak(std::string_view character) {
    return !character.empty() && graphemes::isLineBreakScalar(firstScalar(character));
}

bool isWhiteSpaceScalar(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// The no-break space U+00A0 is a space separator and counts here; a line feed is a control
// character and does not, so trimHorizontal() stops at line ends.
bool isHorizontalSpace(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isControlScalar(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

// The Alphabetic property also takes in marks such as dependent vowel signs, which are not of a
// letter category. The mask adds decimal digits, letter numbers and other numbers such as "½".
bool isLetterOrNumberScalar(char32_t c) {
    auto s = static_cast<UChar32>(c);
    return u_isUAlphabetic(s) || (U_GET_GC_MASK(s) & U_GC_N_MASK) != 0;
}

bool hasControl(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // decode() moves `i` past the scalar it reads, which is what carries this loop forward.
        if (isControlScalar(graphemes::decode(text, i))) return true;
    }
    return false;
}

bool isFreeText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (c != '\n' && c != '\t' && isControlScalar(c)) return false;
    }
    return true;
}

// Only one-byte characters are looked up, so `special` works as a set of ASCII characters: "a*b"
// with "*" becomes "a\*b". A backslash in the text is doubled only if `special` lists it.
std::string escaped(std::string_view text, std::string_view special) {
    std::string out;
    for (auto c : characters(text)) {
        if (c.size() == 1 && special.find(c[0]) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string trimHorizontal(std::string_view text) {
    return std::string(graphemes::trim(text, [](char32_t c) { return isHorizontalSpace(c); }));
}

std::string trimWhiteSpaceAndLineBreaks(std::string_view text) {
    return std::string(graphemes::trim(text, [](char32_t c) {
        return isWhiteSpaceScalar(c) || graphemes::isLineBreakScalar(c);
    }));
}

std::vector<std::string> whiteSpaceWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = graphemes::decode(text, i);
        if (isWhiteSpaceScalar(c)) {
            // A moved-from string has an unspecified value, so the clear() that follows is needed
            // before the next word is gathered.
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(start, i - start));
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (auto c : characters(text)) {
        if (isLineBreak(c)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

namespace {

// ICU puts U+FFFD in place of malformed UTF-8, so such input does not come back byte for byte from
// a round trip through utf8().
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string lowercased(std::string_view text, const std::string& locale) {
    auto s = unicode(text);
    s.toLower(icuLocale(locale));
    return utf8(s);
}

// The result can differ in length from the input ("ß" becomes "SS"), so offsets taken before the
// change no longer fit.
std::string uppercased(std::string_view text, const std::string& locale) {
    auto s = unicode(text);
    s.toUpper(icuLocale(locale));
    return utf8(s);
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // For pure ASCII the root locale changes only A to Z, so this shortcut gives ICU's result
    // without converting to UTF-16 and back.
    if (ascii) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        return out;
    }
    auto s = unicode(text);
    s.toLower(icu::Locale::getRoot());
    return utf8(s);
}

std::string folded(std::string_view text) { return SearchText::fold(text, false); }

// Full folding can match texts of different length, such as "Straße" and "STRASSE". Nothing is
// normalised, so a composed "é" and an "e" with a combining accent stay different here;
// equivalent() covers that case.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

bool equivalent(std::string_view a, std::string_view b) { return graphemes::equivalent(a, b); }

// Walks both names together, taking a whole run of digits as one step where both have a digit:
// "file2" comes before "file10" because 2 is less than 10.
bool standardLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
            while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
            std::string na(a.substr(i, ei - i)), nb(b.substr(j, ej - j));
            // For a run of zeros find_first_not_of() returns npos; min() cuts that to the size and
            // the run becomes empty, which sorts below any other number.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare correctly as text. No conversion to an integer takes place, so long runs
            // cannot overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            // Runs of equal value are passed over whatever their zeros, so "a01" and "a1" are
            // equal in this order: neither is less.
            i = ei;
            j = ej;
            continue;
        }
        char ca = a[i], cb = b[j];
        if (ca >= 'A' && ca <= 'Z') ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = char(cb - 'A' + 'a');
        // Compared as unsigned, bytes of non-ASCII letters sort after all ASCII ones; only A to Z
        // are compared without case.
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    // At least one name is used up here, so a name that is the beginning of the other comes first.
    return a.size() - i < b.size() - j;
}

namespace {

// The enum value is the index, so `sources` must keep the order of Pattern, and a new pattern
// needs both array sizes raised. The static is initialised once, even when threads make the first
// call together.
const icu::RegexPattern& compiled(Pattern pattern) {
    static const std::array<std::unique_ptr<icu::RegexPattern>, 6> patterns = [] {
        const char* sources[] = {
            "[a-z0-9-]{1,40}",
            "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
            "[a-z]{2,3}(-[A-Za-z0-9]{2,8})*",
            "[a-z0-9]+([.-][a-z0-9]+)+",
            "[0-9]+\\.[0-9]+\\.[0-9]+",
            "[a-z][a-z0-9-]{0,30}",
        };
        std::array<std::unique_ptr<icu::RegexPattern>, 6> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError error;
            out[i].reset(icu::RegexPattern::compile(icu::UnicodeString(sources[i]), 0, error, status));
            // A source that does not compile ends the process at first use, so the dereference
            // below never meets a null entry.
            if (U_FAILURE(status)) std::abort();
        }
        return out;
    }();
    return *patterns[static_cast<std::size_t>(pattern)];
}

}  // namespace

bool matches(Pattern pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = unicode(text);  // the matcher keeps a reference to it
    // A matcher holds the state of one match, so each call makes its own while the compiled
    // pattern is shared.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled(pattern).matcher(input, status));
    if (U_FAILURE(status)) return false;
    // The whole text: a line break at its end is not passed over.
    bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

}  // namespace moxel::templatetext
