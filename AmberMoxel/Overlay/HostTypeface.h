#pragma once
// The typeface of the text in another application's field.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

struct HostTypeface {
    std::optional<std::string> name;    // a font name
    std::optional<std::string> family;  // a family name
    double size = 0;                    // points

    // From the text attributes of one character as a host exposes them over AT-SPI
    // ("family-name", possibly quoted; "size" in points, possibly with a "pt" ending). Nothing unless the
    // size is finite, above 0 and at most 1,024.
    static std::optional<HostTypeface> fromAttributes(const std::map<std::string, std::string>& attributes);
    // The name shown in a font toolbar, tidied; nothing for an empty tidied name or a size
    // that is not finite, not above 0 or above 1,024.
    static std::optional<HostTypeface> fromToolbarName(std::string_view toolbarName, double size);

    bool operator==(const HostTypeface&) const = default;
};

}  // namespace moxel
