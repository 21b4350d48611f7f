#pragma once
// The picked icon on its tile as the program's icon: every window's icon (seen in task bars and
// window switchers) and the tray icon. The launcher keeps the installed icon. Drawings are the
// SVG files "AppIcons/<id>.svg" (charcoal tile) and "AppIcons/<id>White.svg" among the shipped
// resources, rendered to bitmaps. Main thread.
#include <QImage>
#include <functional>
#include <optional>
#include <string>

#include "AppIcon/AppIconPick.h"
#include "AppIcon/TileColour.h"

namespace moxel::AppIconImage {

constexpr int side = 1024;

// A drawing by name, as a bitmap; replaceable (tests). By default the resource rendered at
// `side` pixels, read from disk on every call; none when it is missing or unreadable.
std::function<std::optional<QImage>(const std::string& name)>& find();
// The default `find`.
std::optional<QImage> render(const std::string& name, int pixels = side);

// The icon now set, or none while the installed icon shows.
const std::optional<QImage>& image();
// Set once a custom icon has been set; never cleared.
bool touched();
// Called with the icon image each time it changes (none: the installed icon again).
std::function<void(const std::optional<QImage>&)>& applied();

// The pick on the tile: its drawing, recoloured, becomes the program's icon; the standard pick on
// charcoal, or a drawing that cannot be made, brings the installed icon back.
void show(const AppIconPick& pick, const TileColour& tile);
// The drawing `show` would set, or none.
std::optional<QImage> drawing(const AppIconPick& pick, const TileColour& tile);

// Forget the icon set (tests).
void reset();

}  // namespace moxel::AppIconImage
