// One run: clouds that meet both tolerances, the wandering direction, and the
// AOI codes with and without the face ellipse.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"
#include "throws.h"

namespace tivara {
namespace {

// Used both as the settings' viewing distance and in pxToDeg below, so measured degrees convert at
// the same distance the simulation used.
constexpr double kDistance = 1310;

// Duration is 1, so fps sets the samples per run directly.
Settings runSettings(long long samples, std::vector<double> radii = {2.0}) {
    Settings s;
    s.size = 1;
    s.runs = 1;
    s.fps = samples;
    s.duration = 1;
    s.distance = kDistance;
    s.LRVTrad = std::move(radii);
    return s;
}

// The first four points serve as AOIs; the fifth is aimed at but is no AOI.
const std::vector<Point> kFive = {{155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}, {222, 192}};

// Measured accuracy and precision of one cloud, recomputed from its samples.
std::pair<double, double> measure(const RunResult& r, std::size_t t, Point target) {
    // Accuracy is the distance from the cloud's mean to its target. Precision is the root mean
    // square distance of the samples from that mean, dividing by n, not n − 1. Both are converted
    // to degrees, so one sample always measures precision 0.
    const double n = static_cast<double>(r.samples);
    double mx = 0, my = 0;
    for (std::size_t s = 0; s < r.samples; ++s) {
        // r.at(s, t) maps a sample and a target to the flat index of the x, y and code vectors.
        mx += r.x[r.at(s, t)];
        my += r.y[r.at(s, t)];
    }
    mx /= n;
    my /= n;
    double vx = 0, vy = 0;
    for (std::size_t s = 0; s < r.samples; ++s) {
        vx += std::pow(r.x[r.at(s, t)] - mx, 2);
        vy += std::pow(r.y[r.at(s, t)] - my, 2);
    }
    const double acc = pxToDeg(std::hypot(mx - target.x, my - target.y), kDistance);
    const double prec = pxToDeg(std::sqrt(vx / n + vy / n), kDistance);
    return {acc, prec};
}

TEST(SimulateAccPrec, EveryCloudMeetsBothTolerances) {
    struct Case {
        double accuracy, precision;
        long long samples;
    };
    // The cases cover small and large tolerances, zero for both, one and two samples, and a
    // thousand samples. With one sample, 0.04 lies within 0.05 of the measured 0.
    const std::vector<Case> cases = {{0.5, 0.3, 120}, {2.0, 0.3, 120}, {0.5, 2.0, 120},
                                     {0.5, 0.3, 2},   {0.0, 0.0, 10},  {1.0, 0.04, 1},
                                     {3.5, 1.0, 1000}};
    // One engine serves every case and run in turn, so seed 21 fixes the whole sequence.
    RandomEngine rng(21);
    const std::optional<FaceEllipse> noEllipse;
    for (const auto& c : cases) {
        SCOPED_TRACE("a " + std::to_string(c.accuracy) + " p " + std::to_string(c.precision) +
                     " S " + std::to_string(c.samples));
        for (int run = 0; run < 10; ++run) {
            // The direction 0.3 × run changes from run to run, so clouds are tried on several
            // sides of the targets.
            const RunResult r = simulateAccPrec(rng, c.accuracy, c.precision, 0.3 * run, kFive,
                                                runSettings(c.samples), noEllipse);
            ASSERT_EQ(r.samples, static_cast<std::size_t>(c.samples));
            ASSERT_EQ(r.targets, kFive.size());
            ASSERT_EQ(r.x.size(), kFive.size() * r.samples);
            for (std::size_t t = 0; t < kFive.size(); ++t) {
                const auto [acc, prec] = measure(r, t, kFive[t]);
                // The tolerance is 0.05 degrees; the 1e-12 absorbs rounding when it is recomputed
                // here.
                EXPECT_LE(std::abs(acc - c.accuracy), 0.05 + 1e-12);
                EXPECT_LE(std::abs(prec - c.precision), 0.05 + 1e-12);
                double mx = 0;
                for (std::size_t s = 0; s < r.samples; ++s) mx += r.x[r.at(s, t)];
                // meanX must hold the mean of the stored x values of that target.
                EXPECT_NEAR(r.meanX[t], mx / r.samples, 1e-9);
            }
        }
    }
}

// With accuracy 1 the cloud's mean lies about 1 degree from the target, so its angle is defined.
// Averaging the cosine of its difference to theta over 400 runs shows whether the mean lies in the
// direction given.
TEST(SimulateAccPrec, CloudsLieInTheParticipantsDirection) {
    RandomEngine rng(22);
    const std::optional<FaceEllipse> noEllipse;
    const std::vector<Point> one = {{200, 200}};
    for (double theta : {0.0, std::numbers::pi / 2, 5.0}) {
        SCOPED_TRACE(theta);
        double sumCos = 0;
        const int runs = 400;
        for (int i = 0; i < runs; ++i) {
            const RunResult r =
                simulateAccPrec(rng, 1.0, 0.1, theta, one, runSettings(120), noEllipse);
            const double angle = std::atan2(r.meanY[0] - 200, r.meanX[0] - 200);
            sumCos += std::cos(angle - theta);
        }
        // A direction drawn afresh every attempt would average about 0.
        EXPECT_GT(sumCos / runs, 0.8);
    }
}

TEST(SimulateAccPrec, WithoutEllipseEveryMissIsMinusOneAndTheFifthPointIsNoAOI) {
    // The fifth point lies between the first and the third, so its samples hit both or none.
    const std::vector<Point> points = {{100, 100}, {300, 100}, {100, 300}, {300, 300}, {130, 130}};
    RandomEngine rng(23);
    const std::optional<FaceEllipse> noEllipse;
    std::set<int> codesOfFifth, allCodes;
    // The run number doubles as the direction.
    for (int run = 0; run < 20; ++run) {
        const RunResult r =
            simulateAccPrec(rng, 0.5, 1.0, run, points, runSettings(120, {1, 2}), noEllipse);
        ASSERT_EQ(r.aoi.size(), 2u);
        for (std::size_t i = 0; i < r.x.size(); ++i) {
            // Without an ellipse no sample is flagged inside it.
            EXPECT_EQ(r.ellipse[i], 0);
            for (const auto& codes : r.aoi) {
                allCodes.insert(codes[i]);
                // The layout is target by target, so indices from 4 × samples on belong to the
                // fifth point.
                if (i >= 4 * r.samples) codesOfFifth.insert(codes[i]);
            }
        }
    }
    // Without an ellipse a miss is −1, never 0, and 5 never appears, since the fifth point is no
    // AOI.
    EXPECT_EQ(allCodes.count(0), 0u);
    EXPECT_EQ(allCodes.count(5), 0u);
    // Both −1 and an AOI 1 hit must occur for the fifth point, or the fixture did not reach both
    // cases.
    EXPECT_TRUE(codesOfFifth.count(-1) && codesOfFifth.count(1)) << "fixture misses a case";
}

TEST(SimulateAccPrec, EllipseRuleAtExactPositions) {
    // Accuracy and precision 0 put every sample on its target point.
    const FaceEllipse ellipse{{400, 400}, 100, 200};  // horizontal 100, vertical 200
    const std::vector<Point> points = {
        {50, 50},    // AOI 1, outside the ellipse: keeps 1
        {400, 250},  // AOI 2, inside
        {700, 700},  // AOI 3, outside
        {900, 100},  // AOI 4, outside
        {400, 400},  // no AOI, exactly the centre: outside
        {400, 560},  // no AOI, inside (only because the vertical semi-axis is the larger)
        {560, 400},  // no AOI, outside
    };
    RandomEngine rng(24);
    // 3 samples at radius 0.5 degrees; with accuracy 0 the direction 0 changes nothing.
    const RunResult r = simulateAccPrec(rng, 0.0, 0.0, 0.0, points, runSettings(3, {0.5}), ellipse);
    // AOI hits keep their number inside or outside the ellipse; points off every AOI get 0 inside
    // and −1 outside. (400, 560) lies 160 from the centre vertically, within 200; (560, 400) lies
    // 160 across, beyond 100.
    const std::vector<int> code = {1, 2, 3, 4, -1, 0, -1};
    // The flag records the ellipse alone, so (400, 250) is both AOI 2 and flagged.
    const std::vector<int> flag = {0, 1, 0, 0, 0, 1, 0};
    for (std::size_t t = 0; t < points.size(); ++t) {
        for (std::size_t s = 0; s < r.samples; ++s) {
            SCOPED_TRACE("target " + std::to_string(t + 1));
            EXPECT_EQ(r.x[r.at(s, t)], points[t].x);
            EXPECT_EQ(r.aoi[0][r.at(s, t)], code[t]);
            EXPECT_EQ(r.ellipse[r.at(s, t)], flag[t]);
        }
    }
}

TEST(SimulateAccPrec, CodesFollowTheAOIsFirstThenTheEllipseForEveryRadius) {
    // Tight around the eyes, so AOI hits fall on both sides.
    const FaceEllipse ellipse{{222, 257}, 80, 120};
    const std::vector<double> radii = {1.0, 2.0};
    RandomEngine rng(25);
    std::set<std::pair<int, int>> seen;  // (code at 1 degree, flag)
    for (int run = 0; run < 20; ++run) {
        const RunResult r =
            simulateAccPrec(rng, 1.5, 2.0, run, kFive, runSettings(120, radii), ellipse);
        // AOIs are the first four points only.
        const std::span<const Point> first4(kFive.data(), 4);
        for (std::size_t i = 0; i < r.x.size(); ++i) {
            const Point p{r.x[i], r.y[i]};
            // The rule is recomputed here from inEllipse and inLRVT, with each radius converted to
            // pixels at kDistance.
            const bool inside = inEllipse(ellipse.center, ellipse.radX, ellipse.radY, p);
            ASSERT_EQ(r.ellipse[i], inside ? 1 : 0);
            for (std::size_t k = 0; k < radii.size(); ++k) {
                const int aoi = inLRVT(first4, p, degToPx(radii[k], kDistance));
                // The code is the AOI number when inLRVT finds one, otherwise 0 inside the ellipse
                // and −1 outside.
                ASSERT_EQ(r.aoi[k][i], aoi != 0 ? aoi : (inside ? 0 : -1));
            }
            // Within 1 degree of a point means within 2 degrees of it too.
            if (r.aoi[0][i] > 0) {
                ASSERT_EQ(r.aoi[1][i], r.aoi[0][i]);
            }
            // All AOI numbers collapse to 1, so the set records which branch each sample took.
            seen.insert({r.aoi[0][i] > 0 ? 1 : r.aoi[0][i], r.ellipse[i]});
        }
    }
    // AOI hits inside and outside the ellipse, 0 inside, -1 outside: every branch taken.
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{1, 0}, {1, 1}, {0, 1}, {-1, 0}}));
}

// No target points: no samples stored, yet still one empty code vector per radius.
TEST(SimulateAccPrec, NoTargetPointsGiveEmptyTables) {
    RandomEngine rng(26);
    const RunResult r = simulateAccPrec(rng, 0.5, 0.3, 0, {}, runSettings(120), std::nullopt);
    EXPECT_EQ(r.targets, 0u);
    EXPECT_TRUE(r.x.empty());
    ASSERT_EQ(r.aoi.size(), 1u);
    EXPECT_TRUE(r.aoi[0].empty());
}

TEST(SimulateAccPrec, OneSampleCannotShowAPrecisionAboveTheTolerance) {
    RandomEngine rng(28);
    EXPECT_NO_THROW(simulateAccPrec(rng, 0.5, 0.05, 0, kFive, runSettings(1), std::nullopt));
    EXPECT_TRUE(test::mentions(test::thrownMessage<SimulationError>([&] {
                                   simulateAccPrec(rng, 0.5, 0.0500001, 0, kFive, runSettings(1),
                                                   std::nullopt);
                               }),
                               "one sample per run"));
}

// The error names the target point that failed first and the number of attempts made.
TEST(SimulateAccPrec, ACloudThatCannotPassEndsWithTheTargetNamed) {
    RandomEngine rng(27);
    // No offset reaches 100 degrees: tan turns the pixel offset around past 90.
    const std::string message = test::thrownMessage<SimulationError>(
        [&] { simulateAccPrec(rng, 100.0, 0.05, 0, kFive, runSettings(2), std::nullopt); });
    EXPECT_TRUE(test::mentions(message, "target point 1: no gaze sample cloud"));
    EXPECT_TRUE(test::mentions(message, "after 1000000 attempts"));
}

}  // namespace
}  // namespace tivara
