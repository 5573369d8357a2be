// Groups of three or more: the Voronoi diagram, region polygons, clipping to
// the boundary polygon, the checked interior edges and the drawing order.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/memory.h"
#include "lrvt/interior_edges.h"
#include "lrvt/trimming.h"
#include "lrvt/voronoiLR.h"
#include "lrvt_test_util.h"

namespace tivara {
namespace {

using test::asLine;
using test::asMarkers;

std::vector<Point> facePoints(bool withForehead) {
    std::ifstream in(std::string(TIVARA_FIXTURES_DIR) + "/lrvt/face_targets.csv");
    std::string line;
    std::getline(in, line);
    std::vector<Point> points;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        Point p;
        char comma = 0;
        row >> p.x >> comma >> p.y;
        points.push_back(p);
    }
    if (!withForehead) points.pop_back();
    return points;
}

constexpr double kTwoDegrees = 57.958;  // 2 degrees at 131 cm, in pixels

// The group's interior edges as the drawing issues them: the lines between
// the group's centre markers and the first arc's marker.
std::vector<LinePlot> interiorLines(const Drawing& d) {
    std::vector<LinePlot> lines;
    for (std::size_t i = 1; i < d.primitives.size(); ++i) {
        const LinePlot* l = asLine(d.primitives[i]);
        if (l == nullptr) break;
        lines.push_back(*l);
    }
    return lines;
}

// The interior edges exactly as the clipped Voronoi regions give them.
std::vector<LinePlot> regionLines(const std::vector<Point>& points, double r,
                                  double lineWidth = 1.0) {
    test::Circles cs(points, r);
    circleOverlaps(cs.ptrs);
    const auto diagram = computeVoronoi(points);
    EXPECT_TRUE(diagram);
    for (Circle* c : cs.ptrs) c->getAnchor(diagram->vertices);
    const std::vector<Point> boundary = getAllAnchorPoints(cs.ptrs);
    Drawing d;
    if (boundary.size() > 2) {
        for (const auto& region : regionPolygons(*diagram, kVoronoiDiameter)) {
            if (region) {
                drawClippedRegion(d, *region, boundary, test::linesIn("k", lineWidth));
            }
        }
    }
    std::vector<LinePlot> lines;
    for (const Primitive& p : d.primitives) lines.push_back(*asLine(p));
    return lines;
}

bool sameLines(const std::vector<LinePlot>& a, const std::vector<LinePlot>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width) return false;
    }
    return true;
}

// ---- Qhull ------------------------------------------------------------------

TEST(ComputeVoronoi, TriangleHasOneVertexAndThreeUnboundedRidges) {
    const std::vector<Point> points{{0, 0}, {4, 0}, {0, 4}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->vertices.size(), 1u);
    EXPECT_NEAR(d->vertices[0].x, 2.0, 1e-12);
    EXPECT_NEAR(d->vertices[0].y, 2.0, 1e-12);
    ASSERT_EQ(d->ridge_points.size(), 3u);
    std::set<std::pair<int, int>> pairs;
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(d->ridge_vertices[r], (std::array<int, 2>{-1, 0}));
        const auto [p, q] = d->ridge_points[r];
        pairs.insert({std::min(p, q), std::max(p, q)});
    }
    EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
    for (int i = 0; i < 3; ++i) {
        const auto& region = d->regions[static_cast<std::size_t>(d->point_region[i])];
        EXPECT_EQ(std::set<int>(region.begin(), region.end()), (std::set<int>{-1, 0}));
    }
}

TEST(ComputeVoronoi, FiniteRegionRunsCyclicallyAlongItsRidges) {
    const std::vector<Point> points{{0, 0}, {2, 0.2}, {1, 1}, {1.1, -1}, {1, 0}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    const auto& region = d->regions[static_cast<std::size_t>(d->point_region[4])];
    ASSERT_EQ(region.size(), 4u);
    for (std::size_t k = 0; k < region.size(); ++k) {
        const int a = region[k], b = region[(k + 1) % region.size()];
        bool ridge = false;
        for (std::size_t r = 0; r < d->ridge_points.size(); ++r) {
            const auto [p, q] = d->ridge_points[r];
            const auto [u, v] = d->ridge_vertices[r];
            ridge = ridge || ((p == 4 || q == 4) && ((u == a && v == b) || (u == b && v == a)));
        }
        EXPECT_TRUE(ridge) << "vertices " << a << " and " << b;
        // Every vertex of the region is equidistant from point 4 and its neighbours.
        const Point v = d->vertices[static_cast<std::size_t>(a)];
        double nearest = 1e300;
        for (const Point& p : points) nearest = std::min(nearest, distance(v, p));
        EXPECT_NEAR(distance(v, points[4]), nearest, 1e-9);
    }
}

TEST(ComputeVoronoi, RefusedQuietlyForDegeneratePoints) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(computeVoronoi(std::vector<Point>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_FALSE(computeVoronoi(std::vector<Point>{{0, 0}, {5, 0}, {0, 5}, {0, 0}}));
    EXPECT_FALSE(computeVoronoi(std::vector<Point>{{0, 0}, {5, 0}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Region polygons ----------------------------------------------------------

bool inside(const std::vector<Point>& ring, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x <
                (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x) {
            in = !in;
        }
    }
    return in;
}

TEST(RegionPolygons, InfiniteRegionsAreClosedFarBeyondTheirVertices) {
    const std::vector<Point> points{{0, 0}, {4, 0}, {0, 4}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    const auto polygons = regionPolygons(*d, kVoronoiDiameter);
    ASSERT_EQ(polygons.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(polygons[i]);
        const auto& ring = *polygons[i];
        ASSERT_EQ(ring.size(), 3u);
        EXPECT_EQ(ring[0], d->vertices[0]);
        EXPECT_GE(distance(ring[1], ring[0]), kVoronoiDiameter);
        EXPECT_GE(distance(ring[2], ring[0]), kVoronoiDiameter);
        EXPECT_TRUE(inside(ring, points[i])) << i;
        for (std::size_t j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_FALSE(inside(ring, points[j])) << i << " holds " << j;
            }
        }
    }
}

TEST(RegionPolygons, FiniteRegionIsItsVerticesInRegionOrder) {
    const std::vector<Point> points{{0, 0}, {2, 0.2}, {1, 1}, {1.1, -1}, {1, 0}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    const auto polygons = regionPolygons(*d, kVoronoiDiameter);
    const auto& region = d->regions[static_cast<std::size_t>(d->point_region[4])];
    ASSERT_TRUE(polygons[4]);
    ASSERT_EQ(polygons[4]->size(), region.size());
    for (std::size_t k = 0; k < region.size(); ++k) {
        EXPECT_EQ((*polygons[4])[k], d->vertices[static_cast<std::size_t>(region[k])]);
    }
}

// ---- Boundary order, segments ------------------------------------------------

TEST(SortPointArray, GreedyChainDropsOnlyExactRepeats) {
    std::vector<Point> empty;
    EXPECT_TRUE(sortPointArray(empty).empty());

    std::vector<Point> points{{0, 0}, {10, 0}, {1, 0}, {1, 0}, {1, 5}, {2, 0.5}, {1, 1e-12}};
    const std::vector<Point> chain = sortPointArray(points);
    EXPECT_TRUE(points.empty());
    // (1,0) twice: the repeat is dropped; (1, 1e-12) differs in the last digits and stays;
    // (1,5) shares x with the chain's last point and stays.
    EXPECT_EQ(chain, (std::vector<Point>{{0, 0}, {1, 0}, {1, 1e-12}, {2, 0.5}, {1, 5}, {10, 0}}));

    // Equally near: the first of the remaining points wins.
    std::vector<Point> tie{{0, 0}, {0, 1}, {1, 0}, {0, -1}};
    EXPECT_EQ(sortPointArray(tie), (std::vector<Point>{{0, 0}, {0, 1}, {1, 0}, {0, -1}}));
}

TEST(Line, NearEqualWithinAFractionOfAPixelEitherWay) {
    const Line s{{1, 2}, {3, 4}};
    EXPECT_TRUE(s.nearEqual({{1.00009, 2}, {3, 3.99991}}));
    EXPECT_TRUE(s.nearEqual({{3, 4}, {1, 2.00005}}));
    EXPECT_FALSE(s.nearEqual({{1.00011, 2}, {3, 4}}));
    EXPECT_FALSE(s.nearEqual({{1, 2}, {3, 4.00011}}));
    EXPECT_FALSE(s.nearEqual({{1, 2}, {2, 3}}));  // part of the segment
    EXPECT_FALSE(s.nearEqual({{1, 2}, {1, 2}}));
}

TEST(SplitToLines, JoinsConsecutivePoints) {
    const std::vector<double> xs{0, 1, 2}, ys{5, 6, 7};
    const auto lines = splitToLines(xs, ys);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].start, (Point{1, 6}));
    EXPECT_EQ(lines[1].end, (Point{2, 7}));
    EXPECT_TRUE(splitToLines(std::vector<double>{1}, std::vector<double>{1}).empty());
}

// ---- Clipping one region ------------------------------------------------------

const std::vector<Point> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(DrawClippedRegion, DropsWholeBoundarySidesOnly) {
    // The clipped region is the rectangle (0,0)-(5,10): one whole side of the
    // square (x = 0), two partial sides and the interior edge x = 5.
    const std::vector<Point> region{{-100, -100}, {5, -100}, {5, 100}, {-100, 100}};
    Drawing d;
    drawClippedRegion(d, region, kSquare, test::linesIn("#123456", 2.0));
    ASSERT_EQ(d.primitives.size(), 3u);
    std::set<std::pair<double, double>> xs;
    for (const Primitive& p : d.primitives) {
        const LinePlot& l = *asLine(p);
        EXPECT_EQ(l.x.size(), 2u);
        EXPECT_EQ(l.color, "#123456");
        EXPECT_EQ(l.width, 2.0);
        xs.insert({std::min(l.x[0], l.x[1]), std::max(l.x[0], l.x[1])});
    }
    EXPECT_EQ(xs, (std::set<std::pair<double, double>>{{0, 5}, {5, 5}}));
}

TEST(DrawClippedRegion, SideRunInTheOtherDirectionIsDropped) {
    // The region's ring runs the square's sides backwards; all are dropped.
    const std::vector<Point> region{{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    Drawing d;
    drawClippedRegion(d, region, kSquare, test::kPlain);
    EXPECT_TRUE(d.primitives.empty());
}

TEST(DrawClippedRegion, LineIntersectionAtDefaultWidthSeveralPolygonsNothing) {
    const std::vector<Point> neighbour{{10, 0}, {20, 0}, {20, 10}, {10, 10}};
    Drawing line;
    drawClippedRegion(line, neighbour, kSquare, test::linesIn("#00ff00", 3.0));
    ASSERT_EQ(line.primitives.size(), 1u);
    EXPECT_FALSE(asLine(line.primitives[0])->width.has_value());
    EXPECT_EQ(asLine(line.primitives[0])->color, "#00ff00");
    EXPECT_EQ(asLine(line.primitives[0])->x, (std::vector<double>{10, 10}));

    const std::vector<Point> u{{0, 0},   {30, 0},  {30, 30}, {20, 30},
                               {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const std::vector<Point> band{{-5, 20}, {35, 20}, {35, 25}, {-5, 25}};
    Drawing twoParts;
    drawClippedRegion(twoParts, band, u, test::kPlain);
    EXPECT_TRUE(twoParts.primitives.empty());

    const std::vector<Point> far{{100, 100}, {110, 100}, {110, 110}};
    Drawing apart;
    drawClippedRegion(apart, far, kSquare, test::kPlain);
    EXPECT_TRUE(apart.primitives.empty());
}

// ---- Interior edges as ridge parts, Hausdorff check ----------------------------

TEST(RidgeParts, FromTheVertexToTheCircleCrossings) {
    const std::vector<Point> points{{100, 100}, {170, 100}, {135, 160}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    const std::vector<double> radii(3, 50.0);
    const auto lines = ridgePartsWithinRadius(*d, radii);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(lines[r].start, d->vertices[0]);
        const auto [p, q] = d->ridge_points[r];
        EXPECT_NEAR(distance(lines[r].end, points[static_cast<std::size_t>(p)]), 50.0, 1e-9);
        EXPECT_NEAR(distance(lines[r].end, points[static_cast<std::size_t>(q)]), 50.0, 1e-9);
    }
}

TEST(RidgeParts, RaysRunAwayFromTheCentroid) {
    // The vertex lies 120 px below the base, outside every circle; the two
    // rays through the circles' crossings start there.
    const std::vector<Point> points{{0, 0}, {100, 0}, {50, 10}};
    const auto d = computeVoronoi(points);
    ASSERT_TRUE(d);
    const auto lines = ridgePartsWithinRadius(*d, std::vector<double>(3, 60.0));
    ASSERT_EQ(lines.size(), 2u);
    const Point vertex = d->vertices[0];
    EXPECT_NEAR(vertex.y, -120.0, 1e-9);
    for (const Line& l : lines) {
        EXPECT_LT(distance(l.start, vertex), distance(l.end, vertex));
        EXPECT_NEAR(distance(l.start, points[2]), 60.0, 1e-9);
        EXPECT_NEAR(distance(l.end, points[2]), 60.0, 1e-9);
    }
}

LinePlot polyline(std::vector<Point> points) {
    LinePlot l;
    for (const Point& p : points) {
        l.x.push_back(p.x);
        l.y.push_back(p.y);
    }
    return l;
}

TEST(WithinHausdorff, PointSetsWithinTolerance) {
    const std::vector<Line> whole{{{0, 0}, {10, 0}}};
    const std::vector<LinePlot> halves{polyline({{10, 0}, {5, 0}}), polyline({{0, 0}, {5, 0}}),
                                       polyline({{0, 0}, {5, 0}})};
    EXPECT_TRUE(withinHausdorff(halves, whole, 0.01));
    EXPECT_TRUE(
        withinHausdorff(std::vector<LinePlot>{polyline({{0, 0.009}, {10, -0.009}})}, whole, 0.01));
    EXPECT_FALSE(
        withinHausdorff(std::vector<LinePlot>{polyline({{0, 0.02}, {10, 0.02}})}, whole, 0.01));
    // A gap in the middle, a spur, a point off the line.
    EXPECT_FALSE(withinHausdorff(
        std::vector<LinePlot>{polyline({{0, 0}, {4.9, 0}}), polyline({{5.1, 0}, {10, 0}})}, whole,
        0.01));
    EXPECT_FALSE(
        withinHausdorff(std::vector<LinePlot>{polyline({{0, 0}, {10, 0}, {10, 1}})}, whole, 0.01));
    EXPECT_FALSE(withinHausdorff(
        std::vector<LinePlot>{polyline({{0, 0}, {10, 0}}), polyline({{3, 3}})}, whole, 0.01));
    EXPECT_TRUE(withinHausdorff({}, {}, 0.01));
    EXPECT_FALSE(withinHausdorff({}, whole, 0.01));
    EXPECT_FALSE(withinHausdorff(halves, {}, 0.01));
}

TEST(SegmentIndex, FindsEverySegmentNearAPieceWhereverItLies) {
    // A grid of short segments, one long diagonal across all of it, one with
    // a coordinate that is no number.
    std::vector<Line> segments;
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 30; ++j) {
            segments.push_back({{i * 10.0, j * 10.0}, {i * 10.0 + 3, j * 10.0}});
        }
    }
    segments.push_back({{0, 0}, {300, 300}});
    segments.push_back({{std::nan(""), 5}, {7, 5}});
    const SegmentIndex index(segments);
    const auto covered = [&](Line piece) { return index.covers(std::vector<Line>{piece}, 0.01); };
    EXPECT_TRUE(covered({{150, 150}, {160.005, 160}}));  // on the diagonal, in many cells
    EXPECT_TRUE(covered({{291, 290}, {292, 290}}));      // a short one in the last cell
    EXPECT_TRUE(covered({{0, 0}, {3, 0}}));
    EXPECT_FALSE(covered({{150, 150}, {160, 161}}));
    EXPECT_FALSE(covered({{4, 0}, {5, 0}}));
    EXPECT_FALSE(covered({{-5, -5}, {-1, -1}}));
    EXPECT_TRUE(index.covers({}, 0.01));
}

// ---- Drawing a group ------------------------------------------------------------

TEST(DrawLRVT, ThreeMutualCirclesKeepTheRegionEdgesTwiceAndArcsWithoutChords) {
    const std::vector<Point> points{{100, 100}, {170, 100}, {135, 160}};
    Drawing d;
    drawLRVTfromPoints(d, points, 50.0,
                       LrvtStyle{.boundaryColor = "#111111",
                                 .centerColor = "#222222",
                                 .lineWidth = 1.5,
                                 .centerSize = 7});
    const auto s = test::shape(d);
    ASSERT_EQ(s.size(), 13u);
    const MarkerPlot& centres = *asMarkers(d.primitives[0]);
    EXPECT_EQ(centres.x, (std::vector<double>{100, 170, 135}));
    EXPECT_EQ(centres.color, "#222222");
    EXPECT_EQ(centres.size, 7);
    EXPECT_DOUBLE_EQ(centres.edgeWidth, 7.0 / 3.0);

    EXPECT_TRUE(d.warnings.empty());
    const auto lines = interiorLines(d);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(sameLines(lines, regionLines(points, 50.0, 1.5)));
    const Point vertex = computeVoronoi(points)->vertices[0];
    for (const LinePlot& l : lines) {
        EXPECT_EQ(l.width, 1.5);
        EXPECT_EQ(l.color, "#111111");
        // From the vertex to an anchor point: 50 from two of the centres.
        const bool fromVertex = distance(test::front(l), vertex) < 1e-9;
        const Point anchor = fromVertex ? test::back(l) : test::front(l);
        EXPECT_LT(distance(fromVertex ? test::front(l) : test::back(l), vertex), 1e-9);
        int onCircles = 0;
        for (const Point& p : points) onCircles += std::abs(distance(anchor, p) - 50.0) < 1e-9;
        EXPECT_EQ(onCircles, 2);
    }
    // Each circle: its marker and one arc, no chord.
    for (std::size_t i = 7; i < 13; i += 2) {
        EXPECT_EQ(s[i], "m");
        EXPECT_GT(asLine(d.primitives[i + 1])->x.size(), 100u);
        EXPECT_LE(test::longestStep(*asLine(d.primitives[i + 1])), test::sampleStep(50) + 1e-9);
    }
}

TEST(DrawLRVT, CentresOnOneLineDrawArcsAndChordsWithoutInteriorEdges) {
    Drawing d;
    const std::vector<Point> points{{0, 0}, {70, 0}, {140, 0}};
    testing::internal::CaptureStderr();
    drawLRVTfromPoints(d, points, 50.0, test::kPlain);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // markers; A: marker, arc, chord; B: two arc pieces; C: marker, arc, chord.
    const auto s = test::shape(d);
    ASSERT_EQ(s.size(), 11u);
    std::string kinds;
    for (const auto& k : s) kinds += k[0];
    EXPECT_EQ(kinds, "mmllmlmlmll");
    EXPECT_EQ(s[3], "l2");
    EXPECT_EQ(s[10], "l2");
    for (std::size_t i : {2u, 5u, 7u, 9u}) {
        EXPECT_LE(test::longestStep(*asLine(d.primitives[i])), test::sampleStep(50) + 1e-9) << i;
    }
    EXPECT_NEAR(test::longestStep(*asLine(d.primitives[3])), 2 * std::sqrt(50.0 * 50 - 35 * 35),
                1e-9);
}

TEST(DrawLRVT, TwoCentresAtOnePlaceDrawArcsAndChords) {
    Drawing d;
    const std::vector<Point> points{{0, 0}, {0, 0}, {60, 0}};
    drawLRVTfromPoints(d, points, 50.0, test::kPlain);
    const auto s = test::shape(d);
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0], "m");
    for (std::size_t i = 1; i < 10; i += 3) {
        EXPECT_EQ(s[i], "m");
        const LinePlot& arc = *asLine(d.primitives[i + 1]);
        EXPECT_GT(arc.x.size(), 1000u);
        EXPECT_LE(test::longestStep(arc), test::sampleStep(50) + 1e-9);
        EXPECT_EQ(s[i + 2], "l2");  // the common edge x = 30
        EXPECT_NEAR(asLine(d.primitives[i + 2])->x[0], 30.0, 1e-9);
        EXPECT_NEAR(asLine(d.primitives[i + 2])->x[1], 30.0, 1e-9);
    }
}

// At radius 50 an anchor point of these centres is not among its circle's
// samples: each group goes on without it and says so once.
TEST(DrawLRVT, UnlocatedAnchorIsAWarningOfTheDrawingOncePerOccurrence) {
    const std::vector<Point> meet{{144, 173}, {194, 123}, {96, 109}};
    std::vector<Point> twice = meet;
    for (const Point& p : meet) twice.push_back({p.x + 500, p.y});
    for (const auto& [points, count] : {std::pair{meet, 1u}, std::pair{twice, 2u}}) {
        Drawing d;
        testing::internal::CaptureStdout();
        drawLRVTfromPoints(d, points, 50.0, test::kPlain);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(d.warnings,
                  std::vector<std::string>(count, "something went wrong: anchor not found"));
        EXPECT_EQ(test::shape(d).front(), "m");
        EXPECT_GT(d.primitives.size(), 3 * count);
    }
}

// A 4 x 4 grid at spacing 1.5 r leaves a gap at every inner corner. The ring
// through the anchor points misdescribes the group; the edges are the 24
// ridge parts between neighbours, each a chord of length 2 sqrt(r^2 - (0.75 r)^2).
TEST(DrawLRVT, GridWithGapsDrawsTheRidgePartsBetweenNeighbours) {
    const double r = kTwoDegrees;
    std::vector<Point> points;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) points.push_back({60 + i * 1.5 * r, 60 + j * 1.5 * r});
    }
    ASSERT_FALSE(withinHausdorff(
        regionLines(points, r),
        ridgePartsWithinRadius(*computeVoronoi(points), std::vector<double>(16, r)), 0.01));
    Drawing d;
    drawLRVTfromPoints(d, points, r,
                       LrvtStyle{.boundaryColor = "#000000",
                                 .centerColor = "#000000",
                                 .lineWidth = 1.25,
                                 .centerSize = 5});
    const auto lines = interiorLines(d);
    ASSERT_EQ(lines.size(), 24u);
    const double chord = 2 * std::sqrt(r * r - 0.75 * r * 0.75 * r);
    for (const LinePlot& l : lines) {
        ASSERT_EQ(l.x.size(), 2u);
        EXPECT_EQ(l.width, 1.25);
        EXPECT_NEAR(distance(test::front(l), test::back(l)), chord, 1e-9);
        const Point mid{(l.x[0] + l.x[1]) / 2, (l.y[0] + l.y[1]) / 2};
        double nearest = 1e300;
        for (const Point& p : points) nearest = std::min(nearest, distance(mid, p));
        EXPECT_NEAR(nearest, 0.75 * r, 1e-9);
    }
    // Nothing else in the drawing is a long straight step.
    for (std::size_t i = 25; i < d.primitives.size(); ++i) {
        if (const LinePlot* l = asLine(d.primitives[i])) {
            EXPECT_LT(test::longestStep(*l), 2 * r) << i;
        }
    }
}

TEST(DrawLRVT, RingOfSixKeepsTheRegionEdges) {
    std::vector<Point> points{{200, 200}};
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3 + 0.1;
        points.push_back({200 + 60 * std::cos(a), 200 + 60 * std::sin(a)});
    }
    Drawing d;
    drawLRVTfromPoints(d, points, kTwoDegrees, test::kPlain);
    const auto lines = interiorLines(d);
    // 6 spokes and 6 hexagon sides, each from both regions (and vanishing sides
    // where an anchor point's two copies differ in the last digits).
    std::size_t visible = 0;
    for (const LinePlot& l : lines) visible += distance(test::front(l), test::back(l)) > 1e-6;
    EXPECT_EQ(visible, 24u);
    EXPECT_TRUE(sameLines(lines, regionLines(points, kTwoDegrees)));
    // The centre circle lies inside its cell's outline: no arc, no marker of its own.
    for (std::size_t i = 1 + lines.size(); i < d.primitives.size(); ++i) {
        const MarkerPlot* m = asMarkers(d.primitives[i]);
        if (m != nullptr) {
            EXPECT_NE(m->x[0], 200.0);
        }
    }
}

// The chain-like face (the eyes apart) carries its edges as chords; the face
// with the forehead encloses no gap but its ring of anchor points drops an
// edge. Both draw the ridge parts, in ridge order.
TEST(DrawLRVT, FaceDrawsTheRidgeParts) {
    for (const bool withForehead : {false, true}) {
        const std::vector<Point> face = facePoints(withForehead);
        Drawing d;
        drawLRVTfromPoints(d, face, kTwoDegrees, test::kPlain);
        const auto ridges = ridgePartsWithinRadius(*computeVoronoi(face),
                                                   std::vector<double>(face.size(), kTwoDegrees));
        const auto lines = interiorLines(d);
        ASSERT_EQ(lines.size(), withForehead ? 6u : 3u);
        ASSERT_EQ(lines.size(), ridges.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(test::front(lines[i]), ridges[i].start);
            EXPECT_EQ(test::back(lines[i]), ridges[i].end);
            EXPECT_EQ(lines[i].width, 1.0);
        }
    }
}

// A million target points once kept building circles for minutes in 3.8 GB;
// beyond the memory budget they are refused before anything is built.
// The drawing trims circles it has not sampled and anchors a large group on
// several threads; it must draw what the plain steps, one after another on
// sampled circles, draw.
TEST(DrawLRVT, LargeGroupDrawsWhatItsStepsDrawOneAfterAnother) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> x(100.0, 400.0), y(100.0, 300.0);
    std::vector<Point> points;
    for (int i = 0; i < 60; ++i) points.push_back({x(rng), y(rng)});
    const double r = 50.0;

    Drawing drawn;
    drawLRVTfromPoints(drawn, points, r, test::kPlain);

    test::Circles cs(points, r);
    ASSERT_EQ(getConnectedCircles(cs.ptrs, r).size(), 1u);
    circleOverlaps(cs.ptrs);
    const auto diagram = computeVoronoi(points);
    ASSERT_TRUE(diagram);
    for (Circle* c : cs.ptrs) c->getAnchor(diagram->vertices);
    Drawing stepwise;
    drawVoronoiInterior(stepwise, cs.ptrs, diagram, test::kPlain);
    drawSplitCircles(stepwise, cs.ptrs, test::kPlain);

    ASSERT_EQ(test::shape(drawn), test::shape(stepwise));
    for (std::size_t i = 0; i < drawn.primitives.size(); ++i) {
        if (const LinePlot* l = asLine(drawn.primitives[i])) {
            EXPECT_EQ(l->x, asLine(stepwise.primitives[i])->x) << i;
            EXPECT_EQ(l->y, asLine(stepwise.primitives[i])->y) << i;
        } else {
            EXPECT_EQ(asMarkers(drawn.primitives[i])->x, asMarkers(stepwise.primitives[i])->x) << i;
            EXPECT_EQ(asMarkers(drawn.primitives[i])->y, asMarkers(stepwise.primitives[i])->y) << i;
        }
    }
    EXPECT_EQ(drawn.warnings, stepwise.warnings);
}

TEST(DrawLRVT, MorePointsThanTheBudgetAllowsAreRefusedUpFront) {
    const std::uint64_t budget = 100 * kDrawingBytesPerPoint;
    EXPECT_NO_THROW(checkDrawingMemory(100, budget));
    try {
        checkDrawingMemory(1000000, budget);
        ADD_FAILURE() << "no error";
    } catch (const MemoryError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("1000000 target points drawn at once is more than "
                                              "this machine can hold (about 122 GiB",
                                              0),
                  0u)
            << e.what();
    }
}

}  // namespace
}  // namespace tivara
