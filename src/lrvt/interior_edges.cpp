// Groups of three or more: trimming, anchoring and splitting in order, and
// the interior edges from the Voronoi regions clipped to the boundary polygon.

#include "lrvt/interior_edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "common/parallel.h"
#include "lrvt/geos_util.h"
#include "lrvt/internal.h"
#include "lrvt/trimming.h"

namespace tivara {
namespace {

// How near, in pixels, the interior edges drawn from the clipped regions must
// lie to the ridge parts within the radius to stand.
constexpr double kEdgeTolerance = 0.01;

// Groups smaller than this find their anchors on one thread: a thread costs
// about what anchoring a few dozen circles does.
constexpr std::size_t kLargeGroup = 32;

using lrvt::makeLine;
using lrvt::makeMarkers;

}  // namespace

bool Line::nearEqual(const Line& other) const {
    auto close = [](Point a, Point b) {
        return std::abs(a.x - b.x) < 0.0001 && std::abs(a.y - b.y) < 0.0001;
    };
    return (close(start, other.start) && close(end, other.end)) ||
           (close(end, other.start) && close(start, other.end));
}

namespace {

// Without a diagram (centres on one line or at one place) a circle can get
// the same anchor points from two centres at one place; once each keeps its
// arc from being paired into single points.
void dropRepeatedAnchors(std::span<Circle* const> circles) {
    for (Circle* c : circles) {
        std::vector<Point> seen;
        std::vector<std::vector<Point>> kept;
        for (const auto& list : c->anchorPoints) {
            std::vector<Point> fresh;
            for (const Point& p : list) {
                if (pointInArray(seen, p)) continue;
                seen.push_back(p);
                fresh.push_back(p);
            }
            if (!fresh.empty()) kept.push_back(std::move(fresh));
        }
        c->anchorPoints = std::move(kept);
    }
}

}  // namespace

void drawLRVT(Drawing& ax, std::span<Circle* const> circleArray, const LrvtStyle& style) {
    std::vector<Point> centres;
    centres.reserve(circleArray.size());
    for (const Circle* c : circleArray) centres.push_back(Point{c->x, c->y});

    circleOverlaps(circleArray);
    const std::optional<VoronoiDiagram> diagram = computeVoronoi(centres);
    const std::span<const Point> candidates =
        diagram ? std::span<const Point>(diagram->vertices) : std::span<const Point>();
    // A circle's anchors change only that circle: in a large group they are
    // found side by side.
    const unsigned jobs = circleArray.size() >= kLargeGroup ? std::min(coreCount(), 4u) : 1u;
    runParallel(circleArray.size(), jobs,
                [&](std::size_t i) { circleArray[i]->getAnchor(candidates); });
    if (!diagram) dropRepeatedAnchors(circleArray);

    drawVoronoiInterior(ax, circleArray, diagram, style);

    drawSplitCircles(ax, circleArray, style);
}

std::vector<Point> getAllAnchorPoints(std::span<Circle* const> circles) {
    std::vector<Point> points;
    for (const Circle* c : circles) {
        for (const auto& list : c->anchorPoints)
            points.insert(points.end(), list.begin(), list.end());
    }
    return sortPointArray(points);
}

std::vector<Point> sortPointArray(std::vector<Point>& points) {
    std::vector<Point> chain;
    if (points.empty()) return chain;
    chain.push_back(points.front());
    std::vector<Point> remaining(points.begin() + 1, points.end());
    points.clear();
    while (!remaining.empty()) {
        const Point last = chain.back();
        std::size_t nearest = 0;
        double best = distance(last, remaining[0]);
        for (std::size_t i = 1; i < remaining.size(); ++i) {
            const double d = distance(last, remaining[i]);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const Point p = remaining[nearest];
        if (!(p.x == last.x && p.y == last.y)) chain.push_back(p);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(nearest));
    }
    return chain;
}

namespace {

// Directions of the infinite ridges, away from the centroid of the input
// points, by (input point, finite vertex).
using RidgeDirections = std::map<std::pair<int, int>, std::vector<Point>>;

RidgeDirections infiniteRidgeDirections(const VoronoiDiagram& diagram) {
    const auto& points = diagram.points;
    const Point centroid = pointsCentroid(diagram);
    RidgeDirections ridgeDirection;
    for (std::size_t r = 0; r < diagram.ridge_points.size(); ++r) {
        const int u = std::min(diagram.ridge_vertices[r][0], diagram.ridge_vertices[r][1]);
        const int v = std::max(diagram.ridge_vertices[r][0], diagram.ridge_vertices[r][1]);
        if (u != -1 || v < 0) continue;
        const int p = diagram.ridge_points[r][0];
        const int q = diagram.ridge_points[r][1];
        const Point& pp = points[static_cast<std::size_t>(p)];
        const Point& pq = points[static_cast<std::size_t>(q)];
        const Point t{pq.x - pp.x, pq.y - pp.y};
        const double norm = std::sqrt(t.x * t.x + t.y * t.y);
        const Point n{-t.y / norm, t.x / norm};
        const Point mid{(pp.x + pq.x) / 2.0, (pp.y + pq.y) / 2.0};
        const double dot = (mid.x - centroid.x) * n.x + (mid.y - centroid.y) * n.y;
        const double sign = static_cast<double>((dot > 0.0) - (dot < 0.0));
        const Point direction{sign * n.x, sign * n.y};
        ridgeDirection[{p, v}].push_back(direction);
        ridgeDirection[{q, v}].push_back(direction);
    }
    return ridgeDirection;
}

std::optional<Point> vertexAt(const VoronoiDiagram& diagram, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= diagram.vertices.size()) {
        return std::nullopt;
    }
    return diagram.vertices[static_cast<std::size_t>(index)];
}

// The vertices at positions [from, to) of the region, or nullopt when one
// index names no vertex.
std::optional<std::vector<Point>> regionVertices(const VoronoiDiagram& diagram,
                                                 const std::vector<int>& region, std::size_t from,
                                                 std::size_t to) {
    std::vector<Point> ring;
    for (std::size_t pos = from; pos < to; ++pos) {
        const auto v = vertexAt(diagram, region[pos]);
        if (!v) return std::nullopt;
        ring.push_back(*v);
    }
    return ring;
}

// The directions of the two infinite ridges of the point's region, which
// start at its finite vertices j and l; a region with a single finite vertex
// (j = l) has both recorded there.
std::optional<std::pair<Point, Point>> openDirections(const RidgeDirections& directions, int point,
                                                      int j, int l) {
    const auto foundJ = directions.find({point, j});
    if (foundJ == directions.end()) return std::nullopt;
    if (j == l) {
        if (foundJ->second.size() != 2) return std::nullopt;
        return std::pair{foundJ->second[0], foundJ->second[1]};
    }
    const auto foundL = directions.find({point, l});
    if (foundL == directions.end() || foundJ->second.size() != 1 || foundL->second.size() != 1) {
        return std::nullopt;
    }
    return std::pair{foundJ->second[0], foundL->second[0]};
}

// The ring of an infinite region whose -1 stands at position k: the finite
// vertices from l on to j, then the far corners along the ridges from j and l.
std::optional<std::vector<Point>> infiniteRegionRing(const VoronoiDiagram& diagram, int point,
                                                     const std::vector<int>& region, std::size_t k,
                                                     const RidgeDirections& directions,
                                                     double diameter) {
    const std::size_t size = region.size();
    const int j = region[(k + size - 1) % size];
    const int l = region[(k + 1) % size];
    const auto vj = vertexAt(diagram, j);
    const auto vl = vertexAt(diagram, l);
    if (!vj || !vl) return std::nullopt;
    const auto open = openDirections(directions, point, j, l);
    if (!open) return std::nullopt;
    const auto [dirJ, dirL] = *open;
    const Point sum{dirJ.x + dirL.x, dirJ.y + dirL.y};
    const double length = 2.0 * diameter / std::sqrt(sum.x * sum.x + sum.y * sum.y);
    if (!std::isfinite(length)) return std::nullopt;

    auto ring = regionVertices(diagram, region, k + 1, size);
    const auto start = regionVertices(diagram, region, 0, k);
    if (!ring || !start) return std::nullopt;
    ring->insert(ring->end(), start->begin(), start->end());
    ring->push_back(Point{vj->x + dirJ.x * length, vj->y + dirJ.y * length});
    ring->push_back(Point{vl->x + dirL.x * length, vl->y + dirL.y * length});
    return ring;
}

// The region polygon of input point i.
std::optional<std::vector<Point>> regionRing(const VoronoiDiagram& diagram, std::size_t i,
                                             const RidgeDirections& directions, double diameter) {
    if (i >= diagram.point_region.size()) return std::nullopt;
    const int regionIndex = diagram.point_region[i];
    if (regionIndex < 0 || static_cast<std::size_t>(regionIndex) >= diagram.regions.size()) {
        return std::nullopt;
    }
    const std::vector<int>& region = diagram.regions[static_cast<std::size_t>(regionIndex)];
    if (region.empty()) return std::nullopt;
    const auto inf = std::find(region.begin(), region.end(), -1);
    if (inf == region.end()) return regionVertices(diagram, region, 0, region.size());
    return infiniteRegionRing(diagram, static_cast<int>(i), region,
                              static_cast<std::size_t>(inf - region.begin()), directions, diameter);
}

}  // namespace

std::vector<std::optional<std::vector<Point>>> regionPolygons(const VoronoiDiagram& diagram,
                                                              double diameter) {
    std::vector<std::optional<std::vector<Point>>> result;
    if (diagram.points.empty()) return result;
    const RidgeDirections directions = infiniteRidgeDirections(diagram);
    for (std::size_t i = 0; i < diagram.points.size(); ++i) {
        result.push_back(regionRing(diagram, i, directions, diameter));
    }
    return result;
}

std::vector<Line> splitToLines(std::span<const double> xs, std::span<const double> ys) {
    std::vector<Line> lines;
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        lines.push_back(Line{Point{xs[i], ys[i]}, Point{xs[i + 1], ys[i + 1]}});
    }
    return lines;
}

void drawLine(Drawing& ax, const Line& line, const LrvtStyle& style) {
    ax.primitives.push_back(makeLine({line.start.x, line.end.x}, {line.start.y, line.end.y},
                                     style.boundaryColor, style.lineWidth));
}

namespace {

// The boundary polygon and its sides, built once per group.
struct Boundary {
    geos::Geometry polygon;
    std::vector<Line> sides;
};

Boundary makeBoundary(const geos::Context& ctx, std::span<const Point> ring) {
    Boundary b;
    b.polygon = geos::polygonFromRing(ctx, ring);
    if (!b.polygon) return b;
    const GEOSGeometry* exterior = geos::api().GEOSGetExteriorRing_r(ctx.get(), b.polygon.get());
    if (exterior == nullptr) return b;
    std::vector<double> xs, ys;
    geos::coordinates(ctx, geos::api().GEOSGeom_getCoordSeq_r(ctx.get(), exterior), xs, ys);
    b.sides = splitToLines(xs, ys);
    return b;
}

void drawClippedRegion(Drawing& ax, const geos::Context& ctx, std::span<const Point> regionRing,
                       const Boundary& boundary, const LrvtStyle& style) {
    const geos::Geometry region = geos::polygonFromRing(ctx, regionRing);
    const geos::Geometry clipped = geos::intersection(ctx, region.get(), boundary.polygon.get());
    if (!clipped) return;
    GEOSContextHandle_t h = ctx.get();
    const char empty = geos::api().GEOSisEmpty_r(h, clipped.get());
    if (empty != 0) return;  // 1: empty, 2: GEOS failed
    std::vector<double> xs, ys;
    switch (geos::api().GEOSGeomTypeId_r(h, clipped.get())) {
        case GEOS_POLYGON: {
            const GEOSGeometry* exterior = geos::api().GEOSGetExteriorRing_r(h, clipped.get());
            if (exterior == nullptr) return;
            geos::coordinates(ctx, geos::api().GEOSGeom_getCoordSeq_r(h, exterior), xs, ys);
            for (const Line& line : splitToLines(xs, ys)) {
                const bool side = std::any_of(boundary.sides.begin(), boundary.sides.end(),
                                              [&](const Line& s) { return line.nearEqual(s); });
                if (!side) drawLine(ax, line, style);
            }
            return;
        }
        case GEOS_POINT:
        case GEOS_LINESTRING:
        case GEOS_LINEARRING:
            geos::coordinates(ctx, geos::api().GEOSGeom_getCoordSeq_r(h, clipped.get()), xs, ys);
            ax.primitives.push_back(
                makeLine(std::move(xs), std::move(ys), style.boundaryColor, std::nullopt));
            return;
        default:
            return;  // several parts or a mixed collection
    }
}

}  // namespace

void drawClippedRegion(Drawing& ax, std::span<const Point> regionPolygon,
                       std::span<const Point> boundaryPolygon, const LrvtStyle& style) {
    const geos::Context ctx;
    const Boundary boundary = makeBoundary(ctx, boundaryPolygon);
    drawClippedRegion(ax, ctx, regionPolygon, boundary, style);
}

namespace {

// Per centre, the ridge parts that no region but their own two can come near:
// a line clipped from region k lies in k's cell, at least (|X-k| - |X-p|) / 2
// from a point X of the ridge between p and q.
std::vector<std::vector<std::size_t>> aloofRidgeParts(const std::vector<RidgePart>& parts,
                                                      const std::vector<Point>& centres) {
    std::vector<std::vector<std::size_t>> aloofParts(centres.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Point mid{(parts[k].line.start.x + parts[k].line.end.x) / 2.0,
                        (parts[k].line.start.y + parts[k].line.end.y) / 2.0};
        const auto p = static_cast<std::size_t>(parts[k].p);
        const auto q = static_cast<std::size_t>(parts[k].q);
        const double own = std::max(distance(mid, centres[p]), distance(mid, centres[q]));
        double reach = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < centres.size(); ++c) {
            if (c != p && c != q) reach = std::min(reach, (distance(mid, centres[c]) - own) / 2.0);
        }
        if (reach > kEdgeTolerance + 1e-3) {
            aloofParts[p].push_back(k);
            aloofParts[q].push_back(k);
        }
    }
    return aloofParts;
}

// Draws the lines of the regions clipped to the polygon through the anchor
// points, adding their segments to `drawn`; false, with the drawing left
// unfinished, as soon as the verdict against the ridge parts is certain
// whatever the other regions draw: a line off the ridge parts, or a ridge part
// left to two regions that both drew nothing.
bool drawClippedRegions(Drawing& ax, const VoronoiDiagram& diagram, std::span<const Point> anchors,
                        const std::vector<RidgePart>& parts, const SegmentIndex& ridges,
                        const LrvtStyle& style, std::vector<Line>& drawn) {
    const std::vector<std::vector<std::size_t>> aloofParts = aloofRidgeParts(parts, diagram.points);
    const geos::Context ctx;
    const Boundary boundary = makeBoundary(ctx, anchors);
    const auto regions = regionPolygons(diagram, kVoronoiDiameter);
    std::vector<char> drewNothing(regions.size(), 0);
    std::vector<Line> added;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const std::size_t before = ax.primitives.size();
        if (regions[i]) drawClippedRegion(ax, ctx, *regions[i], boundary, style);
        added.clear();
        for (std::size_t k = before; k < ax.primitives.size(); ++k) {
            appendSegments(std::get<LinePlot>(ax.primitives[k]), added);
        }
        bool mismatch = !ridges.covers(added, kEdgeTolerance);
        drewNothing[i] = before == ax.primitives.size();
        if (drewNothing[i]) {
            for (std::size_t k : aloofParts[i]) {
                const auto other = static_cast<std::size_t>(
                    parts[k].p == static_cast<int>(i) ? parts[k].q : parts[k].p);
                mismatch = mismatch || (other < i && drewNothing[other]);
            }
        }
        if (mismatch) return false;
        drawn.insert(drawn.end(), added.begin(), added.end());
    }
    return true;
}

}  // namespace

void drawVoronoiInterior(Drawing& ax, std::span<Circle* const> circleArray,
                         const std::optional<VoronoiDiagram>& diagram, const LrvtStyle& style) {
    std::vector<double> xs, ys;
    for (const Circle* c : circleArray) {
        xs.push_back(c->origin.x);
        ys.push_back(c->origin.y);
    }
    ax.primitives.push_back(makeMarkers(std::move(xs), std::move(ys), style));
    if (!diagram) return;  // no diagram, no interior edges: the chords stand for them

    // The ring through the anchor points can cross itself or misdescribe a
    // group that encloses a gap; the ridge parts within the radius are the
    // edges. The clipped regions' lines stand when they and the ridge parts
    // lie within kEdgeTolerance of each other.
    std::vector<double> radii;
    for (const Circle* c : circleArray) radii.push_back(c->r);
    const std::vector<RidgePart> parts = ridgeParts(*diagram, radii);
    std::vector<Line> ridges;
    for (const RidgePart& part : parts) ridges.push_back(part.line);

    // Each region's lines lie near the ridge parts as they are drawn; the
    // ridge parts must lie near them too.
    const SegmentIndex ridgeIndex(ridges);
    const std::size_t start = ax.primitives.size();
    std::vector<Line> drawn;
    const std::vector<Point> anchors = getAllAnchorPoints(circleArray);
    bool stand = anchors.size() <= 2 ||
                 drawClippedRegions(ax, *diagram, anchors, parts, ridgeIndex, style, drawn);
    if (stand) {
        stand = drawn.empty() || ridges.empty()
                    ? drawn.empty() && ridges.empty()
                    : SegmentIndex(drawn).covers(ridges, kEdgeTolerance);
    }
    if (!stand) {
        ax.primitives.erase(ax.primitives.begin() + static_cast<std::ptrdiff_t>(start),
                            ax.primitives.end());
        for (const Line& line : ridges) drawLine(ax, line, style);
    }
}

}  // namespace tivara
