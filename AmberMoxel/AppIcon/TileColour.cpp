#include "AppIcon/TileColour.h"

#include <QColorSpace>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace moxel {

namespace {

double clamp01(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

TileColour::TileColour(double r, double g, double b) : red(clamp01(r)), green(clamp01(g)), blue(clamp01(b)) {}

TileColour TileColour::fromColor(const QColor& colour) {
    QColor srgb = colour.spec() == QColor::ExtendedRgb || colour.spec() == QColor::Rgb ? colour : colour.toRgb();
    if (!srgb.isValid()) srgb = colour;
    return {srgb.redF(), srgb.greenF(), srgb.blueF()};
}

std::optional<TileColour> TileColour::fromHex(const std::string& text) {
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return TileColour(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

std::string TileColour::hex() const {
    char text[8];
    const auto byte = [](double c) { return int(std::lround(c * 255)); };
    std::snprintf(text, sizeof text, "%02X%02X%02X", byte(red), byte(green), byte(blue));
    return text;
}

TileColour TileColour::cream() { return *fromHex("F5EFE6"); }
TileColour TileColour::navy() { return *fromHex("243354"); }

const std::vector<std::pair<std::string, TileColour>>& TileColour::named() {
    static const std::vector<std::pair<std::string, TileColour>> tiles{
        {"Charcoal", charcoal()}, {"White", {1, 1, 1}}, {"Cream", cream()}, {"Navy", navy()}};
    return tiles;
}

std::string TileColour::name() const {
    const std::string mine = hex();
    for (const auto& [name, colour] : named())
        if (colour.hex() == mine) return name;
    return "Custom";
}

}  // namespace moxel
