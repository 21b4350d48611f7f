#include "Selection/WritingLanguage.h"

#include <unicode/locid.h>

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
    bool letters = region->size() == 2 && all([](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    bool digits = region->size() == 3 && all([](unsigned char c) { return c >= '0' && c <= '9'; });
    if (!letters && !digits) return language;
    if (language.empty()) return language;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(language, status);
    if (U_FAILURE(status)) locale = icu::Locale(language.c_str());
    if (locale.getCountry() && *locale.getCountry()) return language;
    return language + "-" + *region;
}

}  // namespace moxel
