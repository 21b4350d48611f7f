/*
 * Joins a region to a language code only when the region is well formed and the code has none yet;
 * otherwise, an empty code included, the code comes back unchanged.
 */
#include "Fill/WritingLanguage.h"

#include "Fill/Calendar.h"

namespace moxel::WritingLanguage {

namespace {

bool usableRegion(const std::string& region) {
    auto all = [&](auto test) {
        for (char c : region) {
            if (!test(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };
    // Setting bit 0x20 folds ASCII capitals onto small letters, so "CH" and "ch" both pass.
    if (region.size() == 2) return all([](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    if (region.size() == 3) return all([](unsigned char c) { return c >= '0' && c <= '9'; });
    return false;
}

}  // namespace

std::string tag(const std::string& code, const std::optional<std::string>& region) {
    if (!region || code.empty() || !usableRegion(*region)) return code;
    if (localeRegion(code)) return code;
    return code + "-" + *region;
}

}  // namespace moxel::WritingLanguage
