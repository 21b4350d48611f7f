#include "Typing/TypoFix.h"

#include <algorithm>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

std::string_view slice(std::string_view text, UTF16Range range) {
    auto bytes = textRange(text, range);
    if (!bytes) return {};
    return text.substr(bytes->start, bytes->end - bytes->start);
}

bool holdsLineBreak(std::string_view text) {
    bool found = false;
    graphemes::forEach(text, [&](std::size_t start, std::size_t end) {
        found = graphemes::isLineBreakScalar(graphemes::firstScalar(text.substr(start, end - start)));
        return !found;
    });
    return found;
}

// Every character is one UTF-16 unit, so the text can be typed over character by character.
bool singleUnits(std::string_view text) { return int64_t(graphemes::count(text)) == utf16Length(text); }

// UTF-16 offset just after the last line feed, 0 without one.
int64_t afterLastLineFeed(std::string_view text) {
    auto at = text.rfind('\n');
    return at == std::string_view::npos ? 0 : utf16Offset(text, at + 1);
}

}  // namespace

TypoFinding TypoFinding::moved(int64_t offset) const {
    TypoFinding out = *this;
    out.range.location += offset;
    return out;
}

std::vector<TypoFix::Word> TypoFix::wordsToFix(std::string_view prefix, int64_t from, std::vector<TypoFinding> marks,
                                         const std::set<std::string>& declined) {
    std::stable_sort(marks.begin(), marks.end(),
                     [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    int64_t length = utf16Length(prefix);
    std::vector<Word> kept;
    for (const auto& mark : marks) {
        if (!mark.apply || mark.fixes.empty() || mark.fixes.front().empty()) continue;
        const UTF16Range& r = mark.range;
        if (r.location < from || r.length < 0 || r.end() >= length) continue;
        if (!kept.empty() && r.location < kept.back().range.end()) continue;
        auto bytes = textRange(prefix, r);
        if (!bytes) continue;
        std::string_view text = prefix.substr(bytes->start, bytes->end - bytes->start);
        const std::string& to = mark.fixes.front();
        if (graphemes::equivalent(text, to)) continue;
        if (declined.count(graphemes::lowercased(text))) continue;
        kept.push_back(Word{r, std::string(text), to});
    }
    return kept;
}

std::optional<TypoFix> TypoFix::plan(std::string_view prefix, int64_t from, std::vector<TypoFinding> marks,
                                     const std::set<std::string>& declined) {
    int64_t length = utf16Length(prefix);
    int64_t earliest = std::max(from, length - reach);
    std::vector<Word> near;
    for (auto& word : wordsToFix(prefix, from, std::move(marks), declined))
        if (word.range.location >= earliest) near.push_back(std::move(word));
    if (near.empty()) return std::nullopt;

    int64_t start = near.front().range.location;
    std::string original(slice(prefix, {start, length - start}));
    if (holdsLineBreak(original) || !singleUnits(original)) return std::nullopt;

    // Every unit of `original` is one character, so its UTF-16 ranges are byte ranges.
    std::string fixed = original;
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        auto bytes = textRange(fixed, {it->range.location - start, it->range.length});
        if (!bytes) return std::nullopt;
        fixed.replace(bytes->start, bytes->end - bytes->start, it->to);
    }
    TypoFix fix;
    int64_t shift = 0;
    for (const auto& word : near) {
        int64_t toLength = utf16Length(word.to);
        fix.changes.push_back(Change{word.range.location - start + shift, toLength, word.from, word.to});
        shift += toLength - word.range.length;
    }
    if (!singleUnits(fixed)) return std::nullopt;
    for (const auto& change : fix.changes) fix.words.push_back(change.from);
    fix.original = std::move(original);
    fix.fixed = std::move(fixed);
    return fix;
}

bool TypoFix::canRetype(const std::vector<Word>& words, std::string_view prefix) {
    if (words.empty()) return true;
    int64_t earliest = std::max(afterLastLineFeed(prefix), utf16Length(prefix) - reach);
    return words.front().range.location >= earliest;
}

}  // namespace moxel
