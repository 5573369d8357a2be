/*
 * Tests the conversions between visual degrees and pixels at a viewing distance in mm, and the
 * region tests inLRVT and inEllipse. Worked values are checked alongside edge cases: ties, an
 * inclusive radius, infinite or negative radii, empty target lists and zero semi-axes.
 */
#include "geometry/voronoi_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tivara {
namespace {

// Passed explicitly so that it can be set against the default radius.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VisualAngle, FactorAtWorkedDistances) {
    EXPECT_NEAR(getMmToPxFactor(1310.0), 1.266945, 5e-7);
    EXPECT_NEAR(getMmToPxFactor(600.0), 2.772652, 5e-7);
    // The exponent is -1.003, not -1: d * factor(d) drifts slowly with d.
    EXPECT_NEAR(1310.0 * getMmToPxFactor(1310.0), 1695.825 * std::pow(1310.0, -0.003), 1e-9);
}

struct DegToPxCase {
    double distance;
    double degree;
    double px;
};

class DegToPxTable : public ::testing::TestWithParam<DegToPxCase> {};

TEST_P(DegToPxTable, MatchesWorkedValueAndInverts) {
    const auto& c = GetParam();
    const double px = degToPx(c.degree, c.distance);
    EXPECT_NEAR(px, c.px, 5e-5) << c.degree << " deg at " << c.distance << " mm";
    // pxToDeg must undo degToPx to 1e-12 for each row.
    EXPECT_NEAR(pxToDeg(px, c.distance), c.degree, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, DegToPxTable,
    ::testing::Values(DegToPxCase{1310, 0.05, 1.4484}, DegToPxCase{1310, 0.3, 8.6902},
                      DegToPxCase{1310, 0.5, 14.4840}, DegToPxCase{1310, 1, 28.9701},
                      DegToPxCase{1310, 2, 57.9580}, DegToPxCase{600, 0.05, 1.4518},
                      DegToPxCase{600, 0.3, 8.7106}, DegToPxCase{600, 0.5, 14.5179},
                      DegToPxCase{600, 1, 29.0381}, DegToPxCase{600, 2, 58.0939}));

TEST(VisualAngle, PixelsToDegreesAndZero) {
    EXPECT_NEAR(pxToDeg(100.0, 1310.0), 3.4480, 5e-5);
    EXPECT_EQ(degToPx(0.0, 1310.0), 0.0);
    EXPECT_EQ(pxToDeg(0.0, 1310.0), 0.0);
    EXPECT_NEAR(pxToDeg(degToPx(-30.0, 700.0), 700.0), -30.0, 1e-12);
    EXPECT_NEAR(pxToDeg(degToPx(89.0, 700.0), 700.0), 89.0, 1e-9);
}

// A distance of 0 yields NaN, not an exception.
TEST(VisualAngle, ZeroDistanceGivesNaN) {
    EXPECT_TRUE(std::isnan(degToPx(1.0, 0.0)));
    EXPECT_TRUE(std::isnan(pxToDeg(10.0, 0.0)));
}

TEST(InLRVT, NearestWithinRadius) {
    const std::vector<Point> targets{{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    // inLRVT returns the 1-based number of the nearest target, or 0 when none lies within the
    // radius; (5, -20) is over 20 from each target.
    EXPECT_EQ(inLRVT(targets, {1, 1}, 5.0), 1);
    EXPECT_EQ(inLRVT(targets, {9, 1}, 5.0), 2);
    EXPECT_EQ(inLRVT(targets, {1, 9}, 5.0), 3);
    EXPECT_EQ(inLRVT(targets, {9.5, 9.5}, 5.0), 4);
    EXPECT_EQ(inLRVT(targets, {5, -20}, 5.0), 0);
}

TEST(InLRVT, TieGoesToTheLowerNumber) {
    const std::vector<Point> targets{{0, 0}, {10, 0}, {20, 0}};
    // (5, 0) lies 5 from targets 1 and 2, and the lower number, 1, wins.
    EXPECT_EQ(inLRVT(targets, {5, 0}, 6.0), 1);
    EXPECT_EQ(inLRVT(targets, {15, 3}, 6.0), 2);
    // The default radius keeps the same tie rule.
    EXPECT_EQ(inLRVT(targets, {15, 3}), 2);
    // The tie also holds when the tied points come later in the order.
    const std::vector<Point> later{{100, 100}, {0, 0}, {10, 0}};
    // (5, 0) lies 5 from both (0, 0) and (10, 0), numbers 2 and 3, so 2 wins.
    EXPECT_EQ(inLRVT(later, {5, 0}, 5.0), 2);
}

TEST(InLRVT, RadiusIsInclusive) {
    const std::vector<Point> targets{{0, 0}, {100, 0}};
    EXPECT_EQ(inLRVT(targets, {3, 4}, 5.0), 1);
    // (3, 4) lies exactly 5 away, and one step below 5 excludes it.
    EXPECT_EQ(inLRVT(targets, {3, 4}, std::nextafter(5.0, 0.0)), 0);
    EXPECT_EQ(inLRVT(targets, {0, 5.000001}, 5.0), 0);
}

TEST(InLRVT, InfiniteRadiusAlwaysClassifies) {
    const std::vector<Point> targets{{0, 0}, {100, 0}};
    EXPECT_EQ(inLRVT(targets, {1e6, 1e6}), 2);
    EXPECT_EQ(inLRVT(targets, {-1e6, 3}, kInf), 1);
}

TEST(InLRVT, EmptyTargetsGiveZero) {
    EXPECT_EQ(inLRVT({}, {0, 0}), 0);
    EXPECT_EQ(inLRVT({}, {0, 0}, 10.0), 0);
}

TEST(InLRVT, NegativeRadiusActsLikeItsMagnitude) {
    const std::vector<Point> targets{{0, 0}, {100, 0}};
    EXPECT_EQ(inLRVT(targets, {3, 4}, -5.0), 1);
    // (3, 4.1) lies about 5.08 away, beyond the magnitude 5.
    EXPECT_EQ(inLRVT(targets, {3, 4.1}, -5.0), 0);
}

TEST(InLRVT, LaterNearerPointReplacesAnEarlierHit) {
    // Point 1 is within the radius, but the nearer point 2 wins; beyond the radius nothing does.
    const std::vector<Point> targets{{0, 0}, {4, 0}};
    EXPECT_EQ(inLRVT(targets, {3, 0}, 3.0), 2);
    EXPECT_EQ(inLRVT(targets, {9, 0}, 4.0), 0);
}

TEST(InEllipse, BoundaryInsideCentreOutside) {
    const Point c{300, 335};
    // The boundary counts as inside, but the centre itself does not.
    EXPECT_FALSE(inEllipse(c, 150, 225, c));
    EXPECT_TRUE(inEllipse(c, 150, 225, {450, 335}));
    EXPECT_TRUE(inEllipse(c, 150, 225, {300, 110}));
    EXPECT_TRUE(inEllipse(c, 150, 225, {150, 335}));
    EXPECT_FALSE(inEllipse(c, 150, 225, {450.001, 335}));
    EXPECT_FALSE(inEllipse(c, 150, 225, {300, 560.01}));
    EXPECT_TRUE(inEllipse(c, 150, 225, {301, 336}));
    // Corner of the bounding box lies outside.
    EXPECT_FALSE(inEllipse(c, 150, 225, {440, 550}));
}

TEST(InEllipse, ZeroSemiAxisContainsNothing) {
    const Point c{10, 10};
    EXPECT_FALSE(inEllipse(c, 0, 5, {10, 12}));
    EXPECT_FALSE(inEllipse(c, 5, 0, {12, 10}));
    // With a zero semi-axis even the centre is outside.
    EXPECT_FALSE(inEllipse(c, 5, 0, {10, 10}));
}

}  // namespace
}  // namespace tivara
