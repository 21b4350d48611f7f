#pragma once
// The colour of the icon's tile, in sRGB components from 0 to 1, with its six-digit hex form
// (the stored form and the one comparison of colours) and the named tiles. Plain values; any
// thread.
#include <QColor>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moxel {

struct TileColour {
    double red = 0, green = 0, blue = 0;

    TileColour() = default;
    // Each component clamped to [0, 1].
    TileColour(double red, double green, double blue);
    // From a colour in any space: converted to sRGB (used as given when that fails), clamped;
    // alpha ignored.
    static TileColour fromColor(const QColor& colour);
    // Six hexadecimal digits after an optional "#", either case; none otherwise.
    static std::optional<TileColour> fromHex(const std::string& text);

    // "17181D": each component × 255 rounded half away from zero, upper case, no "#".
    std::string hex() const;
    // The default tile: any colour whose hex form is 17181D.
    bool isCharcoal() const { return hex() == "17181D"; }
    // The first named tile with the same hex form, else "Custom".
    std::string name() const;
    QColor color() const { return QColor::fromRgbF(float(red), float(green), float(blue)); }

    static TileColour charcoal() { return {0.0902, 0.09412, 0.11373}; }
    static TileColour cream();
    static TileColour navy();
    // ("Charcoal", …), ("White", …), ("Cream", …), ("Navy", …), in that order.
    static const std::vector<std::pair<std::string, TileColour>>& named();

    bool operator==(const TileColour&) const = default;
};

}  // namespace moxel
