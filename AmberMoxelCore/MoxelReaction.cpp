/*
 * Computes how long a reaction lasts and its pose along the way. pose() takes progress from 0 to
 * 1, not seconds; duration() gives the scale.
 */
#include "MoxelReaction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace moxel {

double MoxelReaction::duration() const {
    switch (value) {
    case expanded:
        return 0.8;
    case refused:
        return 0.6;
    case tookWord:
        return 0.2;
    case tookAll:
        return 0.9;
    }
    return 0;
}

double MoxelReaction::bezier(double x1, double y1, double x2, double y2, double x) {
    if (!(x > 0)) return 0;  // also for NaN
    if (x >= 1) return 1;
    auto curve = [](double p1, double p2, double s) {
        return 3 * p1 * s * (1 - s) * (1 - s) + 3 * p2 * s * s * (1 - s) + s * s * s;
    };
    // Halves the range of s forty times to find where the curve's x meets x. This needs x1 and x2
    // within 0 to 1, so that x rises with s.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        if (curve(x1, x2, mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    return curve(y1, y2, (lo + hi) / 2);
}

MoxelReaction::Pose MoxelReaction::pose(double t) const {
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0, 1.0);
    switch (value) {
    case expanded:
        if (t <= 0) return {0, 0};
        if (t >= 1) return {360, 0};
        // The control value 1.56 carries the turn past 360 before it settles back.
        return {360 * bezier(0.34, 1.56, 0.64, 1, t), 0};
    case refused: {
        // Three swings that fade to rest at t = 1. At t = 1/12 the sine is 1 and w about 0.89, a
        // turn of 5.4 degrees.
        double w = std::sin(6 * std::numbers::pi * t) * std::pow(1 - t, 1.3);
        return {6 * w, 0.14 * w};
    }
    case tookAll:
        if (t <= 0) return {0, 0};
        if (t >= 1) return {720, 0};
        return {720 * bezier(0.65, 0, 0.35, 1, t), 0};
    case tookWord:
        return {0, 0};
    }
    return {0, 0};
}

}  // namespace moxel
