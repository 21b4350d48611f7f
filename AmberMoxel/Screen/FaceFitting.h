#pragma once
// Fitting one candidate face to an ink sample: the size at which the tail is as wide as on
// screen, one trial rendering with its score, the coarse fit of a face and the local search
// around it in baseline, pen position and size. The values of one match call are fixed at
// construction; every operation only reads them and may run on many threads at once (each
// trial renders into its own grid). Sizes are font points, offsets pixels of the sample.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QString>

#include "Screen/InkSample.h"

namespace moxel {

struct Scored {
    QFont face;        // the candidate as made at 100 points
    double size = 0;   // fitted point size
    double dx = 0;     // pen offset, pixels, added to the pen position
    double dy = 0;     // baseline offset, pixels, added to the sample's baseline row (down is positive)
    double score = 0;  // higher is better; 1 for a perfect match
    bool wholePixels = false;  // glyph advances rounded to whole pixels, as most Linux hosts set text
};

class FaceFit {
public:
    // `penX`: the pen position of the tail's start, pixels from the sample's left edge;
    // `width`: the tail's width in points; `scale`: pixels per point.
    FaceFit(const InkSample& sample, const std::string& tail, bool inkLeft, double scale, double width, double penX,
            double penSearch);

    // The point size at which `text` set in `font` is `width` points wide (from its first ink
    // when `inkLeft`); nothing when it would lie outside 4 to 400 points.
    // With `wholePixels`, every glyph advance is rounded to whole pixels of a screen with
    // `scale` pixels a point.
    static std::optional<double> size(const QFont& font, const QString& text, double width, bool inkLeft,
                                      bool wholePixels = false, double scale = 1);
    // The horizontal pen offsets tried around the fitted position (pixels, 0 left out).
    static std::vector<double> penOffsets(double penSearch, double scale);
    // One score from a comparison: correlation less the cost of too much or too little ink.
    static double score(double correlation, double coverage);

    // The tail rendered in `face` at `size`, placed at the pen and baseline moved by dx and dy.
    std::optional<double> trial(const QFont& face, double size, double dx, double dy, bool wholePixels = false) const;
    // The candidate at its fitted size, with the best of three baselines, set with glyph
    // positions as they fall and rounded to whole pixels (the better of the two is kept).
    std::optional<Scored> coarse(const QFont& face) const;
    // Each entry improved in baseline, then pen position, then (without a pin) size.
    std::vector<Scored> refine(const std::vector<Scored>& entries, bool pinned) const;
    std::vector<std::optional<Scored>> coarseAll(const std::vector<QFont>& faces) const;

    const std::vector<double>& offsets() const { return offsets_; }

private:
    Scored refineOne(const Scored& entry, bool pinned) const;

    const InkSample& sample_;
    QString tail_;
    bool inkLeft_;
    double s_;
    double width_;
    double penX_;
    std::vector<double> offsets_;
};

// Runs work(0) … work(n - 1) on a few threads and returns when all have finished.
void concurrentPerform(size_t n, const std::function<void(size_t)>& work);

}  // namespace moxel
