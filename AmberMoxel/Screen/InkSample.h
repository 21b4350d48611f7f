#pragma once
// The ink of typed text in a capture, as the face matcher compares renderings against it: a
// grid of ink strength (0 background to 1 full ink) normalised to the host's own contrast, the
// background's brightness, the baseline row, a blurred copy and the cells outside the caret
// band. Built once per match; immutable afterwards, so `compare` may run on many threads.
// Rectangles and x positions are screen points in the frame's space; the grid is in pixels.
#include <optional>
#include <utility>
#include <vector>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"

namespace moxel {

struct InkSample {
    int x0 = 0;      // the sample's left column in the frame
    int y0 = 0;      // the sample's top row in the frame
    int width = 0;   // at least 8
    int height = 0;  // at least 6
    std::vector<float> ink;      // width × height, rows from the top
    double backgroundLuma = 1;   // 0 black to 1 white
    double baselineRow = 0;      // from the sample's top: one below the usual lowest ink row
    std::vector<float> blurred;  // `ink` through `blur`
    std::vector<int> compared;   // ascending cell indices outside the caret band

    // Nothing when the crop is under 8 × 6 pixels, holds no contrast, or no column outside the
    // caret band has ink. `topMargin` is the fraction of the tail's height added above it.
    static std::optional<InkSample> make(const ScreenFrame& frame, const Rect& tailBounds, double caretX,
                                         const std::optional<Rect>& clip, double topMargin);
    // The screen y of the baseline the ink's letters stand on (the row below most columns'
    // lowest ink); nothing where `make` gives no sample.
    static std::optional<double> baseline(const ScreenFrame& frame, const Rect& tailBounds, double caretX,
                                          const std::optional<Rect>& clip, double topMargin);
    // (correlation, coverage) of a rendered grid of the sample's size against the sample;
    // nothing when too few cells take part or either grid is flat.
    std::optional<std::pair<double, double>> compare(const std::vector<float>& rendered) const;
    // A 3 × 3 box blur that keeps the edge columns and rows; grids under 3 wide or high pass
    // through.
    static std::vector<float> blur(const std::vector<float>& grid, int width, int height);
};

}  // namespace moxel
