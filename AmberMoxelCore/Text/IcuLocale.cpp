#include "Text/IcuLocale.h"

namespace moxel {

icu::Locale icuLocale(const std::string& id) {
    std::string clean = id.substr(0, id.find_first_of(".@"));
    if (clean.find('-') != std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(clean, status);
        if (U_SUCCESS(status)) return locale;
    }
    return icu::Locale(clean.c_str());
}

}  // namespace moxel
