/*
 * Cuts the text around a caret down to fixed budgets without splitting characters. A UTF-8
 * document is first narrowed to a window and converted to UTF-16, then the UTF-16 constructor
 * picks ranges around the caret, and the four-field constructor applies the final budgets. Each
 * stage takes more than the next one keeps, so the last stage can tell that text was cut and move
 * the prefix to a stable start. Offsets are in UTF-16 units at the public interface but in bytes
 * inside UTF-8 strings, so every step between them converts explicitly.
 */
#include "Completion/TextContext.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <memory>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// Length of a character in UTF-16 units, from its UTF-8 bytes.
int64_t unitsOf(std::string_view text, std::size_t start, std::size_t end) {
    int64_t units = 0;
    for (std::size_t i = start; i < end; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes add nothing; a lead byte from 0xF0 up begins a four-byte scalar,
        // which UTF-16 stores as a surrogate pair. So "é" counts 1 and an emoji scalar 2.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// A modulus of 1 accepts the first match. A larger one accepts a match only when the hash of the
// 24 units before its end is divisible by it, so about one boundary in that many is chosen.
struct Boundary {
    std::unique_ptr<icu::RegexPattern> pattern;
    uint32_t modulus;
};

// Preferred boundaries for a stable start, built once and shared read-only.
const std::array<Boundary, 4>& boundaries() {
    static const std::array<Boundary, 4> table = [] {
        auto compile = [](const char* source) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parse;
            std::unique_ptr<icu::RegexPattern> p(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parse, status));
            if (U_FAILURE(status)) std::abort();
            return p;
        };
        // The order is the order of preference, as stableStart tries a later pattern only when the
        // earlier ones gave no usable match. The full-width sentence marks need no white space
        // after them, unlike the others.
        return std::array<Boundary, 4>{
            Boundary{compile("\\n[ \\t]*\\n"), 1},
            Boundary{compile("\\n"), 8},
            Boundary{compile("[.!?…][\"'”’)\\]]*\\s+|[。！？]"), 4},
            Boundary{compile("\\s+"), 32},
        };
    }();
    return table;
}

// Mixes in a whole UTF-16 unit per round, not a byte, so results differ from the usual byte-wise
// FNV-1a. Unsigned overflow wraps, as the hash requires.
uint32_t fnv1a(const char16_t* units, int32_t count) {
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < count; ++i) {
        hash ^= static_cast<uint32_t>(units[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Byte offset of the first `units` UTF-16 units of `text` (at a scalar boundary at or after).
std::size_t byteOffsetOfUnits(std::string_view text, int64_t units) {
    std::size_t i = 0;
    int64_t seen = 0;
    while (i < text.size() && seen < units) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A surrogate pair is never split: asking for 1 unit of text that starts with an emoji
        // scalar returns 4 bytes. The min below keeps a truncated last sequence inside the text.
        seen += length == 4 ? 2 : 1;
        i = std::min(text.size(), i + length);
    }
    return i;
}

std::string toUTF8(std::u16string_view text) {
    std::string out;
    // The false flag marks the text as not zero-terminated; this constructor borrows the buffer
    // without copying it.
    icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

}  // namespace

std::string TextContext::boundedPrefix(std::string_view text, int64_t utf16, int64_t utf8) {
    if (utf16 <= 0 || utf8 <= 0) return {};
    // UTF-8 never uses fewer bytes than UTF-16 uses units, so a byte size within both limits
    // settles it without a scan.
    if (static_cast<int64_t>(text.size()) <= std::min(utf16, utf8)) return std::string(text);
    int64_t units = 0, bytes = 0;
    std::size_t kept = 0;
    graphemes::forEach(text, [&](std::size_t s, std::size_t e) {
        int64_t u = unitsOf(text, s, e), b = static_cast<int64_t>(e - s);
        // Stops at the first character that breaks either budget, even if a smaller one follows.
        // For "aé😀" with 3 units and 10 bytes, the emoji would make 4 units, so "aé" is kept.
        if (units + u > utf16 || bytes + b > utf8) return false;
        units += u;
        bytes += b;
        kept = e;
        return true;
    });
    return std::string(text.substr(0, kept));
}

std::string TextContext::boundedSuffix(std::string_view text, int64_t utf16, int64_t utf8) {
    if (utf16 <= 0 || utf8 <= 0) return {};
    if (static_cast<int64_t>(text.size()) <= std::min(utf16, utf8)) return std::string(text);
    int64_t units = 0, bytes = 0;
    // Starts at the end, so a last character that is too big on its own gives an empty result.
    std::size_t from = text.size();
    graphemes::forEachBackward(text, [&](std::size_t s, std::size_t e) {
        int64_t u = unitsOf(text, s, e), b = static_cast<int64_t>(e - s);
        if (units + u > utf16 || bytes + b > utf8) return false;
        units += u;
        bytes += b;
        from = s;
        return true;
    });
    return std::string(text.substr(from));
}

// Chooses the cut by the text just before a boundary, not by its position. When the caller's
// window slides forward as the user types, the same boundary tends to win again, so the start
// stays put instead of moving with each character.
std::string TextContext::stableStart(std::string_view text, int64_t within) {
    if (text.empty() || within <= 0) return std::string(text);
    // Only the first `within` units are searched; convert a little more to tell whether the
    // text goes on past them.
    std::size_t head = byteOffsetOfUnits(text, within + 1);
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(head)));
    bool longer = head < text.size() || units.length() > within;
    int32_t limit = static_cast<int32_t>(std::min<int64_t>(within, units.length()));
    // A boundary at the very end would leave nothing, so it is skipped below. In "ab\n" with
    // within 10, the match ends at 3, equal to the length, and the text stays unchanged. If text
    // continues past the searched part, no such limit applies.
    int64_t length = longer ? INT64_MAX : units.length();
    const char16_t* buffer = units.getBuffer();

    for (const Boundary& boundary : boundaries()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(boundary.pattern->matcher(units, status));
        if (U_FAILURE(status)) continue;
        matcher->region(0, limit, status);
        std::optional<int32_t> firstKept;
        std::optional<int32_t> chosen;
        while (matcher->find(status) && U_SUCCESS(status)) {
            int32_t end = matcher->end(status);
            if (end >= length) continue;
            if (!firstKept) firstKept = end;
            if (boundary.modulus < 2) break;
            // Too few units precede this match to hash, so it can serve only as the fallback
            // firstKept.
            if (end < 24) continue;
            if (fnv1a(buffer + end - 24, 24) % boundary.modulus == 0) {
                chosen = end;
                break;
            }
        }
        if (!firstKept) continue;
        // When no hash qualifies, the first usable match of this pattern wins over moving on to a
        // less preferred pattern.
        int32_t end = chosen.value_or(*firstKept);
        std::string cut;
        // Converts the UTF-16 cut back to a byte offset by measuring the removed start in UTF-8.
        // This relies on well-formed input, which converts back to the same bytes.
        units.tempSubString(0, end).toUTF8String(cut);
        return std::string(text.substr(cut.size()));
    }
    return std::string(text);
}

TextContext::TextContext(std::string_view prefix, std::string_view suffix,
                         std::string_view clipboard, std::string_view nearby) {
    std::string cut = boundedSuffix(prefix, prefixUTF16Limit, prefixUTF8Limit);
    // Only a cut prefix is moved; an uncut one already begins where the caller's text begins.
    this->prefix = cut.size() != prefix.size() ? stableStart(cut, stableStartDistance) : std::move(cut);
    this->suffix = boundedPrefix(suffix, suffixUTF16Limit, suffixUTF8Limit);
    this->clipboard = boundedPrefix(clipboard, clipboardUTF16Limit, clipboardUTF8Limit);
    this->nearby = boundedSuffix(nearby, nearbyUTF16Limit, nearbyUTF8Limit);
}

TextContext::TextContext(std::u16string_view document, int64_t cursorUTF16) {
    int64_t length = static_cast<int64_t>(document.size());
    int64_t caret = std::clamp<int64_t>(cursorUTF16, 0, length);
    // The lookaround makes a longer prefix exceed its budget: 8192 + 64 = 8256 units. The final
    // constructor then sees a real cut and looks for a stable start; with exactly 8192 units it
    // could take the prefix for complete.
    int64_t start = std::max<int64_t>(0, caret - (prefixUTF16Limit + captureLookaround));
    int64_t end = caret + std::min<int64_t>(suffixUTF16Limit + captureLookaround, length - caret);

    // Widen to whole characters with a character break iterator over the document in place.
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, document.data(), length, &status);
    // Kept per thread because an iterator holds a current position and text. It still refers to
    // the previous document here, so setText must come before any query.
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (it && U_SUCCESS(status)) {
        it->setText(&utext, status);
        // Ranges only grow outwards, and the caret itself is not moved, even inside a character.
        // If the iterator is unavailable, the plain ranges are used.
        if (start > 0 && start < caret && !it->isBoundary(static_cast<int32_t>(start))) {
            int32_t before = it->preceding(static_cast<int32_t>(start));
            if (before != icu::BreakIterator::DONE) start = before;
        }
        if (end < length && end > caret && !it->isBoundary(static_cast<int32_t>(end))) {
            int32_t after = it->following(static_cast<int32_t>(end));
            end = after == icu::BreakIterator::DONE ? length : after;
        }
    }
    utext_close(&utext);
    *this = TextContext(toUTF8(document.substr(start, caret - start)),
                        toUTF8(document.substr(caret, end - caret)), {}, {});
}

TextContext::TextContext(std::string_view document, int64_t cursorUTF16) {
    std::size_t caretByte = byteOffsetOfUnits(document, std::max<int64_t>(0, cursorUTF16));
    // Counted again from the byte offset, because a caret past the end or inside a surrogate pair
    // has been moved to a scalar boundary.
    int64_t caretUnits = graphemes::utf16Units(document.substr(0, caretByte));
    // The window around the caret that the budgets and the widening can reach (a character
    // is at most a few dozen units; the budgets bound the rest).
    constexpr int64_t margin = 1024;
    int64_t beforeUnits = prefixUTF16Limit + captureLookaround + margin;
    std::size_t from = caretByte;
    // Units are added only at a lead byte, so the walk stops at the start of a scalar and not
    // inside one.
    for (int64_t seen = 0; from > 0 && seen < beforeUnits;) {
        --from;
        auto byte = static_cast<unsigned char>(document[from]);
        if ((byte & 0xC0) != 0x80) seen += byte >= 0xF0 ? 2 : 1;
    }
    std::size_t to = caretByte + byteOffsetOfUnits(document.substr(caretByte),
                                                   suffixUTF16Limit + captureLookaround + margin);
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(document.data() + from, static_cast<int32_t>(to - from)));
    // Rebases the caret to the window. In an ASCII document with the caret at 20000, the window
    // starts at 20000 - 9280 = 10720, so the caret becomes 9280.
    int64_t caretInWindow = caretUnits - graphemes::utf16Units(document.substr(0, from));
    *this = TextContext(std::u16string_view(units.getBuffer(), static_cast<std::size_t>(units.length())),
                        caretInWindow);
}

TextContext::CaptureRanges TextContext::captureRanges(int64_t cursorUTF16, int64_t documentUTF16) {
    int64_t caret = std::clamp<int64_t>(cursorUTF16, 0, std::max<int64_t>(0, documentUTF16));
    int64_t start = std::max<int64_t>(0, caret - (prefixUTF16Limit + captureLookaround));
    int64_t after = std::min<int64_t>(suffixUTF16Limit + captureLookaround,
                                      std::max<int64_t>(0, documentUTF16 - caret));
    // Each pair is a start and a length. Cursor 10000 in 11000 units gives {1744, 8256} and
    // {10000, 1000}. These ranges are not widened to whole characters.
    return {{start, caret - start}, {caret, after}};
}

std::string TextContext::following() const {
    std::optional<std::size_t> breakAt;
    graphemes::forEach(suffix, [&](std::size_t s, std::size_t) {
        if (graphemes::isLineBreakScalar(graphemes::firstScalar(std::string_view(suffix).substr(s)))) {
            breakAt = s;
            return false;
        }
        return true;
    });
    if (!breakAt) return {};
    // Trimming removes the break itself and blank lines after it, so " end.\n\nNext" gives "Next".
    std::string_view rest = graphemes::trimSpacesAndLineBreaks(std::string_view(suffix).substr(*breakAt));
    return boundedPrefix(rest, followingUTF16Limit, followingUTF8Limit);
}

bool operator==(const TextContext& a, const TextContext& b) {
    // Composed and decomposed forms of "é" compare equal, so equal contexts may differ in bytes
    // and length.
    return graphemes::equivalent(a.prefix, b.prefix) && graphemes::equivalent(a.suffix, b.suffix) &&
           graphemes::equivalent(a.clipboard, b.clipboard) && graphemes::equivalent(a.nearby, b.nearby);
}

}  // namespace moxel
