/*
 * Finds the font family meant by a piece of text, which may be a font control's label, a style
 * sheet value or a font file's name. Text from a control is cleaned of its trailing label,
 * compared whole, and then searched for a family name word by word; file names are matched by
 * their beginning. Candidates come from the caller's installed set and from a web font list, which
 * is parsed once from built-in text and can be replaced while the program runs. That replacement
 * is the only mutable shared state, and a mutex guards it; lookups work on copies.
 */
#include "Text/FontNames.h"

#include <unicode/regex.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// The subtraction relies on the list of boundaries having at least one entry, for empty text too;
// with none, the unsigned result would wrap to a huge count.
std::size_t characterCount(std::string_view text) { return graphemes::boundaries(text).size() - 1; }

// The scalar at byte `i` (U+FFFD for an invalid sequence) and the bytes it takes.
std::pair<UChar32, std::size_t> scalarAt(std::string_view text, std::size_t i) {
    // U8_NEXT moves `index` past at least one byte even when the sequence is invalid, so loops
    // that step by the returned width come to an end. `i` must lie inside the text.
    int32_t index = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(index) - i};
}

// Removes only plain spaces and tabs, not other Unicode white space. The result is a view into the
// caller's text and must not outlive it.
std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Empty pieces are dropped, so "Open  Sans" with two spaces gives the same two parts as with one,
// and blank text gives none.
std::vector<std::string> splitAtSpaces(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= s.size()) {
        auto end = s.find(' ', start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) parts.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Matches a bracketed group at the very end, with the white space around it. The group stops at
// its first ")", so "Menlo (A) (B)" loses only " (B)". Compiled once and shared; null if the
// pattern could not be compiled, in which case clean() just trims.
const icu::RegexPattern* trailingLabel() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(icu::UnicodeString(u"\\s*\\([^)]*\\)\\s*$"), 0, status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    return pattern.get();
}

// No value means that the shipped list applies. An empty set is different: it is a replacement
// under which no web family is known.
struct Replaced {
    std::mutex lock;
    std::optional<FontNames::Families> families;
};
// A local static, so the lock exists by the time of the first call, even one made while other
// globals are being set up.
Replaced& replaced() {
    static Replaced r;
    return r;
}

std::string withoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

}  // namespace

// Removes the label and trims what is left. "Default" says nothing about the font, so there the
// label is the answer: "Default (Helvetica Neue)" is first cut to "Default", then the name is
// taken from the brackets.
std::string FontNames::clean(std::string_view name) {
    std::string stripped(name);
    if (const auto* pattern = trailingLabel()) {
        UErrorCode status = U_ZERO_ERROR;
        auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(u, status));
        if (U_SUCCESS(status)) {
            // `stripped` is overwritten only once the replacement has succeeded; until then it
            // holds the full name, which serves as the fallback.
            icu::UnicodeString result = matcher->replaceAll(icu::UnicodeString(), status);
            if (U_SUCCESS(status)) {
                stripped.clear();
                result.toUTF8String(stripped);
            }
        }
    }
    std::string cleaned(trimSpacesAndTabs(stripped));
    if (cleaned != "Default") return cleaned;
    // Searches the original `name`, since the brackets are already gone from `cleaned`. It takes
    // all between the first "(" and the last ")", and a plain "Default" without brackets stays as
    // it is.
    auto open = name.find('(');
    auto close = name.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close)
        return std::string(name.substr(open + 1, close - open - 1));
    return "Default";
}

// Returns a whole copy, so callers can go on using it while another thread replaces the list. The
// lock covers only the copying; the shipped list, which is parsed on first use, is fetched outside
// it.
FontNames::Families FontNames::googleFamilies() {
    auto& r = replaced();
    std::optional<Families> copy;
    {
        std::lock_guard g(r.lock);
        copy = r.families;
    }
    if (copy) return std::move(*copy);
    return GoogleFontFamilies::shipped();
}

void FontNames::setGoogleFamilies(Families families) {
    auto& r = replaced();
    std::lock_guard g(r.lock);
    r.families = std::move(families);
}

void FontNames::useShippedGoogleFamilies() {
    auto& r = replaced();
    std::lock_guard g(r.lock);
    // Clearing the value, rather than storing a copy of the shipped names, is what makes
    // googleFamilies() fall back to them.
    r.families.reset();
}

bool FontNames::isFamily(const std::string& name, const Families& installed) {
    // The installed set is asked first because googleFamilies() copies the entire list.
    return installed.count(name) > 0 || googleFamilies().count(name) > 0;
}

// Tries the strictest reading first: the cleaned text as an exact family, then, for a control
// known to name a font, the cleaned text as an unknown but plausible name, and last the longest
// run of words that is a family. "Inter 14px" fails the first two and gives "Inter" from the
// third.
std::optional<std::string> FontNames::family(std::string_view text, const Families& installed, bool labeledFont) {
    std::string c = clean(text);
    // Empty text and text over 120 characters are given up at once, before the list is copied.
    if (c.empty() || characterCount(c) > 120) return std::nullopt;
    if (installed.count(c)) return c;
    // One copy serves the whole call, so both the exact test and the word search see the same
    // list.
    const Families known = googleFamilies();
    if (known.count(c)) return c;

    // Here a name in neither list may be returned. It must have at most four words and no numbers
    // or sentence punctuation, so a size such as "14 px" or a "Font: Inter" is left to the word
    // search below.
    if (labeledFont && splitAtSpaces(c).size() <= 4) {
        bool plain = true;
        for (std::size_t i = 0; i < c.size() && plain;) {
            auto [scalar, width] = scalarAt(c, i);
            // The limit to ASCII must come before the cast to char, which would cut U+012E down to
            // 2E and take it for a full stop.
            if (graphemes::isNumberScalar(scalar) ||
                (scalar < 0x80 && std::string_view(".:;!?").find(char(scalar)) != std::string_view::npos))
                plain = false;
            i += width;
        }
        if (plain) return c;
    }

    // Tokens of the text as given, split at spaces and punctuation.
    std::vector<std::string> tokens;
    std::string current;
    // Ends the current word, if there is one, so neighbouring separators make no empty tokens. The
    // clear() after the move is needed because a moved-from string has unspecified content.
    auto flush = [&] {
        if (!current.empty()) tokens.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        auto [scalar, width] = scalarAt(text, i);
        // Splits the text as given, not the cleaned one, so a family inside a label can still be
        // found: "Body (Inter)" is cleaned to "Body", but its tokens are "Body" and "Inter". The
        // last two codes are the curly double quotes.
        bool separator = scalar == ' ' || scalar == '.' || scalar == ',' || scalar == ':' || scalar == ';' ||
                         scalar == '(' || scalar == ')' || scalar == '"' || scalar == 0x201C || scalar == 0x201D;
        if (separator)
            flush();
        else
            current.append(text.substr(i, width));
        i += width;
    }
    flush();
    // Thirteen words or more are taken for running text, in which a family name would be a chance
    // match.
    if (tokens.size() >= 13) return std::nullopt;

    // Longer runs go first so that "Roboto Mono 12" gives "Roboto Mono" and not "Roboto"; among
    // runs of equal length the leftmost wins. Six words are enough for names such as "Edu AU VIC
    // WA NT Dots". With no tokens, m starts at 0 and the loop is skipped.
    for (std::size_t m = std::min<std::size_t>(tokens.size(), 6); m >= 1; --m) {
        for (std::size_t start = 0; start + m <= tokens.size(); ++start) {
            std::string joined = tokens[start];
            for (std::size_t k = start + 1; k < start + m; ++k) joined += " " + tokens[k];
            if (installed.count(joined)) return joined;
            if (known.count(joined)) return joined;
        }
    }
    return std::nullopt;
}

// Splits at commas outside quotes and drops the quotes. The value "Helvetica Neue", Arial,
// sans-serif gives three names, so generic families stay in the list and are left to the caller.
std::vector<std::string> FontNames::cssFamilies(std::string_view value) {
    std::vector<std::string> names;
    std::string current;
    // Holds the quote character that is open, or 0. Only the same character closes it, so an
    // apostrophe inside double quotes is part of the name.
    char quote = 0;
    auto finish = [&] {
        std::string name(trimSpacesAndTabs(current));
        if (!name.empty()) names.push_back(std::move(name));
        current.clear();
    };
    for (char ch : value) {
        if (quote) {
            if (ch == quote)
                quote = 0;
            else
                current += ch;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == ',') {
            finish();
        } else {
            current += ch;
        }
    }
    // The last name has no comma after it. Blank entries, as after a trailing comma, are dropped
    // by finish().
    finish();
    return names;
}

// Compares in lower case without spaces, so "OpenSans-Bold.ttf" becomes "opensans-bold" and begins
// with the key "opensans" of "Open Sans". The name returned is spelled as in `known`.
std::optional<std::string> FontNames::family(std::string_view fileName, const std::vector<std::string>& known) {
    std::string_view base = fileName;
    if (auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    // Cuts only the last extension. A dot in first place is kept, as cutting there would leave
    // nothing.
    if (auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    std::string stem = withoutSpaces(graphemes::lowercased(base));
    // Fonts made of pictures or mathematical glyphs are turned away, even if a known family
    // matches, when one of these words occurs anywhere in the name.
    for (const char* excluded : {"icon", "katex", "glyph", "emoji", "symbol", "awesome"})
        if (stem.find(excluded) != std::string::npos) return std::nullopt;

    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& family : known) {
        std::string key = withoutSpaces(graphemes::lowercased(family));
        // Keys of fewer than two characters are skipped, since a single letter would match the
        // start of far too many files.
        if (characterCount(key) < 2 || stem.compare(0, key.size(), key) != 0) continue;
        // The key must end where a word ends: "inter" matches "inter-bold" but not "interstate". A
        // digit may follow, as in "inter18pt".
        if (key.size() < stem.size() && graphemes::isLetterScalar(scalarAt(stem, key.size()).first)) continue;
        // The longest key wins whatever the order of `known`: for "Exo2-Bold.ttf" both "exo" (3)
        // and "exo2" (4) match, and "Exo 2" is chosen. On equal length the first one stays.
        if (key.size() > bestLength) {
            best = &family;
            bestLength = key.size();
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

// Percent-encodes each word and joins the words with "+", so "Open Sans" becomes "Open+Sans"
// whatever the number of spaces. A name that is empty or all spaces has no address. Nothing here
// checks that the family exists; isFamily() answers that.
std::optional<std::string> FontNames::googleCSSAddress(std::string_view family, bool axes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string joined;
    for (const auto& part : splitAtSpaces(family)) {
        std::string encoded;
        // The bytes must be unsigned: isalnum is undefined for negative values, and the shift
        // below has to give an index from 0 to 15. The byte C3 becomes "%C3".
        for (unsigned char byte : part) {
            if (std::isalnum(byte)) {
                encoded += static_cast<char>(byte);
            } else {
                encoded += '%';
                encoded += hex[byte >> 4];
                encoded += hex[byte & 0xF];
            }
        }
        if (!joined.empty()) joined += '+';
        joined += encoded;
    }
    if (joined.empty()) return std::nullopt;
    std::string address = "https://fonts.googleapis.com/css2?family=" + joined;
    // Asks for four styles as pairs of italic (0 or 1) and weight (400 or 700). They are listed in
    // ascending order, which the service requires.
    if (axes) address += ":ital,wght@0,400;0,700;1,400;1,700";
    return address;
}

// The text is parsed on the first call only, and the reference stays valid for the rest of the
// run. Going into a set, the names need not be sorted or unique in the text.
const std::set<std::string>& GoogleFontFamilies::shipped() {
    static const std::set<std::string> names = [] {
        // Repair any invalid bytes rather than reject the list.
        std::string text;
        // The trip through UTF-16 turns invalid bytes into U+FFFD, so damage spoils just the name
        // it falls in.
        icu::UnicodeString::fromUTF8(shippedText()).toUTF8String(text);
        auto list = parse(text);
        return std::set<std::string>(list.begin(), list.end());
    }();
    return names;
}

// Works on any line break that graphemes recognises, and keeps the order and any duplicates of the
// text.
std::vector<std::string> GoogleFontFamilies::parse(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Reads `start` by reference, so it has to be called before `start` moves on to the next line.
    // Trimming comes before the tests, which makes an indented "#" line a comment and a line of
    // spaces blank.
    auto take = [&](std::size_t end) {
        auto line = trimSpacesAndTabs(text.substr(start, end - start));
        if (!line.empty() && line.front() != '#' && characterCount(line) <= 80) names.emplace_back(line);
    };
    for (std::size_t i = 0; i < text.size();) {
        auto [scalar, width] = scalarAt(text, i);
        if (graphemes::isLineBreakScalar(scalar)) {
            take(i);
            start = i + width;
        }
        i += width;
    }
    // Takes a last line that has no break after it. When the text ends with a break, `start`
    // equals the size and nothing is left.
    if (start < text.size()) take(text.size());
    return names;
}

}  // namespace moxel
