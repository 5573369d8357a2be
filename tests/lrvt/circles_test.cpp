// Sampled circles, connected groups, single circles and pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "lrvt/circles.h"
#include "lrvt/trimming.h"
#include "lrvt/voronoiLR.h"
#include "lrvt_test_util.h"

namespace tivara {
namespace {

using test::asLine;
using test::asMarkers;

// The 2001 samples are indices 0 through 2000. The exact equalities hold only if each angle is
// computed as index times kCirclePrec, not summed step by step, which would drift in the last
// bits.
TEST(SampledCircle, SamplesEveryAngleAsIndexTimesStep) {
    const SampledCircle c(10.0, 20.0, 5.0);
    ASSERT_EQ(c.xUnits.size(), 2001u);
    ASSERT_EQ(c.yUnits.size(), 2001u);
    // The bound 2 pi + step makes the last angle 2 pi itself.
    EXPECT_EQ(2000.0 * kCirclePrec, 2.0 * std::numbers::pi);
    for (std::size_t i : {0u, 1u, 7u, 999u, 1500u, 2000u}) {
        const double theta = static_cast<double>(i) * kCirclePrec;
        EXPECT_EQ(c.xUnits[i], 10.0 + 5.0 * std::cos(theta)) << i;
        EXPECT_EQ(c.yUnits[i], 20.0 + 5.0 * std::sin(theta)) << i;
    }
    // cos and sin of 2 pi are not exactly 1 and 0, so the closing sample matches the first only to
    // within 1e-12.
    EXPECT_NEAR(c.xUnits[2000], c.xUnits[0], 1e-12);
    EXPECT_NEAR(c.yUnits[2000], c.yUnits[0], 1e-12);
    EXPECT_EQ(c.origin, (Point{10.0, 20.0}));
}

// Circles 8 apart with radius 5 overlap. The two assertions make sure the source really holds
// overlaps and anchor points, so the copy's empty fields show that Circle::from leaves them
// behind.
TEST(Circle, NewCircleCarriesOnlyCentreRadiusStepAndOutline) {
    test::Circles cs({{0, 0}, {8, 0}}, 5.0);
    circleOverlaps(cs.ptrs);
    cs[0].getAnchor({});
    ASSERT_FALSE(cs[0].overlaps.empty());
    ASSERT_FALSE(cs[0].anchorPoints.empty());

    const Circle copy = Circle::from(cs[0]);
    EXPECT_TRUE(copy.overlaps.empty());
    EXPECT_TRUE(copy.overlapPoints.empty());
    EXPECT_TRUE(copy.anchorPoints.empty());
    EXPECT_TRUE(copy.middlePoints.empty());
    EXPECT_EQ(copy.xUnits, cs[0].xUnits);
    EXPECT_EQ(copy.yUnits, cs[0].yUnits);
    EXPECT_FALSE(copy.broken);

    // Removing indices 0 and 2 leaves 1999 samples in their old order. New index 0 is old sample
    // 1, and new index 1 is old sample 3.
    const std::vector<std::size_t> remove{0, 2};
    const Circle cut(SampledCircle(0, 0, 1), remove);
    EXPECT_TRUE(cut.broken);
    ASSERT_EQ(cut.xUnits.size(), 1999u);
    EXPECT_EQ(cut.xUnits[0], SampledCircle(0, 0, 1).xUnits[1]);
    EXPECT_EQ(cut.yUnits[1], SampledCircle(0, 0, 1).yUnits[3]);
}

// (3, 4) lies at exactly distance 5, so the boundary counts as inside. A millionth further out
// does not.
TEST(Circle, InRadiusIsInclusive) {
    const Circle c(SampledCircle(0, 0, 5));
    EXPECT_TRUE(c.inRadius({3, 4}));
    EXPECT_TRUE(c.inRadius({0, 0}));
    EXPECT_FALSE(c.inRadius({3, 4.000001}));
}

struct GroupCase {
    const char* name;
    std::vector<Point> points;
    double radius;
    // Each inner list gives, in order, the indices of the points whose circles form one expected
    // group.
    std::vector<std::vector<std::size_t>> groups;  // indices into points
};

class ConnectedGroups : public ::testing::TestWithParam<GroupCase> {};

// Members are compared as pointers, so a group must hold the very Circle objects of cs in the
// expected order. getComponents' highest label is the group count minus one, which is -1 for no
// points.
TEST_P(ConnectedGroups, FollowNeighboursStrictlyCloserThanTwoRadii) {
    const GroupCase& c = GetParam();
    test::Circles cs(c.points, c.radius);
    const auto groups = getConnectedCircles(cs.ptrs, c.radius);
    ASSERT_EQ(groups.size(), c.groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(groups[g].size(), c.groups[g].size()) << "group " << g;
        for (std::size_t k = 0; k < groups[g].size(); ++k) {
            EXPECT_EQ(groups[g][k], cs.ptrs[c.groups[g][k]]) << "group " << g << " member " << k;
        }
    }
    EXPECT_EQ(getComponents(cs.ptrs, c.radius).highest, static_cast<int>(c.groups.size()) - 1);
}

// Centres exactly 2r apart stay apart. In the last case the groups {0, 2} and {1, 3} come in the
// order of their first member's index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectedGroups,
    ::testing::Values(
        GroupCase{"empty", {}, 5.0, {}},
        GroupCase{"exactly_two_radii_apart", {{0, 0}, {10, 0}}, 5.0, {{0}, {1}}},
        GroupCase{"first_and_third_together", {{0, 0}, {500, 500}, {9, 0}}, 5.0, {{0, 2}, {1}}},
        // A-B and B-C closer than 2r, A-C not: one group, members in point order.
        GroupCase{"chain", {{18, 0}, {0, 0}, {9, 0}}, 5.0, {{0, 1, 2}}},
        GroupCase{
            "order_of_first_member", {{100, 0}, {0, 0}, {104, 0}, {3, 0}}, 5.0, {{0, 2}, {1, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no points, drawLRVTfromPoints adds no primitive at all, not even an empty marker plot.
TEST(DrawLRVTfromPoints, NoPointsDrawNothing) {
    Drawing d;
    drawLRVTfromPoints(d, {}, 50.0, test::kPlain);
    EXPECT_TRUE(d.primitives.empty());
}

// A lone circle gives its centre marker first, then the full 2001-sample outline. The marker's
// edge width 3.0 is centreSize 9 divided by three.
TEST(DrawLRVTfromPoints, SinglePointIsFullCircleAndMarker) {
    Drawing d;
    const std::vector<Point> points{{100, 120}};
    drawLRVTfromPoints(d, points, 30.0,
                       LrvtStyle{.boundaryColor = "#112233",
                                 .centerColor = "#445566",
                                 .lineWidth = 2.5,
                                 .centerSize = 9});
    ASSERT_EQ(test::shape(d), (std::vector<std::string>{"m", "l2001"}));
    const MarkerPlot& m = *asMarkers(d.primitives[0]);
    EXPECT_EQ(m.x, std::vector<double>{100});
    EXPECT_EQ(m.y, std::vector<double>{120});
    EXPECT_EQ(m.marker, "+");
    EXPECT_EQ(m.size, 9);
    EXPECT_EQ(m.edgeWidth, 3.0);
    EXPECT_EQ(m.color, "#445566");
    const LinePlot& l = *asLine(d.primitives[1]);
    EXPECT_EQ(l.color, "#112233");
    EXPECT_EQ(l.width, 2.5);
    EXPECT_EQ(l.x, SampledCircle(100, 120, 30).xUnits);
    EXPECT_EQ(l.y, SampledCircle(100, 120, 30).yUnits);
}

// 10 / 3 is not a whole number, so the division must be done in floating point.
TEST(DrawLRVTfromPoints, MarkerEdgeWidthIsSizeOverThree) {
    Drawing d;
    const std::vector<Point> points{{0, 0}};
    drawLRVTfromPoints(
        d, points, 3.0,
        LrvtStyle{.boundaryColor = "k", .centerColor = "k", .lineWidth = 1.0, .centerSize = 10});
    EXPECT_DOUBLE_EQ(asMarkers(d.primitives[0])->edgeWidth, 10.0 / 3.0);
}

// In both cases each circle comes out whole: its marker followed by all 2001 samples.
TEST(DrawLRVTfromPoints, TouchingAndCoincidentPairsDrawFullCircles) {
    for (const auto& points : {std::vector<Point>{{0, 0}, {10, 0}},    // exactly 2r apart
                               std::vector<Point>{{4, 4}, {4, 4}}}) {  // one place
        Drawing d;
        drawLRVTfromPoints(d, points, 5.0, test::kPlain);
        EXPECT_EQ(test::shape(d), (std::vector<std::string>{"m", "l2001", "m", "l2001"}));
    }
}

// (0,0) and (30,0) are 30 apart, under 2r = 40, so they form one group that is drawn first. The
// lone (500,500) follows as primitives 4 and 5, and its outline is complete.
TEST(DrawLRVTfromPoints, GroupsAreDrawnInOrderOfTheirFirstMember) {
    Drawing d;
    const std::vector<Point> points{{0, 0}, {500, 500}, {30, 0}};
    drawLRVTfromPoints(d, points, 20.0, test::kPlain);
    ASSERT_EQ(d.primitives.size(), 6u);
    EXPECT_EQ(asMarkers(d.primitives[0])->x[0], 0.0);
    EXPECT_EQ(asMarkers(d.primitives[2])->x[0], 30.0);
    EXPECT_EQ(asMarkers(d.primitives[4])->x[0], 500.0);
    EXPECT_EQ(asLine(d.primitives[5])->x.size(), 2001u);
}

// A pair: each circle is one open polyline through its remaining samples; the
// straight step across a removed stretch inside the index range is the chord.
TEST(DrawLRVTfromPoints, HorizontalPairLeftArcOnlyRightArcWithChord) {
    // With centres 60 apart and r = 50, the circles cross at x = 130, y = 100 ± 40, so the chord
    // is 80 long. The left circle loses samples around angle 0, at both ends of its index range,
    // so no step jumps. The right circle loses them around angle pi, in mid-range.
    Drawing d;
    const std::vector<Point> points{{100, 100}, {160, 100}};
    drawLRVTfromPoints(d, points, 50.0, test::kPlain);
    ASSERT_EQ(test::shape(d).size(), 4u);
    const LinePlot& left = *asLine(d.primitives[1]);
    const LinePlot& right = *asLine(d.primitives[3]);
    const double step = test::sampleStep(50.0);
    EXPECT_LE(test::longestStep(left), step + 1e-9);
    // Samples strictly inside the other disc are gone.
    for (std::size_t i = 0; i < left.x.size(); ++i) {
        EXPECT_GE(distance(test::pointAt(left, i), {160, 100}), 50.0 - 1e-9);
    }
    // The right circle's longest step runs between the intersection points (130, 60), (130, 140).
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < right.x.size(); ++i) {
        if (distance(test::pointAt(right, i), test::pointAt(right, i + 1)) > step * 2) at = i;
    }
    // Each end of the jump may lie up to one sample step from the true crossing, hence the
    // tolerance of 2 * step.
    EXPECT_NEAR(test::longestStep(right), 80.0, 2 * step);
    EXPECT_LT(distance(test::pointAt(right, at), {130, 140}), step);
    EXPECT_LT(distance(test::pointAt(right, at + 1), {130, 60}), step);
}

// Here the removed stretches centre on angles pi/2 and 3pi/2, both inside the index range. Both
// outlines therefore jump across the same 80-long chord.
TEST(DrawLRVTfromPoints, VerticalPairBothCirclesDrawTheChord) {
    Drawing d;
    const std::vector<Point> points{{100, 100}, {100, 160}};
    drawLRVTfromPoints(d, points, 50.0, test::kPlain);
    ASSERT_EQ(d.primitives.size(), 4u);
    EXPECT_NEAR(test::longestStep(*asLine(d.primitives[1])), 80.0, 1.0);
    EXPECT_NEAR(test::longestStep(*asLine(d.primitives[3])), 80.0, 1.0);
}

// Two anchor points and no middle point add a two-point chord in the boundary style after the
// marker and the outline. A middle point suppresses the chord. A circle with no samples left draws
// nothing, not even its marker.
TEST(DrawCircle, ChordOnlyForTwoAnchorsWithoutMiddlePoint) {
    Circle c(SampledCircle(0, 0, 10));
    c.anchorPoints = {{{10, 0}}, {{0, 10}}};
    Drawing d;
    drawCircle(d, c,
               LrvtStyle{.boundaryColor = "#abcdef",
                         .centerColor = "#000000",
                         .lineWidth = 2.0,
                         .centerSize = 6});
    ASSERT_EQ(test::shape(d), (std::vector<std::string>{"m", "l2001", "l2"}));
    const LinePlot& chord = *asLine(d.primitives[2]);
    EXPECT_EQ(chord.x, (std::vector<double>{10, 0}));
    EXPECT_EQ(chord.y, (std::vector<double>{0, 10}));
    EXPECT_EQ(chord.color, "#abcdef");
    EXPECT_EQ(chord.width, 2.0);

    c.middlePoints = {{3, 3}};
    Drawing withMiddle;
    drawCircle(withMiddle, c, test::kPlain);
    EXPECT_EQ(test::shape(withMiddle), (std::vector<std::string>{"m", "l2001"}));

    c.xUnits.clear();
    c.yUnits.clear();
    Drawing empty;
    drawCircle(empty, c, test::kPlain);
    EXPECT_TRUE(empty.primitives.empty());
}

}  // namespace
}  // namespace tivara
