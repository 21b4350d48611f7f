/*
 * Follows the language of the text being written and forms language tags. On each observe call,
 * Guess removes a slash command from the text, takes the last line and asks the platform for its
 * likeliest language once enough words are finished. That verdict is checked once more when the
 * line has grown, then kept until the line is rewritten or the text before it changes.
 */
#include "Selection/WritingLanguage.h"

#include <unicode/locid.h>

#include <vector>

#include "Platform/Graphemes.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

std::string WritingLanguage::tag(std::string_view code, const std::optional<std::string>& region) {
    std::string language(code);
    if (!region) return language;
    auto all = [&](auto test) {
        for (char c : *region) {
            if (!test(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };
    // Setting bit 0x20 folds ASCII capitals to small letters, so "GB" and "gb" both pass; the
    // region is appended in the case given.
    bool letters = region->size() == 2 && all([](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    bool digits = region->size() == 3 && all([](unsigned char c) { return c >= '0' && c <= '9'; });
    if (!letters && !digits) return language;
    if (language.empty()) return language;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(language, status);
    if (U_FAILURE(status)) locale = icu::Locale(language.c_str());
    // A tag that already names a country wins: "pt-BR" with region "PT" stays "pt-BR", while "en"
    // with "GB" gives "en-GB".
    if (locale.getCountry() && *locale.getCountry()) return language;
    return language + "-" + *region;
}

}  // namespace moxel

namespace moxel::WritingLanguage {

namespace {

bool spaceOrTab(char32_t c) { return c == U' ' || c == U'\t'; }
bool white(char32_t c) { return graphemes::isWhiteSpaceScalar(c) || graphemes::isLineBreakScalar(c); }

// An empty word passes, though prose tests for that separately. The limit of 40 is in bytes, which
// equals characters here because only ASCII is accepted.
bool commandWord(std::string_view word) {
    if (word.size() > 40) return false;
    for (char c : word) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string Guess::prose(std::string_view before, std::string_view after) {
    std::size_t lineStart = before.rfind('\n');
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::string_view line = before.substr(lineStart);
    std::optional<std::size_t> candidate;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '/') continue;
        // Only a slash at the line start or after a space or tab counts, so "and/or" is left
        // alone. The last such slash wins.
        if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') candidate = i;
    }
    std::string whole = std::string(before) + std::string(after);
    if (!candidate) return whole;
    std::size_t wordStart = *candidate + 1;
    std::size_t wordEnd = wordStart;
    while (wordEnd < line.size()) {
        std::size_t next = wordEnd;
        if (white(graphemes::decode(line, next))) break;
        wordEnd = next;
    }
    std::string_view word = line.substr(wordStart, wordEnd - wordStart);
    // "/usr/bin" is kept as prose because its word contains a slash. A lone "/", "//" and "/fix"
    // are cut out, and whatever follows the word stays.
    if (!word.empty() && word != "/" && !commandWord(word)) return whole;
    return std::string(before.substr(0, lineStart + *candidate)) + std::string(line.substr(wordEnd)) + std::string(after);
}

int64_t Guess::finishedWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0, start = 0;
    bool inWord = false;
    while (i < line.size()) {
        std::size_t at = i;
        bool space = white(graphemes::decode(line, i));
        if (space && inWord) words.push_back(line.substr(start, at - start));
        if (!space && !inWord) start = at;
        inWord = !space;
    }
    if (inWord) words.push_back(line.substr(start));
    if (words.empty()) return 0;
    std::size_t lastEnd = line.size();
    std::size_t back = lastEnd;
    graphemes::forEachBackward(line, [&](std::size_t s, std::size_t) {
        back = s;
        return false;
    });
    std::size_t probe = back;
    bool endsInSpace = back < lastEnd && white(graphemes::decode(line, probe));
    if (endsInSpace) return int64_t(words.size());
    return int64_t(words.size()) - (graphemes::count(words.back()) >= 3 ? 0 : 1);
}

void Guess::observe(std::string_view before, std::string_view after) {
    std::string text = prose(before, after);
    if (graphemes::trim(text, white).empty()) {
        *this = Guess();
        return;
    }
    std::size_t split = text.rfind('\n');
    std::string line = split == std::string::npos ? text : text.substr(split + 1);
    std::string head = split == std::string::npos ? std::string() : text.substr(0, split);
    // New text before the line restarts the judging but keeps the current language until a new
    // verdict arrives.
    if (head != base_) {
        base_ = head;
        judged_.clear();
        confirmed_ = false;
        tried_ = 0;
    } else if (!judged_.empty() && line.rfind(judged_, 0) != 0) {
        std::string_view trimmed = graphemes::trim(line, spaceOrTab);
        // Deleting back into the judged line keeps the language; replacing it with something else
        // falls back to English.
        if (judged_.rfind(trimmed, 0) != 0) code_ = "en";
        judged_.clear();
        confirmed_ = false;
        tried_ = 0;
    }
    int64_t n = finishedWords(line);
    if (!judged_.empty()) {
        if (confirmed_) return;
        std::size_t judgedLength = graphemes::count(judged_);
        // Asks again after 12 more characters, or half the judged length if that is longer: 20
        // waits for 32, 40 for 60.
        std::size_t margin = judgedLength > 23 ? judgedLength / 2 : 12;
        if (graphemes::count(line) < judgedLength + margin) return;
        // Set before asking, so the second check happens once even if it gives no usable answer.
        confirmed_ = true;
    } else {
        // Asks only when the count of finished words has changed, not on every keystroke.
        if (n < 3 || n == tried_) return;
        tried_ = n;
    }
    std::string_view sample = line;
    if (graphemes::count(sample) > sampleLimit) sample = sample.substr(graphemes::offsetOfLast(sample, sampleLimit));
    auto guess = Platform::text()->likeliestLanguage(sample);
    if (!guess || guess->likelihood < 0.5 || guess->language.rawValue.empty()) return;
    code_ = guess->language.rawValue;
    // Stores the whole line, not the shortened sample, because later calls test whether the line
    // still begins with it.
    judged_ = line;
}

}  // namespace moxel::WritingLanguage
