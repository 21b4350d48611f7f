// The order of names shown to people.
#include "Kit/NameOrder.h"

#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace moxel::NameOrder {

namespace {

// One collator for the process; ICU collators may be shared for comparisons once made.
const icu::Collator* collator() {
    static std::once_flag once;
    static std::unique_ptr<icu::Collator> made;
    std::call_once(once, [] {
        icu::Locale where = icu::Locale::getDefault();
        if (std::string(where.getVariant()) == "POSIX" || std::string(where.getLanguage()).empty())
            where = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        made.reset(icu::Collator::createInstance(where, status));
        if (U_FAILURE(status) || !made) {
            made.reset();
            return;
        }
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    });
    return made.get();
}

}  // namespace

int compare(const std::string& a, const std::string& b) {
    const icu::Collator* c = collator();
    if (!c) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    return c->compareUTF8(a, b, status);
}

}  // namespace moxel::NameOrder
