/*
 * Holds the chosen icon and tile as optionals, where none means the default, and keeps the
 * settings in step with them. The text and colour entry points end in one of the two `pick`
 * overloads, which drop an unchanged value, then update the field, write the setting, emit the
 * signal and call `changed`, in that order, so listeners already read the new value.
 */
#include "AppIcon/AppIconChoice.h"

#include <algorithm>

#include "Platform/Preferences.h"
#include "Settings/AppSettings.h"

namespace moxel {

AppIconChoice::AppIconChoice(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    // An identifier no longer offered is kept as it is; `wearing` then falls back to the standard
    // pick.
    picked_ = AppSettings::appIcon(*preferences_);
    // Text that does not parse, or a stored charcoal, leaves the tile unset, so `tile_` never
    // holds charcoal.
    if (const auto text = AppSettings::appIconTile(*preferences_))
        if (const auto colour = TileColour::fromHex(*text); colour && !colour->isCharcoal()) tile_ = colour;
}

void AppIconChoice::pick(const AppIconPick& pick) {
    const auto& offered = AppIconPick::choices();
    if (std::find(offered.begin(), offered.end(), pick) == offered.end()) return;
    std::optional<std::string> value;
    if (!(pick == AppIconPick::standard())) value = pick.id;
    if (value == picked_) return;
    picked_ = value;
    AppSettings::setAppIcon(*preferences_, value);
    emit pickedChanged();
    if (changed) changed();
}

void AppIconChoice::pick(const TileColour& tile) {
    if (tile.isCharcoal()) {
        if (!tile_) return;
        tile_.reset();
        AppSettings::setAppIconTile(*preferences_, std::nullopt);
    } else {
        if (tile_ == tile) return;
        tile_ = tile;
        AppSettings::setAppIconTile(*preferences_, tile.hex());
    }
    emit tileChanged();
    if (changed) changed();
}

void AppIconChoice::pickId(const QString& id) {
    for (const auto& candidate : AppIconPick::choices())
        if (candidate.id == id.toStdString()) return pick(candidate);
}

void AppIconChoice::pickHex(const QString& hex) {
    if (const auto colour = TileColour::fromHex(hex.toStdString())) pick(*colour);
}

void AppIconChoice::pickColor(const QColor& colour) { pick(TileColour::fromColor(colour)); }

}  // namespace moxel
