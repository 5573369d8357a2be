// AOI polygons judged by GEOS and by inLRVT: validity, orientation, no
// overlap, containment on dense grids, areas against a Monte-Carlo count, and
// the awkward inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "aoi_test_util.h"
#include "geometry/voronoi_functions.h"
#include "lrvt/aoi_polygons.h"
#include "throws.h"

namespace tivara {
namespace {

using test::Judge;

// Used with degToPx to turn the layouts' radii in degrees into pixels.
constexpr double kDistanceMm = 1310.0;  // the default viewing distance, 131 cm

// The name doubles as the gtest parameter name, so it may hold only letters, digits and
// underscores.
struct Layout {
    std::string name;
    std::vector<Point> points;
    double radius = 0.0;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

// Gives the corners of an axis-aligned square of the given side around centre, in order around the
// square.
std::vector<Point> square(Point centre, double side) {
    const double h = side / 2.0;
    return {{centre.x - h, centre.y - h},
            {centre.x + h, centre.y - h},
            {centre.x + h, centre.y + h},
            {centre.x - h, centre.y + h}};
}

std::vector<Layout> layouts() {
    // Collinear and Diagonal points give parallel bisectors, with cells open at both ends. The
    // NearlyCoincident points are 1e-7 apart but distinct, so neither AOI is empty. Coincident
    // repeats two points, so its third and fourth AOIs are empty. The FarApart circles, 200 px
    // apart at radius 40, never meet.
    std::vector<Layout> out{
        {"Face1deg", test::faceTargets(), degToPx(1.0, kDistanceMm)},
        {"Face2deg", test::faceTargets(), degToPx(2.0, kDistanceMm)},
        {"Random30", test::randomTargets(1, 30), degToPx(2.0, kDistanceMm)},
        {"Random60", test::randomTargets(2, 60), degToPx(1.0, kDistanceMm)},
        // The square's middle, a Voronoi vertex, lies on all four circles.
        {"VertexOnCircles", square({200, 200}, 40), 40.0 / std::sqrt(2.0)},
        // Every bisector touches the circles it separates.
        {"TangentBisectors", square({200, 200}, 40), 20.0},
        {"Collinear", {{100, 200}, {124, 200}, {148, 200}, {172, 200}, {196, 200}}, 30.0},
        {"Diagonal", {{100, 100}, {117, 117}, {134, 134}, {151, 151}}, 25.0},
        {"NearlyCoincident", {{200, 200}, {200 + 1e-7, 200}, {230, 210}}, 30.0},
        {"Coincident", {{200, 200}, {230, 200}, {200, 200}, {230, 200}, {215, 230}}, 30.0},
        {"FarApart", {{100, 100}, {300, 100}, {100, 300}}, 40.0},
    };
    // A centre ringed by six at 20 px: its cell meets no arc.
    std::vector<Point> ringed{{250, 250}};
    // The neighbours' bisectors lie 10 px from the centre, so its hexagonal cell reaches at most
    // 10 / cos 30° ≈ 11.5 px, well inside the radius of 50.
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3.0;
        ringed.push_back({250 + 20 * std::cos(a), 250 + 20 * std::sin(a)});
    }
    out.push_back({"RingOfSix", ringed, 50.0});
    return out;
}

// Equality is exact: a point only 1e-7 away is no copy and keeps its own AOI.
bool laterCopy(const std::vector<Point>& points, std::size_t k) {
    return std::find(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(k), points[k]) !=
           points.begin() + static_cast<std::ptrdiff_t>(k);
}

// The box starts inverted at the infinities, so the first add sets every side and a box with
// nothing added holds no point.
struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool holds(Point p, double margin) const {
        return p.x >= x0 - margin && p.x <= x1 + margin && p.y >= y0 - margin && p.y <= y1 + margin;
    }
};

class AoiPolygonLayout : public testing::TestWithParam<Layout> {};

// Expects one polygon per point numbered from 1, each non-empty one a closed, GEOS-valid,
// counter-clockwise ring. No two may overlap by more than 1e-6 square pixels, so shared edges
// pass.
TEST_P(AoiPolygonLayout, ValidOrientedAndDisjoint) {
    const Layout& l = GetParam();
    const std::vector<AoiPolygon> polys = aoiPolygons(l.points, l.radius);
    ASSERT_EQ(polys.size(), l.points.size());
    const Judge judge;
    std::vector<geos::Geometry> geoms;
    for (std::size_t k = 0; k < polys.size(); ++k) {
        SCOPED_TRACE("AOI " + std::to_string(k + 1));
        EXPECT_EQ(polys[k].number, static_cast<int>(k + 1));
        EXPECT_EQ(polys[k].centre, l.points[k]);
        // Only a later copy of a target point has no area.
        EXPECT_EQ(polys[k].empty(), laterCopy(l.points, k));
        if (polys[k].empty()) continue;
        EXPECT_EQ(polys[k].ring.front(), polys[k].ring.back());
        geoms.push_back(judge.polygon(polys[k].ring));
        ASSERT_TRUE(geoms.back());
        EXPECT_EQ(judge.invalidity(geoms.back()), "");
        EXPECT_TRUE(judge.exteriorCounterClockwise(geoms.back()));
    }
    for (std::size_t a = 0; a < geoms.size(); ++a) {
        for (std::size_t b = a + 1; b < geoms.size(); ++b) {
            EXPECT_LT(judge.intersectionArea(geoms[a], geoms[b]), 1e-6)
                << "polygons " << a << " and " << b << " of the non-empty ones overlap";
        }
    }
}

// On a dense grid a point lies in polygon k exactly when inLRVT gives it k,
// except within the tolerance of that polygon's boundary.
TEST_P(AoiPolygonLayout, ContainmentAgreesWithInLRVT) {
    const Layout& l = GetParam();
    const std::vector<AoiPolygon> polys = aoiPolygons(l.points, l.radius);
    const Judge judge;
    std::vector<geos::Geometry> geoms;
    std::vector<Judge::Prepared> prepared;
    std::vector<Box> boxes;
    std::vector<int> numbers;
    Box all;
    for (const AoiPolygon& p : polys) {
        if (p.empty()) continue;
        geoms.push_back(judge.polygon(p.ring));
        prepared.emplace_back(judge, geoms.back());
        boxes.emplace_back();
        for (const Point& q : p.ring) boxes.back().add(q), all.add(q);
        numbers.push_back(p.number);
    }
    // The grid runs two tolerances past all polygons, so points just outside them are checked as
    // well.
    const double margin = 2.0 * kArcTolerance;
    const double step = 0.5;
    int disagreements = 0, beyondTolerance = 0;
    // The odd offsets keep sample points off the round coordinates on which the layouts' bisectors
    // and vertices lie.
    for (double y = all.y0 - margin + 0.137; y <= all.y1 + margin; y += step) {
        for (double x = all.x0 - margin + 0.071; x <= all.x1 + margin; x += step) {
            const Point q{x, y};
            const int code = inLRVT(l.points, q, l.radius);
            const geos::Geometry point = judge.point(q);
            for (std::size_t k = 0; k < geoms.size(); ++k) {
                // The box test skips the costlier GEOS call, and covers counts a point on the
                // boundary as inside.
                const bool inside = boxes[k].holds(q, 0.0) && prepared[k].covers(point);
                if (inside == (code == numbers[k])) continue;
                ++disagreements;
                const double d = judge.distanceToBoundary(geoms[k], q);
                // Disagreements within the tolerance of the boundary are expected. Only the first
                // one beyond it is printed, while the count and the final check still cover all of
                // them.
                if (d > kArcTolerance + 1e-9 && beyondTolerance++ == 0) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") has code " << code << ", polygon "
                                  << numbers[k] << " says " << inside << ", " << d
                                  << " px from its boundary";
                }
            }
        }
    }
    EXPECT_EQ(beyondTolerance, 0) << "of " << disagreements << " disagreements";
}

// Stratified Monte Carlo: one uniform sample in each cell of a fine grid over
// the polygon's box widened by the tolerance, counted where inLRVT says k.
TEST_P(AoiPolygonLayout, AreasAgreeWithMonteCarloCount) {
    const Layout& l = GetParam();
    const std::vector<AoiPolygon> polys = aoiPolygons(l.points, l.radius);
    const Judge judge;
    // A fixed seed makes the count the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const AoiPolygon& p : polys) {
        if (p.empty()) continue;
        Box box;
        for (const Point& q : p.ring) box.add(q);
        // The box is widened by the tolerance on each side, so that inLRVT's region for this AOI
        // is sampled whole even where it lies up to the tolerance outside the polygon.
        const double x0 = box.x0 - kArcTolerance, y0 = box.y0 - kArcTolerance;
        const double w = box.x1 - box.x0 + 2 * kArcTolerance;
        const double h = box.y1 - box.y0 + 2 * kArcTolerance;
        const int cells = 256;
        long hits = 0;
        for (int i = 0; i < cells; ++i) {
            for (int j = 0; j < cells; ++j) {
                const Point q{x0 + (i + unit(rng)) * w / cells, y0 + (j + unit(rng)) * h / cells};
                if (inLRVT(l.points, q, l.radius) == p.number) ++hits;
            }
        }
        // Each of the 65536 cells stands for w/256 by h/256 square pixels; a 100 by 80 box, for
        // example, gives cells of about 0.1221 square pixels.
        const double counted = hits * (w / cells) * (h / cells);
        const double area = judge.area(judge.polygon(p.ring).get());
        EXPECT_NEAR(area, counted, 0.005 * counted) << "AOI " << p.number;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AoiPolygonLayout, testing::ValuesIn(layouts()),
                         [](const testing::TestParamInfo<Layout>& info) {
                             // Each instance takes its layout's name, as in
                             // Layouts/AoiPolygonLayout.ValidOrientedAndDisjoint/Face1deg.
                             return info.param.name;
                         });

// The largest distance from the circle of any point on the polygon's sides.
double largestDeviation(const AoiPolygon& p) {
    // Samples 65 points along each side, both ends included, and keeps the largest gap between
    // their distance from the centre and the radius, whether the point lies outside the circle or
    // inside it.
    double largest = 0.0;
    for (std::size_t k = 0; k + 1 < p.ring.size(); ++k) {
        for (int s = 0; s <= 64; ++s) {
            const double t = s / 64.0;
            const Point q{p.ring[k].x + t * (p.ring[k + 1].x - p.ring[k].x),
                          p.ring[k].y + t * (p.ring[k + 1].y - p.ring[k].y)};
            largest = std::max(largest, std::abs(distance(q, p.centre) - p.radiusPx));
        }
    }
    return largest;
}

TEST(AoiPolygons, ALoneCircleStaysWithinTheToleranceAndKeepsItsArea) {
    struct Case {
        double radius, tolerance;
    };
    const Judge judge;
    for (const Case c :
         {Case{29.0, 0.1}, Case{58.0, 0.1}, Case{5.0, 0.01}, Case{1000.0, 0.5}, Case{2.0, 1.0}}) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + ", tolerance " +
                     std::to_string(c.tolerance));
        const std::vector<Point> one{{200.0, 150.0}};
        const AoiPolygon p = aoiPolygons(one, c.radius, c.tolerance).front();
        ASSERT_FALSE(p.empty());
        const double deviation = largestDeviation(p);
        // The 1e-9 factor allows for rounding in the check itself.
        EXPECT_LE(deviation, c.tolerance * (1 + 1e-9));
        // No finer than the tolerance asks, except for the eight sides at least.
        const int sides = static_cast<int>(p.ring.size()) - 1;
        // The ring is closed, so it has one side fewer than points, and that count must match
        // circleSides for the same radius and tolerance.
        EXPECT_EQ(sides, circleSides(c.radius, c.tolerance));
        if (sides > 8) {
            EXPECT_GT(deviation, 0.5 * c.tolerance);
        }
        // The area must equal pi r squared to within 1e-9 of r squared, so the vertices cannot all
        // sit on the circle, where the polygon would be smaller; the first vertex indeed lies
        // beyond the radius.
        EXPECT_NEAR(judge.area(judge.polygon(p.ring).get()), std::numbers::pi * c.radius * c.radius,
                    1e-9 * c.radius * c.radius);
        // The first vertex lies to the right of the centre.
        EXPECT_EQ(p.ring.front().y, 150.0);
        EXPECT_GT(p.ring.front().x, 200.0 + c.radius);
    }
}

// Points 10 px apart at radius 20 split at the bisector x = 105, which each circle crosses at y =
// 100 ± sqrt(400 − 25) ≈ 100 ± 19.36. Both polygons must end their arcs at those two corners and
// meet there to within 1e-9.
TEST(AoiPolygons, TwoPointsShareTheirBisectorAsOneEdge) {
    const std::vector<Point> pair{{100.0, 100.0}, {110.0, 100.0}};
    const std::vector<AoiPolygon> polys = aoiPolygons(pair, 20.0);
    std::vector<std::vector<Point>> corners(2);
    for (std::size_t k = 0; k < 2; ++k) {
        for (const Point& q : polys[k].ring) {
            // No vertex may cross into the other point's half.
            EXPECT_TRUE(k == 0 ? q.x <= 105.0 + 1e-9 : q.x >= 105.0 - 1e-9) << q.x;
            if (std::abs(q.x - 105.0) < 1e-9 &&
                std::find(corners[k].begin(), corners[k].end(), q) == corners[k].end()) {
                corners[k].push_back(q);
            }
        }
        ASSERT_EQ(corners[k].size(), 2u) << "AOI " << k + 1;
        std::sort(corners[k].begin(), corners[k].end(), [](Point a, Point b) { return a.y < b.y; });
        for (const Point& q : corners[k]) {
            EXPECT_NEAR(distance(q, pair[k]), 20.0, kArcTolerance);
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(corners[0][i].x, corners[1][i].x, 1e-9);
        EXPECT_NEAR(corners[0][i].y, corners[1][i].y, 1e-9);
    }
}

TEST(AoiPolygons, LaterCopiesAreEmptyAndTheFirstKeepsItsCell) {
    const Point a{150.0, 150.0}, b{170.0, 160.0};
    const std::vector<AoiPolygon> alone = aoiPolygons(std::vector<Point>{a, b}, 25.0);
    const std::vector<AoiPolygon> copies = aoiPolygons(std::vector<Point>{a, b, a, b, a}, 25.0);
    // Copies must leave the first two rings exactly as they are without them, and the later AOIs
    // stay empty yet keep their numbers 3 to 5.
    EXPECT_EQ(copies[0].ring, alone[0].ring);
    EXPECT_EQ(copies[1].ring, alone[1].ring);
    for (std::size_t k = 2; k < copies.size(); ++k) {
        EXPECT_TRUE(copies[k].empty()) << "AOI " << k + 1;
        EXPECT_EQ(copies[k].number, static_cast<int>(k + 1));
    }
}

// The grid is 3 by 3, 10 px apart. With a radius of 1e4 no arc reaches the middle point's cell,
// the square of half-width 5 around (310, 210): four corners plus the closing one, area 100.
TEST(AoiPolygons, AHugeRadiusLeavesCellsBoundedByBisectorsOnly) {
    std::vector<Point> grid;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) grid.push_back({300.0 + 10 * i, 200.0 + 10 * j});
    }
    const AoiPolygon middle = aoiPolygons(grid, 1e4).at(4);
    ASSERT_EQ(middle.ring.size(), 5u);
    for (const Point& q : middle.ring) {
        EXPECT_NEAR(std::abs(q.x - 310.0), 5.0, 1e-9);
        EXPECT_NEAR(std::abs(q.y - 210.0), 5.0, 1e-9);
    }
    const Judge judge;
    EXPECT_NEAR(judge.area(judge.polygon(middle.ring).get()), 100.0, 1e-9);
}

TEST(AoiPolygons, RadiusZeroOrTooSmallGivesEmptyAoisAndANegativeOneItsMagnitude) {
    const std::vector<Point> points = test::faceTargets();
    // A zero radius empties every AOI, and so does a radius of 1e-12 px, even for a lone point.
    for (const AoiPolygon& p : aoiPolygons(points, 0.0)) EXPECT_TRUE(p.empty());
    for (const AoiPolygon& p : aoiPolygons(std::vector<Point>{{500.0, 500.0}}, 1e-12)) {
        EXPECT_TRUE(p.empty());
    }
    const std::vector<AoiPolygon> plus = aoiPolygons(points, 40.0);
    // A negative radius is taken by its magnitude, giving the same rings and a radiusPx of 40.
    const std::vector<AoiPolygon> minus = aoiPolygons(points, -40.0);
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(minus[k].ring, plus[k].ring);
        EXPECT_EQ(minus[k].radiusPx, 40.0);
    }
}

// Each case must throw AoiPolygonError with a message containing the expected text. The cases are
// non-finite target points named by their 1-based place and coordinates, non-finite radii, and
// tolerances that are not finite and positive. The last is a tolerance of 1e-9 at radius 58,
// refused with advice to choose a coarser one.
TEST(AoiPolygons, RefusesWhatGivesNoPolygons) {
    struct Case {
        std::vector<Point> points;
        double radius, tolerance;
        const char* says;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Point> ok{{100.0, 100.0}};
    for (const Case& c : {
             Case{{{100, 100}, {nan, 3}}, 10.0, 0.1, "target point 2 (nan, 3)"},
             Case{{{inf, 100}}, 10.0, 0.1, "target point 1 (inf, 100)"},
             Case{ok, inf, 0.1, "AOI radius must be a finite number of pixels, not inf"},
             Case{ok, nan, 0.1, "AOI radius must be a finite number of pixels, not nan"},
             Case{ok, 10.0, 0.0, "arc tolerance must be a positive number of pixels, not 0"},
             Case{ok, 10.0, -0.1, "positive number of pixels, not -0.1"},
             Case{ok, 10.0, nan, "positive number of pixels, not nan"},
             Case{ok, 10.0, inf, "positive number of pixels, not inf"},
             Case{ok, 58.0, 1e-9, "choose a coarser tolerance"},
         }) {
        EXPECT_TRUE(test::mentions(test::thrownMessage<AoiPolygonError>(
                                       [&] { aoiPolygons(c.points, c.radius, c.tolerance); }),
                                   c.says));
    }
}

}  // namespace
}  // namespace tivara
