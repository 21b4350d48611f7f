#pragma once
// A captured area of the screen.
#include <cstdint>
#include <optional>
#include <vector>

#include "Geometry/Geometry.h"

namespace moxel {

struct ScreenFrame {
    int width = 0;   // pixels
    int height = 0;  // pixels
    // 4 bytes a pixel (red, green, blue, alpha; alpha premultiplied), rows of width × 4 bytes
    // from the top row down.
    std::vector<uint8_t> pixels;
    Point origin;        // where the top-left pixel lies on screen, in points
    double scale = 1;    // pixels per point

    // The part of the frame under `rect` (points), rounded to whole pixels, halves away from
    // zero; nothing when it reaches past the frame or is under one pixel. The answer's origin is
    // `rect`'s own, not snapped to the pixel grid.
    std::optional<ScreenFrame> cropped(const Rect& rect) const;
    // The red, green and blue bytes of pixel (x, y); no bounds check.
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }

    bool operator==(const ScreenFrame&) const = default;
};

}  // namespace moxel
