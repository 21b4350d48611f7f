#include "Typing/TypingBurst.h"

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// The byte offset in `text` at which an ending equal to `tail` begins, or nothing.
std::optional<std::size_t> endingAt(std::string_view text, std::string_view tail) {
    if (tail.empty()) return text.size();
    if (text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail &&
        graphemes::isBoundary(text, text.size() - tail.size()))
        return text.size() - tail.size();
    return std::nullopt;
}

}  // namespace

bool endsWithText(std::string_view text, std::string_view tail) {
    if (endingAt(text, tail)) return true;
    std::string t = graphemes::nfc(text), e = graphemes::nfc(tail);
    return endingAt(t, e).has_value();
}

void TypingBurst::trim() {
    std::size_t n = graphemes::count(text_);
    if (n > limit) text_.erase(0, graphemes::offsetOfLast(text_, limit));
}

void TypingBurst::type(std::string_view typed) {
    if (typed == "\b") {
        if (!text_.empty()) text_.erase(text_.size() - graphemes::last(text_).size());
        return;
    }
    text_ += typed;
    trim();
}

std::optional<int64_t> TypingBurst::start(std::string_view text) const {
    if (text_.empty()) return std::nullopt;
    if (auto at = endingAt(text, text_)) return utf16Offset(text, *at);
    // Canonically equivalent spellings may differ in length: the run starts where the field's
    // last characters, as many as the burst has, begin.
    std::size_t at = graphemes::offsetOfLast(text, graphemes::count(text_));
    if (!graphemes::equivalent(text.substr(at), text_)) return std::nullopt;
    return utf16Offset(text, at);
}

bool TypingBurst::isBehind(std::string_view text) const {
    std::size_t n = graphemes::count(text_);
    if (n < 5 || endsWithText(text, text_)) return false;
    for (std::size_t k = n - 1; k >= 4; --k) {
        if (endsWithText(text, std::string_view(text_).substr(0, graphemes::offsetAfter(text_, k)))) return true;
    }
    return false;
}

void TypingBurst::resync(std::string_view text) {
    if (text_.empty() || endsWithText(text, text_)) return;
    std::size_t previousEnd = 0;
    bool afterWordEnd = false;
    std::optional<std::size_t> found;
    graphemes::forEach(text_, [&](std::size_t start, std::size_t end) {
        if (afterWordEnd && endsWithText(text, std::string_view(text_).substr(start))) {
            found = start;
            return false;
        }
        afterWordEnd = endsAWord(std::string_view(text_).substr(start, end - start));
        previousEnd = end;
        return true;
    });
    (void)previousEnd;
    if (found) {
        text_.erase(0, *found);
    } else {
        text_.clear();
    }
}

bool TypingBurst::replaceEnd(std::string_view original, std::string_view replacement) {
    if (auto at = endingAt(text_, original)) {
        text_.replace(*at, std::string::npos, replacement);
        trim();
        return true;
    }
    std::string normal = graphemes::nfc(text_), tail = graphemes::nfc(original);
    if (auto at = endingAt(normal, tail)) {
        normal.replace(*at, std::string::npos, replacement);
        text_ = std::move(normal);
        trim();
        return true;
    }
    text_.clear();
    return false;
}

bool TypingBurst::replace(UTF16Range range, std::string_view original, std::string_view replacement) {
    if (range.location < 0 || range.length < 0) return false;
    auto bytes = textRange(text_, range);
    if (!bytes) return false;
    if (!graphemes::isBoundary(text_, bytes->start) || !graphemes::isBoundary(text_, bytes->end)) return false;
    if (!graphemes::equivalent(bytes->of(text_), original)) return false;
    // Kept whole: the correction stands where the writer typed the word, and the burst still
    // matches the field's end; the next key trims it.
    text_.replace(bytes->start, bytes->size(), replacement);
    return true;
}

bool TypingBurst::endsWord() const { return !text_.empty() && endsAWord(graphemes::last(text_)); }

bool TypingBurst::endsAWord(std::string_view character) {
    char32_t c = graphemes::firstScalar(character);
    switch (c) {
        case U' ': case U'.': case U',': case U';': case U':': case U'!': case U'?':
        case U')': case U']': case U'}': case U'\u201D': case U'"':
            return true;
        default:
            return graphemes::isLineBreakScalar(c);
    }
}

}  // namespace moxel
