/*
 * Cuts UTF-8 text into the characters a reader sees (grapheme clusters) and works on them by byte
 * offset. A forward and a backward walker do the cutting; counting, splitting, offset lookup and
 * prefix matching are callbacks run on top of them. Plain ASCII is settled from the bytes, and the
 * rest goes to ICU break iterators that each thread keeps and reuses. Work on single scalars rests
 * on a decoder that moves at least one byte per call, so loops over malformed text still end.
 * Returned views point into the caller's text and live no longer than it does.
 */
#include "Platform/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace moxel::graphemes {

namespace {

// Character break iterators per thread, one per nesting level of walks, made from a prototype.
std::unique_ptr<icu::BreakIterator> makeBreaker() {
    // Built once for the process, on first use; later iterators are clones of it. Without a
    // working ICU character iterator nothing here can run, so failure aborts.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) std::abort();
        return it;
    }();
    return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

// `depth` counts the walks now open on this thread. The pool grows to the deepest nesting reached
// and keeps its iterators for later walks.
struct Breakers {
    std::vector<std::unique_ptr<icu::BreakIterator>> pool;
    std::size_t depth = 0;
};

// Binds an iterator of this thread to `text` for the extent of one walk.
class Walk {
public:
    // A walk started inside another walk's callback takes the next iterator: the outer one uses
    // pool[0], the inner one pool[1]. Sharing one would let the inner `setText` pull the text from
    // under the outer walk. The bytes are not copied, so `text` must outlive the walk.
    explicit Walk(std::string_view text) : breakers_(local()) {
        if (breakers_.pool.size() <= breakers_.depth) breakers_.pool.push_back(makeBreaker());
        // The raw pointer stays good when a nested walk makes the pool grow, because the vector
        // moves the owning pointers and not the iterators.
        it_ = breakers_.pool[breakers_.depth++].get();
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&utext_, text.data(), static_cast<int64_t>(text.size()), &status);
        it_->setText(&utext_, status);
    }
    // Gives the slot back by count alone, so walks on a thread must end in the reverse order of
    // their start, as scoped locals do.
    ~Walk() {
        --breakers_.depth;
        utext_close(&utext_);
    }
    // A copy would lower `depth` a second time and close the same UText twice.
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    icu::BreakIterator* operator->() { return it_; }

private:
    static Breakers& local() {
        thread_local Breakers breakers;
        return breakers;
    }
    Breakers& breakers_;
    icu::BreakIterator* it_ = nullptr;
    UText utext_ = UTEXT_INITIALIZER;
};

// ICU owns this shared instance; it must not be deleted.
const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2* n = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) std::abort();
        return instance;
    }();
    return *n;
}

}  // namespace

// Reads the scalar at `i` and moves `i` past it; `i` must be below `text.size()`. E2 82 AC gives
// 2, then 0x82, then 0x20AC, and `i` grows by 3. A stray continuation byte, or a sequence cut off
// by the end of the text, gives U+FFFD and moves one byte.
char32_t decode(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        // Skips only the lead byte, so the byte that broke the sequence is read afresh: E2 41 42
        // gives U+FFFD, 'A', 'B'.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return c;
}

// Appends the UTF-8 form, taking the shortest length that holds the value: U+00E9 becomes C3 A9.
// The value is not checked, so callers must pass a real scalar.
void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool isASCII(std::string_view text) {
    for (char c : text) {
        if (!ascii(c)) return false;
    }
    return true;
}

}  // namespace

// Between two ASCII bytes there is always a character boundary, except inside CR LF (marks that
// extend a character and prefixes that join the next one are never ASCII); everything else is
// left to the break iterator, opened only when needed.
void forEach(std::string_view text, const std::function<bool(std::size_t, std::size_t)>& body) {
    // `start` is a character boundary at the top of each round. In "a\r\nb" the bytes give [0,1),
    // the iterator gives [1,3) for CR LF, and the last byte gives [3,4). Empty text never reaches
    // `body`.
    std::optional<Walk> walk;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end;
        if (ascii(text[start]) && (start + 1 == text.size() || (ascii(text[start + 1]) &&
                                                               !(text[start] == '\r' && text[start + 1] == '\n')))) {
            end = start + 1;
        } else {
            // Opened at most once per call and kept for the rest of the text.
            if (!walk) walk.emplace(text);
            int32_t next = (*walk)->following(static_cast<int32_t>(start));
            end = next == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(next);
        }
        if (!body(start, end)) return;
        start = end;
    }
}

void forEachBackward(std::string_view text, const std::function<bool(std::size_t, std::size_t)>& body) {
    // Mirror of `forEach`, deciding by the byte before the candidate. An ASCII byte after a
    // non-ASCII one goes to the iterator, since a prefix there may join it.
    std::optional<Walk> walk;
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start;
        if (ascii(text[end - 1]) && (end == 1 || (ascii(text[end - 2]) &&
                                                  !(text[end - 2] == '\r' && text[end - 1] == '\n')))) {
            start = end - 1;
        } else {
            if (!walk) walk.emplace(text);
            int32_t previous = (*walk)->preceding(static_cast<int32_t>(end));
            start = previous == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(previous);
        }
        if (!body(start, end)) return;
        end = start;
    }
}

std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> result;
    // An upper bound: a character takes at least one byte, and offset 0 is added.
    result.reserve(text.size() + 1);
    eachBoundary(text, [&](std::size_t offset) { result.push_back(offset); });
    return result;
}

// Offset 0 is visited even for empty text, so n characters give n + 1 offsets: "a\r\nb" gives 0,
// 1, 3, 4.
void eachBoundary(std::string_view text, const std::function<void(std::size_t)>& visit) {
    visit(0);
    forEach(text, [&](std::size_t, std::size_t end) {
        visit(end);
        return true;
    });
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    forEach(text, [&](std::size_t s, std::size_t e) {
        out.push_back(text.substr(s, e - s));
        return true;
    });
    return out;
}

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    bool ascii = true;
    for (char c : text) {
        // CR leaves the quick path because CR LF counts as one character: "a\r\n" has 2.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.size();
    forEach(text, [&](std::size_t, std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::size_t offsetAfter(std::string_view text, std::size_t n) {
    // Needed because `seen` is at least 1 when compared, so 0 would never match and the whole text
    // would be taken.
    if (n == 0) return 0;
    // The starting value of `offset` is the answer when the text has fewer than `n` characters.
    std::size_t seen = 0, offset = text.size();
    forEach(text, [&](std::size_t, std::size_t e) {
        if (++seen == n) {
            offset = e;
            return false;
        }
        return true;
    });
    return offset;
}

// Start of the last `n` characters, found from the end without walking the whole text; 0 when
// there are fewer.
std::size_t offsetOfLast(std::string_view text, std::size_t n) {
    if (n == 0) return text.size();
    std::size_t seen = 0, offset = 0;
    forEachBackward(text, [&](std::size_t s, std::size_t) {
        if (++seen == n) {
            offset = s;
            return false;
        }
        return true;
    });
    return offset;
}

// Both give an empty view for empty text.
std::string_view first(std::string_view text) { return text.substr(0, offsetAfter(text, 1)); }
std::string_view last(std::string_view text) { return text.substr(offsetOfLast(text, 1)); }

char32_t firstScalar(std::string_view text) {
    // 0 also stands for a leading NUL, so the character tests below check for empty text
    // themselves.
    if (text.empty()) return 0;
    std::size_t i = 0;
    return decode(text, i);
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) out.push_back(decode(text, i));
    return out;
}

int64_t utf16Units(std::string_view text) {
    int64_t units = 0;
    // Scalars above U+FFFF take a surrogate pair in UTF-16, so "a" followed by U+1F600 counts 3.
    for (std::size_t i = 0; i < text.size();) units += decode(text, i) > 0xFFFF ? 2 : 1;
    return units;
}

UChar32 scalarAt(std::string_view text, std::size_t offset) {
    // -1 means no scalar there, while malformed bytes, or an offset inside a sequence, give
    // U+FFFD.
    if (offset >= text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

UChar32 scalarBefore(std::string_view text, std::size_t offset) {
    // Reads the scalar that ends at `offset`, so the text's full length is a valid offset here.
    if (offset == 0 || offset > text.size()) return -1;
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c < 0 ? 0xFFFD : c;
}

UChar32 singleScalar(std::string_view character) {
    if (character.empty()) return -1;
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(character.size());
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, n, c);
    // The scalar must use up all the bytes: U+00E9 as C3 A9 qualifies, 'e' followed by U+0301
    // stops at byte 1 of 3 and gives -1.
    return i == n && c >= 0 ? c : -1;
}

namespace {

// `decode` can yield values up to 0x1FFFFF from a four-byte form, so the tests below check the
// range before asking ICU.
bool isScalar(char32_t c) { return c <= 0x10FFFF; }

}  // namespace

// Tab and the space separators, including U+00A0, but no line breaks; `isWhiteSpaceScalar` covers
// both.
bool isSpaceScalar(char32_t c) { return c == 0x09 || (isScalar(c) && u_charType(c) == U_SPACE_SEPARATOR); }
bool isLineBreakScalar(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool isWhiteSpaceScalar(char32_t c) { return isScalar(c) && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }
bool isLetterScalar(char32_t c) { return isScalar(c) && u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
// Wider than decimal digits: fractions such as U+00BD and Roman numerals such as U+2163 count too.
bool isNumberScalar(char32_t c) {
    return isScalar(c) && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
// General category P only, so symbols such as '+' and '$' are not punctuation.
bool isPunctuationScalar(char32_t c) { return isScalar(c) && (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0; }
bool isLowercaseScalar(char32_t c) { return isScalar(c) && u_hasBinaryProperty(c, UCHAR_LOWERCASE); }

// The first scalar decides for the whole character, so a space carrying a combining mark is white
// space, and so is CR LF.
bool isWhiteSpace(std::string_view ch) { return !ch.empty() && isWhiteSpaceScalar(firstScalar(ch)); }

std::vector<std::string> wordsAtWhiteSpace(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = decode(text, i);
        if (isWhiteSpaceScalar(c)) {
            // Runs of white space yield no empty words: " a  b " gives "a" and "b".
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
        } else {
            // Copies the source bytes, not the decoded scalar, so malformed bytes reach the word
            // unchanged.
            word.append(text.substr(at, i - at));
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}
bool isLetter(std::string_view ch) { return !ch.empty() && isLetterScalar(firstScalar(ch)); }
bool isNumber(std::string_view ch) { return !ch.empty() && isNumberScalar(firstScalar(ch)); }
bool isPunctuation(std::string_view ch) { return !ch.empty() && isPunctuationScalar(firstScalar(ch)); }

bool isCased(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_CASED)) return true;
    // Characters of several scalars have no single property to ask for, so a change under either
    // mapping shows that they have case.
    return uppercased(character) != character || lowercased(character) != character;
}

bool isUppercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE)) return true;
    // Uppercasing leaves "1" unchanged as well; `isCased` keeps such caseless characters out.
    return !character.empty() && uppercased(character) == character && isCased(character);
}

bool isLowercase(std::string_view character) {
    UChar32 c = singleScalar(character);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_LOWERCASE)) return true;
    return !character.empty() && lowercased(character) == character && isCased(character);
}

std::string_view trimStart(std::string_view text, bool (*drop)(char32_t)) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Decodes through a copy, so `i` still marks the first kept scalar when `drop` says no.
        std::size_t next = i;
        if (!drop(decode(text, next))) break;
        i = next;
    }
    return text.substr(i);
}

std::string_view trimEnd(std::string_view text, bool (*drop)(char32_t)) {
    std::size_t end = text.size();
    while (end > 0) {
        // Steps back over continuation bytes to the lead byte. For 'a' C2 A0, `start` goes from 2
        // to 1, U+00A0 is decoded, and if dropped `end` becomes 1.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t k = start;
        if (!drop(decode(text, k))) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text, bool (*drop)(char32_t)) {
    return trimEnd(trimStart(text, drop), drop);
}

std::string_view dropLeadingWhiteSpace(std::string_view text) {
    // Stays at the end when every character is white space, giving an empty view. Unlike
    // `trimStart`, this drops whole characters, so a mark attached to a leading space goes with
    // it.
    std::size_t offset = text.size();
    forEach(text, [&](std::size_t s, std::size_t e) {
        if (isWhiteSpace(text.substr(s, e - s))) return true;
        offset = s;
        return false;
    });
    return text.substr(offset);
}

std::string nfc(std::string_view text) {
    // ASCII is already in NFC.
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2& normalizer = nfcNormalizer();
    icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (normalizer.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // ICU calls do nothing when handed a failed status, so an error from the check must not carry
    // over into the normalising.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer.normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

// Canonical equality: C3 A9 equals 'e' CC 81. Equal bytes skip the normalising.
bool equivalent(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

bool isBoundary(std::string_view text, std::size_t offset) {
    // Both ends of the text are boundaries; an offset beyond the end is not.
    if (offset == 0 || offset >= text.size()) return offset <= text.size();
    Walk walk(text);
    return walk->isBoundary(static_cast<int32_t>(offset));
}

// Returns how many bytes of `text` the match covers, which can differ from `start.size()`: a
// `start` of 'e' CC 81 matches C3 A9 and returns 2.
std::optional<std::size_t> startsWith(std::string_view text, std::string_view start) {
    if (start.empty()) return 0;
    // Byte-equal beginnings that end on a character boundary need no normalising; differing
    // ASCII beginnings cannot be canonically equivalent.
    std::string_view head = text.substr(0, start.size());
    if (head == start) {
        // Otherwise the match cuts a character, as "e" does in 'e' CC 81, and the walk below
        // decides.
        if (isBoundary(text, start.size())) return start.size();
    } else if (head.size() == start.size() && isASCII(head) && isASCII(start)) {
        return std::nullopt;
    }
    // Walk both texts character by character.
    std::size_t matched = 0;
    // Stays empty when `text` runs out before all of `start` is matched.
    std::optional<std::size_t> result;
    bool mismatch = false;
    std::vector<std::pair<std::size_t, std::size_t>> wanted;
    forEach(start, [&](std::size_t s, std::size_t e) {
        wanted.emplace_back(s, e);
        return true;
    });
    forEach(text, [&](std::size_t s, std::size_t e) {
        // In range: `start` is not empty here, and the walk stops once `matched` reaches the size
        // of `wanted`.
        auto [ws, we] = wanted[matched];
        if (!equivalent(text.substr(s, e - s), start.substr(ws, we - ws))) {
            mismatch = true;
            return false;
        }
        if (++matched == wanted.size()) {
            result = e;
            return false;
        }
        return true;
    });
    return mismatch ? std::nullopt : result;
}

// Compares bytes only, without normalising or regard for boundaries, so "e" is found in 'e' CC 81.
// An empty piece is found in any text.
bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

std::string uppercased(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language. The length can change:
    // U+00DF becomes "SS".
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string lowercased(std::string_view text) {
    // Gives what the root locale gives for ASCII, without the trip through UTF-16.
    if (isASCII(text)) {
        std::string out(text);
        for (char& ch : out) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace moxel::graphemes
