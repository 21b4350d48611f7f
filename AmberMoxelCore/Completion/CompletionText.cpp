/*
 * Turns a model's raw reply into text that can be offered at the caret, and measures how much of
 * it one word acceptance takes. The full shaping in offered runs in a fixed order: tidy spaces,
 * refuse template tags, cut an end that repeats the text after the caret, tidy again, then fit the
 * case. Counting words, limiting them and limiting length all walk the text through nextSegment,
 * so they agree on where one acceptance ends. The only state kept between calls is the compiled
 * patterns.
 */
#include "Completion/CompletionText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/Graphemes.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Text/SentenceCase.h"

namespace moxel::CompletionText {

namespace {

constexpr std::u32string_view bulletMarks = U"•·∙●○◦▪▫‣⁃";
// The same marks appear in closingSpacePattern, which deletes spaces before them, while separator
// adds none before them. The two lists must change together.
constexpr std::u32string_view closingPunctuation = U".,!?;:%)]}。！？、，；：）】》」』";
constexpr std::u32string_view wordEndMarks = U".,!?;:。！？";
constexpr std::array<std::string_view, 7> artefactWords{
    "cursor", "completed", "completion", "fim_prefix", "fim_suffix", "fim_middle", "endoftext"};

// Callers keep the result in a function-local static, so a pattern is compiled once, on first use,
// even when threads race. A pattern that does not compile stops the process.
const icu::RegexPattern& compiled(const char* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse;
    icu::RegexPattern* p = icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parse, status);
    if (U_FAILURE(status)) std::abort();
    return *p;  // constant patterns live for the whole process
}

const icu::RegexPattern& closingSpacePattern() {
    static const icu::RegexPattern& p = compiled(" +([.,!?;:%\\)\\]\\}。！？、，；：）】》」』])");
    return p;
}
// Matches lower-case names only, so containsPromptArtifact lowercases first. The word boundary
// lets "<cursory" through, and the optional ">" catches a tag whose end has not arrived.
const icu::RegexPattern& artefactTagPattern() {
    static const icu::RegexPattern& p = compiled(
        "</?\\s*(cursor|completed|completion|fim_prefix|fim_suffix|fim_middle|endoftext)\\b[^>]*>?");
    return p;
}
const icu::RegexPattern& sentenceEndPattern() {
    static const icu::RegexPattern& p = compiled("[.!?…。！？][\"'”’)\\]」』]*\\s*$");
    return p;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// An ICU error reads as no match. The matcher refers to the input without copying it, so the input
// is declared first and outlives it.
bool finds(const icu::RegexPattern& pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

bool isOneOf(std::string_view character, std::u32string_view set) {
    std::vector<char32_t> s = graphemes::scalars(character);
    return s.size() == 1 && set.find(s[0]) != std::u32string_view::npos;
}

bool countsAsWord(std::string_view segment) {
    bool word = false;
    graphemes::forEach(segment, [&](std::size_t s, std::size_t e) {
        std::string_view c = segment.substr(s, e - s);
        word = graphemes::isLetter(c) || graphemes::isNumber(c);
        return !word;
    });
    return word;
}

bool hasLetterOrNumber(std::string_view c) { return graphemes::isLetter(c) || graphemes::isNumber(c); }

// Characters of a text with their byte offsets.
struct Chars {
    // Views into the constructor's text, which must outlive this object; offsets[i] is the byte
    // where list[i] starts.
    std::vector<std::string_view> list;
    std::vector<std::size_t> offsets;
    explicit Chars(std::string_view text) {
        graphemes::forEach(text, [&](std::size_t s, std::size_t e) {
            list.push_back(text.substr(s, e - s));
            offsets.push_back(s);
            return true;
        });
    }
};

}  // namespace

// Falls back to the untouched reply if ICU fails, and still trims the end. Example: "Well , yes !
// " becomes "Well, yes!".
std::string prepared(std::string_view reply) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = unicode(reply);
    std::unique_ptr<icu::RegexMatcher> m(closingSpacePattern().matcher(input, status));
    std::string replaced;
    if (U_SUCCESS(status)) {
        icu::UnicodeString out = m->replaceAll(icu::UnicodeString::fromUTF8("$1"), status);
        if (U_SUCCESS(status)) out.toUTF8String(replaced);
    }
    if (U_FAILURE(status)) replaced = std::string(reply);
    std::size_t end = replaced.size();
    std::string_view view(replaced);
    graphemes::forEachBackward(view, [&](std::size_t s, std::size_t) {
        if (!graphemes::isWhiteSpace(view.substr(s))) return false;
        end = s;
        return true;
    });
    replaced.resize(end);
    return replaced;
}

bool containsPromptArtifact(std::string_view text) {
    std::string lower = graphemes::lowercased(text);
    if (lower.find("<|") != std::string::npos) return true;
    if (finds(artefactTagPattern(), lower)) return true;
    // What is left to catch is a tag cut off at the end of the text. In "ok </comp" the rest trims
    // to "comp", which begins "completed", so the text is refused. A lone "<" at the end leaves an
    // empty rest, which begins every word and is refused too.
    std::size_t open = lower.rfind('<');
    if (open == std::string::npos) return false;
    std::string_view rest = std::string_view(lower).substr(open + 1);
    if (rest.find('>') != std::string_view::npos) return false;
    rest = graphemes::trim(rest, [](char32_t c) { return c == U'/' || c == U' '; });
    for (std::string_view word : artefactWords) {
        if (word.substr(0, rest.size()) == rest) return true;
    }
    return false;
}

bool startsWithBullet(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = graphemes::decode(text, i);
        if (graphemes::isSpaceScalar(c)) continue;
        return bulletMarks.find(c) != std::u32string_view::npos;
    }
    return false;
}

std::optional<std::string> usable(std::string_view reply, bool finished, std::size_t limit) {
    std::string_view line = reply;
    for (std::size_t i = 0; i < reply.size();) {
        std::size_t at = i;
        if (graphemes::isLineBreakScalar(graphemes::decode(reply, i))) {
            line = reply.substr(0, at);
            break;
        }
    }
    std::string text(line.substr(0, graphemes::offsetAfter(line, limit)));
    if (containsPromptArtifact(text) || text.find("```") != std::string::npos ||
        text.find('\0') != std::string::npos)
        return std::nullopt;
    // The last word may be half written when the model was stopped before any line feed; a line
    // feed in the reply shows that the first line is complete. A trailing hyphen counts as
    // unfinished even in a finished reply.
    bool mayBeUnfinished = (!finished && reply.find('\n') == std::string_view::npos) ||
                           (!text.empty() && text.back() == '-');
    if (mayBeUnfinished) {
        std::optional<std::size_t> cut;
        std::string_view view(text);
        graphemes::forEachBackward(view, [&](std::size_t s, std::size_t e) {
            std::string_view c = view.substr(s, e - s);
            if (graphemes::isWhiteSpace(c) || isOneOf(c, wordEndMarks)) {
                // The space or mark itself is kept: "see you tomor" becomes "see you ". A text
                // with no such place is one partial word, and nothing of it is usable.
                cut = e;
                return false;
            }
            return true;
        });
        if (!cut) return std::nullopt;
        text.resize(*cut);
    }
    if (graphemes::trimSpacesAndLineBreaks(text).empty() || startsWithBullet(text)) return std::nullopt;
    return text;
}

// The side after the hyphen must start with a letter, while the side before may end in a letter or
// number: "3-day" joins, "day-3" does not.
bool joinsWords(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '-') return false;
    std::string_view after = text.substr(at + 1);
    if (after.empty() || !graphemes::isLetter(graphemes::first(after))) return false;
    // A hyphen at the very start joins too, because the text may be what an earlier acceptance
    // left over, such as "-known" after "well".
    if (at == 0) return true;
    return hasLetterOrNumber(graphemes::last(text.substr(0, at)));
}

// The result is an exact prefix of the text, leading white space included, because walkSegments
// advances by its length. Text without a word comes back whole.
std::string nextSegment(std::string_view text, bool separatePunctuation) {
    if (separatePunctuation) {
        std::string_view rest = graphemes::dropLeadingWhiteSpace(text);
        if (rest.empty()) return std::string(text);
        std::size_t at = text.size() - rest.size();
        std::string_view first = graphemes::first(rest);
        if (graphemes::isPunctuation(first) && !joinsWords(text, at)) return std::string(text.substr(0, at + first.size()));
    }
    std::optional<TextRange> word;
    if (auto analysis = Platform::text()) {
        analysis->enumerate(TextUnit::word, text, [&](TextRange range) {
            if (!word) {
                word = range;
                return true;
            }
            // The analysis may split hyphenated words, so the range grows over a joining hyphen:
            // in "well-known fact", 0 to 4 and 5 to 10 merge into 0 to 10, and the next range
            // stops the walk.
            if (joinsWords(text, word->end) && range.start == word->end + 1) {
                word->end = range.end;
                return true;
            }
            return false;
        });
    }
    if (!word) return std::string(text);
    std::size_t end = std::min(word->end, text.size());
    if (separatePunctuation) {
        std::string_view head = text.substr(0, end);
        std::optional<std::size_t> mark;
        // The word range may itself contain a mark; the segment then ends just before it, and the
        // mark starts the next one.
        graphemes::forEach(head, [&](std::size_t s, std::size_t e) {
            if (graphemes::isPunctuation(head.substr(s, e - s)) && !joinsWords(text, s)) {
                mark = s;
                return false;
            }
            return true;
        });
        if (mark) end = *mark;
    } else {
        std::string_view tail = text.substr(end);
        // Punctuation right after the word goes with it: in "Hello, world" the word ends at 5, the
        // tail is 7 bytes, and the comma moves the end to 12 - 7 + 1 = 6.
        graphemes::forEach(tail, [&](std::size_t s, std::size_t e) {
            if (!graphemes::isPunctuation(tail.substr(s, e - s))) return false;
            end = text.size() - tail.size() + e;
            return true;
        });
    }
    return std::string(text.substr(0, end));
}

namespace {

// Walks the segments of a text in order until `body` answers false.
template <class Body>
void walkSegments(std::string_view text, bool separatePunctuation, Body body) {
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string segment = nextSegment(rest, separatePunctuation);
        // An empty segment would never shorten the rest, so it ends the walk.
        if (segment.empty()) return;
        if (!body(std::string_view(segment))) return;
        rest = rest.substr(std::min(segment.size(), rest.size()));
    }
}

}  // namespace

std::string limited(std::string_view text, int words, bool separatePunctuation) {
    if (words < 1) return {};
    std::string out;
    int count = 0;
    walkSegments(text, separatePunctuation, [&](std::string_view segment) {
        out += segment;
        // Segments without a word are copied but not counted. With separate punctuation, two words
        // of "Hello, world!" give "Hello, world".
        if (countsAsWord(segment) && ++count >= words) return false;
        return true;
    });
    return out;
}

int wordCount(std::string_view text, bool separatePunctuation) {
    int count = 0;
    walkSegments(text, separatePunctuation, [&](std::string_view segment) {
        if (countsAsWord(segment)) ++count;
        return true;
    });
    return count;
}

// Takes whole segments and stops at the first that does not fit: with a maximum of 8 and attached
// punctuation, "Hello, world" gives "Hello,", because 6 + 6 exceeds 8.
std::string visiblePrefix(std::string_view text, int64_t maxUTF16, bool separatePunctuation) {
    std::string out;
    int64_t units = 0;
    walkSegments(text, separatePunctuation, [&](std::string_view segment) {
        int64_t more = graphemes::utf16Units(segment);
        if (units + more > maxUTF16) return false;
        units += more;
        out += segment;
        return true;
    });
    return out;
}

bool endsSentence(std::string_view text) { return finds(sentenceEndPattern(), text); }

bool runsTogether(std::string_view character) {
    for (std::size_t i = 0; i < character.size();) {
        char32_t c = graphemes::decode(character, i);
        // The ranges cover Thai and Lao, Myanmar, Khmer, Japanese kana and Han ideographs. Hangul
        // is left out, as Korean puts spaces between words. One matching scalar is enough.
        if ((c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
            (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F))
            return true;
    }
    return false;
}

std::string separator(std::string_view typed, std::optional<std::string_view> first) {
    if (typed.empty()) return "";
    std::string_view lastTyped = graphemes::last(typed);
    if (graphemes::isWhiteSpace(lastTyped) || runsTogether(lastTyped)) return "";
    if (first && (runsTogether(*first) || isOneOf(*first, closingPunctuation))) return "";
    return " ";
}

// The suggestion's own leading white space is dropped before a separator is chosen, so "Hi " with
// " there" gives "there" and the space is not doubled.
std::optional<std::string> following(std::string_view suggestion, std::string_view typed) {
    std::string_view rest = graphemes::dropLeadingWhiteSpace(suggestion);
    if (rest.empty()) return std::nullopt;
    return separator(typed, graphemes::first(rest)) + std::string(rest);
}

std::optional<std::string> avoidingRepeatedSuffix(std::string_view suggestion, const TextContext& context) {
    std::string_view result = suggestion;
    if (!context.suffix.empty() && !suggestion.empty()) {
        Chars s(suggestion);
        // Only as many characters of the suffix as the suggestion has can overlap.
        std::string_view suffixHead(context.suffix);
        // One character more than the suggestion has is kept, so endsInside can still see what
        // follows an overlap as long as the suggestion itself.
        suffixHead = suffixHead.substr(0, graphemes::offsetAfter(suffixHead, s.list.size() + 1));
        Chars f(suffixHead);
        std::vector<std::string> sKeys, fKeys;
        // NFC makes a composed letter equal the same letter with a combining accent; the cut still
        // uses the original bytes.
        for (auto c : s.list) sKeys.push_back(graphemes::nfc(c));
        for (auto c : f.list) fKeys.push_back(graphemes::nfc(c));
        std::size_t n = s.list.size(), m = f.list.size();
        // The longest overlap is tried first. For "see you soon" before " soon." the lengths are
        // 12 and 6; 6 fails, 5 matches " soon", and the cut at character 7 leaves "see you".
        for (std::size_t h = std::min(n, m); h >= 1; --h) {
            bool equal = true;
            for (std::size_t k = 0; k < h && equal; ++k) equal = sKeys[n - h + k] == fKeys[k];
            if (!equal) continue;
            // An overlap that begins or ends within a word is no repetition: "redo" before "do it"
            // and "see the" before "them" stay whole. Shorter overlaps are still tried.
            bool startsInside = n - h > 0 && graphemes::isLetter(s.list[n - h - 1]) &&
                                graphemes::isLetter(s.list[n - h]);
            bool endsInside = graphemes::isLetter(f.list[h - 1]) && h < m && graphemes::isLetter(f.list[h]);
            if (startsInside || endsInside) continue;
            result = suggestion.substr(0, s.offsets[n - h]);
            break;
        }
    }
    if (graphemes::trimSpacesAndLineBreaks(result).empty()) return std::nullopt;
    return std::string(result);
}

Offered offered(std::string_view reply, const TextContext& context) {
    std::string p = prepared(reply);
    if (containsPromptArtifact(p)) return {"", std::string(notUsable)};
    std::optional<std::string> r = avoidingRepeatedSuffix(p, context);
    if (!r) return {"", std::string(onlyRepeated)};
    // Cutting a repeated end can leave white space at the new end, so the text is tidied a second
    // time.
    std::string d = prepared(*r);
    if (!context.prefix.empty() && graphemes::isWhiteSpace(graphemes::last(context.prefix))) {
        std::size_t i = 0;
        while (i < d.size() && (d[i] == ' ' || d[i] == '\t')) ++i;
        d.erase(0, i);
    }
    std::string f = SentenceCase::fit(d, context.prefix);
    if (f.empty()) return {"", std::string(notUsable)};
    return {std::move(f), std::nullopt};
}

std::optional<std::string> beforeNumber(std::string_view text) {
    std::optional<std::size_t> at;
    graphemes::forEach(text, [&](std::size_t s, std::size_t e) {
        if (!graphemes::isNumber(text.substr(s, e - s))) return true;
        at = s;
        return false;
    });
    if (!at) return std::nullopt;
    std::string_view head = text.substr(0, *at);
    // The number is inside a word, so the cut moves back to the white space before it: "costs
    // about $50" gives "costs about". With no white space there, as in "v2", the result is an
    // empty string, which differs from the nothing returned when there is no number.
    if (!head.empty() && !graphemes::isWhiteSpace(graphemes::last(head))) {
        std::size_t cut = 0;
        graphemes::forEachBackward(head, [&](std::size_t s, std::size_t e) {
            if (!graphemes::isWhiteSpace(head.substr(s, e - s))) return true;
            cut = s;
            return false;
        });
        head = head.substr(0, cut);
    }
    return std::string(head);
}

}  // namespace moxel::CompletionText
