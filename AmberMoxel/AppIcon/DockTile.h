#pragma once
// Recolouring an icon onto a tile colour. The icon is drawn twice, once on the charcoal tile and
// once on white; every pixel of the result lies on the straight line between the two, as far
// from charcoal as the colour is. Buffers are premultiplied RGBA8888 in sRGB. Main thread (any
// thread for the pure functions).
#include <QImage>
#include <optional>

#include "AppIcon/TileColour.h"

namespace moxel::DockTile {

constexpr QImage::Format layout = QImage::Format_RGBA8888_Premultiplied;

// The drawing scaled into a zero-filled side × side buffer in `layout`, smoothly; none for a null
// drawing or a side below 1.
std::optional<QImage> pixels(const QImage& drawing, int side);

// The icon on `colour`: the charcoal drawing as rendered when the colour is charcoal, else each
// colour byte K + k × (W − K), rounded half away from zero and clamped, with
// k = (colour − charcoal) / (white − charcoal) per channel; alpha stays the charcoal drawing's.
std::optional<QImage> image(const QImage& charcoal, const QImage& white, const TileColour& colour, int side);

}  // namespace moxel::DockTile
