#include "AppIcon/DockTile.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace moxel::DockTile {

std::optional<QImage> pixels(const QImage& drawing, int side) {
    if (drawing.isNull() || side < 1) return std::nullopt;
    QImage buffer(side, side, layout);
    if (buffer.isNull()) return std::nullopt;
    buffer.setColorSpace(QColorSpace::SRgb);
    buffer.fill(Qt::transparent);
    QPainter painter(&buffer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, side, side), drawing);
    painter.end();
    return buffer;
}

std::optional<QImage> image(const QImage& charcoal, const QImage& white, const TileColour& colour, int side) {
    auto k = pixels(charcoal, side);
    if (!k) return std::nullopt;
    if (colour.isCharcoal()) return k;
    const auto w = pixels(white, side);
    if (!w) return std::nullopt;
    // The distance from charcoal to the colour over the distance from charcoal to white.
    const double factors[3] = {(colour.red - 0.0902) / 0.9098, (colour.green - 0.09412) / 0.90588,
                               (colour.blue - 0.11373) / 0.88627};
    for (int y = 0; y < side; ++y) {
        uchar* out = k->scanLine(y);
        const uchar* in = w->constScanLine(y);
        for (int x = 0; x < side; ++x, out += 4, in += 4)
            for (int c = 0; c < 3; ++c) {
                const double value = out[c] + factors[c] * (double(in[c]) - out[c]);
                out[c] = uchar(std::clamp(std::lround(value), 0L, 255L));
            }
    }
    return k;
}

}  // namespace moxel::DockTile
