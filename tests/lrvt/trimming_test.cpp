// Trimming, intersection points, anchor and middle points, insertion and splitting.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "lrvt/circles.h"
#include "lrvt/trimming.h"
#include "lrvt/voronoi_diagram.h"
#include "lrvt_test_util.h"

namespace tivara {
namespace {

// Reads the outline as points, pairing xUnits and yUnits by index, so the tests can compare whole
// outlines with one equality.
std::vector<Point> outline(const Circle& c) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < c.xUnits.size(); ++i) out.push_back({c.xUnits[i], c.yUnits[i]});
    return out;
}

// Replaces the outline outright, clearing both arrays first so they keep equal length; tests use
// it to give a circle an outline that sampling could never produce.
void setOutline(Circle& c, const std::vector<Point>& points) {
    c.xUnits.clear();
    c.yUnits.clear();
    for (const Point& p : points) {
        c.xUnits.push_back(p.x);
        c.yUnits.push_back(p.y);
    }
}

// The pieces of a circle whose anchor points all lie on its outline.
std::vector<Circle> splitLocated(const Circle& c) {
    // splitCircle reports an anchor it cannot find on the outline through this list, so an empty
    // list means every anchor was located.
    std::vector<std::string> warnings;
    std::vector<Circle> pieces = splitCircle(c, warnings);
    EXPECT_TRUE(warnings.empty());
    return pieces;
}

// The group pipeline up to splitting, as a group of three or more runs it.
void anchorGroup(test::Circles& cs) {
    // Centres are read from the circles themselves, so they match whatever circleOverlaps later
    // sees. Overlaps must be recorded before getAnchor, which works from the recorded intersection
    // points; when computeVoronoi yields nothing, an empty span of vertices is passed instead.
    std::vector<Point> centres;
    for (const Circle* c : cs.ptrs) centres.push_back({c->x, c->y});
    circleOverlaps(cs.ptrs);
    const auto diagram = computeVoronoi(centres);
    for (Circle* c : cs.ptrs) {
        c->getAnchor(diagram ? std::span<const Point>(diagram->vertices)
                             : std::span<const Point>());
    }
}

// Radius 5 with centres 6 apart gives a 3-4-5 triangle: both circles meet at x = 3, y = ±4, so the
// expected points are exact.
TEST(RecordIntersection, PointsSeenFromEachSide) {
    test::Circles cs({{0, 0}, {6, 0}}, 5.0);
    cs[0].recordIntersection(cs[1]);
    cs[1].recordIntersection(cs[0]);
    ASSERT_EQ(cs[0].overlaps, std::vector<Circle*>{&cs[1]});
    // From A, p1 is at angle phi - w (start of the stretch inside B), p2 at phi + w.
    EXPECT_EQ(cs[0].overlapPoints[0][0], (Point{3, -4}));
    EXPECT_EQ(cs[0].overlapPoints[0][1], (Point{3, 4}));
    // B swaps the roles.
    EXPECT_EQ(cs[1].overlapPoints[0][0], (Point{3, 4}));
    EXPECT_EQ(cs[1].overlapPoints[0][1], (Point{3, -4}));
}

// Centres exactly 2r apart: the single contact point (5, 0) is stored as both intersection points.
TEST(RecordIntersection, TouchingApartAndConcentricCircles) {
    test::Circles touching({{0, 0}, {10, 0}}, 5.0);
    touching[0].recordIntersection(touching[1]);
    ASSERT_EQ(touching[0].overlapPoints.size(), 1u);
    EXPECT_EQ(touching[0].overlapPoints[0][0], (Point{5, 0}));
    EXPECT_EQ(touching[0].overlapPoints[0][1], (Point{5, 0}));

    // Centres 0.001 beyond 2r: no overlap is recorded.
    test::Circles apart({{0, 0}, {10.001, 0}}, 5.0);
    apart[0].recordIntersection(apart[1]);
    EXPECT_TRUE(apart[0].overlaps.empty());

    // Identical circles record no overlap, and trimming leaves both full outlines of 2001 samples
    // untouched.
    test::Circles same({{2, 2}, {2, 2}}, 5.0);
    circleOverlaps(same.ptrs);
    EXPECT_TRUE(same[0].overlaps.empty());
    EXPECT_EQ(same[0].xUnits.size(), 2001u);
    EXPECT_EQ(same[1].xUnits.size(), 2001u);

    // A circle wholly inside another never crosses it, so no overlap is recorded.
    Circle big(SampledCircle(0, 0, 10));
    Circle small(SampledCircle(1, 0, 2));
    big.recordIntersection(small);
    EXPECT_TRUE(big.overlaps.empty());
}

// Circles whose outlines trimming writes out (as the drawing makes them).
struct UnsampledCircles {
    // Declared before the circles, so it is built first and destroyed last.
    UnitCircle unit;
    std::vector<Circle> owned;
    std::vector<Circle*> ptrs;
    UnsampledCircles(const std::vector<Point>& points, double r, double prec = kCirclePrec)
        : unit(prec) {
        // The pointers are taken only after every push_back, so reallocation of owned cannot leave
        // them dangling.
        for (const Point& p : points) owned.push_back(Circle::unsampledCircle(p.x, p.y, r, unit));
        for (Circle& c : owned) ptrs.push_back(&c);
    }
};

// Four circles of radius 50: the first three overlap pairwise (70 apart, and about 61 from the
// third), while the one at (300, 300) touches none. The expected outline is rebuilt sample by
// sample from a full circle.
TEST(CircleOverlaps, RemovesExactlyTheSamplesStrictlyNearerAnotherCentre) {
    const std::vector<Point> centres{{0, 0}, {70, 0}, {35, 50}, {300, 300}};
    test::Circles cs(centres, 50.0);
    circleOverlaps(cs.ptrs);
    UnsampledCircles written(centres, 50.0);
    circleOverlaps(written.ptrs);
    for (std::size_t a = 0; a < centres.size(); ++a) {
        const SampledCircle full(centres[a].x, centres[a].y, 50.0);
        std::vector<Point> kept;
        for (std::size_t i = 0; i < full.xUnits.size(); ++i) {
            const Point s{full.xUnits[i], full.yUnits[i]};
            bool nearer = false;
            for (std::size_t b = 0; b < centres.size(); ++b) {
                // Strictly nearer: a sample equidistant from two centres is kept by both circles.
                nearer = nearer || (b != a && distance(s, centres[b]) < distance(s, centres[a]));
            }
            if (!nearer) kept.push_back(s);
        }
        EXPECT_EQ(outline(cs[a]), kept) << "circle " << a;
        EXPECT_EQ(outline(written.owned[a]), kept) << "unsampled circle " << a;
        // Once trimmed, an unsampled circle no longer points at its unit circle.
        EXPECT_EQ(written.owned[a].unsampled, nullptr);
    }
    // Overlaps are listed in group order.
    EXPECT_EQ(written.owned[0].overlaps,
              (std::vector<Circle*>{&written.owned[1], &written.owned[2]}));
    EXPECT_EQ(cs[0].overlaps, (std::vector<Circle*>{&cs[1], &cs[2]}));
    EXPECT_EQ(cs[2].overlaps, (std::vector<Circle*>{&cs[0], &cs[1]}));
    EXPECT_TRUE(cs[3].overlaps.empty());
}

struct TrimCase {
    const char* name;
    std::vector<Point> centres;
    double r;
};

// Lets gtest print a case by its name instead of dumping its fields.
void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixed seed gives the same centres on every run, so failures reproduce; within each braced
// point x is drawn before y.
std::vector<Point> randomCentres(std::uint64_t seed, int count, double width, double height) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> x(0.0, width), y(0.0, height);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) points.push_back({x(rng), y(rng)});
    return points;
}

class UnsampledTrimming : public ::testing::TestWithParam<TrimCase> {};

// Circles not yet sampled skip the test for most samples; what stays must be
// what the test of every sample keeps, to the last bit.
TEST_P(UnsampledTrimming, KeepsWhatTestingEverySampleKeeps) {
    const TrimCase& c = GetParam();
    test::Circles tested(c.centres, c.r);
    circleOverlaps(tested.ptrs);
    UnsampledCircles written(c.centres, c.r);
    circleOverlaps(written.ptrs);
    for (std::size_t a = 0; a < c.centres.size(); ++a) {
        // ASSERT stops at the first circle whose samples differ, since its overlap points would
        // then differ too.
        ASSERT_EQ(written.owned[a].xUnits, tested[a].xUnits) << "circle " << a;
        ASSERT_EQ(written.owned[a].yUnits, tested[a].yUnits) << "circle " << a;
        EXPECT_EQ(written.owned[a].overlapPoints, tested[a].overlapPoints) << "circle " << a;
    }
}

// Touching distance for radius 50, shifted by one representable step in the nearly_touching case.
const double kTwoR = 100.0;  // 2r of the cases of radius 50

// Cases are chosen where a shortcut that skips samples could keep a different set: dense and
// sparse random groups, exact ties on a grid, arcs crossing angle 0, distances one ulp on either
// side of 2r, centres closer than 1e-12, huge coordinates and a radius near the coordinates'
// rounding step.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsampledTrimming,
    ::testing::Values(
        TrimCase{"random_100_dense", randomCentres(1, 100, 400, 300), 58.0},
        TrimCase{"random_40_large_radius", randomCentres(2, 40, 400, 300), 300.0},
        TrimCase{"random_30_small_radius", randomCentres(3, 30, 400, 300), 12.5},
        TrimCase{"grid_ties", {{0, 0}, {60, 0}, {0, 60}, {60, 60}, {30, 30}, {120, 0}}, 50.0},
        // The arc a neighbour takes spans angle 0, pi and the last sample.
        TrimCase{"arcs_across_angle_zero", {{0, 0}, {70, 0}, {-70, 0}, {0, 70}, {0, -70}}, 50.0},
        TrimCase{"nearly_touching",
                 {{0, 0}, {std::nextafter(kTwoR, 0.0), 0}, {0, std::nextafter(kTwoR, 1e9)}},
                 50.0},
        TrimCase{"touching", {{0, 0}, {kTwoR, 0}, {0, -kTwoR}}, 50.0},
        TrimCase{"nearly_one_place",
                 {{200, 200}, {200 + 1e-12, 200}, {200, 200 + 1e-300}, {200, 200}},
                 50.0},
        TrimCase{
            "far_from_the_origin", {{1e9, -1e9}, {1e9 + 1.5, -1e9 + 0.5}, {1e9, -1e9 + 1}}, 1.0},
        TrimCase{"radius_tiny_against_coordinates",
                 {{500, 400}, {500 + 1e-7, 400}, {500, 400 + 1.5e-7}},
                 1e-7}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps of pi/1000 and pi/500 give 2001 and 1001 samples. Although these circles are 3 apart and
// would overlap, a group whose circles differ in step is left untrimmed, with no overlaps
// recorded.
TEST(CircleOverlaps, DifferentStepsChangeNothing) {
    Circle a(SampledCircle(0, 0, 5));
    Circle b(SampledCircle(3, 0, 5, std::numbers::pi / 500));
    std::vector<Circle*> group{&a, &b};
    circleOverlaps(group);
    EXPECT_EQ(a.xUnits.size(), 2001u);
    EXPECT_EQ(b.xUnits.size(), 1001u);
    EXPECT_TRUE(a.overlaps.empty());
    EXPECT_TRUE(b.overlaps.empty());

    // Circles not yet sampled get their whole outlines.
    UnsampledCircles coarse({{3, 0}}, 5.0, std::numbers::pi / 500);
    UnsampledCircles fine({{0, 0}}, 5.0);
    std::vector<Circle*> unsampled{fine.ptrs[0], coarse.ptrs[0]};
    circleOverlaps(unsampled);
    EXPECT_EQ(fine.owned[0].xUnits, a.xUnits);
    EXPECT_EQ(coarse.owned[0].yUnits, b.yUnits);
}

TEST(SmallHelpers, RotateNearEqualAndPointInArray) {
    // rotate moves the first n elements to the end; n = 0 leaves the vector as it is.
    EXPECT_EQ(rotate(std::vector<int>{1, 2, 3, 4, 5}, 2), (std::vector<int>{3, 4, 5, 1, 2}));
    EXPECT_EQ(rotate(std::vector<int>{1, 2, 3}, 0), (std::vector<int>{1, 2, 3}));
    // The default tolerance lies between 0.9e-5 and 1.1e-5 for values near 1; a third argument
    // replaces it.
    EXPECT_TRUE(fNearEqual(1.0, 1.0 + 0.9e-5));
    EXPECT_FALSE(fNearEqual(1.0, 1.0 + 1.1e-5));
    EXPECT_TRUE(fNearEqual(1.0, 1.5, 0.6));
    const std::vector<Point> points{{1, 2}, {3, 4}};
    EXPECT_TRUE(pointInArray(points, {3, 4}));
    EXPECT_FALSE(pointInArray(points, {3, 2}));
    // pointInArray compares exactly: a difference of 1e-10 is already a miss.
    EXPECT_FALSE(pointInArray(points, {1, 2.0000000001}));
}

struct InsertCase {
    const char* name;
    std::vector<Point> outline;
    Point p;
    std::vector<Point> expected;
};

class AddNearestPoint : public ::testing::TestWithParam<InsertCase> {};

// Starts from a real circle only for its other members; the outline under test is set by hand.
TEST_P(AddNearestPoint, LandsBesideNearestSampleOnItsFartherNeighboursSide) {
    const InsertCase& c = GetParam();
    Circle circle(SampledCircle(0, 0, 1));
    setOutline(circle, c.outline);
    circle.addNearestPoint(c.p);
    EXPECT_EQ(outline(circle), c.expected);
}

// Traces: P1 is nearest (2, 0), whose earlier neighbour (1, 0) at 0.61 beats (3, 0) at 1.40. P2 is
// nearest (2, 0) too, but (3, 0) at 0.61 beats (1, 0). P3 is nearest (0, 0), whose earlier
// neighbour wraps to (-1, 0) at 0.6 against (1, 0) at 1.4. For P4 the later neighbour of the last
// sample wraps to the first one: (0, 0) at 4.3 loses to (3, 0), but (5, 0) at 0.7 wins.
const Point P1{1.6, 0.1}, P2{2.4, 0.1}, P3{-0.4, 0}, P4{4.3, 0};
// In tie_takes_first, (2, 0) and (4, 0) are both 1 from (3, 0); index 1 wins, its earlier
// neighbour (0, 0) at 3 beats (9, 0) at 6, so P goes after it and ends the outline. An empty
// outline simply becomes P.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddNearestPoint,
    ::testing::Values(
        InsertCase{"equal_sample_changes_nothing",
                   {{0, 0}, {1, 0}, {2, 0}},
                   {1, 0},
                   {{0, 0}, {1, 0}, {2, 0}}},
        // m = 2, the earlier neighbour nearer: after s_m, rotated so P ends the outline.
        InsertCase{"after_nearest",
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                   P1,
                   {{3, 0}, {4, 0}, {0, 0}, {1, 0}, {2, 0}, P1}},
        // m = 2, the later neighbour nearer: before s_m, P starts the outline.
        InsertCase{"before_nearest",
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                   P2,
                   {P2, {2, 0}, {3, 0}, {4, 0}, {0, 0}, {1, 0}}},
        // m = 0: its earlier neighbour is the last sample.
        InsertCase{"first_sample_wraps_to_last",
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {-1, 0}},
                   P3,
                   {{1, 0}, {2, 0}, {3, 0}, {-1, 0}, {0, 0}, P3}},
        InsertCase{"last_sample_append",
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                   P4,
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, P4}},
        InsertCase{"last_sample_first_neighbour_nearer",
                   {{5, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                   P4,
                   {P4, {4, 0}, {5, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Equally near samples: the first in array order is the nearest.
        InsertCase{"tie_takes_first",
                   {{0, 0}, {2, 0}, {9, 0}, {4, 0}},
                   {3, 0},
                   {{9, 0}, {4, 0}, {0, 0}, {2, 0}, {3, 0}}},
        InsertCase{"empty_outline", {}, {7, 7}, {{7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClosestMiddlePoint, FirstCandidateEquidistantFromTheThreeCentres) {
    // The centres' common equidistant point is (2, 2), where each distance is sqrt 8.
    test::Circles cs({{0, 0}, {4, 0}, {0, 4}}, 5.0);
    const std::vector<Point> candidates{{2, 1}, {2, 2.000001}, {2, 2}, {2, 2.0000001}};
    // (2, 2.000001) is returned ahead of the exact (2, 2): its distances differ by only about
    // 1e-6, so the test is tolerant, and the first candidate that passes wins, not the closest.
    EXPECT_EQ(closestMiddlePointfromPoints(cs[0], cs[1], cs[2], candidates), (Point{2, 2.000001}));
    const std::vector<Point> none{{2, 1}, {5, 5}};
    // No candidate passes: an empty optional.
    EXPECT_FALSE(closestMiddlePointfromPoints(cs[0], cs[1], cs[2], none).has_value());
}

TEST(GetAnchor, EndOfChainHasBothIntersectionPointsAndNoMiddlePoint) {
    // The centres are about 70.7 apart along the chain, while the ends are 140 apart: the first
    // and last circles overlap only the middle one.
    test::Circles cs({{0, 0}, {70, 10}, {140, 0}}, 50.0);
    anchorGroup(cs);
    ASSERT_EQ(cs[0].anchorPoints.size(), 1u);
    EXPECT_EQ(cs[0].anchorPoints[0],
              (std::vector<Point>{cs[0].overlapPoints[0][0], cs[0].overlapPoints[0][1]}));
    EXPECT_TRUE(cs[0].middlePoints.empty());
    // Inserted: the outline begins or ends with the last anchor point.
    const Point last = cs[0].overlapPoints[0][1];
    EXPECT_TRUE(outline(cs[0]).front() == last || outline(cs[0]).back() == last);
    // Drawn unsplit: arc plus chord.
    Drawing d;
    // splitLocated also checks that every anchor is found on the outline.
    for (const Circle& c : splitLocated(cs[0])) drawCircle(d, c, test::kPlain);
    EXPECT_EQ(test::shape(d).size(), 3u);

    // The middle circle has four anchor points and splits into two arcs.
    EXPECT_EQ(cs[1].countAnchorPoints(), 4u);
    const auto pieces = splitLocated(cs[1]);
    ASSERT_EQ(pieces.size(), 2u);
    for (const Circle& piece : pieces) {
        const std::vector<Point> arc = outline(piece);
        EXPECT_TRUE(pointInArray(cs[1].anchorPoints[0], arc.front()) ||
                    pointInArray(cs[1].anchorPoints[1], arc.front()));
        EXPECT_TRUE(pointInArray(cs[1].anchorPoints[0], arc.back()) ||
                    pointInArray(cs[1].anchorPoints[1], arc.back()));
        Drawing one;
        drawCircle(one, piece, test::kPlain);
        // Every step of a piece is at most one sampling step, so no piece jumps straight across
        // the trimmed part of the outline.
        EXPECT_LE(test::longestStep(std::get<LinePlot>(one.primitives[1])),
                  test::sampleStep(50.0) + 1e-9);
        // Pieces carry no anchor points of their own.
        EXPECT_TRUE(piece.anchorPoints.empty());
    }
}

TEST(GetAnchor, ThreeMutualCirclesShareTheirVoronoiVertexAsMiddlePoint) {
    // Pairwise distances are 70 and about 69.5, all below 100, so each circle overlaps both others
    // and the three centres give one Voronoi vertex.
    test::Circles cs({{100, 100}, {170, 100}, {135, 160}}, 50.0);
    anchorGroup(cs);
    const auto diagram = computeVoronoi(std::vector<Point>{{100, 100}, {170, 100}, {135, 160}});
    ASSERT_TRUE(diagram);
    ASSERT_EQ(diagram->vertices.size(), 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cs[i].anchorPoints.size(), 2u) << i;  // from two different overlaps
        EXPECT_EQ(cs[i].countAnchorPoints(), 2u) << i;
        EXPECT_EQ(cs[i].middlePoints, std::vector<Point>{diagram->vertices[0]}) << i;
    }
}

TEST(GetAnchor, CircleInsideItsCellOutlineLosesEverySample) {
    // A centre circle ringed by six neighbours 60 away, 60 degrees apart.
    std::vector<Point> ring{{200, 200}};
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3;
        ring.push_back({200 + 60 * std::cos(a), 200 + 60 * std::sin(a)});
    }
    // With radius 58, any sample of the centre circle lies within 30 degrees of some neighbour's
    // direction and so about 30.6 from that neighbour, far nearer than 58: the whole outline is
    // trimmed.
    test::Circles cs(ring, 58.0);
    anchorGroup(cs);
    EXPECT_TRUE(cs[0].xUnits.empty());
    EXPECT_EQ(cs[0].countAnchorPoints(), 0u);
    Drawing d;
    for (const Circle& c : splitLocated(cs[0])) drawCircle(d, c, test::kPlain);
    // A circle with no samples and no anchors draws nothing, not even its centre marker.
    EXPECT_TRUE(d.primitives.empty());
}

// Its arc inside its cell is shorter than one sampling step: the circle keeps
// two anchor points and no sample; its arc is the step between them.
TEST(GetAnchor, TrimmedAwayCircleWithTwoAnchorsDrawsTheStepBetweenThem) {
    test::Circles cs({{0, 0}, {6, 0}}, 5.0);
    circleOverlaps(cs.ptrs);
    // Stands in for a trim that left no sample between the two intersection points.
    setOutline(cs[0], {});
    cs[0].getAnchor({});
    EXPECT_EQ(outline(cs[0]),
              (std::vector<Point>{cs[0].overlapPoints[0][0], cs[0].overlapPoints[0][1]}));
}

TEST(SplitCircle, FewerThanThreeAnchorsKeepTheCircle) {
    // Two anchors can form at most one pair, so the circle stays whole and keeps both anchors.
    Circle c(SampledCircle(0, 0, 10));
    c.anchorPoints = {{{10, 0}, {0, 10}}};
    const auto pieces = splitLocated(c);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].xUnits, c.xUnits);
    EXPECT_EQ(pieces[0].countAnchorPoints(), 2u);
}

TEST(SplitCircle, UnlocatedAnchorIsReportedAndUnpairedPositionDropped) {
    Circle c(SampledCircle(0, 0, 1));
    std::vector<Point> line;
    // A straight outline with x equal to the index makes every located position readable from its
    // x value.
    for (int i = 0; i < 10; ++i) line.push_back({static_cast<double>(i), 0});
    line.push_back({4, 5});  // same x as sample 4, other y
    setOutline(c, line);
    // (99, 99) is on no sample and raises the warning; (4, 5) is found at position 10, not at
    // position 4, because both coordinates must match.
    c.anchorPoints = {{{6, 0}, {99, 99}}, {{1, 0}, {4, 5}, {4, 0}}};
    std::vector<std::string> warnings;
    testing::internal::CaptureStdout();
    const auto pieces = splitCircle(c, warnings);
    // The warning goes only into the list, never to stdout.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(warnings, std::vector<std::string>{"something went wrong: anchor not found"});
    // Positions 6, 1, 10, 4 -> sorted 1, 4, 6, 10 -> pieces 1..4 and 6..10.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].xUnits, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(pieces[1].xUnits, (std::vector<double>{6, 7, 8, 9, 4}));

    // Positions 2, 5, 7: 7 is left without a partner and is dropped, leaving the one piece 2..5.
    c.anchorPoints = {{{2, 0}, {5, 0}, {7, 0}}};
    const auto odd = splitLocated(c);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].xUnits, (std::vector<double>{2, 3, 4, 5}));
}

TEST(SplitCircle, EqualSamplesTieKeepsTheLast) {
    Circle c(SampledCircle(0, 0, 1));
    // Two samples at one place, as where the samples at 2 pi and 0 meet.
    const SampledCircle full(0, 0, 1);
    std::vector<Point> arc;
    for (std::size_t i = 0; i < 8; ++i) arc.push_back({full.xUnits[i], full.yUnits[i]});
    // The nine points now hold arc[3] at positions 3 and 4.
    arc.insert(arc.begin() + 4, arc[3]);
    setOutline(c, arc);
    // Positions 0, 4 (the later of the equal samples), 8: the odd one out, 8, is dropped, leaving
    // 0..4.
    c.anchorPoints = {{arc[0], arc[3], arc[8]}};
    const auto pieces = splitLocated(c);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].xUnits.size(), 5u);  // positions 0..4, the last equal sample
}

// Three circles of radius 50 through one point, one anchor at angle 0 of the
// first circle, where its first and last samples lie. Taking the last equal
// sample pairs the positions across the trimmed stretch: two straight lines
// instead of the arc.
TEST(SplitCircle, PieceNeverBridgesATrimmedStretch) {
    // The three circles all pass through (138, 133). The first meets the second also at (188, 183)
    // and the third at (88, 183), so it keeps its upper half. The sample at 2 pi lies exactly 50
    // from both the first and second centres and, being a tie, survives trimming beside the one at
    // angle 0.
    test::Circles cs({{138, 183}, {188, 133}, {88, 133}}, 50.0);
    anchorGroup(cs);
    const Point angleZero{188, 183};
    ASSERT_EQ(cs[0].xUnits.front(), angleZero.x);
    ASSERT_EQ(cs[0].xUnits.back(), angleZero.x);
    ASSERT_EQ(cs[0].yUnits.front(), cs[0].yUnits.back());

    // Only pairing with the first of the equal samples keeps each piece on the arc; the check on
    // the longest step catches a chord across the lower half.
    const auto pieces = splitLocated(cs[0]);
    ASSERT_EQ(pieces.size(), 2u);
    double longest = 0.0;
    for (const Circle& piece : pieces) {
        Drawing d;
        drawCircle(d, piece, test::kPlain);
        longest = std::max(longest, test::longestStep(std::get<LinePlot>(d.primitives[1])));
    }
    EXPECT_LE(longest, test::sampleStep(50.0) + 1e-6);
    // From angle 0 to pi at the default step: 1000 steps, so 1001 samples.
    EXPECT_EQ(pieces[0].xUnits.size(), 1001u);  // the half circle from angle 0 to pi
}

}  // namespace
}  // namespace tivara
