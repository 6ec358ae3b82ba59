// The load cell model with fixed seeds: it settles after a change, drifts by no more than a
// division, and answers zero and tare.
#include "weight_model.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using vscale::ModelParams;
using vscale::WeightModel;

// The smallest step at the three decimals that Params sets. The checks add 1e-9 to it to absorb
// floating-point rounding.
constexpr double kDivision = 0.001;

// The tests count their steps against the 1.5 s settle time: after 1.4 s the weight must still
// move, after 1.6 s it must be stable.
ModelParams Params(std::uint32_t seed = 7) {
    ModelParams p;
    p.decimals = 3;
    p.settleSeconds = 1.5;
    p.seed = seed;
    return p;
}

// Advances in frame-sized steps and returns the gross weights seen.
std::vector<double> Advanced(WeightModel& m, double seconds, double step = 0.1) {
    std::vector<double> out;
    // Ten additions of 0.1 come to slightly less than 1, so without the 1e-9 margin a one-second
    // run could take an eleventh step.
    for (double t = 0; t < seconds - 1e-9; t += step) {
        m.Advance(step);
        out.push_back(m.State().gross);
    }
    return out;
}

TEST(WeightModelSettling, EmptyPlatformStartsStableAtZero) {
    WeightModel m(Params());
    EXPECT_TRUE(m.State().stable);
    EXPECT_EQ(m.State().gross, 0);
    for (double g : Advanced(m, 10))
        EXPECT_NEAR(g, 0, kDivision + 1e-9);
}

TEST(WeightModelSettling, InitialLoadSettlesLikeAnyChange) {
    ModelParams p = Params();
    p.initialLoad = 5;
    WeightModel m(p);
    // A load given at construction is not taken as settled; it goes through the settle time like a
    // later Load.
    EXPECT_FALSE(m.State().stable);
    Advanced(m, 1.6);
    EXPECT_TRUE(m.State().stable);
    EXPECT_NEAR(m.State().gross, 5, kDivision + 1e-9);
}

TEST(WeightModelSettling, LoadSwingsThenSettles) {
    WeightModel m(Params());
    m.Load(12.5);
    EXPECT_FALSE(m.State().stable);
    bool sawOther = false;
    for (int i = 0; i < 14; ++i) { // 1.4 s, still inside the settle time
        m.Advance(0.1);
        EXPECT_FALSE(m.State().stable) << i;
        // One reading more than two divisions off is enough; drift alone stays within one, so this
        // must be the swing.
        sawOther = sawOther || std::abs(m.State().gross - 12.5) > 2 * kDivision;
    }
    EXPECT_TRUE(sawOther) << "the reading should move while it settles";
    // 1.4 s plus 0.2 s makes 1.6 s, just past the settle time.
    m.Advance(0.2);
    EXPECT_TRUE(m.State().stable);
    for (double g : Advanced(m, 120, 0.2))
        EXPECT_NEAR(g, 12.5, kDivision + 1e-9);
}

TEST(WeightModelSettling, DriftShowsNowAndThenWithinOneDivision) {
    WeightModel m(Params(11));
    m.Load(3);
    Advanced(m, 2);
    int off = 0;
    for (double g : Advanced(m, 600, 0.2)) {
        EXPECT_NEAR(g, 3, kDivision + 1e-9);
        // Counts the readings that lie more than half a division off, enough to change the last
        // shown digit. Over 600 s at least one is required, or the drift would be invisible.
        off += std::abs(g - 3) > kDivision / 2;
    }
    EXPECT_GT(off, 0);
}

TEST(WeightModelSettling, WithoutDriftASettledWeightNeverChanges) {
    ModelParams p = Params(11);
    p.drift = 0;
    WeightModel m(p);
    m.Load(3);
    Advanced(m, 2);
    // ASSERT stops at the first wrong value instead of reporting up to 3000 of them.
    for (double g : Advanced(m, 600, 0.2))
        ASSERT_DOUBLE_EQ(g, 3);
}

TEST(WeightModelSettling, UnloadReturnsToZero) {
    WeightModel m(Params());
    m.Load(8);
    Advanced(m, 2);
    m.Unload();
    EXPECT_FALSE(m.State().stable);
    Advanced(m, 2);
    EXPECT_TRUE(m.State().stable);
    EXPECT_NEAR(m.State().gross, 0, kDivision + 1e-9);
    // The load is compared exactly, since drift affects the reading and not what lies on the
    // platform.
    EXPECT_EQ(m.LoadOnPlatform(), 0);
}

TEST(WeightModelSeed, SameSeedSameWeightsOtherSeedOtherWeights) {
    auto script = [](std::uint32_t seed) {
        WeightModel m(Params(seed));
        m.Load(4.2);
        std::vector<double> out = Advanced(m, 3);
        m.Load(1.1);
        for (double g : Advanced(m, 3))
            out.push_back(g);
        return out;
    };
    // The same seed must repeat swing and drift bit for bit, so the vectors are compared without a
    // tolerance.
    EXPECT_EQ(script(42), script(42));
    EXPECT_NE(script(42), script(43));
}

TEST(WeightModelZero, PresentReadingBecomesZero) {
    WeightModel m(Params());
    m.Load(3);
    Advanced(m, 2);
    m.Zero();
    EXPECT_EQ(m.State().gross, 0);
    m.Load(5);
    Advanced(m, 2);
    // 5 - 3 = 2. Two divisions are allowed because the zero point was taken from a drifting
    // reading and the new reading drifts as well.
    EXPECT_NEAR(m.State().gross, 2, 2 * kDivision + 1e-9);
}

TEST(WeightModelZero, WhileMovingZeroesTheSettledWeight) {
    WeightModel m(Params());
    m.Load(3);
    m.Advance(0.2);
    ASSERT_FALSE(m.State().stable);
    // Zero has to use the 3 the weight is heading for; taking the swinging value of this moment
    // would leave an offset after settling.
    m.Zero();
    Advanced(m, 2);
    EXPECT_NEAR(m.State().gross, 0, 2 * kDivision + 1e-9);
}

TEST(WeightModelZero, ClearsTheTare) {
    WeightModel m(Params());
    m.Load(3);
    Advanced(m, 2);
    m.Tare();
    ASSERT_TRUE(m.State().tareActive);
    m.Zero();
    EXPECT_FALSE(m.State().tareActive);
    EXPECT_EQ(m.State().tare, 0);
}

TEST(WeightModelTare, GrossStaysTareTakesIt) {
    WeightModel m(Params());
    m.Load(2);
    Advanced(m, 2);
    const double gross = m.State().gross;
    m.Tare();
    EXPECT_TRUE(m.State().tareActive);
    // Exact equality: the tare is the very reading shown, drift included, and not the nominal 2.
    EXPECT_EQ(m.State().tare, gross);
    EXPECT_EQ(m.State().gross, gross);
    m.Load(5);
    Advanced(m, 2);
    EXPECT_NEAR(m.State().gross - m.State().tare, 3, 2 * kDivision + 1e-9);
}

TEST(WeightModelTare, WhileMovingTakesTheSettlingWeight) {
    WeightModel m(Params());
    m.Load(2);
    m.Advance(0.2);
    m.Tare();
    // The reading is still swinging, so a tare this close to 2 must come from the settling weight.
    EXPECT_NEAR(m.State().tare, 2, kDivision + 1e-9);
}

TEST(WeightModelTare, OnAnEmptyPlatformClearsIt) {
    WeightModel m(Params());
    m.Load(2);
    Advanced(m, 2);
    m.Tare();
    m.Unload();
    Advanced(m, 2);
    // With nothing on the platform, a second tare switches the first one off instead of storing a
    // tare near zero.
    m.Tare();
    EXPECT_FALSE(m.State().tareActive);
    EXPECT_EQ(m.State().tare, 0);
}

TEST(WeightModelAuto, PutsOnAndTakesOffLoadsWithinCapacity) {
    ModelParams p = Params(5);
    p.autoSeconds = 2;
    p.capacity = 10;
    WeightModel m(p);
    int changes = 0;
    double last = m.LoadOnPlatform();
    for (int i = 0; i < 300; ++i) { // 30 s
        m.Advance(0.1);
        const double now = m.LoadOnPlatform();
        if (now != last) {
            ++changes;
            // A load is taken off before the next goes on, so a change has zero on one side: 0 to
            // 4 or 4 to 0, but not 4 to 6.
            EXPECT_TRUE(now == 0 || last == 0) << last << " -> " << now;
            EXPECT_LE(now, 10);
            EXPECT_GE(now, 0);
        }
        last = now;
    }
    // Over 30 s, 10 to 60 changes mean one every 0.5 to 3 s on average, a wide band around the 2 s
    // setting.
    EXPECT_GE(changes, 10);
    EXPECT_LE(changes, 60);
}

TEST(WeightModelAuto, OffByDefault) {
    WeightModel m(Params());
    Advanced(m, 60);
    EXPECT_EQ(m.LoadOnPlatform(), 0);
}

} // namespace
