#pragma once
// The typeface of the text in another application's field.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>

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

    // The installed font for the typeface: by name when that font's family matches, else the
    // family with the traits the name implies, else the font found by name; nothing without a
    // name and family.
    std::optional<QFont> namedFont() const;
    // When there is no named font: the family cut short word by word ("Inter Display Pro" →
    // "Inter Display" → "Inter") until an installed family answers.
    std::optional<QFont> familySubstitute() const;

    bool operator==(const HostTypeface&) const = default;
};

// Per host and reported size, how often each face matched; answers the face matched most often
// unless the new one has caught up. Kept in the settings under "FaceMemory.votes.3".
namespace FaceMemory {
// Records one vote for `face` under `app` and answers the face to use.
std::string vote(const std::string& app, const std::string& face);
// Forgets the table held in memory so the next vote reads the settings again.
void reload();
}  // namespace FaceMemory

}  // namespace moxel
