/*
 * Turns what a host reports about its text into a typeface, from attributes or a toolbar name;
 * both ways share one size check, and neither fills `name`.
 */
#include "Overlay/HostTypeface.h"

#include <cmath>
#include <cstdlib>

#include "Text/FontNames.h"

namespace moxel {

namespace {

// `strtod` also reads "inf" and "nan" as numbers, so a parsed size may still be non-finite here.
bool usableSize(double size) { return std::isfinite(size) && size > 0 && size <= 1024; }

// Trailing blanks go first, so "12pt " still ends in "pt" and gives 12.
std::optional<double> parseSize(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "pt") == 0) text.resize(text.size() - 2);
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Anything left after the number, as in "12px", rejects the whole text.
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::optional<HostTypeface> HostTypeface::fromAttributes(const std::map<std::string, std::string>& attributes) {
    auto sizeIt = attributes.find("size");
    if (sizeIt == attributes.end()) return std::nullopt;
    auto size = parseSize(sizeIt->second);
    if (!size || !usableSize(*size)) return std::nullopt;
    HostTypeface typeface;
    typeface.size = *size;
    if (auto family = attributes.find("family-name"); family != attributes.end()) {
        std::string name = family->second;
        // Some toolkits hand over the style sheet form, quoted.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        // A missing or empty family leaves `family` unset; the size alone still makes a result.
        if (!name.empty()) typeface.family = name;
    }
    return typeface;
}

std::optional<HostTypeface> HostTypeface::fromToolbarName(std::string_view toolbarName, double size) {
    std::string family = FontNames::clean(toolbarName);
    if (family.empty() || !usableSize(size)) return std::nullopt;
    return HostTypeface{std::nullopt, family, size};
}

}  // namespace moxel
