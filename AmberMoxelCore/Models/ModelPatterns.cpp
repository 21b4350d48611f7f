/*
 * Matches text against ICU patterns, keeping the compiled ones in a map that all calls share under
 * a lock. A pattern that fails to compile leaves its slot empty, is tried again at the next call
 * and matches nothing.
 */
#include "Models/ModelPatterns.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace moxel::model_patterns {

bool matches(const char* pattern, std::string_view text) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<icu::RegexPattern>> compiled;
    const icu::RegexPattern* regex = nullptr;
    {
        std::lock_guard guard(lock);
        auto& slot = compiled[pattern];
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            slot.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, where, status));
            if (U_FAILURE(status)) slot.reset();
        }
        // The pointer outlasts the lock because no entry is ever erased, and matching only reads
        // the compiled pattern.
        regex = slot.get();
    }
    if (!regex) return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so the string must outlive the
    // matcher.
    icu::UnicodeString subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(regex->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) return false;
    bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

}  // namespace moxel::model_patterns
