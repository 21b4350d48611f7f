/*
 * Looks up and lists company details with outer white space trimmed; blank text counts as missing,
 * and the stored values stay as they were.
 */
#include "Fill/CompanyDetails.h"

#include "Platform/Graphemes.h"

namespace moxel {

std::optional<std::string> CompanyDetails::value(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    std::string trimmed(graphemes::trimSpacesAndLineBreaks(it->second));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::map<std::string, std::string> CompanyDetails::snippetValues() const {
    std::map<std::string, std::string> out;
    for (const auto& [key, text] : values) {
        std::string trimmed(graphemes::trimSpacesAndLineBreaks(text));
        if (!trimmed.empty()) out["company." + key] = trimmed;
    }
    return out;
}

// Goes through snippetValues, so entries holding only white space do not count.
bool CompanyDetails::isEmpty() const { return snippetValues().empty(); }

}  // namespace moxel
