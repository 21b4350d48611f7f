/*
 * Searches UTF-8 text with ICU by converting it to UTF-16 for the matcher and turning the offsets
 * found back into bytes. find and findAll share one loop and differ only in whether it stops after
 * the first match. Each call builds its own matcher, so the compiled pattern is the only state
 * they share.
 */
#include "Extensions/IcuPattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>

namespace moxel {

namespace {

// UTF-8 byte offset of a UTF-16 offset of the same text.
std::size_t byteOffset(const icu::UnicodeString& text, int32_t units) {
    // Re-encodes the text before the offset and counts its bytes: in "aé" offset 2 gives 3, since
    // é is one UTF-16 unit but two bytes.
    std::string prefix;
    text.tempSubString(0, units).toUTF8String(prefix);
    return prefix.size();
}

std::vector<IcuPattern::Match> search(const icu::RegexPattern& pattern, std::string_view text, std::size_t from,
                                      bool all) {
    std::vector<IcuPattern::Match> found;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to u without copying it, so u has to outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(u, status));
    if (U_FAILURE(status)) return found;
    // from must not exceed the text's size and belongs on a character boundary, because the prefix
    // is converted alone to count its units: just after a leading "é", from 2 becomes start 1.
    int32_t start = from == 0 ? 0 : icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(from))).length();
    if (!matcher->find(start, status)) return found;
    do {
        IcuPattern::Match match;
        match.start = byteOffset(u, matcher->start(status));
        match.end = byteOffset(u, matcher->end(status));
        for (int32_t g = 1; g <= matcher->groupCount(); ++g) {
            // ICU gives -1 for a group that took no part; the empty entry keeps group g at index g
            // - 1.
            if (matcher->start(g, status) < 0) {
                match.groups.emplace_back();
                continue;
            }
            std::string piece;
            matcher->group(g, status).toUTF8String(piece);
            match.groups.emplace_back(std::move(piece));
        }
        found.push_back(std::move(match));
    } while (all && matcher->find());
    return found;
}

}  // namespace

IcuPattern::IcuPattern(const char* pattern, bool caseInsensitive, bool multiline) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    uint32_t flags = (caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0) | (multiline ? UREGEX_MULTILINE : 0);
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, error, status));
    if (U_FAILURE(status)) std::abort();
}

// Defined here because unique_ptr needs the full RegexPattern type to delete it.
IcuPattern::~IcuPattern() = default;

std::optional<IcuPattern::Match> IcuPattern::find(std::string_view text, std::size_t from) const {
    auto found = search(*pattern_, text, from, false);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<IcuPattern::Match> IcuPattern::findAll(std::string_view text) const { return search(*pattern_, text, 0, true); }

bool IcuPattern::matches(std::string_view text) const {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(u, status));
    return U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
}

}  // namespace moxel
