#pragma once
// An ICU regular expression compiled once and shared (make it a function-local static), with
// matches reported in UTF-8 byte offsets of the searched text. Safe to use from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace moxel {

class IcuPattern {
public:
    struct Match {
        std::size_t start = 0;  // byte offsets of the whole match
        std::size_t end = 0;
        std::vector<std::optional<std::string>> groups;  // group 1 first; nothing for a group that took no part
    };

    // `caseInsensitive` and `multiline` are ICU's UREGEX_CASE_INSENSITIVE and UREGEX_MULTILINE.
    // A pattern that does not compile is a programming error: it aborts.
    explicit IcuPattern(const char* pattern, bool caseInsensitive = false, bool multiline = false);
    ~IcuPattern();
    IcuPattern(const IcuPattern&) = delete;
    IcuPattern& operator=(const IcuPattern&) = delete;

    // The first match at or after byte `from`.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
    // Every match in order.
    std::vector<Match> findAll(std::string_view text) const;
    // Whether the pattern matches the whole text.
    bool matches(std::string_view text) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace moxel
