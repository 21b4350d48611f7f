/*
 * Checks two small pieces apart from any window: the replacement of the globe glyph by words, and
 * the motion of a reaction. A reaction is asked for its length, whether it moves, and its pose at
 * a time that runs from 0 to 1. A pose is a turn and a shift. Each moving reaction is checked at
 * its exact start and at its end, then sampled or probed in between for the shape that sets it
 * apart.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "MoxelReaction.h"
#include "Text/KeyGlyph.h"

using namespace moxel;

TEST(KeyGlyph, PlainTextNamesTheGlobeKeyInWords) {
    EXPECT_EQ(KeyGlyph::globe, "\U0001F310");
    // The last case guards against matching part of a character: in UTF-8 the two globes share
    // their first three bytes, F0 9F 8C, and differ only in the fourth.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A quick press of \U0001F310 does nothing, as before.",
         "A quick press of the Globe key does nothing, as before."},
        {"no glyph here", "no glyph here"},
        {"\U0001F310+\U0001F310", "the Globe key+the Globe key"},
        {"", ""},
        {"\U0001F30D earth stays", "\U0001F30D earth stays"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(KeyGlyph::plain(text), expected);
}

TEST(MoxelReaction, DurationsAndMotion) {
    struct Case {
        MoxelReaction reaction;
        double duration;
        bool moves;
    };
    for (const auto& k : std::vector<Case>{{MoxelReaction::expanded, 0.8, true},
                                           {MoxelReaction::refused, 0.6, true},
                                           {MoxelReaction::tookWord, 0.2, false},
                                           {MoxelReaction::tookAll, 0.9, true}}) {
        EXPECT_DOUBLE_EQ(k.reaction.duration(), k.duration);
        EXPECT_EQ(k.reaction.moves(), k.moves);
    }
}

TEST(MoxelReaction, BezierEndsAndMidpoint) {
    for (auto [x1, y1, x2, y2] : std::vector<std::array<double, 4>>{{0.34, 1.56, 0.64, 1}, {0.65, 0, 0.35, 1}, {0, 0, 1, 1}}) {
        EXPECT_EQ(MoxelReaction::bezier(x1, y1, x2, y2, 0), 0);
        EXPECT_EQ(MoxelReaction::bezier(x1, y1, x2, y2, 1), 1);
        EXPECT_EQ(MoxelReaction::bezier(x1, y1, x2, y2, -3), 0);
        EXPECT_EQ(MoxelReaction::bezier(x1, y1, x2, y2, 7), 1);
        // NaN fails every comparison, so a plain range check lets it through; the curve must still
        // answer 0.
        EXPECT_EQ(MoxelReaction::bezier(x1, y1, x2, y2, std::nan("")), 0);
    }
    // The control points mirror each other about (0.5, 0.5), so the curve has to pass through its
    // own middle.
    EXPECT_NEAR(MoxelReaction::bezier(0.65, 0, 0.35, 1, 0.5), 0.5, 1e-9);
    EXPECT_NEAR(MoxelReaction::bezier(0, 0, 1, 1, 0.25), 0.25, 1e-9);  // the straight line
}

TEST(MoxelReaction, ExpandedOvershootsAndSettles) {
    MoxelReaction r = MoxelReaction::expanded;
    EXPECT_EQ(r.pose(0), (MoxelReaction::Pose{0, 0}));
    EXPECT_EQ(r.pose(1), (MoxelReaction::Pose{360, 0}));
    EXPECT_LT(r.pose(0.3).turn, 360);
    EXPECT_GT(r.pose(0.4).turn, 360);
    // The strict comparison below keeps the first sample that reaches the maximum. The expected
    // 395 is about 35 past the full turn.
    double peak = 0, peakAt = 0;
    for (int i = 0; i <= 90; ++i) {
        auto p = r.pose(i / 90.0);
        EXPECT_EQ(p.shift, 0);
        if (p.turn > peak) peak = p.turn, peakAt = i / 90.0;
    }
    EXPECT_NEAR(peak, 395, 3);
    EXPECT_NEAR(peakAt, 0.6, 0.06);
}

TEST(MoxelReaction, TookAllTurnsTwiceSymmetrically) {
    MoxelReaction r = MoxelReaction::tookAll;
    EXPECT_EQ(r.pose(0), (MoxelReaction::Pose{0, 0}));
    EXPECT_EQ(r.pose(1), (MoxelReaction::Pose{720, 0}));
    // Halfway in time is halfway through 720, which only a symmetrical course gives.
    EXPECT_NEAR(r.pose(0.5).turn, 360, 1e-6);
}

TEST(MoxelReaction, RefusedShakeIsDampedAndInStep) {
    MoxelReaction r = MoxelReaction::refused;
    EXPECT_EQ(r.pose(0), (MoxelReaction::Pose{0, 0}));
    EXPECT_NEAR(r.pose(1).turn, 0, 1e-12);
    EXPECT_NEAR(r.pose(1).shift, 0, 1e-12);
    for (int i = 0; i <= 90; ++i) {
        auto p = r.pose(i / 90.0);
        EXPECT_GE(p.turn * p.shift, 0) << i;  // turn and shift share a sign
        // Shift is the turn scaled by a fixed ratio: a turn of 6 goes with a shift of 0.14.
        EXPECT_NEAR(p.shift, p.turn * 0.14 / 6, 1e-12);
    }
    // The times are 1/12 and 5/12, a third of the run apart.
    EXPECT_GT(std::abs(r.pose(1.0 / 12).turn), std::abs(r.pose(1.0 / 12 + 1.0 / 3).turn));  // damped
}

TEST(MoxelReaction, PosesClampTimeAndTookWordNeverMoves) {
    for (auto reaction : {MoxelReaction::expanded, MoxelReaction::refused, MoxelReaction::tookWord, MoxelReaction::tookAll}) {
        MoxelReaction r = reaction;
        // Times outside 0 to 1 hold the first or last pose, so a late frame cannot overrun the
        // motion.
        EXPECT_EQ(r.pose(-1), r.pose(0));
        EXPECT_EQ(r.pose(2), r.pose(1));
    }
    for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) EXPECT_EQ(MoxelReaction(MoxelReaction::tookWord).pose(t), (MoxelReaction::Pose{0, 0}));
}
