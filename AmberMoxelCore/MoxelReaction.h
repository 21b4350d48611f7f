#pragma once
// The mascot's reactions to what the user just did, each with its motion as a pure function of time.
#include <cstddef>
#include <functional>

namespace moxel {

struct MoxelReaction {
    enum Case { expanded, refused, tookWord, tookAll };

    // A pose: turn in degrees, shift as a fraction of the figure's width.
    struct Pose {
        double turn = 0;
        double shift = 0;
        bool operator==(const Pose&) const = default;
    };

    Case value = expanded;

    constexpr MoxelReaction(Case c = expanded) : value(c) {}

    // How long the motion lasts, in seconds; also the least time between two of a kind.
    double duration() const;
    // False for the one reaction whose pose never changes.
    bool moves() const { return value != tookWord; }
    // The pose at time t, 0 at the start and 1 at the end (clamped).
    Pose pose(double t) const;

    // The cubic Bézier easing curve from (0, 0) to (1, 1) with control points (x1, y1) and
    // (x2, y2), as CSS's cubic-bezier timing function: y at x.
    static double bezier(double x1, double y1, double x2, double y2, double x);

    bool operator==(const MoxelReaction&) const = default;
};

}  // namespace moxel

template <>
struct std::hash<moxel::MoxelReaction> {
    std::size_t operator()(const moxel::MoxelReaction& r) const noexcept { return std::hash<int>()(r.value); }
};
