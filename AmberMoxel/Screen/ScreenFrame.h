#pragma once
// A captured area of the screen.
#include <cstdint>
#include <vector>

#include "Screen/Geometry.h"

namespace moxel {

struct ScreenFrame {
    int width = 0;   // pixels
    int height = 0;  // pixels
    // 4 bytes a pixel (red, green, blue, alpha; alpha premultiplied), rows of width × 4 bytes
    // from the top row down.
    std::vector<uint8_t> pixels;
    Point origin;        // where the top-left pixel lies on screen, in points
    double scale = 1;    // pixels per point

    bool operator==(const ScreenFrame&) const = default;
};

}  // namespace moxel
