/*
 * Builds the GBNF grammar that a model reply must follow and keeps the same word-boundary rules as
 * a small state machine in the application. Both sides draw on three class strings: grammar()
 * pastes them into its rules as text, while scalarRanges() parses them into the ranges that
 * junctionAfter() and reading() test. A change to a class therefore moves both sides at once, but
 * a change to a hyphen rule has to be made in reading() and grammar() alike.
 */
#include "Completion/BuiltInRequestGrammar.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>

namespace moxel::BuiltInRequest {

// Raw strings: the escapes stay as backslash text for the grammar, and here only readItem()
// decodes them.
const std::string_view letterClass =
    R"(a-zA-Z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u0386\u0388-\u03FF\u0400-\u0481\u048A-\u052F\u1E00-\u1EFF)";
// These count as part of a word but may not follow a hyphen: reading() refuses "covid-19" at the
// 1.
const std::string_view wordMarkClass = R"(0-9\u0300-\u036F)";
// The hyphen is absent because it has rules of its own; grammar() adds it to the excluded set as
// \x2D.
const std::string_view blockedClass =
    R"(*_()\[\]<>{}=\u2010-\u2015\u2212\u200D\uFE0F\u2300-\u23FF\u2600-\u27BF\u2B00-\u2BFF\U0001F000-\U0001FAFF)";

std::u32string scalars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves on even over ill-formed bytes, so the loop ends, and reports them as a
        // negative value.
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

namespace {

std::optional<char32_t> hexValue(const std::u32string& s, size_t from, size_t digits) {
    if (from + digits > s.size()) return std::nullopt;
    char32_t value = 0;
    for (size_t k = from; k < from + digits; ++k) {
        const char32_t c = s[k];
        char32_t d;
        if (c >= U'0' && c <= U'9') d = c - U'0';
        else if (c >= U'a' && c <= U'f') d = c - U'a' + 10;
        else if (c >= U'A' && c <= U'F') d = c - U'A' + 10;
        else return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

// Reads one item at `i` and moves `i` past it.
char32_t readItem(const std::u32string& s, size_t& i) {
    const char32_t c = s[i];
    // A backslash with nothing after it stands for itself. The caller must ensure that `i` is
    // inside the text.
    if (c != U'\\' || i + 1 >= s.size()) {
        ++i;
        return c;
    }
    const char32_t kind = s[i + 1];
    size_t digits = 0;
    if (kind == U'u') digits = 4;
    else if (kind == U'U') digits = 8;
    else if (kind == U'x') digits = 2;
    if (digits == 0) {
        i += 2;
        return kind;
    }
    if (auto value = hexValue(s, i + 2, digits)) {
        i += 2 + digits;
        return *value;
    }
    // Without enough hex digits the escape yields just its letter, and what follows is read as
    // separate items.
    i += 2;
    return kind;
}

bool inRanges(const std::vector<ScalarRange>& ranges, char32_t scalar) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const ScalarRange& r) { return r.contains(scalar); });
}

std::string escapedLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Bytes of multi-byte characters are 0x80 or higher and pass through unchanged; a
                // control byte such as 1 becomes \x01, which with its terminator fills the
                // five-byte buffer.
                if (byte < 0x20 || byte == 0x7F) {
                    char buffer[5];
                    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

}  // namespace

std::vector<ScalarRange> scalarRanges(std::string_view classBody) {
    const std::u32string s = scalars(classBody);
    std::vector<ScalarRange> ranges;
    size_t i = 0;
    while (i < s.size()) {
        const char32_t first = readItem(s, i);
        // A hyphen forms a range only when something follows it: "a-z" gives one range, "a-" gives
        // the two single scalars a and hyphen.
        if (i + 1 < s.size() && s[i] == U'-') {
            ++i;
            const char32_t second = readItem(s, i);
            // A reversed range shrinks to its first scalar, so lower never exceeds upper.
            ranges.push_back({first, std::max(first, second)});
        } else {
            ranges.push_back({first, first});
        }
    }
    return ranges;
}

const std::vector<ScalarRange>& letterRanges() {
    static const std::vector<ScalarRange> ranges = scalarRanges(letterClass);
    return ranges;
}

const std::vector<ScalarRange>& wordMarkRanges() {
    static const std::vector<ScalarRange> ranges = scalarRanges(wordMarkClass);
    return ranges;
}

const std::vector<ScalarRange>& blockedRanges() {
    static const std::vector<ScalarRange> ranges = scalarRanges(blockedClass);
    return ranges;
}

bool isInWord(char32_t scalar) {
    return inRanges(letterRanges(), scalar) || inRanges(wordMarkRanges(), scalar);
}

Junction junctionAfter(std::string_view text) {
    const std::u32string s = scalars(text);
    if (s.empty()) return Junction::other;
    const char32_t last = s.back();
    if (last != U'-') return isInWord(last) ? Junction::word : Junction::other;
    // Only a hyphen after a letter demands a letter next: "well-" gives hyphen, while "3-" gives
    // other and leaves a digit free to follow.
    if (s.size() >= 2 && inRanges(letterRanges(), s[s.size() - 2])) return Junction::hyphen;
    return Junction::other;
}

// Empty text returns `from` unchanged. From word, "-known" passes through hyphen and ends in word;
// a text that stops right after a hyphen is still accepted and returns hyphen, so a later piece
// can supply the letter.
std::optional<Junction> reading(Junction from, std::string_view text) {
    Junction state = from;
    for (const char32_t s : scalars(text)) {
        if (inRanges(blockedRanges(), s)) return std::nullopt;
        if (state == Junction::hyphen) {
            if (!inRanges(letterRanges(), s)) return std::nullopt;
            state = Junction::word;
            continue;
        }
        if (s == U'-') {
            if (state == Junction::other) return std::nullopt;
            state = Junction::hyphen;
            continue;
        }
        state = isInWord(s) ? Junction::word : Junction::other;
    }
    return state;
}

// `from` must describe the point after `forced`, since the lead follows the forced literal: after
// a word hyphen groups may come at once, after a hyphen a letter must come first, and otherwise a
// hyphen cannot come next.
std::string grammar(std::string_view forced, Junction from) {
    const std::string letters = "[" + std::string(letterClass) + "]";
    const std::string hyphenGroup = "(\"-\" " + letters + ")";
    std::string lead;
    switch (from) {
        case Junction::word: lead = " " + hyphenGroup + "*"; break;
        case Junction::hyphen: lead = " " + letters + " " + hyphenGroup + "*"; break;
        case Junction::other: break;
    }
    std::string text = "root ::= \"" + escapedLiteral(forced) + "\"" + lead + " rest\n";
    // A hyphen is matched only inside a group that ties it to an in-word character before and a
    // letter after. In "well-known" the second l takes "-k" with it, and the other letters match
    // singly.
    text += "rest ::= ([^" + std::string(blockedClass) + "\\x2D] | [" + std::string(letterClass) +
            std::string(wordMarkClass) + "] " + hyphenGroup + "+)*";
    return text;
}

// Undoes rawValue(); a new slot needs a case here as well as its entry in allSlots.
std::optional<Slot> slotFromRawValue(int rawValue) {
    switch (rawValue) {
        case 0: return Slot::reading;
        case 1: return Slot::plainReading;
        default: return std::nullopt;
    }
}

}  // namespace moxel::BuiltInRequest
